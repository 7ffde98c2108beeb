#pragma once
// The one way into a run or a spectrum without a window: the tool's
// commands, the Python module, the benchmarks and the tests all set up here,
// under one set of argument rules, each caller naming the arguments as its
// users write them.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "headless/headless_run_state.h"
#include "headless/parallel_run.h"
#include "headless/run_drawing.h"
#include "numerics/input_error.h"
#include "physics_data/data_files.h"
#include "physics_data/physics_tables.h"
#include "run_setup/run_setup.h"
#include "run_state/scene_geometry.h"
#include "transport/headless_tracer.h"
#include "xray_source/beam_quality.h"

namespace quentra {

inline constexpr std::uint64_t kMostThreads = 1024;
// The most photons one run of the fine generator takes: far beyond any run,
// and its counters never near their end.
inline constexpr std::uint64_t kMostFinePhotons = std::uint64_t{1} << 62;

// Which generator a run draws from: the fine one, each photon keyed by the
// seed and its index (every seeded run, and an unseeded one without a
// clock, seeded from the system's entropy), or the program's own, warmed up
// by a clock, exactly as the window draws.
enum class RunGenerator { Fine, Program };

// What a caller calls each argument in its messages: the tool's options
// ("--threads") or the module's keywords ("threads").
struct ArgumentNames {
  std::string_view Seed, Threads, FirstPhoton, Clock, Photons, Until;
  std::string_view Field, Thickness, Phantom, Fsd;
  std::array<std::string_view, 4> Tube;  // by TubeEntry
  // The subject of the refusal of tracks or a picture with several threads.
  std::string_view TracksOneThread, PictureOneThread;
};

// The arguments by their keywords, as the Python module names them; also
// the names of the requests that come from no user (benchmarks, tests).
inline constexpr ArgumentNames kKeywordNames{"seed",
                                             "threads",
                                             "first_photon",
                                             "clock",
                                             "photons",
                                             "until",
                                             "field",
                                             "thickness",
                                             "phantom",
                                             "fsd",
                                             {"kv", "inherent", "al", "cu"},
                                             "tracks are recorded for",
                                             "a picture is drawn of"};

// The arguments as quentra-sim's options name them.
inline constexpr ArgumentNames kOptionNames{"--seed",
                                            "--threads",
                                            "--first-photon",
                                            "--clock",
                                            "--photons",
                                            "--until",
                                            "--field",
                                            "--thickness",
                                            "--phantom",
                                            "--fsd",
                                            {"--kv", "--inherent", "--al", "--cu"},
                                            "--tracks writes",
                                            "--picture draws"};

// Input that a run cannot take though it keeps the rules: a negative photon
// count, or tube settings that are refused (`refusal` then says which and
// why, for a caller that words it further).
class RunInputError : public InputError {
 public:
  explicit RunInputError(const std::string& message, std::optional<TubeRefusal> why = std::nullopt)
      : InputError(message), Refusal(std::move(why)) {}
  std::optional<TubeRefusal> Refusal;
};

// Run until precise: whole rounds of kUntilRound photons (counted from the
// first photon) until the figure's relative standard error is at most
// `relative`, or the photons asked for run out.
struct UntilRule {
  std::string Figure;
  double Relative = 0;
};
inline constexpr std::uint64_t kUntilRound = 262144;

// The sizes of a run's geometry, in cm: from a tenth of a millimetre,
// below which the entry points' squares would lose their digits, to 10 m,
// far beyond any phantom, where no path length comes near an overflow.
inline constexpr double kLeastGeometrySize = 0.01;
inline constexpr double kMostGeometrySize = 1000;

// A ratio a / b estimated from its sums is biased by about the relative
// variance of b, for counted events 1/n of n events in the denominator, while
// its standard error shrinks only as 1/sqrt(n): a rule on a ratio met on
// fewer than this many events (where the bias passes 1 % and a tenth of
// the error) deserves a warning.
inline constexpr std::int64_t kLeastRatioEvents = 100;

// The events that the denominator of a ratio figure counts (the primary
// photons at the exit face, for both scatter-to-primary ratios); nothing
// for a figure that is no ratio.
std::optional<std::int64_t> RatioDenominatorEvents(const RunOutcome& outcome, std::string_view figure);

class HeadlessRun;

// The warning that a run met its rule (`ruleText` as the user gave it) on a
// ratio with fewer than kLeastRatioEvents events in its denominator; nothing
// for a rule not met, on no ratio, or on enough events. The tool and the
// Python module give the same words.
std::optional<std::string> FewRatioEventsWarning(const HeadlessRun& run, const RunOutcome& outcome,
                                                 std::string_view ruleText);

// The rule of "FIGURE=REL" text, or ArgumentError (named `name`).
UntilRule ParseUntil(const std::string& text, std::string_view name);

// A rule's text as messages show it (ShowForMessage): whole up to a REL of
// 32 bytes, though the figures' names are long.
std::string ShowUntilRule(std::string_view text);

// The relative standard error of the named figure of `outcome`: +inf where
// it has none yet (no value, a value of 0, too few photons).
double RelativeError(const RunOutcome& outcome, std::string_view figure);

// A whole-number argument as the caller got it: text that the tool read
// (quoted in messages), or a number that the module was passed.
struct WholeArgument {
  std::optional<std::uint64_t> Value;  // nothing: the text is no whole number
  std::string Text;
  bool Quoted = false;
  static WholeArgument FromText(const std::string& text);
  static WholeArgument FromNumber(std::uint64_t value);
};

// Where the tables come from: the folder, read by Load, or tables already
// read from it (the Python module reads a folder once for many calls).
struct DataSource {
  std::string Directory;  // empty: the working directory
  const PhysicsTables* Tables = nullptr;
};

// The generator a run draws from and how: a clock picks the program's own,
// warmed up by it (hh:mm:ss); without one, the fine generator, keyed by the
// seed and shared out over the threads.
struct RunGeneratorRequest {
  std::optional<std::string> Clock;
  std::optional<WholeArgument> Seed;     // nothing: one from the system's entropy
  std::optional<WholeArgument> Threads;  // nothing: 1
};

// The photons a run sends: the count, read as the photon entry reads its
// text, from the first photon's index on.
struct RunPhotonsRequest {
  std::string Count = "1";
  // The count is the caller's own limit for a run until precise, not one
  // the user gave (the tool's 10^9 without --photons): messages say so.
  bool Implied = false;
  std::optional<WholeArgument> First;  // nothing: 0
};

// The geometry, for the fine generator only; nothing: the desktop
// program's. The field at the entrance face and the phantom's lateral size
// read "W" (square) or "WxH" (x or the multiplication sign), the thickness
// and the focus-surface distance one size, all in cm.
struct RunGeometryTexts {
  std::optional<std::string> Field, Thickness, Phantom, Fsd;
};

// Each text of the geometry with its name among a caller's names: the tool
// takes its options and the module its keywords from here, and the checks
// name them in this order.
struct GeometryPart {
  std::optional<std::string> RunGeometryTexts::*Text;
  std::string_view ArgumentNames::*Name;
};
inline constexpr GeometryPart kGeometryParts[] = {{&RunGeometryTexts::Field, &ArgumentNames::Field},
                                                  {&RunGeometryTexts::Thickness, &ArgumentNames::Thickness},
                                                  {&RunGeometryTexts::Phantom, &ArgumentNames::Phantom},
                                                  {&RunGeometryTexts::Fsd, &ArgumentNames::Fsd}};

// What a run records beside its counters and scatter tally.
struct RunTallies {
  bool Tracks = false;  // every track point; the sink comes with Run; one thread only
  // The dose by depth and in voxels, and the exit image (RunOutcome::dose).
  bool Dose = false;
};

// One run, described by its parts as its users give them: the tool builds it
// from its options, the Python module from its keywords.
struct HeadlessRunRequest {
  DataSource Data;
  const ArgumentNames* Names = &kKeywordNames;
  TubeReadings Tube = DefaultTubeReadings();  // the tube entries' texts
  RunGeometryTexts Geometry;
  RunPhotonsRequest Photons;
  RunGeneratorRequest Generator;
  std::optional<std::string> Until;  // FIGURE=REL; then photons.count is the most to run
  RunTallies Tallies;
  // A picture of the run: one thread only, drawn into the left and right
  // stereo pictures and the chart of `pictures`, which Load and the
  // spectrum draw into too (they may come after the rules are checked).
  bool Picture = false;
  std::array<DrawingSurface*, 3> Pictures{};
};

// Where a run reports while it runs.
struct HeadlessRunSinks {
  TrackSink* Tracks = nullptr;                // when the request asked for tracks
  ProgressSink* Progress = nullptr;           // the photons done so far
  const std::atomic<bool>* Cancel = nullptr;  // set: every thread stops at its next photon
  // What draws a run with a picture (the request's `picture`): the empty
  // pictures and chart, the spectrum's curve, the tracks; the caller's.
  RunDrawing* Drawing = nullptr;
};

// Checks the rules of a run alone, in the order the tool reports them: the
// seed, the clock (not with a seed: it belongs to the program's generator),
// the threads, the first photon and a rule to run until (none with a clock:
// the program's generator runs its photons in one sequence), tracks and a
// picture (one thread only, and not until a rule is met), the clock's form,
// the geometry (the fine generator's only; sizes in range, the field within
// the phantom's entrance face; no picture of another than the desktop
// program's). Throws ArgumentError.
void CheckRunArguments(const HeadlessRunRequest& request);

// A seed from the system's entropy, for a run (or samples) that asked for
// none. Throws RunInputError.
std::uint64_t EntropySeed();

// The clock rule: the text when it is hh:mm:ss, else ArgumentError; no text
// gives `fallback`. An empty text is malformed like any other: it must not
// stand for the local time, which would make a seeded run irreproducible.
std::string CheckedClock(const std::optional<std::string>& text, std::string_view name, const std::string& fallback);

// A run set up and ready: the rules kept, the seed taken, the tables loaded
// and the spectrum of the tube entries taken over.
class HeadlessRun {
 public:
  // Throws ArgumentError, RunInputError or DataFileError; nothing has run.
  explicit HeadlessRun(const HeadlessRunRequest& request);
  HeadlessRun(const HeadlessRun&) = delete;
  HeadlessRun& operator=(const HeadlessRun&) = delete;

  // Runs the photons, once: on the program's generator, or on the fine one
  // with tracks or a picture, on the state itself (as the concrete headless
  // tracer, or paired with the drawing when there are pictures); else as
  // RunPhotonRange's threads. A cancelled run throws RunCancelled; a thread
  // that cannot start, ThreadStartError.
  RunOutcome Run(const HeadlessRunSinks& sinks = {});

  RunGenerator Generator() const { return generator_; }
  // The program's generator's warm-up clock; none for the fine generator.
  const std::optional<std::string>& Clock() const { return clock_; }
  // The fine generator's seed: the one asked for, else the one taken from
  // the system's entropy, which repeats the run when asked for.
  std::optional<std::uint64_t> Seed() const { return seed_; }
  bool SeedFromEntropy() const { return seedFromEntropy_; }
  // The photons run: first .. first + count - 1 (from 0 for the program's
  // generator, whose count is the batch's and may be endless).
  PhotonRange Photons() const { return range_; }
  // The rule of a run until precise, and after the run whether it was met.
  const std::optional<UntilRule>& Until() const { return until_; }
  bool UntilMet() const { return untilMet_; }
  unsigned Threads() const { return threads_; }
  const std::string& PhotonText() const { return photonText_; }
  double PhotonCount() const { return photons_; }
  // The tube entries used: the voltage after the clamp reads "149.5".
  const TubeReadings& Settings() const { return settings_; }
  // The geometry the photons follow.
  const Geometry& GeometryUsed() const { return geometry_; }
  // The bytes the tables were read from; none with tables read before.
  const LoadedDataFiles* DataFiles() const { return state_->S.SetUp.DataFiles.get(); }
  const RunState& State() const { return state_->S; }

 private:
  std::unique_ptr<HeadlessRunState> state_;
  RunGenerator generator_ = RunGenerator::Fine;
  std::optional<std::string> clock_;
  std::optional<std::uint64_t> seed_;
  bool seedFromEntropy_ = false;
  PhotonRange range_;
  unsigned threads_ = 1;
  std::optional<UntilRule> until_;
  bool untilMet_ = false;
  std::string photonText_;
  double photons_ = 0;
  TubeReadings settings_;
  Geometry geometry_;
  bool drawing_ = false;
  bool dose_ = false;
  bool ran_ = false;
};

// Sets up and runs in one call.
RunOutcome RunHeadless(const HeadlessRunRequest& request, const HeadlessRunSinks& sinks = {});

struct SpectrumRequest {
  DataSource Data;
  const ArgumentNames* Names = &kKeywordNames;
  TubeReadings Tube = DefaultTubeReadings();
  // The beam quality too, from `air` (read before) or else from the
  // folder's air table, read before anything else so that a missing one
  // stops before any output.
  bool Quality = false;
  const AirTable* Air = nullptr;
};

struct SpectrumOutcome {
  int TopBin = 0;  // bins 2 .. topBin hold the spectrum
  std::array<double, 301> Bins{}, Cdf{}, Plot{};
  TubeReadings Settings;  // as HeadlessRun::Settings
  std::optional<BeamQuality> Quality;
};

// The spectrum of the tube entries (clock 00:00:00, as the tool's spectrum
// has always warmed up). Throws RunInputError or DataFileError.
SpectrumOutcome HeadlessSpectrum(const SpectrumRequest& request);

}  // namespace quentra
