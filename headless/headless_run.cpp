#include "headless/headless_run.h"

#include <algorithm>
#include <string>

#include "display/track_drawing.h"
#include "headless/cli_options.h"
#include "physics_data/message_text.h"
#include "physics_data/random_generator.h"
#include "run_state/text_number.h"
#include "transport/photon_batch.h"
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
  std::optional<std::uint64_t> seed;
  StreamRange streams;
  std::string clock;
};

CheckedArguments Check(const HeadlessRunRequest& r) {
  const ArgumentNames& n = *r.names;
  CheckedArguments c;
  if (r.seed) c.seed = CheckedWhole(*r.seed, n.seed, 0, UINT64_MAX);
  const std::uint64_t threads = r.threads ? CheckedWhole(*r.threads, n.threads, 1, kMostThreads) : 1;
  if (threads > 1 && !c.seed)
    throw ArgumentError(Named(n.threads) + " needs " + Named(n.seed) + ": each thread runs its own seeded stream");
  std::uint64_t first = 0;
  if (r.firstStream) {
    if (!c.seed)
      throw ArgumentError(Named(n.firstStream) + " needs " + Named(n.seed) + ": streams are streams of a seed");
    first = CheckedWhole(*r.firstStream, n.firstStream, 0, kLastStream);
    if (first + threads - 1 > kLastStream)
      throw ArgumentError(Named(n.firstStream) + " " + ShowForMessage(r.firstStream->text) + " with " +
                          Named(n.threads) + " " + std::to_string(threads) + " runs past the last stream, " +
                          std::to_string(kLastStream));
  }
  const std::string leaveOut = "; leave out " + Named(n.threads);
  if (threads > 1 && r.tracks) throw ArgumentError(Named(n.tracksOneStream) + " one stream" + leaveOut);
  if (threads > 1 && r.picture) throw ArgumentError(Named(n.pictureOneStream) + " one stream" + leaveOut);
  c.streams = StreamRange{static_cast<unsigned>(first), static_cast<unsigned>(threads)};
  // A seeded run is reproducible: without a clock its warm-up is the fixed
  // 1000 steps of 00:00:00. An unseeded one reads the local time once (an
  // empty clock here) and records it, so that the run can be repeated.
  c.clock = CheckedClock(r.clock, n.clock, c.seed ? "00:00:00" : "");
  return c;
}

// The spectrum of the entries, taken over by the state, and the entries as
// the spectrum used them; refused settings stop the call.
TubeReadings SetUpTube(RunState& s, const TubeReadings& tube, const ArgumentNames& names, double* voltage = nullptr) {
  const SpectrumSetUp setUp = SetUpSpectrum(s, tube);
  if (voltage) *voltage = setUp.voltage;
  if (const auto& refusal = setUp.refusal)
    throw RunInputError(DescribeRefusal(*refusal, names.tube[static_cast<int>(refusal->entry)]), *refusal);
  TubeReadings used = tube;
  // The voltage as the window's entry shows it after the clamp.
  if (setUp.clamped) used[static_cast<int>(TubeEntry::Voltage)] = EntryReading{kClampedVoltageText, setUp.voltage};
  return used;
}

}  // namespace

WholeArgument WholeArgument::FromText(const std::string& text) {
  return {cli::ParseWhole(text, 0, UINT64_MAX), text, true};
}

WholeArgument WholeArgument::FromNumber(std::uint64_t value) { return {value, std::to_string(value), false}; }

void CheckRunArguments(const HeadlessRunRequest& request) { Check(request); }

std::string CheckedClock(const std::optional<std::string>& text, std::string_view name, const std::string& fallback) {
  if (!text) return fallback;
  if (!cli::IsClockText(*text)) throw ArgumentError(Named(name) + " wants hh:mm:ss, not " + QuoteForMessage(*text));
  return *text;
}

HeadlessRun::HeadlessRun(const HeadlessRunRequest& request) {
  const CheckedArguments checked = Check(request);
  seed_ = checked.seed;
  streams_ = checked.streams;
  state_ = std::make_unique<HeadlessRunState>(request.data.directory, checked.clock);
  clock_ = state_->clock.TimeOfDay();
  RunState& s = state_->s;
  if (request.picture) {
    if (std::find(request.pictures.begin(), request.pictures.end(), nullptr) != request.pictures.end())
      throw std::logic_error("a picture needs its three surfaces");
    drawing_ = true;
    s.View.LeftPicture = request.pictures[0];
    s.View.RightPicture = request.pictures[1];
    s.View.ChartPicture = request.pictures[2];
  }
  // The seeding rule: a seeded run's state is seeded as stream `first` of
  // the seed. One stream runs on that state; several run on copies of it,
  // each seeded again as its own stream (RunStreams), so that a stream runs
  // the same photons alone as among others.
  if (seed_) {
    s.Generator.UseSeed = true;
    s.Generator.Seed = LaggedFibonacciGenerator::StreamSeed(*seed_, streams_.first);
  }
  Load(s, request.data.tables);
  photonText_ = request.photons;
  photons_ = TextToNumber(photonText_);
  // The batch sends nothing for a negative count; asked for, it is a
  // mistake, not an empty run.
  if (photons_ < 0)
    throw RunInputError(Named(request.names->photons) + ": the count must not be negative, not " +
                        QuoteForMessage(photonText_));
  settings_ = SetUpTube(s, request.tube, *request.names);
}

std::vector<std::int64_t> HeadlessRun::PhotonsPerStream() const {
  std::vector<std::int64_t> perStream;
  for (unsigned t = 0; t < streams_.count; ++t)
    perStream.push_back(static_cast<std::int64_t>(StreamPhotons(photons_, streams_.count, t)));
  if (std::all_of(perStream.begin(), perStream.end(), [&](std::int64_t n) { return n == perStream[0]; }))
    perStream.resize(1);
  return perStream;
}

RunOutcome HeadlessRun::Run(const HeadlessRunSinks& sinks) {
  if (ran_) throw std::logic_error("a headless run runs once");
  ran_ = true;
  RunOutcome outcome;
  RunState& s = state_->s;
  if (streams_.count > 1) {
    RunStreams(s, *seed_, streams_, photons_, sinks.progress, outcome, sinks.cancel);
    return outcome;
  }
  ScatterTally tally;
  auto runWith = [&](auto& record) {
    if (drawing_) {
      // The headless run state has no pauses and an event pass that does
      // nothing, so the drawing's Yield and Pause cost nothing.
      InteractiveTracer drawing(s.View, s.Counts);
      TracerPair tracer(drawing, record);
      RunPhotonBatchWith(s.SetUp, s.Counts, s.Generator.Rng, s.Generator.RandomDraws, photons_, tracer);
    } else {
      RunPhotonBatchWith(s.SetUp, s.Counts, s.Generator.Rng, s.Generator.RandomDraws, photons_, record);
    }
  };
  if (sinks.cancel) {
    StoppableTracer record(sinks.tracks, sinks.progress, &tally, StopFlags{sinks.cancel});
    try {
      runWith(record);
    } catch (const BatchStopped&) {
      throw RunCancelled();
    }
  } else {
    // Nothing can call this run off: its batch never unwinds at a photon's
    // start.
    HeadlessTracer record(sinks.tracks, sinks.progress, &tally);
    runWith(record);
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
  Load(s, request.data.tables);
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
