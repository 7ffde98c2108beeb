#include "headless/headless_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

#include "headless/cli_options.h"
#include "headless/run_figures.h"
#include "physics_data/message_text.h"
#include "physics_data/plain_decimal.h"
#include "run_state/text_number.h"
#include "transport/dose_tally.h"
#include "transport/photon_batch.h"
#include "transport/photon_draws.h"
#include "transport/tracer_pair.h"

namespace quentra {
namespace {

std::string Named(std::string_view name) { return std::string(name); }

std::string Shown(const WholeArgument& a) { return a.quoted ? QuoteForMessage(a.text) : a.text; }

// The argument's value when it lies in low .. high, else the rule's message.
std::uint64_t CheckedWhole(const WholeArgument& a, std::string_view name, std::uint64_t low, std::uint64_t high) {
  if (!a.value || *a.value < low || *a.value > high)
    throw ArgumentError(Named(name) + " wants a whole number from " + std::to_string(low) + " to " +
                        std::to_string(high) + ", not " + Shown(a));
  return *a.value;
}

// What the rules leave of the arguments.
struct CheckedArguments {
  RunGenerator generator = RunGenerator::Fine;
  std::optional<std::uint64_t> seed;
  unsigned threads = 1;
  std::uint64_t firstPhoton = 0;
  std::optional<UntilRule> until;
  std::optional<std::string> clock;
  Geometry geometry;
};

// A size as the messages show it: 30, 12.5.
std::string SizeText(double cm) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", cm);
  return text;
}

// A size of the geometry, or nothing when the text is none or lies out of
// range.
std::optional<double> GeometrySize(std::string_view text) {
  const std::optional<double> cm = ParsePlainDecimal(text);
  if (!cm || !(*cm >= kLeastGeometrySize && *cm <= kMostGeometrySize)) return std::nullopt;
  return cm;
}

const std::string kSizeRange = "in cm from " + SizeText(kLeastGeometrySize) + " to " + SizeText(kMostGeometrySize);

double CheckedSize(const std::string& text, std::string_view name) {
  const std::optional<double> cm = GeometrySize(text);
  if (!cm) throw ArgumentError(Named(name) + " wants a size " + kSizeRange + ", not " + QuoteForMessage(text));
  return *cm;
}

// "W" for a square, or "WxH" (x or the multiplication sign).
std::pair<double, double> CheckedSizes(const std::string& text, std::string_view name) {
  const std::string_view t = text;
  std::size_t at = t.find('x'), after = at + 1;
  if (at == std::string_view::npos) {
    at = t.find("\xc3\x97");
    after = at + 2;
  }
  std::optional<double> width, height;
  if (at == std::string_view::npos) {
    width = height = GeometrySize(t);
  } else {
    width = GeometrySize(t.substr(0, at));
    height = GeometrySize(t.substr(after));
  }
  if (!width || !height)
    throw ArgumentError(Named(name) + " wants W or WxH, sizes " + kSizeRange + ", not " + QuoteForMessage(text));
  return {*width, *height};
}

// The geometry's options, each refused with the program's generator, which
// runs the desktop program's geometry as the window does.
Geometry CheckedGeometry(const HeadlessRunRequest& r) {
  const ArgumentNames& n = *r.names;
  Geometry g;
  if (r.generator.clock)
    for (const GeometryPart& part : kGeometryParts)
      if (r.geometry.*part.text)
        throw ArgumentError(Named(n.*part.name) + " needs the fine generator: " + Named(n.clock) +
                            " runs the program's own generator on the desktop program's geometry, as the window does");
  if (r.geometry.phantom) std::tie(g.phantomWidth, g.phantomHeight) = CheckedSizes(*r.geometry.phantom, n.phantom);
  if (r.geometry.thickness) g.thickness = CheckedSize(*r.geometry.thickness, n.thickness);
  if (r.geometry.fsd) g.focusSurfaceDistance = CheckedSize(*r.geometry.fsd, n.fsd);
  if (r.geometry.field) std::tie(g.fieldWidth, g.fieldHeight) = CheckedSizes(*r.geometry.field, n.field);
  // Whichever option set them: a field wider than the entrance face would
  // start photons beside the phantom, which then count as leaving it.
  if (g.fieldWidth > g.phantomWidth || g.fieldHeight > g.phantomHeight) {
    const std::string face = SizeText(g.phantomWidth) + " x " + SizeText(g.phantomHeight) + " cm";
    if (r.geometry.field)
      throw ArgumentError(Named(n.field) + " " + ShowForMessage(*r.geometry.field) + " (" + SizeText(g.fieldWidth) +
                          " x " + SizeText(g.fieldHeight) + " cm) does not fit the phantom's entrance face, " + face +
                          " (" + Named(n.phantom) + ")");
    throw ArgumentError(Named(n.phantom) + " " + ShowForMessage(*r.geometry.phantom) + " (" + face +
                        ") is smaller than the field, " + SizeText(g.fieldWidth) + " x " + SizeText(g.fieldHeight) +
                        " cm by default: give a field that fits with " + Named(n.field));
  }
  if (r.picture && g != Geometry{}) {
    std::string given;
    for (const GeometryPart& part : kGeometryParts)
      if (r.geometry.*part.text) given += (given.empty() ? "" : ", ") + Named(n.*part.name);
    throw ArgumentError(Named(n.pictureOneThread) + " the desktop program's geometry only; leave out " + given);
  }
  return g;
}

static_assert(kMostGeometrySize <= DoseTally::kMostThicknessCm, "every phantom a run takes makes a dose tally");

// The dose tally's grids over the phantom, refused beyond what a run
// tallies (and so what its record holds, which merge reads back).
void CheckDoseGrid(const Geometry& g, const HeadlessRunRequest& r) {
  const ArgumentNames& n = *r.names;
  const DoseTally::GridSize size = DoseTally::SizeOf(g);
  const std::string lateral = SizeText(g.phantomWidth) + " x " + SizeText(g.phantomHeight);
  if (size.voxels > DoseTally::kMostVoxels)
    throw ArgumentError("the dose tally of a phantom of " + lateral + " x " + SizeText(g.thickness) + " cm (" +
                        Named(n.phantom) + ", " + Named(n.thickness) + ") takes " + std::to_string(size.voxels) +
                        " voxels of 1 cm, more than " + std::to_string(DoseTally::kMostVoxels) +
                        ", the most a run tallies: make the phantom smaller or thinner");
  if (size.pixels > DoseTally::kMostPixels)
    throw ArgumentError("the dose tally's exit image of a phantom of " + lateral + " cm (" + Named(n.phantom) +
                        ") takes " + std::to_string(size.pixels) + " pixels of 0.5 cm, more than " +
                        std::to_string(DoseTally::kMostPixels) + ", the most a run tallies: make the phantom smaller");
}

// The photons the fine generator runs for a count: the whole photons of it
// (2.7 sends two, anything below 1 none, as the batch counts them).
std::uint64_t WholePhotons(double photons) {
  if (!(photons >= 1)) return 0;
  if (photons >= static_cast<double>(kMostFinePhotons)) return kMostFinePhotons;
  return static_cast<std::uint64_t>(photons);
}

// The photons a count asks the fine generator for, as WholePhotons counts
// them but exact where the rule's double is not (from 2^53 on), and whether
// they are more than one run takes. The whole part stands only where it is
// the rule's own number, rounded.
struct FineCount {
  std::uint64_t photons;
  bool tooMany;
};
FineCount FinePhotons(std::string_view text, double value) {
  if (!(value >= 1)) return {0, false};
  const double whole = std::floor(value);
  if (const std::optional<std::uint64_t> exact = TextToWholePart(text)) {
    const double rounded = static_cast<double>(*exact);
    // Below 2^53 both are exact; above, the rounding of the rule's digits
    // and of their whole part may differ by an ulp.
    if (whole < 0x1p53 ? rounded == whole : std::fabs(rounded - whole) <= whole * 0x1p-52)
      return {std::min(*exact, kMostFinePhotons), *exact > kMostFinePhotons};
  }
  return {WholePhotons(value), value > static_cast<double>(kMostFinePhotons)};
}

CheckedArguments Check(const HeadlessRunRequest& r) {
  const ArgumentNames& n = *r.names;
  CheckedArguments c;
  if (r.generator.seed) c.seed = CheckedWhole(*r.generator.seed, n.seed, 0, UINT64_MAX);
  // The clock belongs to the program's generator, which a seed never picks:
  // a seeded run's numbers come from the fine generator alone.
  if (r.generator.clock && c.seed)
    throw ArgumentError(Named(n.clock) + " and " + Named(n.seed) + " do not go together: " + Named(n.clock) +
                        " runs the program's own generator, warmed up by the clock, and " + Named(n.seed) +
                        " the fine generator, which has none");
  if (r.generator.clock) c.generator = RunGenerator::Program;
  const std::string programGenerator =
      ": " + Named(n.clock) + " runs the program's own generator, whose photons follow one another in one sequence";
  if (r.generator.threads)
    c.threads = static_cast<unsigned>(CheckedWhole(*r.generator.threads, n.threads, 1, kMostThreads));
  if (c.threads > 1 && r.generator.clock)
    throw ArgumentError(Named(n.threads) + " needs the fine generator" + programGenerator);
  if (r.photons.first) {
    if (r.generator.clock) throw ArgumentError(Named(n.firstPhoton) + " needs the fine generator" + programGenerator);
    c.firstPhoton = CheckedWhole(*r.photons.first, n.firstPhoton, 0, UINT64_MAX);
    const std::uint64_t photons = FinePhotons(r.photons.count, TextToNumber(r.photons.count)).photons;
    if (photons != 0 && photons - 1 > UINT64_MAX - c.firstPhoton) {
      const std::string first = Named(n.firstPhoton) + " " + ShowForMessage(r.photons.first->text);
      const std::string past = " runs past the last photon index, 18446744073709551615";
      // A limit the user never gave is named as the caller's.
      if (r.photons.implied)
        throw ArgumentError(first + past + ", with the " + ShowForMessage(r.photons.count) + " photons that " +
                            Named(n.until) + " runs at most without " + Named(n.photons) + "; give " +
                            Named(n.photons));
      throw ArgumentError(first + " with " + Named(n.photons) + " " + ShowForMessage(r.photons.count) + past);
    }
  }
  if (r.until) {
    if (r.generator.clock) throw ArgumentError(Named(n.until) + " needs the fine generator" + programGenerator);
    c.until = ParseUntil(*r.until, n.until);
    if (r.tallies.tracks || r.picture)
      throw ArgumentError(Named(r.tallies.tracks ? n.tracksOneThread : n.pictureOneThread) +
                          " a run of a given size; leave out " + Named(n.until));
  }
  const std::string leaveOut = "; leave out " + Named(n.threads);
  if (c.threads > 1 && r.tallies.tracks) throw ArgumentError(Named(n.tracksOneThread) + " one thread" + leaveOut);
  if (c.threads > 1 && r.picture) throw ArgumentError(Named(n.pictureOneThread) + " one thread" + leaveOut);
  // The program's generator warms up by the clock given; the fine one has
  // none. An empty clock is malformed like any other: it must not stand for
  // the local time, which would make the run irreproducible.
  if (r.generator.clock) c.clock = CheckedClock(r.generator.clock, n.clock, "");
  c.geometry = CheckedGeometry(r);
  if (r.tallies.dose) CheckDoseGrid(c.geometry, r);
  return c;
}

// The bytes of a rule that messages show: the longest figure's name, "="
// and the 32 bytes that any text gets.
std::size_t RuleShown() {
  static const std::size_t most = [] {
    std::size_t longest = 0;
    for (const RunFigure& f : RunFigures(RunOutcome{})) longest = std::max(longest, std::string_view(f.name).size());
    return longest + 1 + 32;
  }();
  return most;
}

// The spectrum of the entries, taken over by the state, and the entries as
// the spectrum used them; refused settings stop the call.
TubeReadings SetUpTube(RunState& s, const TubeReadings& tube, const ArgumentNames& names, double* voltage = nullptr) {
  const SpectrumSetUp setUp = TakeOverSpectrum(s.SetUp, tube);
  if (voltage) *voltage = setUp.voltage;
  if (const auto& refusal = setUp.refusal)
    throw RunInputError(DescribeRefusal(*refusal, names.tube[static_cast<int>(refusal->entry)]), *refusal);
  TubeReadings used = tube;
  // The voltage as the window's entry shows it after the clamp.
  if (setUp.clamped) used[static_cast<int>(TubeEntry::Voltage)] = EntryReading{kClampedVoltageText, setUp.voltage};
  return used;
}

}  // namespace

std::uint64_t EntropySeed() {
  try {
    std::random_device device;
    static_assert(sizeof(std::random_device::result_type) == 4);
    return (std::uint64_t{device()} << 32) | device();
  } catch (const std::exception& e) {
    throw RunInputError(std::string("no seed could be taken from the system's entropy (") + e.what() + "); give one");
  }
}

WholeArgument WholeArgument::FromText(const std::string& text) { return {ParseWhole(text, 0, UINT64_MAX), text, true}; }

WholeArgument WholeArgument::FromNumber(std::uint64_t value) { return {value, std::to_string(value), false}; }

void CheckRunArguments(const HeadlessRunRequest& request) { Check(request); }

std::string ShowUntilRule(std::string_view text) { return ShowForMessage(text, RuleShown()); }

UntilRule ParseUntil(const std::string& text, std::string_view name) {
  const std::size_t equals = text.find('=');
  const std::optional<double> relative =
      equals == std::string::npos ? std::nullopt : ParsePlainDecimal(std::string_view(text).substr(equals + 1));
  if (!relative || !(*relative > 0) || !std::isfinite(*relative))
    throw ArgumentError(Named(name) + " wants FIGURE=REL, a figure and the relative standard error to reach (above " +
                        "0, such as exit_scatter_to_primary=0.01), not " + QuoteForMessage(text, RuleShown()));
  UntilRule rule{text.substr(0, equals), *relative};
  // A figure with an error that shrinks as photons run: not the incident
  // photons, which are what the run counts.
  std::string names;
  for (const RunFigure& f : RunFigures(RunOutcome{})) {
    if (std::string_view(f.name) == CounterName(Counter::Incident)) continue;
    if (rule.figure == f.name) return rule;
    names += names.empty() ? "" : ", ";
    names += f.name;
  }
  throw ArgumentError(Named(name) + ": no figure " + QuoteForMessage(rule.figure) + " to run until; the figures are " +
                      names);
}

double RelativeError(const RunOutcome& outcome, std::string_view figure) {
  for (const RunFigure& f : RunFigures(outcome))
    if (figure == f.name) {
      const Estimate& e = f.estimate;
      const double relative = e.standardError / std::fabs(e.value);
      return std::isfinite(relative) ? relative : std::numeric_limits<double>::infinity();
    }
  return std::numeric_limits<double>::infinity();
}

std::optional<std::int64_t> RatioDenominatorEvents(const RunOutcome& outcome, std::string_view figure) {
  if (figure == "exit_scatter_to_primary" || figure == "exit_energy_scatter_to_primary")
    return outcome.tally.exitFace[ScatterTally::kPrimary];
  return std::nullopt;
}

std::optional<std::string> FewRatioEventsWarning(const HeadlessRun& run, const RunOutcome& outcome,
                                                 std::string_view ruleText) {
  if (!run.Until() || !run.UntilMet()) return std::nullopt;
  const std::optional<std::int64_t> events = RatioDenominatorEvents(outcome, run.Until()->figure);
  if (!events || *events >= kLeastRatioEvents) return std::nullopt;
  char percent[32];
  std::snprintf(percent, sizeof percent, "%.0f", 100.0 / static_cast<double>(std::max<std::int64_t>(*events, 1)));
  return "until " + ShowUntilRule(ruleText) + " was met on " + std::to_string(*events) +
         " primary photons at the exit face, fewer than the " + std::to_string(kLeastRatioEvents) +
         " a ratio wants: its bias, of order 1/n of the n events in its denominator, may be " + percent +
         " % of it; ask for a smaller REL";
}

std::string CheckedClock(const std::optional<std::string>& text, std::string_view name, const std::string& fallback) {
  if (!text) return fallback;
  if (!IsClockText(*text)) throw ArgumentError(Named(name) + " wants hh:mm:ss, not " + QuoteForMessage(*text));
  return *text;
}

HeadlessRun::HeadlessRun(const HeadlessRunRequest& request) {
  const CheckedArguments checked = Check(request);
  generator_ = checked.generator;
  clock_ = checked.clock;
  threads_ = checked.threads;
  until_ = checked.until;
  geometry_ = checked.geometry;
  photonText_ = request.photons.count;
  photons_ = TextToNumber(photonText_);
  dose_ = request.tallies.dose;
  // The batch sends nothing for a negative count; asked for, it is a
  // mistake, not an empty run.
  if (photons_ < 0)
    throw RunInputError(Named(request.names->photons) + ": the count must not be negative, not " +
                        QuoteForMessage(photonText_));
  if (generator_ == RunGenerator::Fine) {
    const FineCount count = FinePhotons(photonText_, photons_);
    if (count.tooMany)
      throw RunInputError(Named(request.names->photons) + ": at most " + std::to_string(kMostFinePhotons) +
                          " photons in one run, not " + QuoteForMessage(photonText_));
    seed_ = checked.seed;
    if (!seed_) {
      seed_ = EntropySeed();
      seedFromEntropy_ = true;
    }
    range_ = PhotonRange{checked.firstPhoton, count.photons};
  } else {
    // The program's batch counts in doubles: from 2^53 on it never ends.
    range_ = PhotonRange{0, static_cast<std::uint64_t>(std::min(std::floor(std::max(photons_, 0.0)), 0x1p53))};
  }
  // The program's generator warms up by the clock; the fine generator's
  // numbers do not depend on the warm-up, which runs at 00:00:00.
  state_ = std::make_unique<HeadlessRunState>(request.data.directory, clock_.value_or("00:00:00"));
  RunState& s = state_->s;
  if (request.picture) {
    if (std::find(request.pictures.begin(), request.pictures.end(), nullptr) != request.pictures.end())
      throw std::logic_error("a picture needs its three surfaces");
    drawing_ = true;
    s.View.LeftPicture = request.pictures[0];
    s.View.RightPicture = request.pictures[1];
    s.View.ChartPicture = request.pictures[2];
  }
  LoadWithoutWindow(s, request.data.tables);
  settings_ = SetUpTube(s, request.tube, *request.names);
}

RunOutcome HeadlessRun::Run(const HeadlessRunSinks& sinks) {
  if (ran_) throw std::logic_error("a headless run runs once");
  ran_ = true;
  RunOutcome outcome;
  if (dose_) outcome.dose.emplace(geometry_);
  RunState& s = state_->s;
  const bool fine = generator_ == RunGenerator::Fine;
  if (fine && !drawing_ && !sinks.tracks) {
    if (until_) {
      const UntilRule rule = *until_;
      const RoundRule rounds{kUntilRound,
                             [&](const RunOutcome& o) { return RelativeError(o, rule.figure) <= rule.relative; }};
      RunPhotonRange(s.SetUp, *seed_, range_, threads_, sinks.progress, outcome, sinks.cancel, &rounds, geometry_);
      untilMet_ = RelativeError(outcome, rule.figure) <= rule.relative;
      range_.count = static_cast<std::uint64_t>(outcome.counts.Incident);
      photons_ = static_cast<double>(range_.count);
      photonText_ = NumberToText(outcome.counts.Incident);
    } else {
      RunPhotonRange(s.SetUp, *seed_, range_, threads_, sinks.progress, outcome, sinks.cancel, nullptr, geometry_);
    }
    return outcome;
  }
  if (drawing_) {
    if (!sinks.drawing) throw std::logic_error("a picture needs its drawing");
    // What the window's Load and its spectrum would have drawn, before the
    // tracks.
    sinks.drawing->DrawLoaded(s.View);
    sinks.drawing->DrawSpectrum(s.View, s.SetUp);
  }
  ScatterTally tally;
  auto runWith = [&](auto& record) {
    auto batch = [&](auto& tracer) {
      if (fine) RunFinePhotonBatch(s.SetUp, s.Counts, *seed_, range_.first, range_.count, tracer, geometry_);
      else RunPhotonBatchWith(s.SetUp, s.Counts, s.Generator.Rng, s.Generator.RandomDraws, photons_, tracer);
    };
    if (drawing_) {
      // The headless run state has no pauses and an event pass that does
      // nothing, so the drawing's Yield and Pause cost nothing.
      const std::unique_ptr<TrackDrawing> drawing = sinks.drawing->Tracks(s.View, s.Counts);
      TracerPair tracer(*drawing, record);
      batch(tracer);
    } else {
      batch(record);
    }
  };
  // The run's tracer is composed of the tallies it asked for: one without
  // the dose tally runs the very code it always has.
  DoseTally* dose = outcome.dose ? &*outcome.dose : nullptr;
  if (sinks.cancel) {
    try {
      WithTracerOf(sinks.tracks, sinks.progress, StopFlags{sinks.cancel}, runWith, tally, dose);
    } catch (const BatchStopped&) {
      throw RunCancelled();
    }
  } else {
    // Nothing can call this run off: its batch never unwinds at a photon's
    // start.
    WithTracerOf(sinks.tracks, sinks.progress, NoStop{}, runWith, tally, dose);
  }
  outcome.Add(s.Counts, tally);
  return outcome;
}

RunOutcome RunHeadless(const HeadlessRunRequest& request, const HeadlessRunSinks& sinks) {
  return HeadlessRun(request).Run(sinks);
}

SpectrumOutcome HeadlessSpectrum(const SpectrumRequest& request) {
  std::optional<AirTable> air;
  if (request.quality && !request.air) air = LoadAirTable(DataFilePath(request.data.directory, kAirFile));
  HeadlessRunState session(request.data.directory, "00:00:00");
  RunState& s = session.s;
  LoadWithoutWindow(s, request.data.tables);
  SpectrumOutcome o;
  double voltage = 0;
  o.settings = SetUpTube(s, request.tube, *request.names, &voltage);
  o.topBin = SpectrumTopBin(voltage);
  o.bins = s.SetUp.SpectrumBins;
  o.cdf = s.SetUp.SpectrumCdf;
  o.plot = s.SetUp.SpectrumPlot;
  if (request.quality)
    o.quality = ComputeBeamQuality(o.bins, o.topBin, s.SetUp.Tables, request.air ? *request.air : *air);
  return o;
}

}  // namespace quentra
