// quentra._core: the simulation core for Python. Each call does what the
// matching quentra-sim command does, on the same in-memory ports, so that the
// same inputs give the same figures bit for bit. The pure-Python package
// around it turns the results into dataclasses and numpy arrays.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "headless/dose_figures.h"
#include "headless/headless_run.h"
#include "headless/parallel_run.h"
#include "headless/run_figures.h"
#include "physics_data/data_files.h"
#include "physics_data/message_text.h"
#include "physics_data/random_generator.h"
#include "run_setup/run_setup.h"
#include "run_state/counts.h"
#include "run_state/data_folder.h"
#include "transport/headless_tracer.h"
#include "xray_source/beam_quality.h"

namespace py = pybind11;

namespace quentra::python {
namespace {

struct TubeTexts {
  std::string Kv, Inherent, Al, Cu;
};

// A number in its shortest text that reads back the same.
std::string Shortest(double value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// One data folder, read once: the four tables every call needs, and the air
// table of the beam quality or why it could not be read (only `quality`
// needs it, so a broken Air.dat stops only that).
struct LoadedData {
  std::string DataDir;
  PhysicsTables Tables;
  std::optional<AirTable> Air;
  std::exception_ptr AirFailure;
};

// Blocks every signal in this thread until destroyed: a thread started
// meanwhile inherits the mask, so that Ctrl+C goes to the interpreter's
// thread and never cuts short a read of the loader (a FIFO's open() would
// fail with EINTR and look like a missing file).
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old_);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t old_;
};

// Reads the folder on a thread of its own while the calling thread, without
// the interpreter's lock, looks for signals every 50 ms: a slow file (a
// FIFO, a network folder) holds up no other Python thread, and Ctrl+C
// raises KeyboardInterrupt at once. A load that is given up on is left to
// end by itself (a blocked open() cannot be called off); it owns what it
// writes, and nothing waits for it.
std::shared_ptr<LoadedData> LoadData(const std::string& dataDir) {
  struct Job {
    std::mutex Mutex;
    std::condition_variable Ended;
    bool Finished = false;
    std::shared_ptr<LoadedData> Data = std::make_shared<LoadedData>();
    std::exception_ptr Failure;
  };
  auto job = std::make_shared<Job>();
  job->Data->DataDir = dataDir;
  {
    py::gil_scoped_release release;
    SignalsBlocked blocked;
    std::thread([job] {
      try {
        LoadedData& d = *job->Data;
        d.Tables = LoadPhysicsTables(d.DataDir);
        try {
          d.Air = LoadAirTable(DataFilePath(d.DataDir, kAirFile));
        } catch (const DataFileError&) {
          d.AirFailure = std::current_exception();
        }
      } catch (...) {
        job->Failure = std::current_exception();
      }
      std::lock_guard<std::mutex> lock(job->Mutex);
      job->Finished = true;
      job->Ended.notify_all();
    }).detach();
  }
  for (;;) {
    {
      py::gil_scoped_release release;
      std::unique_lock<std::mutex> lock(job->Mutex);
      if (job->Ended.wait_for(lock, std::chrono::milliseconds(50), [&] { return job->Finished; })) break;
    }
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  }
  // A signal that came with the end of the load still says what happened.
  if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  if (job->Failure) std::rethrow_exception(job->Failure);
  return job->Data;
}

TubeReadings Readings(const TubeTexts& texts) {
  return {EntryReading::Of(texts.Kv), EntryReading::Of(texts.Inherent), EntryReading::Of(texts.Al),
          EntryReading::Of(texts.Cu)};
}

// Refused tube settings in the tool's words, each entry named as the Python
// keyword that gave it. The tool's words name no entry here: the one to
// change is named, with what it was read as. A number beyond double range
// reads as infinite, which says nothing to the user (nor does "inf kV").
std::string RefusalMessage(const RunInputError& e) {
  if (!e.Refusal || e.Refusal->Fault == TubeFault::NegativeFiltration) return e.what();
  static const char* const kUnits[] = {"kV", "mm", "mm", "mm"};
  const TubeRefusal& refusal = *e.Refusal;
  const int i = static_cast<int>(refusal.Entry);
  const std::string name(kKeywordNames.Tube[i]);
  std::string value;
  if (!std::isfinite(refusal.Value)) {
    value = QuoteForMessage(refusal.Text) + ", a number too large to use";
  } else {
    value = Shortest(refusal.Value) + " " + kUnits[i];
    if (Shortest(refusal.Value) != refusal.Text) value += ", read from " + QuoteForMessage(refusal.Text);
  }
  return name + ": " + e.what() + " (" + name + " = " + value + ")";
}

// Calls `set_up`, raising refused tube settings as InputError in the
// keywords' words; every other InputError passes as it is.
template <class SetUp>
auto Checked(SetUp&& setUp) {
  try {
    return setUp();
  } catch (const RunInputError& e) {
    throw InputError(RefusalMessage(e));
  }
}

// The tube settings used, as numbers: kV after the clamp at 149.5 kV,
// filtration in mm.
py::dict Settings(const TubeReadings& used) {
  py::dict d;
  for (std::size_t i = 0; i < 4; ++i) d[py::str(std::string(kKeywordNames.Tube[i]))] = used[i].Value;
  return d;
}

SpectrumOutcome SpectrumOf(const LoadedData& data, const TubeTexts& tube, const AirTable* air) {
  SpectrumRequest request;
  request.Data = DataSource{data.DataDir, &data.Tables};
  request.Tube = Readings(tube);
  request.Quality = air != nullptr;
  request.Air = air;
  return Checked([&] { return HeadlessSpectrum(request); });
}

// A folder's name as bytes: Python gives it back with os.fsdecode, whatever
// its encoding.
py::bytes FindData(const std::string& moduleFolder) {
  // First the copy that a wheel carries inside the package (setup.py puts
  // it there), then the folders of cmake --install and of the build tree.
  const DataFolderSearch search =
      FindDataFolder(FoldersBesideExecutable(moduleFolder, {"data", QUENTRA_DATA_INSTALLED, QUENTRA_DATA_BUILD}));
  if (!search.Found)
    throw InputError("no data files found: " + DescribeDataSearch(search) + "; name their folder with data_dir");
  return py::bytes(*search.Found);
}

py::array_t<double> Array(const double* first, std::size_t n) {
  py::array_t<double> a(static_cast<py::ssize_t>(n));
  std::copy(first, first + n, a.mutable_data());
  return a;
}

// Bins 2 .. top: energies (keV), relative photon numbers, cumulative; and
// the settings used.
py::tuple Spectrum(const LoadedData& data, const TubeTexts& tube) {
  const SpectrumOutcome spectrum = SpectrumOf(data, tube, nullptr);
  const int n = spectrum.TopBin;
  const std::size_t count = n >= 2 ? static_cast<std::size_t>(n - 1) : 0;
  std::vector<double> energies(count);
  for (std::size_t i = 0; i < count; ++i) energies[i] = 0.5 * static_cast<double>(i + 2);
  return py::make_tuple(Array(energies.data(), count), Array(spectrum.Bins.data() + 2, count),
                        Array(spectrum.Cdf.data() + 2, count), Settings(spectrum.Settings));
}

// The eight figures of `spectrum --quality`, by their names there, and the
// settings used.
py::dict Quality(const LoadedData& data, const TubeTexts& tube) {
  // The air table first, as the tool reads it.
  if (data.AirFailure) std::rethrow_exception(data.AirFailure);
  const SpectrumOutcome spectrum = SpectrumOf(data, tube, &*data.Air);
  py::dict d;
  for (const NamedFigure& figure : QualityFigures(*spectrum.Quality)) d[figure.Name] = figure.Value;
  d["settings"] = Settings(spectrum.Settings);
  return d;
}

struct TrackPoint {
  std::int64_t Photon;
  std::int8_t Kind;
  double X, Y, Z;
  std::int32_t Colour;
};

class CollectingTrackSink : public ExitLineSink {
 public:
  void Point(std::int64_t photon, TrackPointKind kind, double x, double y, double z, int colour) override {
    Points.push_back({photon, static_cast<std::int8_t>(kind), x, y, z, colour});
  }
  std::vector<TrackPoint> Points;
};

// The latest progress of the worker, for the calling thread to pass on.
class LatestProgress : public ProgressSink {
 public:
  void Progress(std::int64_t incident) override { Done.store(incident, std::memory_order_relaxed); }
  std::atomic<std::int64_t> Done{0};
};

template <class T>
py::array_t<T> Column(const std::vector<TrackPoint>& points, T TrackPoint::*field) {
  py::array_t<T> a(static_cast<py::ssize_t>(points.size()));
  T* out = a.mutable_data();
  for (const TrackPoint& p : points) *out++ = p.*field;
  return a;
}

py::dict OutcomeDict(const RunOutcome& o) {
  py::dict d;
  for (Counter c : kCounters) d[py::str(std::string(CounterName(c)))] = o.Counters[c];
  if (const std::optional<double> interactions = o.InteractionsPerPhoton())
    d["interactions_per_photon"] = *interactions;
  else d["interactions_per_photon"] = py::none();
  const ScatterTally& t = o.Tally;
  // The exit face's primary count is the transmitted counter: a primary
  // photon cannot reach another face (the field is narrower than the block).
  d["exit_single_incoherent"] = t.ExitFace[ScatterTally::kSingleIncoherent];
  d["exit_single_coherent"] = t.ExitFace[ScatterTally::kSingleCoherent];
  d["exit_multiple"] = t.ExitFace[ScatterTally::kMultiple];
  d["exit_scatter_to_primary"] = t.ScatterToPrimary();
  d["left_entrance_face"] = t.EntranceFace;
  d["left_sides"] = t.Sides;
  d["energy_imparted_per_photon_keV"] = t.ImpartedPerPhoton();
  py::array_t<std::int64_t> histogram(301);
  std::copy(o.Histogram.begin(), o.Histogram.end(), histogram.mutable_data());
  d["histogram"] = histogram;
  py::array_t<std::int64_t> exitSpectrum({py::ssize_t{301}, py::ssize_t{ScatterTally::kKinds}});
  auto e = exitSpectrum.mutable_unchecked<2>();
  for (py::ssize_t k = 0; k <= 300; ++k)
    for (py::ssize_t j = 0; j < ScatterTally::kKinds; ++j)
      e(k, j) = t.ExitSpectrum[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)];
  d["exit_spectrum"] = exitSpectrum;
  // Every figure with its error, in the tool's order: counts as ints.
  py::list figures;
  for (const RunFigure& f : RunFigures(o)) {
    const py::object value = f.Decimals == 0 ? py::object(py::int_(static_cast<std::int64_t>(f.Result.Value)))
                                             : py::object(py::float_(f.Result.Value));
    figures.append(py::make_tuple(f.Name, value, f.Result.StandardError));
  }
  d["figures"] = figures;
  const std::int64_t incident = o.Counters.Incident;
  py::array_t<double> histogramError(301);
  for (std::size_t k = 0; k <= 300; ++k) histogramError.mutable_data()[k] = PhotonCountError(o.Histogram[k], incident);
  d["histogram_standard_error"] = histogramError;
  py::array_t<double> exitError({py::ssize_t{301}, py::ssize_t{ScatterTally::kKinds}});
  auto ee = exitError.mutable_unchecked<2>();
  for (py::ssize_t k = 0; k <= 300; ++k)
    for (py::ssize_t j = 0; j < ScatterTally::kKinds; ++j)
      ee(k, j) = PhotonCountError(t.ExitSpectrum[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)], incident);
  d["exit_spectrum_standard_error"] = exitError;
  if (o.Dose) {
    const DoseTally& dose = *o.Dose;
    const std::vector<DepthDoseRow> rows = DepthDose(dose);
    py::array_t<double> depth({static_cast<py::ssize_t>(rows.size()), py::ssize_t{7}});
    auto dd = depth.mutable_unchecked<2>();
    for (py::ssize_t i = 0; i < static_cast<py::ssize_t>(rows.size()); ++i) {
      const DepthDoseRow& r = rows[static_cast<std::size_t>(i)];
      const double row[7] = {r.DepthCm,    r.EnergyKeV,   r.EnergyError,  r.FirstKeV,
                             r.FirstError, r.AxisDosePGy, r.AxisDoseError};
      for (py::ssize_t j = 0; j < 7; ++j) dd(i, j) = row[j];
    }
    d["depth_dose"] = depth;
    // The exit image as 10 planes of pixels, y by x.
    const std::vector<ExitPixelRow> pixels = ExitImage(dose);
    const py::ssize_t ny = dose.PixelsY, nx = dose.PixelsX;
    py::array_t<double> image({py::ssize_t{10}, ny, nx});
    auto im = image.mutable_unchecked<3>();
    for (py::ssize_t y = 0; y < ny; ++y)
      for (py::ssize_t x = 0; x < nx; ++x) {
        const ExitPixelRow& r = pixels[static_cast<std::size_t>(y * nx + x)];
        const double values[10] = {r.XCm,          r.YCm,
                                   r.Primary,      r.PrimaryError,
                                   r.Scattered,    r.ScatteredError,
                                   r.PrimaryKeV,   r.PrimaryKeVError,
                                   r.ScatteredKeV, r.ScatteredKeVError};
        for (py::ssize_t k = 0; k < 10; ++k) im(k, y, x) = values[k];
      }
    d["exit_image"] = image;
    // The voxel grid: its centres along each axis, and 4 planes of voxels,
    // z by y by x.
    const DoseGridFigures grid = DoseGrid(dose);
    const py::ssize_t gz = dose.VoxelsZ, gy = dose.VoxelsY, gx = dose.VoxelsX;
    py::array_t<double> voxels({py::ssize_t{4}, gz, gy, gx});
    double* out = voxels.mutable_data();
    for (const std::vector<double>* plane : {&grid.EnergyKeV, &grid.EnergyError, &grid.DosePGy, &grid.DoseError})
      out = std::copy(plane->begin(), plane->end(), out);
    py::dict g;
    g["x_cm"] = Array(grid.XCm.data(), grid.XCm.size());
    g["y_cm"] = Array(grid.YCm.data(), grid.YCm.size());
    g["z_cm"] = Array(grid.ZCm.data(), grid.ZCm.size());
    g["voxels"] = voxels;
    d["dose_grid"] = g;
  }
  return d;
}

// A whole count as a Python int, however large (up to 1024 x 2^53).
py::int_ WholeNumber(double count) { return py::int_(py::float_(count)); }

// The request of `quentra-sim run` from the keywords of run(), which come
// here checked by the package, as the texts the tool would read.
struct RunKeywords {
  std::string Photons;
  TubeTexts Tube;
  std::optional<std::string> Clock;
  std::optional<std::uint64_t> Seed;
  unsigned Threads = 1;
  std::uint64_t FirstPhoton = 0;
  std::optional<std::string> Until;
  RunGeometryTexts Geometry;
  RunTallies Tallies;
};

HeadlessRunRequest RequestOf(const LoadedData& data, const RunKeywords& k) {
  HeadlessRunRequest request;
  request.Data = DataSource{data.DataDir, &data.Tables};
  request.Tube = Readings(k.Tube);
  request.Geometry = k.Geometry;
  request.Photons.Count = k.Photons;
  // The keyword's default, 0, is no request for a photon range: it goes
  // with a clock too.
  if (k.FirstPhoton > 0) request.Photons.First = WholeArgument::FromNumber(k.FirstPhoton);
  request.Generator.Clock = k.Clock;
  if (k.Seed) request.Generator.Seed = WholeArgument::FromNumber(*k.Seed);
  request.Generator.Threads = WholeArgument::FromNumber(k.Threads);
  request.Until = k.Until;
  request.Tallies = k.Tallies;
  return request;
}

// The geometry's texts by their keywords; a keyword of no part of it is
// the package's mistake, refused rather than left out.
RunGeometryTexts GeometryOf(const std::map<std::string, std::optional<std::string>>& texts) {
  for (const auto& text : texts)
    if (std::none_of(std::begin(kGeometryParts), std::end(kGeometryParts),
                     [&](const GeometryPart& part) { return text.first == kKeywordNames.*part.Name; }))
      throw py::type_error("geometry has no part " + QuoteForMessage(text.first));
  RunGeometryTexts geometry;
  for (const GeometryPart& part : kGeometryParts)
    if (const auto at = texts.find(std::string(kKeywordNames.*part.Name)); at != texts.end())
      geometry.*part.Text = at->second;
  return geometry;
}

py::dict Run(const LoadedData& data, const RunKeywords& keywords, py::object progress) {
  const HeadlessRunRequest request = RequestOf(data, keywords);
  const bool tracks = request.Tallies.Tracks;
  const std::optional<std::string>& until = request.Until;
  const std::unique_ptr<HeadlessRun> run = Checked([&] { return std::make_unique<HeadlessRun>(request); });
  // Track rows number photons from first_photon + 1 in a 64-bit signed
  // column, as far as it goes.
  const PhotonRange range = run->Photons();
  QUENTRA_CHECK_INPUT(!tracks || range.Count <= static_cast<std::uint64_t>(INT64_MAX) - range.First,
                      "first_photon " + std::to_string(range.First),
                      "tracks number their photons first_photon + 1 on, up to 9223372036854775807 only");

  // Progress counts the photons done of the run's.
  const double total = static_cast<double>(run->Photons().Count);

  LatestProgress latest;
  CollectingTrackSink trackSink;
  RunOutcome outcome;
  std::atomic<bool> cancel{false};
  std::exception_ptr failure;
  std::mutex mutex;
  std::condition_variable ended;
  bool finished = false;
  auto work = [&] {
    try {
      outcome = run->Run({tracks ? &trackSink : nullptr, &latest, &cancel});
    } catch (const RunCancelled&) {
    } catch (...) {
      failure = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      finished = true;
    }
    ended.notify_all();
  };

  std::thread worker;
  {
    py::gil_scoped_release release;
    worker = std::thread(work);
  }
  // Ends the run early: the worker stops at its next photon.
  auto callOff = [&] {
    cancel.store(true);
    py::gil_scoped_release release;
    worker.join();
  };
  std::int64_t shown = -1;
  for (;;) {
    {
      py::gil_scoped_release release;
      std::unique_lock<std::mutex> lock(mutex);
      if (ended.wait_for(lock, std::chrono::milliseconds(50), [&] { return finished; })) break;
    }
    if (PyErr_CheckSignals() != 0) {
      callOff();
      throw py::error_already_set();
    }
    const std::int64_t done = latest.Done.load(std::memory_order_relaxed);
    if (!progress.is_none() && done != shown) {
      shown = done;
      try {
        progress(WholeNumber(std::min(total, static_cast<double>(done))), WholeNumber(total));
      } catch (...) {
        callOff();
        throw;
      }
    }
  }
  {
    py::gil_scoped_release release;
    worker.join();
  }
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const ThreadStartError& e) {
      throw std::runtime_error(std::string(e.what()) + "; ask for fewer threads");
    }
  }
  if (!progress.is_none()) progress(WholeNumber(total), WholeNumber(total));

  py::dict d = OutcomeDict(outcome);
  d["settings"] = Settings(run->Settings());
  d["clock"] = run->Clock() ? py::object(py::str(*run->Clock())) : py::object(py::none());
  d["seed"] = run->Seed() ? py::object(py::int_(*run->Seed())) : py::object(py::none());
  d["generator"] = run->Generator() == RunGenerator::Fine ? "fine" : "program";
  d["first_photon"] = py::int_(run->Photons().First);
  d["until_met"] = run->Until() ? py::object(py::bool_(run->UntilMet())) : py::object(py::none());
  const std::optional<std::string> warning = until ? FewRatioEventsWarning(*run, outcome, *until) : std::nullopt;
  d["until_warning"] = warning ? py::object(py::str(*warning)) : py::object(py::none());
  const Geometry& g = run->GeometryUsed();
  py::dict geometry;
  geometry["field_width_cm"] = g.FieldWidth;
  geometry["field_height_cm"] = g.FieldHeight;
  geometry["focus_surface_distance_cm"] = g.FocusSurfaceDistance;
  geometry["phantom_width_cm"] = g.PhantomWidth;
  geometry["phantom_height_cm"] = g.PhantomHeight;
  geometry["thickness_cm"] = g.Thickness;
  d["geometry"] = geometry;
  if (tracks) {
    const auto& p = trackSink.Points;
    py::dict t;
    py::array_t<std::int64_t> photon = Column(p, &TrackPoint::Photon);
    auto numbers = photon.mutable_unchecked<1>();
    for (py::ssize_t i = 0; i < numbers.shape(0); ++i) numbers(i) += static_cast<std::int64_t>(range.First);
    t["photon"] = photon;
    t["kind"] = Column(p, &TrackPoint::Kind);
    t["x"] = Column(p, &TrackPoint::X);
    t["y"] = Column(p, &TrackPoint::Y);
    t["z"] = Column(p, &TrackPoint::Z);
    t["colour"] = Column(p, &TrackPoint::Colour);
    d["tracks"] = t;
  }
  return d;
}

}  // namespace
}  // namespace quentra::python

PYBIND11_MODULE(_core, m) {
  using namespace quentra::python;
  m.doc() = "The Quentra simulation core; use the quentra package around it.";
  // Every fault of input is raised here, and nowhere else: shown as
  // quentra.InputError and its kind quentra.DataFileError, where the package
  // exports them. pybind11 tries the later one first.
  auto inputError = py::register_exception<quentra::InputError>(m, "InputError", PyExc_ValueError);
  inputError.attr("__module__") = "quentra";
  inputError.attr("__doc__") =
      "An argument the matching quentra-sim command would refuse: a tube setting (a negative filtration, "
      "settings that give no photons at or above 5 keV), a negative photon count, a clock, seed, thread count, "
      "stream range or geometry out of its rules; a str that is not valid text; or no data folder found. The "
      "message names the keyword. A ValueError.";
  auto dataFileError = py::register_exception<quentra::DataFileError>(m, "DataFileError", inputError.ptr());
  dataFileError.attr("__module__") = "quentra";
  dataFileError.attr("__doc__") =
      "A data file that is missing, unreadable, ends early, holds something that is not a number or breaks what "
      "the physics relies on. The message names the file and the position, as quentra-sim's does. An InputError, so a "
      "ValueError.";
  py::class_<TubeTexts>(m, "TubeTexts")
      .def(py::init<std::string, std::string, std::string, std::string>(), py::arg("kv"), py::arg("inherent"),
           py::arg("al"), py::arg("cu"));
  m.attr("version") = QUENTRA_VERSION;
  // The five counters' names, as every output names them.
  py::tuple counterNames(quentra::kCounterNames.size());
  for (std::size_t i = 0; i < quentra::kCounterNames.size(); ++i)
    counterNames[i] = std::string(quentra::kCounterNames[i]);
  m.attr("counter_names") = counterNames;
  m.def(
      "find_data", [](const py::bytes& folder) { return FindData(std::string(folder)); }, py::arg("module_folder"));
  py::class_<LoadedData, std::shared_ptr<LoadedData>>(m, "LoadedData")
      .def_property_readonly("data_dir", [](const LoadedData& d) { return py::bytes(d.DataDir); });
  // Folder names come as bytes (os.fsencode), so that any name the system
  // takes is taken.
  m.def(
      "load", [](const py::bytes& dataDir) { return LoadData(std::string(dataDir)); }, py::arg("data_dir"));
  // The one rule for showing a caller's text in a message, for the package's
  // own refusals too.
  m.def(
      "quote_for_message",
      [](const py::bytes& text, std::size_t most) { return quentra::QuoteForMessage(std::string(text), most); },
      py::arg("text"), py::arg("most") = 32);
  m.def(
      "show_for_message", [](const py::bytes& text) { return quentra::ShowForMessage(std::string(text)); },
      py::arg("text"));
  m.def("spectrum", &Spectrum, py::arg("data"), py::arg("tube"));
  m.def("quality", &Quality, py::arg("data"), py::arg("tube"));
  // Every part of the request by its keyword, each one given: run() checks
  // them all first.
  m.def(
      "run",
      [](const LoadedData& data, std::string photons, TubeTexts tube, std::optional<std::string> clock,
         std::optional<std::uint64_t> seed, unsigned threads, std::uint64_t firstPhoton,
         std::optional<std::string> until, const std::map<std::string, std::optional<std::string>>& geometry,
         bool tracks, bool dose, py::object progress) {
        const RunKeywords keywords{std::move(photons), std::move(tube),  std::move(clock),     seed,          threads,
                                   firstPhoton,        std::move(until), GeometryOf(geometry), {tracks, dose}};
        return Run(data, keywords, std::move(progress));
      },
      py::arg("data"), py::kw_only(), py::arg("photons"), py::arg("tube"), py::arg("clock"), py::arg("seed"),
      py::arg("threads"), py::arg("first_photon"), py::arg("until"), py::arg("geometry"), py::arg("tracks"),
      py::arg("dose"), py::arg("progress"));
}
