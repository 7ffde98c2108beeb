// quentra-sim: the simulation core without a window, for spectra, large
// runs, track export and physics checks. A run makes the same draws in the
// same order as the desktop program's Load followed by one Start.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/display_drawing.h"
#include "cli/executable_path.h"
#include "cli/output_files.h"
#include "cli/picture_output.h"
#include "display/track_drawing.h"
#include "headless/cli_options.h"
#include "headless/dose_figures.h"
#include "headless/headless_run.h"
#include "headless/headless_run_state.h"
#include "headless/parallel_run.h"
#include "headless/run_figures.h"
#include "headless/run_record.h"
#include "headless/validation.h"
#include "numerics/input_error.h"
#include "physics_data/data_files.h"
#include "physics_data/message_text.h"
#include "physics_data/plain_decimal.h"
#include "run_setup/run_setup.h"
#include "run_state/data_folder.h"
#include "run_state/null_ports.h"
#include "transport/headless_tracer.h"
#include "transport/photon_draws.h"
#include "xray_source/beam_quality.h"

namespace quentra::cli {
namespace {

class CsvTrackSink : public ExitLineSink {
 public:
  // The batch numbers its photons from 1; a run that starts at photon index
  // `first` numbers them first + 1 on, so that split runs name each photon
  // as the whole run does.
  CsvTrackSink(std::FILE* out, std::uint64_t first) : out_(out), first_(first) {
    std::fputs("photon,kind,x,y,z,colour\n", out_);
  }
  void Point(std::int64_t photon, TrackPointKind kind, double x, double y, double z, int colour) override {
    static const char* const kNames[] = {"focus", "step", "exit"};
    const std::uint64_t number = first_ + static_cast<std::uint64_t>(photon);
    std::fprintf(out_, "%" PRIu64 ",%s,%.17g,%.17g,%.17g,%d\n", number, kNames[static_cast<int>(kind)], x, y, z,
                 colour);
  }

 private:
  std::FILE* out_;
  std::uint64_t first_;
};

class TerminalProgress : public ProgressSink {
 public:
  explicit TerminalProgress(double total) : total_(total) {}
  void Progress(std::int64_t incident) override {
    const double fraction = total_ > 0 ? std::min(1.0, incident / total_) : 1.0;
    const int filled = static_cast<int>(fraction * 40);
    std::fprintf(stderr, "\r[%.*s%.*s] %5.1f %%", filled, "########################################", 40 - filled,
                 "........................................", fraction * 100);
    std::fflush(stderr);
    shown_ = true;
    SetProgressShown(true);
  }
  ~TerminalProgress() override {
    if (shown_) std::fputs("\r\033[K", stderr);
    SetProgressShown(false);
  }

 private:
  double total_;
  bool shown_ = false;
};

// The folders that hold the data without --data: the installed data, then
// the build tree's copy, both found from where the executable lies.
std::vector<std::string> DataFoldersBesideExecutable() {
  return FoldersBesideExecutable(ExecutableFolder(), {QUENTRA_DATA_INSTALLED, QUENTRA_DATA_BUILD});
}

// The data folder: --data, else the first folder beside the executable that
// holds the data files.
std::string DataFolder(const Arguments& args) {
  if (const auto data = args.Get("data")) return *data;
  const DataFolderSearch search = FindDataFolder(DataFoldersBesideExecutable());
  if (!search.Found)
    throw InputError("no data files found: " + DescribeDataSearch(search) + "; name their folder with --data");
  return *search.Found;
}

// A data folder's files, the air table included, which `spectrum --quality`
// reads.
std::vector<std::string> DataFolderFiles(const std::string& folder) {
  std::vector<std::string> files{DataFilePath(folder, kAirFile)};
  for (const char* name : kDataFiles) files.push_back(DataFilePath(folder, name));
  return files;
}

constexpr const char* kDataFolderFile = "one of the data folder's files";

// The tube options, read as the window reads its entries; an option left out
// is the entry's default.
TubeReadings TubeOptions(const Arguments& args) {
  static const char* const kNames[] = {"kv", "inherent", "al", "cu"};
  TubeReadings tube = DefaultTubeReadings();
  for (std::size_t i = 0; i < 4; ++i)
    if (const auto text = args.Get(kNames[i])) tube[i] = EntryReading::Of(*text);
  return tube;
}

int Spectrum(const std::vector<std::string>& argv) {
  // --quality and --quality-only are flags without a value.
  std::vector<std::string> words;
  bool quality = false, qualityOnly = false;
  for (const std::string& w : argv) {
    if (w == "--quality") quality = true;
    else if (w == "--quality-only") qualityOnly = true;
    else words.push_back(w);
  }
  const Arguments args = ParseArguments(words, {"kv", "inherent", "al", "cu", "data"});
  if (!args.Positional.empty()) throw UsageError("unexpected argument " + ShowForMessage(args.Positional[0]));
  SpectrumRequest request;
  request.Data.Directory = DataFolder(args);
  request.Names = &kOptionNames;
  request.Tube = TubeOptions(args);
  request.Quality = quality || qualityOnly;
  const SpectrumOutcome spectrum = HeadlessSpectrum(request);
  if (!qualityOnly) {
    std::printf("bin,energy_keV,relative,cumulative,plot\n");
    for (int i = 2; i <= spectrum.TopBin; ++i)
      std::printf("%d,%.17g,%.17g,%.17g,%.17g\n", i, 0.5 * i, spectrum.Bins[i], spectrum.Cdf[i], spectrum.Plot[i]);
  }
  if (spectrum.Quality) {
    if (!qualityOnly) std::printf("\n");
    std::fputs(FormatBeamQuality(*spectrum.Quality).c_str(), stdout);
  }
  return 0;
}

// A figure that may have no value: "inf" for x/0, "undefined" for 0/0 (and
// for an error the sums cannot give), so that it is never read as a plain
// figure.
std::string FigureText(double x, int decimals) {
  if (std::isnan(x)) return "undefined";
  if (std::isinf(x)) return "inf";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, x);
  return buffer;
}

// Sends what is printed on its way; throws, with the system's reason, when
// standard output failed.
void FlushStandardOutput() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    throw std::runtime_error(std::string("writing to standard output failed (") + std::strerror(StandardOutputError()) +
                             ")");
}

// Every figure as "name: value ± standard error": counts whole with the
// error to one decimal, means and ratios with the error to their decimals.
void PrintOutcome(const RunOutcome& o) {
  for (const RunFigure& f : RunFigures(o)) {
    // The five counters come first, exactly as the window counts them, so
    // that what compares counters line by line (the C yardstick's timing
    // script among them) still can; their errors stand in --json's figures.
    if (std::find(kCounterNames.begin(), kCounterNames.end(), f.Name) != kCounterNames.end()) {
      std::printf("%s: %s\n", f.Name, FigureText(f.Result.Value, 0).c_str());
      continue;
    }
    const bool count = f.Decimals == 0;
    std::printf("%s: %s \u00b1 %s\n", f.Name, FigureText(f.Result.Value, f.Decimals).c_str(),
                FigureText(f.Result.StandardError, count ? 1 : f.Decimals).c_str());
  }
}

// A run's outputs of one file each, in the order of the usage.
enum class RunOutput { Tracks, Histogram, ExitSpectrum, Picture, Json, DepthDose, ExitImage };
// Their options, by RunOutput: the one list that the run's options, the
// checks of its targets and its files are read from.
constexpr const char* kOutputOptions[] = {"tracks", "histogram",  "exit-spectrum", "picture",
                                          "json",   "depth-dose", "exit-image"};
constexpr std::size_t kRunOutputs = std::size(kOutputOptions);
static_assert(static_cast<std::size_t>(RunOutput::ExitImage) + 1 == kRunOutputs, "every output has its option");
constexpr const char* OutputOption(RunOutput o) { return kOutputOptions[static_cast<std::size_t>(o)]; }

// The pictures of the exit face that --exit-picture PREFIX writes, as
// PREFIX-NAME.png.
constexpr const char* kExitPictures[] = {"radiograph", "scatter", "scatter-to-primary"};
static_assert(std::size(kOutputOptions) + std::size(kExitPictures) <= kMaxPendingOutputs,
              "every output of one run must fit the table of pending files");

// A prefix is the start of the files' names, which are made in its folder.
// Refused: what names no file of its own there, whose files would not be
// where they were meant to go: a folder ("out/", or "out", beside which
// out-radiograph.png would be made), a device, FIFO or socket (/dev/null,
// whose files would be made among the devices, as root can) and a
// descriptor of the run (/dev/stdout, whichever file it is open on).
void CheckExitPicturePrefix(const std::string& prefix) {
  if (prefix.empty()) throw UsageError("--exit-picture wants a prefix for its files, not an empty one");
  const std::string given = "--exit-picture " + QuoteForMessage(prefix);
  const std::string beside = ": its files would be made beside it, as " + ShowForMessage(prefix + "-radiograph.png");
  if (prefix.back() == '/')
    throw UsageError(given + " ends in a folder; give the start of the files' names in it, such as " +
                     ShowForMessage(prefix + "exit"));
  const bool descriptor = prefix == "/dev/stdin" || prefix == "/dev/stdout" || prefix == "/dev/stderr" ||
                          prefix.rfind("/dev/fd/", 0) == 0 || prefix.rfind("/proc/self/fd/", 0) == 0;
  struct stat st;
  if (descriptor || (stat(prefix.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)))
    throw UsageError(given + " is not a name for files but a " +
                     (descriptor ? "descriptor" : "device, FIFO or socket") + beside);
  if (stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw UsageError(given + " is a folder" + beside + "; give the start of the files' names in it, such as " +
                     ShowForMessage(prefix + "/exit"));
}

std::vector<std::string> ExitPictureFiles(const Arguments& args) {
  std::vector<std::string> files;
  if (const auto prefix = args.Get("exit-picture")) {
    CheckExitPicturePrefix(*prefix);
    for (const char* name : kExitPictures) files.push_back(*prefix + "-" + name + ".png");
  }
  return files;
}

// The run's options other than its geometry and its outputs.
constexpr const char* kRunInputOptions[] = {"photons", "kv",   "inherent", "al",           "cu",   "clock",
                                            "data",    "seed", "threads",  "first-photon", "until"};

// The option of a geometry part, as the options name it without the dashes.
std::string GeometryOption(const GeometryPart& part) { return std::string(kOptionNames.*part.Name).substr(2); }

// Every option of a run: its inputs, its geometry, then its outputs.
std::vector<std::string> RunOptions() {
  std::vector<std::string> options(std::begin(kRunInputOptions), std::end(kRunInputOptions));
  for (const GeometryPart& part : kGeometryParts) options.push_back(GeometryOption(part));
  options.insert(options.end(), std::begin(kOutputOptions), std::end(kOutputOptions));
  options.emplace_back("exit-picture");
  return options;
}

// The output options given, in the order of the usage.
std::vector<NamedOutput> NamedOutputs(const Arguments& args) {
  std::vector<NamedOutput> named;
  for (const char* option : kOutputOptions)
    if (const auto path = args.Get(option)) named.push_back({option, *path});
  for (const std::string& file : ExitPictureFiles(args)) named.push_back({"exit-picture", file});
  return named;
}

// The exit image's pictures: the radiograph (all the energy through each
// pixel), the scattered energy alone, and scattered over primary energy.
std::vector<MapPicture> ExitMaps(const DoseTally& t) {
  std::vector<MapPicture> maps(3);
  const std::string photons = std::to_string(t.Incident) + " photons";
  const char* titles[] = {"Radiograph: energy through the exit face", "Scatter: scattered energy through the exit face",
                          "Scatter-to-primary energy at the exit face"};
  const char* units[] = {"keV per pixel", "keV per pixel", "scattered / primary energy"};
  for (int m = 0; m < 3; ++m) {
    maps[m].Columns = t.PixelsX;
    maps[m].Rows = t.PixelsY;
    maps[m].CellCm = DoseTally::kPixelCm;
    maps[m].WidthCm = t.Scene.PhantomWidth;
    maps[m].HeightCm = t.Scene.PhantomHeight;
    maps[m].Title = std::string(titles[m]) + ", " + photons;
    maps[m].Unit = units[m];
  }
  const double unit = 1 / ScatterTally::kCoarseUnitsPerKeV;
  for (const DoseTally::Pixel& p : t.PixelSums) {
    const double primary = static_cast<double>(p.PrimaryEnergy.Sum) * unit;
    const double scattered = static_cast<double>(p.ScatteredEnergy.Sum) * unit;
    maps[0].Values.push_back(primary + scattered);
    maps[1].Values.push_back(scattered);
    // No ratio where no primary photon arrived.
    maps[2].Values.push_back(primary > 0 ? scattered / primary : std::numeric_limits<double>::quiet_NaN());
  }
  return maps;
}

// The request of a run's options, each part from the options that name it.
HeadlessRunRequest RunRequestOf(const Arguments& args) {
  const auto whole = [&](const char* option) {
    const auto text = args.Get(option);
    return text ? std::optional<WholeArgument>(WholeArgument::FromText(*text)) : std::nullopt;
  };
  const auto given = [&](RunOutput o) { return args.Get(OutputOption(o)).has_value(); };
  HeadlessRunRequest request;
  request.Names = &kOptionNames;
  request.Tube = TubeOptions(args);
  for (const GeometryPart& part : kGeometryParts) request.Geometry.*part.Text = args.Get(GeometryOption(part));
  request.Generator = {args.Get("clock"), whole("seed"), whole("threads")};
  request.Until = args.Get("until");
  // Run until precise: at most a billion photons unless --photons says.
  request.Photons = {args.Get("photons").value_or(request.Until ? "1000000000" : "1"),
                     request.Until && !args.Get("photons"), whole("first-photon")};
  // The dose tally runs only when one of its outputs asks for it.
  request.Tallies = {given(RunOutput::Tracks),
                     given(RunOutput::DepthDose) || given(RunOutput::ExitImage) || args.Get("exit-picture")};
  request.Picture = given(RunOutput::Picture);
  return request;
}

// A run's files of one output each, by their output: each goes to a
// temporary file until the run has succeeded.
class RunOutputFiles {
 public:
  explicit RunOutputFiles(const Arguments& args) {
    for (std::size_t i = 0; i < kRunOutputs; ++i)
      if (const auto path = args.Get(kOutputOptions[i])) files_[i] = std::make_unique<PendingOutput>(*path);
  }
  // Nothing where the output was not asked for.
  PendingOutput* operator[](RunOutput o) const { return files_[static_cast<std::size_t>(o)].get(); }
  void Finish() {
    for (auto& f : files_)
      if (f) f->Finish();
  }
  void Commit() {
    for (auto& f : files_)
      if (f) f->Commit();
  }

 private:
  std::array<std::unique_ptr<PendingOutput>, kRunOutputs> files_;
};

int Run(const std::vector<std::string>& argv) {
  HandleInterrupts();
  // --verbose is a flag without a value.
  std::vector<std::string> words;
  bool verbose = false;
  for (const std::string& w : argv) {
    if (w == "--verbose") verbose = true;
    else if (w == "--first-stream")
      throw UsageError(
          "--first-stream is no more: seeded runs split into photon ranges, --first-photon K with "
          "--photons N running photons K to K+N-1");
    else words.push_back(w);
  }
  const Arguments args = ParseArguments(words, RunOptions());
  if (!args.Positional.empty()) throw UsageError("unexpected argument " + ShowForMessage(args.Positional[0]));
  HeadlessRunRequest request = RunRequestOf(args);
  CheckRunArguments(request);
  RefuseOutputClashes(NamedOutputs(args));
  if (args.Get(OutputOption(RunOutput::Json)))
    for (const char* option : {"kv", "inherent", "al", "cu", "photons"})
      if (const auto text = args.Get(option); text && !IsUtf8(*text))
        throw UsageError(std::string("--") + option + " " + QuoteForMessage(*text) +
                         " is not UTF-8 text, which --json records");
  std::unique_ptr<PictureOutput> picture;
  if (request.Picture || args.Get("exit-picture")) {
    std::string why;
    picture = CreatePictureOutput(why);
    if (!picture) throw InputError(why);
    if (request.Picture) request.Pictures = {&picture->Picture(1), &picture->Picture(2), &picture->Picture(3)};
  }

  request.Data.Directory = DataFolder(args);
  RefuseOutputsOverInputs(NamedOutputs(args), DataFolderFiles(request.Data.Directory), kDataFolderFile);
  HeadlessRun run(request);
  // What tells these data files from others: the bytes the tables came from.
  std::vector<std::pair<std::string, std::string>> dataDigests;
  if (args.Get(OutputOption(RunOutput::Json))) dataDigests = DataDigests(*run.DataFiles());

  RunOutputFiles outputs(args);
  PendingOutput* tracksFile = outputs[RunOutput::Tracks];
  PendingOutput* histogramFile = outputs[RunOutput::Histogram];
  PendingOutput* exitFile = outputs[RunOutput::ExitSpectrum];
  PendingOutput* pictureFile = outputs[RunOutput::Picture];
  PendingOutput* jsonFile = outputs[RunOutput::Json];
  PendingOutput* depthDoseFile = outputs[RunOutput::DepthDose];
  PendingOutput* exitImageFile = outputs[RunOutput::ExitImage];
  std::vector<std::unique_ptr<PendingOutput>> exitPictureFiles;
  for (const std::string& file : ExitPictureFiles(args))
    exitPictureFiles.push_back(std::make_unique<PendingOutput>(file));
  std::unique_ptr<CsvTrackSink> trackSink;
  if (tracksFile) trackSink = std::make_unique<CsvTrackSink>(tracksFile->get(), run.Photons().First);
  if (verbose && run.Seed())
    std::fprintf(stderr, "quentra-sim: seed %llu%s\n", static_cast<unsigned long long>(*run.Seed()),
                 run.SeedFromEntropy() ? " (from the system's entropy; --seed repeats the run)" : "");

  std::unique_ptr<TerminalProgress> progress;
  if (isatty(STDERR_FILENO)) progress = std::make_unique<TerminalProgress>(static_cast<double>(run.Photons().Count));
  RunOutcome outcome;
  try {
    HeadlessRunSinks sinks{trackSink.get(), progress.get()};
    DisplayDrawing drawing;
    if (request.Picture) sinks.Drawing = &drawing;
    outcome = run.Run(sinks);
  } catch (const ThreadStartError& e) {
    throw InputError(std::string(e.what()) + "; ask for fewer with --threads");
  }
  progress.reset();

  // Each bin's error is binomial, out of every photon sent.
  const std::int64_t incident = outcome.Counters.Incident;
  if (histogramFile) {
    std::FILE* out = histogramFile->get();
    std::fputs("bin,energy_keV,count,standard_error\n", out);
    for (int k = 1; k <= 300; ++k)
      if (outcome.Histogram[k] > 0)
        std::fprintf(out, "%d,%.1f,%lld,%s\n", k, 0.5 * k, static_cast<long long>(outcome.Histogram[k]),
                     FigureText(PhotonCountError(outcome.Histogram[k], incident), 1).c_str());
  }
  if (exitFile) {
    std::FILE* out = exitFile->get();
    std::fputs(
        "bin,energy_keV,primary,primary_standard_error,single_incoherent,single_incoherent_standard_error,"
        "single_coherent,single_coherent_standard_error,multiple,multiple_standard_error\n",
        out);
    for (int k = 1; k <= 300; ++k) {
      std::fprintf(out, "%d,%.1f", k, 0.5 * k);
      for (const std::int64_t count : outcome.Tally.ExitSpectrum[k])
        std::fprintf(out, ",%lld,%s", static_cast<long long>(count),
                     FigureText(PhotonCountError(count, incident), 1).c_str());
      std::fputc('\n', out);
    }
  }
  if (depthDoseFile) std::fputs(DepthDoseCsv(*outcome.Dose).c_str(), depthDoseFile->get());
  if (exitImageFile) std::fputs(ExitImageCsv(*outcome.Dose).c_str(), exitImageFile->get());
  if (jsonFile) {
    RunRecord record;
    record.Version = QUENTRA_VERSION;
    const auto entry = [&](TubeEntry e) {
      const EntryReading& r = Reading(run.Settings(), e);
      return EntryValue{r.Text, r.Value};
    };
    record.Kv = entry(TubeEntry::Voltage);
    record.Inherent = entry(TubeEntry::InherentFiltration);
    record.Al = entry(TubeEntry::AluminumFilter);
    record.Cu = entry(TubeEntry::CopperFilter);
    record.Photons = EntryValue{run.PhotonText(), run.PhotonCount()};
    record.Generator = run.Generator();
    record.Clock = run.Clock();
    record.Seed = run.Seed();
    record.PhotonRanges = {run.Photons()};
    record.Scene = run.GeometryUsed();
    if (run.Until()) record.Until = UntilRecord{run.Until()->Figure, run.Until()->Relative, run.UntilMet()};
    record.Data = dataDigests;
    record.Outcome = outcome;
    std::fputs(RecordToJson(record).c_str(), jsonFile->get());
  }
  if (pictureFile) {
    const std::string png = picture->Png();
    QUENTRA_CHECK_INPUT(!png.empty(), *args.Get(OutputOption(RunOutput::Picture)), "the picture could not be encoded");
    std::fwrite(png.data(), 1, png.size(), pictureFile->get());
  }
  if (!exitPictureFiles.empty()) {
    const std::vector<MapPicture> maps = ExitMaps(*outcome.Dose);
    for (std::size_t i = 0; i < maps.size(); ++i) {
      const std::string png = picture->MapPng(maps[i]);
      QUENTRA_CHECK_INPUT(!png.empty(), ExitPictureFiles(args)[i], "the picture could not be encoded");
      std::fwrite(png.data(), 1, png.size(), exitPictureFiles[i]->get());
    }
  }
  outputs.Finish();
  for (auto& o : exitPictureFiles) o->Finish();
  // The counters before the files take their places: a standard output that
  // fails leaves the files of the run before.
  PrintOutcome(outcome);
  FlushStandardOutput();
  // The run is done: an interrupt now would leave some outputs old and some
  // new.
  IgnoreInterrupts();
  outputs.Commit();
  for (auto& o : exitPictureFiles) o->Commit();
  // A loose rule on a ratio can be met on a handful of events, where the
  // ratio's bias is no longer small: the run stands, with a word.
  if (run.Until())
    if (const auto warning = FewRatioEventsWarning(run, outcome, *args.Get("until")))
      std::fprintf(stderr, "quentra-sim: warning: --%s\n", warning->c_str());
  // A rule not met is no success, though every output holds the run made.
  if (run.Until() && !run.UntilMet()) {
    std::fprintf(stderr,
                 "quentra-sim: --until %s not met: its relative standard error is %.3g after %llu photons, the most "
                 "%s\n",
                 ShowUntilRule(*args.Get("until")).c_str(), RelativeError(outcome, run.Until()->Figure),
                 static_cast<unsigned long long>(run.Photons().Count),
                 request.Photons.Implied ? "--until runs without --photons" : "--photons allows");
    return 1;
  }
  return 0;
}

// Adds up the --json results of runs that took other photons of one seed and
// prints them as the run of all those photons would.
int Merge(const std::vector<std::string>& argv) {
  HandleInterrupts();
  const Arguments args = ParseArguments(argv, {"json"});
  if (args.Positional.empty()) throw UsageError("merge wants the --json results of runs to add up");
  // The output first, so that one that cannot be written stops before the
  // reading.
  std::unique_ptr<PendingOutput> out;
  if (const auto path = args.Get("json")) {
    const std::vector<NamedOutput> named{{"json", *path}};
    RefuseOutputClashes(named);
    // The sum over one of its parts would lose that part; over a data file,
    // which merge does not read, it would break every later run.
    RefuseOutputsOverInputs(named, args.Positional, "one of the results to add up");
    for (const std::string& folder : DataFoldersBesideExecutable())
      RefuseOutputsOverInputs(named, DataFolderFiles(folder), kDataFolderFile);
    out = std::make_unique<PendingOutput>(*path);
  }
  const RunRecord sum = MergeRecordFiles(args.Positional);
  if (out) {
    std::fputs(RecordToJson(sum).c_str(), out->get());
    out->Finish();
  }
  // Printed before the sum takes its place, as a run prints.
  PrintOutcome(sum.Outcome);
  FlushStandardOutput();
  if (out) {
    IgnoreInterrupts();
    out->Commit();
  }
  return 0;
}

int Sample(const std::vector<std::string>& argv) {
  const Arguments args = ParseArguments(argv, {"energy", "count", "seed", "clock", "data"});
  if (args.Positional.size() != 1 || (args.Positional[0] != "incoherent" && args.Positional[0] != "coherent"))
    throw UsageError("sample wants incoherent or coherent");
  const auto energyText = args.Get("energy");
  if (!energyText) throw UsageError("sample needs --energy KEV");
  const auto energy = ParsePlainDecimal(*energyText);
  if (!energy) throw UsageError("--energy wants a number in keV, not " + QuoteForMessage(*energyText));
  if (*energy < 5 || *energy > 150)
    throw InputError("--energy " + *energyText + " lies outside 5 to 150 keV, the range the tables cover");
  long long count = 1000;
  if (const auto countText = args.Get("count")) {
    const auto parsed = ParseWhole(*countText, 1, INT64_MAX);
    if (!parsed) throw UsageError("--count wants a whole number of at least 1, not " + QuoteForMessage(*countText));
    count = static_cast<long long>(*parsed);
  }
  // The generator as a run picks it, under a run's rules for the seed and
  // the clock: the program's own with --clock, else the fine one.
  HeadlessRunRequest rules;
  rules.Names = &kOptionNames;
  rules.Generator.Clock = args.Get("clock");
  if (const auto text = args.Get("seed")) rules.Generator.Seed = WholeArgument::FromText(*text);
  CheckRunArguments(rules);
  const bool incoherent = args.Positional[0] == "incoherent";
  const auto samples = [&](const PhysicsTables& tables, auto& draw, auto startSample) {
    std::printf("cos_theta,energy_keV\n");
    for (long long i = 0; i < count; ++i) {
      startSample(draw);
      const Scatter sc =
          incoherent ? SampleIncoherentScatter(tables, draw, *energy) : SampleCoherentScatter(tables, draw, *energy);
      std::printf("%.17g,%.17g\n", sc.CosTheta, sc.Energy);
    }
  };
  std::string drew;
  if (rules.Generator.Clock) {
    HeadlessRunState session(DataFolder(args), *rules.Generator.Clock);
    RunState& s = session.S;
    InitSimulation(s);
    DrawSlots<LaggedFibonacciGenerator> draw(s.Generator.Rng, s.Generator.RandomDraws);
    samples(s.SetUp.Tables, draw, [](auto&) {});
    drew = "the program's own generator, warmed up at " + *rules.Generator.Clock;
  } else {
    const bool given = rules.Generator.Seed.has_value();
    const std::uint64_t seed = given ? *rules.Generator.Seed->Value : EntropySeed();
    // The fine generator's numbers do not depend on the warm-up.
    HeadlessRunState session(DataFolder(args), "00:00:00");
    RunState& s = session.S;
    InitSimulation(s);
    // Sample i draws from the seed's numbers of index i, as photon i of a
    // run does, so that a longer count begins with the shorter one's rows.
    PhotonDraws draw(seed, 0);
    samples(s.SetUp.Tables, draw, [](PhotonDraws& d) { d.StartPhoton(); });
    drew = "the fine generator, seed " + std::to_string(seed);
    if (!given) drew += " (from the system's entropy; --seed " + std::to_string(seed) + " repeats the samples)";
  }
  std::fprintf(stderr, "quentra-sim: sample drew from %s\n", drew.c_str());
  return 0;
}

int Validate(const std::vector<std::string>& argv) {
  const Arguments args = ParseArguments(argv, {"data"});
  if (!args.Positional.empty()) throw UsageError("unexpected argument " + ShowForMessage(args.Positional[0]));
  return RunValidation(DataFolder(args), stdout);
}

int Main(const std::vector<std::string>& argv) {
  if (argv.empty()) throw UsageError("no command given");
  const std::string& command = argv[0];
  if (command == "spectrum") return Spectrum(argv);
  if (command == "run") return Run(argv);
  if (command == "merge") return Merge(argv);
  if (command == "sample") return Sample(argv);
  if (command == "validate") return Validate(argv);
  if (command == "--help" || command == "help" || command == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "--version") {
    std::printf("quentra-sim %s\n", QUENTRA_VERSION);
    return 0;
  }
  throw UsageError("unknown command " + QuoteForMessage(command));
}

}  // namespace
}  // namespace quentra::cli

int main(int argc, char** argv) {
  using namespace quentra;
  using namespace quentra::cli;
  KeepStandardOutputErrors();
  try {
    const int status = Main(std::vector<std::string>(argv + 1, argv + argc));
    FlushStandardOutput();
    return status;
  } catch (const std::bad_alloc&) {
    std::fputs("quentra-sim: out of memory\n", stderr);
    return 1;
  } catch (const quentra::ArgumentError& e) {
    // The usage mistakes, UsageError among them.
    std::fprintf(stderr, "quentra-sim: %s\n%s", e.what(), kUsage);
    return 2;
  } catch (const std::exception& e) {
    // Every other InputError (a data file, a result file, a run's input),
    // and the faults that are not the input's.
    std::fprintf(stderr, "quentra-sim: %s\n", e.what());
    return 1;
  }
}
