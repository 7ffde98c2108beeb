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

std::string Shown(const WholeArgument& a) { return a.Quoted ? QuoteForMessage(a.Text) : a.Text; }

// The argument's value when it lies in low .. high, else the rule's message.
std::uint64_t CheckedWhole(const WholeArgument& a, std::string_view name, std::uint64_t low, std::uint64_t high) {
  if (!a.Value || *a.Value < low || *a.Value > high)
    throw ArgumentError(Named(name) + " wants a whole number from " + std::to_string(low) + " to " +
                        std::to_string(high) + ", not " + Shown(a));
  return *a.Value;
}

// What the rules leave of the arguments.
struct CheckedArguments {
  RunGenerator Generator = RunGenerator::Fine;
  std::optional<std::uint64_t> Seed;
  unsigned Threads = 1;
  std::uint64_t FirstPhoton = 0;
  std::optional<UntilRule> Until;
  std::optional<std::string> Clock;
  Geometry Scene;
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
  const ArgumentNames& n = *r.Names;
  Geometry g;
  if (r.Generator.Clock)
    for (const GeometryPart& part : kGeometryParts)
      if (r.Geometry.*part.Text)
        throw ArgumentError(Named(n.*part.Name) + " needs the fine generator: " + Named(n.Clock) +
                            " runs the program's own generator on the desktop program's geometry, as the window does");
  if (r.Geometry.Phantom) std::tie(g.PhantomWidth, g.PhantomHeight) = CheckedSizes(*r.Geometry.Phantom, n.Phantom);
  if (r.Geometry.Thickness) g.Thickness = CheckedSize(*r.Geometry.Thickness, n.Thickness);
  if (r.Geometry.Fsd) g.FocusSurfaceDistance = CheckedSize(*r.Geometry.Fsd, n.Fsd);
  if (r.Geometry.Field) std::tie(g.FieldWidth, g.FieldHeight) = CheckedSizes(*r.Geometry.Field, n.Field);
  // Whichever option set them: a field wider than the entrance face would
  // start photons beside the phantom, which then count as leaving it.
  if (g.FieldWidth > g.PhantomWidth || g.FieldHeight > g.PhantomHeight) {
    const std::string face = SizeText(g.PhantomWidth) + " x " + SizeText(g.PhantomHeight) + " cm";
    if (r.Geometry.Field)
      throw ArgumentError(Named(n.Field) + " " + ShowForMessage(*r.Geometry.Field) + " (" + SizeText(g.FieldWidth) +
                          " x " + SizeText(g.FieldHeight) + " cm) does not fit the phantom's entrance face, " + face +
                          " (" + Named(n.Phantom) + ")");
    throw ArgumentError(Named(n.Phantom) + " " + ShowForMessage(*r.Geometry.Phantom) + " (" + face +
                        ") is smaller than the field, " + SizeText(g.FieldWidth) + " x " + SizeText(g.FieldHeight) +
                        " cm by default: give a field that fits with " + Named(n.Field));
  }
  if (r.Picture && g != Geometry{}) {
    std::string given;
    for (const GeometryPart& part : kGeometryParts)
      if (r.Geometry.*part.Text) given += (given.empty() ? "" : ", ") + Named(n.*part.Name);
    throw ArgumentError(Named(n.PictureOneThread) + " the desktop program's geometry only; leave out " + given);
  }
  return g;
}

static_assert(kMostGeometrySize <= DoseTally::kMostThicknessCm, "every phantom a run takes makes a dose tally");

// The dose tally's grids over the phantom, refused beyond what a run
// tallies (and so what its record holds, which merge reads back).
void CheckDoseGrid(const Geometry& g, const HeadlessRunRequest& r) {
  const ArgumentNames& n = *r.Names;
  const DoseTally::GridSize size = DoseTally::SizeOf(g);
  const std::string lateral = SizeText(g.PhantomWidth) + " x " + SizeText(g.PhantomHeight);
  if (size.Voxels > DoseTally::kMostVoxels)
    throw ArgumentError("the dose tally of a phantom of " + lateral + " x " + SizeText(g.Thickness) + " cm (" +
                        Named(n.Phantom) + ", " + Named(n.Thickness) + ") takes " + std::to_string(size.Voxels) +
                        " voxels of 1 cm, more than " + std::to_string(DoseTally::kMostVoxels) +
                        ", the most a run tallies: make the phantom smaller or thinner");
  if (size.Pixels > DoseTally::kMostPixels)
    throw ArgumentError("the dose tally's exit image of a phantom of " + lateral + " cm (" + Named(n.Phantom) +
                        ") takes " + std::to_string(size.Pixels) + " pixels of 0.5 cm, more than " +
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
  std::uint64_t Photons;
  bool TooMany;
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
  const ArgumentNames& n = *r.Names;
  CheckedArguments c;
  if (r.Generator.Seed) c.Seed = CheckedWhole(*r.Generator.Seed, n.Seed, 0, UINT64_MAX);
  // The clock belongs to the program's generator, which a seed never picks:
  // a seeded run's numbers come from the fine generator alone.
  if (r.Generator.Clock && c.Seed)
    throw ArgumentError(Named(n.Clock) + " and " + Named(n.Seed) + " do not go together: " + Named(n.Clock) +
                        " runs the program's own generator, warmed up by the clock, and " + Named(n.Seed) +
                        " the fine generator, which has none");
  if (r.Generator.Clock) c.Generator = RunGenerator::Program;
  const std::string programGenerator =
      ": " + Named(n.Clock) + " runs the program's own generator, whose photons follow one another in one sequence";
  if (r.Generator.Threads)
    c.Threads = static_cast<unsigned>(CheckedWhole(*r.Generator.Threads, n.Threads, 1, kMostThreads));
  if (c.Threads > 1 && r.Generator.Clock)
    throw ArgumentError(Named(n.Threads) + " needs the fine generator" + programGenerator);
  if (r.Photons.First) {
    if (r.Generator.Clock) throw ArgumentError(Named(n.FirstPhoton) + " needs the fine generator" + programGenerator);
    c.FirstPhoton = CheckedWhole(*r.Photons.First, n.FirstPhoton, 0, UINT64_MAX);
    const std::uint64_t photons = FinePhotons(r.Photons.Count, TextToNumber(r.Photons.Count)).Photons;
    if (photons != 0 && photons - 1 > UINT64_MAX - c.FirstPhoton) {
      const std::string first = Named(n.FirstPhoton) + " " + ShowForMessage(r.Photons.First->Text);
      const std::string past = " runs past the last photon index, 18446744073709551615";
      // A limit the user never gave is named as the caller's.
      if (r.Photons.Implied)
        throw ArgumentError(first + past + ", with the " + ShowForMessage(r.Photons.Count) + " photons that " +
                            Named(n.Until) + " runs at most without " + Named(n.Photons) + "; give " +
                            Named(n.Photons));
      throw ArgumentError(first + " with " + Named(n.Photons) + " " + ShowForMessage(r.Photons.Count) + past);
    }
  }
  if (r.Until) {
    if (r.Generator.Clock) throw ArgumentError(Named(n.Until) + " needs the fine generator" + programGenerator);
    c.Until = ParseUntil(*r.Until, n.Until);
    if (r.Tallies.Tracks || r.Picture)
      throw ArgumentError(Named(r.Tallies.Tracks ? n.TracksOneThread : n.PictureOneThread) +
                          " a run of a given size; leave out " + Named(n.Until));
  }
  const std::string leaveOut = "; leave out " + Named(n.Threads);
  if (c.Threads > 1 && r.Tallies.Tracks) throw ArgumentError(Named(n.TracksOneThread) + " one thread" + leaveOut);
  if (c.Threads > 1 && r.Picture) throw ArgumentError(Named(n.PictureOneThread) + " one thread" + leaveOut);
  // The program's generator warms up by the clock given; the fine one has
  // none. An empty clock is malformed like any other: it must not stand for
  // the local time, which would make the run irreproducible.
  if (r.Generator.Clock) c.Clock = CheckedClock(r.Generator.Clock, n.Clock, "");
  c.Scene = CheckedGeometry(r);
  if (r.Tallies.Dose) CheckDoseGrid(c.Scene, r);
  return c;
}

// The bytes of a rule that messages show: the longest figure's name, "="
// and the 32 bytes that any text gets.
std::size_t RuleShown() {
  static const std::size_t most = [] {
    std::size_t longest = 0;
    for (const RunFigure& f : RunFigures(RunOutcome{})) longest = std::max(longest, std::string_view(f.Name).size());
    return longest + 1 + 32;
  }();
  return most;
}

// The spectrum of the entries, taken over by the state, and the entries as
// the spectrum used them; refused settings stop the call.
TubeReadings SetUpTube(RunState& s, const TubeReadings& tube, const ArgumentNames& names, double* voltage = nullptr) {
  const SpectrumSetUp setUp = TakeOverSpectrum(s.SetUp, tube);
  if (voltage) *voltage = setUp.Voltage;
  if (const auto& refusal = setUp.Refusal)
    throw RunInputError(DescribeRefusal(*refusal, names.Tube[static_cast<int>(refusal->Entry)]), *refusal);
  TubeReadings used = tube;
  // The voltage as the window's entry shows it after the clamp.
  if (setUp.Clamped) used[static_cast<int>(TubeEntry::Voltage)] = EntryReading{kClampedVoltageText, setUp.Voltage};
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
    if (std::string_view(f.Name) == CounterName(Counter::Incident)) continue;
    if (rule.Figure == f.Name) return rule;
    names += names.empty() ? "" : ", ";
    names += f.Name;
  }
  throw ArgumentError(Named(name) + ": no figure " + QuoteForMessage(rule.Figure) + " to run until; the figures are " +
                      names);
}

double RelativeError(const RunOutcome& outcome, std::string_view figure) {
  for (const RunFigure& f : RunFigures(outcome))
    if (figure == f.Name) {
      const Estimate& e = f.Result;
      const double relative = e.StandardError / std::fabs(e.Value);
      return std::isfinite(relative) ? relative : std::numeric_limits<double>::infinity();
    }
  return std::numeric_limits<double>::infinity();
}

std::optional<std::int64_t> RatioDenominatorEvents(const RunOutcome& outcome, std::string_view figure) {
  if (figure == "exit_scatter_to_primary" || figure == "exit_energy_scatter_to_primary")
    return outcome.Tally.ExitFace[ScatterTally::kPrimary];
  return std::nullopt;
}

std::optional<std::string> FewRatioEventsWarning(const HeadlessRun& run, const RunOutcome& outcome,
                                                 std::string_view ruleText) {
  if (!run.Until() || !run.UntilMet()) return std::nullopt;
  const std::optional<std::int64_t> events = RatioDenominatorEvents(outcome, run.Until()->Figure);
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
  generator_ = checked.Generator;
  clock_ = checked.Clock;
  threads_ = checked.Threads;
  until_ = checked.Until;
  geometry_ = checked.Scene;
  photonText_ = request.Photons.Count;
  photons_ = TextToNumber(photonText_);
  dose_ = request.Tallies.Dose;
  // The batch sends nothing for a negative count; asked for, it is a
  // mistake, not an empty run.
  if (photons_ < 0)
    throw RunInputError(Named(request.Names->Photons) + ": the count must not be negative, not " +
                        QuoteForMessage(photonText_));
  if (generator_ == RunGenerator::Fine) {
    const FineCount count = FinePhotons(photonText_, photons_);
    if (count.TooMany)
      throw RunInputError(Named(request.Names->Photons) + ": at most " + std::to_string(kMostFinePhotons) +
                          " photons in one run, not " + QuoteForMessage(photonText_));
    seed_ = checked.Seed;
    if (!seed_) {
      seed_ = EntropySeed();
      seedFromEntropy_ = true;
    }
    range_ = PhotonRange{checked.FirstPhoton, count.Photons};
  } else {
    // The program's batch counts in doubles: from 2^53 on it never ends.
    range_ = PhotonRange{0, static_cast<std::uint64_t>(std::min(std::floor(std::max(photons_, 0.0)), 0x1p53))};
  }
  // The program's generator warms up by the clock; the fine generator's
  // numbers do not depend on the warm-up, which runs at 00:00:00.
  state_ = std::make_unique<HeadlessRunState>(request.Data.Directory, clock_.value_or("00:00:00"));
  RunState& s = state_->S;
  if (request.Picture) {
    if (std::find(request.Pictures.begin(), request.Pictures.end(), nullptr) != request.Pictures.end())
      throw std::logic_error("a picture needs its three surfaces");
    drawing_ = true;
    s.View.LeftPicture = request.Pictures[0];
    s.View.RightPicture = request.Pictures[1];
    s.View.ChartPicture = request.Pictures[2];
  }
  LoadWithoutWindow(s, request.Data.Tables);
  settings_ = SetUpTube(s, request.Tube, *request.Names);
}

RunOutcome HeadlessRun::Run(const HeadlessRunSinks& sinks) {
  if (ran_) throw std::logic_error("a headless run runs once");
  ran_ = true;
  RunOutcome outcome;
  if (dose_) outcome.Dose.emplace(geometry_);
  RunState& s = state_->S;
  const bool fine = generator_ == RunGenerator::Fine;
  if (fine && !drawing_ && !sinks.Tracks) {
    if (until_) {
      const UntilRule rule = *until_;
      const RoundRule rounds{kUntilRound,
                             [&](const RunOutcome& o) { return RelativeError(o, rule.Figure) <= rule.Relative; }};
      RunPhotonRange(s.SetUp, *seed_, range_, threads_, sinks.Progress, outcome, sinks.Cancel, &rounds, geometry_);
      untilMet_ = RelativeError(outcome, rule.Figure) <= rule.Relative;
      range_.Count = static_cast<std::uint64_t>(outcome.Counters.Incident);
      photons_ = static_cast<double>(range_.Count);
      photonText_ = NumberToText(outcome.Counters.Incident);
    } else {
      RunPhotonRange(s.SetUp, *seed_, range_, threads_, sinks.Progress, outcome, sinks.Cancel, nullptr, geometry_);
    }
    return outcome;
  }
  if (drawing_) {
    if (!sinks.Drawing) throw std::logic_error("a picture needs its drawing");
    // What the window's Load and its spectrum would have drawn, before the
    // tracks.
    sinks.Drawing->DrawLoaded(s.View);
    sinks.Drawing->DrawSpectrum(s.View, s.SetUp);
  }
  ScatterTally tally;
  auto runWith = [&](auto& record) {
    auto batch = [&](auto& tracer) {
      if (fine) RunFinePhotonBatch(s.SetUp, s.Counts, *seed_, range_.First, range_.Count, tracer, geometry_);
      else RunPhotonBatchWith(s.SetUp, s.Counts, s.Generator.Rng, s.Generator.RandomDraws, photons_, tracer);
    };
    if (drawing_) {
      // The headless run state has no pauses and an event pass that does
      // nothing, so the drawing's Yield and Pause cost nothing.
      const std::unique_ptr<TrackDrawing> drawing = sinks.Drawing->Tracks(s.View, s.Counts);
      TracerPair tracer(*drawing, record);
      batch(tracer);
    } else {
      batch(record);
    }
  };
  // The run's tracer is composed of the tallies it asked for: one without
  // the dose tally runs the very code it always has.
  DoseTally* dose = outcome.Dose ? &*outcome.Dose : nullptr;
  if (sinks.Cancel) {
    try {
      WithTracerOf(sinks.Tracks, sinks.Progress, StopFlags{sinks.Cancel}, runWith, tally, dose);
    } catch (const BatchStopped&) {
      throw RunCancelled();
    }
  } else {
    // Nothing can call this run off: its batch never unwinds at a photon's
    // start.
    WithTracerOf(sinks.Tracks, sinks.Progress, NoStop{}, runWith, tally, dose);
  }
  outcome.Add(s.Counts, tally);
  return outcome;
}

RunOutcome RunHeadless(const HeadlessRunRequest& request, const HeadlessRunSinks& sinks) {
  return HeadlessRun(request).Run(sinks);
}

SpectrumOutcome HeadlessSpectrum(const SpectrumRequest& request) {
  std::optional<AirTable> air;
  if (request.Quality && !request.Air) air = LoadAirTable(DataFilePath(request.Data.Directory, kAirFile));
  HeadlessRunState session(request.Data.Directory, "00:00:00");
  RunState& s = session.S;
  LoadWithoutWindow(s, request.Data.Tables);
  SpectrumOutcome o;
  double voltage = 0;
  o.Settings = SetUpTube(s, request.Tube, *request.Names, &voltage);
  o.TopBin = SpectrumTopBin(voltage);
  o.Bins = s.SetUp.SpectrumBins;
  o.Cdf = s.SetUp.SpectrumCdf;
  o.Plot = s.SetUp.SpectrumPlot;
  if (request.Quality)
    o.Quality = ComputeBeamQuality(o.Bins, o.TopBin, s.SetUp.Tables, request.Air ? *request.Air : *air);
  return o;
}

}  // namespace quentra
