// quentra._core: the simulation core for Python. Each call does what the
// matching quentra-sim command does, on the same in-memory ports, so that the
// same inputs give the same figures bit for bit. The pure-Python package
// around it turns the results into dataclasses and numpy arrays.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_options.h"
#include "cli/headless_run_state.h"
#include "cli/parallel_run.h"
#include "control/data_folder.h"
#include "control/run_control.h"
#include "control/system_clock.h"
#include "control/text_number.h"
#include "physics_data/data_files.h"
#include "physics_data/random_generator.h"
#include "transport/headless_tracer.h"
#include "transport/photon_batch.h"
#include "xray_source/beam_quality.h"
#include "xray_source/spectrum_model.h"

namespace py = pybind11;

namespace quentra::python {
namespace {

// Bad input: raised in Python as ValueError.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TubeTexts {
  std::string kv, inherent, al, cu;
};

// A run state on the headless tool's in-memory ports, with its data folder
// and clock (empty: the local time), loaded and with the tube entries set.
struct Session : HeadlessRunState {
  Session(const std::string& dataDir, const std::string& clockText) : HeadlessRunState(dataDir, clockText) {
    if (clockText.empty()) s.clock = &localTime;
  }
  // The spectrum of the tube entries, or the refusal in the tool's words,
  // each entry named as the Python keyword that gave it.
  void PrepareTube(const TubeTexts& tube) {
    SetTube(tube.kv, tube.inherent, tube.al, tube.cu);
    if (PrepareSpectrum(s)) return;
    static const char* const kNames[] = {"kv", "inherent", "al", "cu"};
    const TubeRefusal& refusal = panel.refusals.front();
    throw InputError(DescribeRefusal(refusal, kNames[static_cast<int>(refusal.entry)]));
  }
  int TopBin() const { return SpectrumTopBin(TextToNumber(panel.GetText(TextBox::Text1))); }

  SystemClock localTime;
};

std::string FindData(const std::string& moduleFolder) {
  const DataFolderSearch search =
      FindDataFolder(FoldersBesideExecutable(moduleFolder, {QUENTRA_DATA_INSTALLED, QUENTRA_DATA_BUILD}));
  if (!search.found)
    throw InputError("no data files found: " + DescribeDataSearch(search) + "; name their folder with data_dir");
  return *search.found;
}

// Loads the data as every command does: a broken file stops here.
void CheckData(const std::string& dataDir) {
  Session session(dataDir, "00:00:00");
  Load(session.s);
}

py::array_t<double> Array(const double* first, std::size_t n) {
  py::array_t<double> a(static_cast<py::ssize_t>(n));
  std::copy(first, first + n, a.mutable_data());
  return a;
}

// Bins 2 .. top: energies (keV), relative photon numbers, cumulative.
py::tuple Spectrum(const std::string& dataDir, const TubeTexts& tube) {
  Session session(dataDir, "00:00:00");
  Load(session.s);
  session.PrepareTube(tube);
  const int n = session.TopBin();
  const std::size_t count = n >= 2 ? static_cast<std::size_t>(n - 1) : 0;
  std::vector<double> energies(count);
  for (std::size_t i = 0; i < count; ++i) energies[i] = 0.5 * static_cast<double>(i + 2);
  return py::make_tuple(Array(energies.data(), count), Array(session.s.SpectrumBins.data() + 2, count),
                        Array(session.s.SpectrumCdf.data() + 2, count));
}

// The eight figures of `spectrum --quality`, by their names there.
py::dict Quality(const std::string& dataDir, const TubeTexts& tube) {
  Session session(dataDir, "00:00:00");
  // The air table first, as the tool reads it.
  const AirTable air = LoadAirTable(DataFilePath(session.s.DataDirectory, kAirFile));
  Load(session.s);
  session.PrepareTube(tube);
  const BeamQuality q = ComputeBeamQuality(session.s.SpectrumBins, session.TopBin(), session.s.Tables, air);
  py::dict d;
  for (const NamedFigure& figure : QualityFigures(q)) d[figure.name] = figure.value;
  return d;
}

struct TrackPoint {
  std::int64_t photon;
  std::int8_t kind;
  double x, y, z;
  std::int32_t colour;
};

class CollectingTrackSink : public TrackSink {
 public:
  void Point(std::int64_t photon, TrackPointKind kind, double x, double y, double z, int colour) override {
    points.push_back({photon, static_cast<std::int8_t>(kind), x, y, z, colour});
  }
  std::vector<TrackPoint> points;
};

// The latest progress of the worker, for the calling thread to pass on.
class LatestProgress : public ProgressSink {
 public:
  void Progress(std::int64_t incident) override { done.store(incident, std::memory_order_relaxed); }
  std::atomic<std::int64_t> done{0};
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
  static const char* const kCounters[] = {"incident", "transmitted", "photoelectric", "coherent", "incoherent"};
  for (int i = 0; i < 5; ++i) d[kCounters[i]] = o.counts[i];
  if (const std::optional<double> interactions = o.InteractionsPerPhoton())
    d["interactions_per_photon"] = *interactions;
  else
    d["interactions_per_photon"] = py::none();
  const ScatterTally& t = o.tally;
  d["exit_primary"] = t.exitFace[ScatterTally::kPrimary];
  d["exit_single_incoherent"] = t.exitFace[ScatterTally::kSingleIncoherent];
  d["exit_single_coherent"] = t.exitFace[ScatterTally::kSingleCoherent];
  d["exit_multiple"] = t.exitFace[ScatterTally::kMultiple];
  d["exit_scatter_to_primary"] = t.ScatterToPrimary();
  d["left_entrance_face"] = t.entranceFace;
  d["left_sides"] = t.sides;
  d["energy_imparted_per_photon_keV"] = t.ImpartedPerPhoton();
  py::array_t<std::int64_t> histogram(301);
  std::copy(o.histogram.begin(), o.histogram.end(), histogram.mutable_data());
  d["histogram"] = histogram;
  py::array_t<std::int64_t> exitSpectrum({py::ssize_t{301}, py::ssize_t{ScatterTally::kKinds}});
  auto e = exitSpectrum.mutable_unchecked<2>();
  for (py::ssize_t k = 0; k <= 300; ++k)
    for (py::ssize_t j = 0; j < ScatterTally::kKinds; ++j)
      e(k, j) = t.exitSpectrum[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)];
  d["exit_spectrum"] = exitSpectrum;
  return d;
}

// A whole count as a Python int, however large (up to 1024 x 2^53).
py::int_ WholeNumber(double count) { return py::int_(py::float_(count)); }

// The rules of `quentra-sim run`: the arguments come here checked by the
// package, as the texts the tool would read.
py::dict Run(const std::string& dataDir, const std::string& photons, const TubeTexts& tube,
             std::optional<std::string> clock, std::optional<std::uint64_t> seed, unsigned threads,
             unsigned firstStream, bool tracks, py::object progress) {
  if (clock && !cli::IsClockText(*clock)) throw InputError("clock wants hh:mm:ss, not \"" + *clock + "\"");
  if (threads < 1 || threads > 1024)
    throw InputError("threads wants a whole number from 1 to 1024, not " + std::to_string(threads));
  if (threads > 1 && !seed) throw InputError("threads needs seed: each thread runs its own seeded stream");
  if (firstStream > 0 && !seed) throw InputError("first_stream needs seed: streams are those of one seed");
  if (firstStream > 4294967295u - (threads - 1))
    throw InputError("streams " + std::to_string(firstStream) + " to " +
                     std::to_string(static_cast<std::uint64_t>(firstStream) + threads - 1) +
                     " run past the last stream, 4294967295");
  if (threads > 1 && tracks) throw InputError("tracks are recorded for one stream; leave threads at 1");

  // A seeded run is reproducible: without a clock its warm-up is the fixed
  // 1000 steps of 00:00:00.
  Session session(dataDir, clock ? *clock : (seed ? "00:00:00" : ""));
  RunState& s = session.s;
  if (seed) {
    // One stream is the whole run: seeded as that stream of the seed.
    s.UseSeed = true;
    s.Seed = threads == 1 ? LaggedFibonacciGenerator::StreamSeed(*seed, firstStream) : *seed;
  }
  Load(s);
  session.SetTube(tube.kv, tube.inherent, tube.al, tube.cu);
  session.panel.SetText(TextBox::Text6, photons);
  const double photonCount = TextToNumber(photons);
  session.PrepareTube(tube);

  // Progress counts the first stream's photons; it is passed on scaled to
  // the whole run.
  double total = 0;
  for (unsigned t = 0; t < threads; ++t) total += StreamPhotons(photonCount, threads, t);
  const double firstTotal = StreamPhotons(photonCount, threads, 0);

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
      if (threads > 1) {
        RunStreams(s, *seed, StreamRange{firstStream, threads}, photonCount, &latest, outcome, &cancel);
      } else {
        ScatterTally tally;
        HeadlessTracer record(tracks ? &trackSink : nullptr, &latest, &tally);
        StoppableTracer tracer(record, cancel);
        RunPhotonBatchWith(s, s.Rng, tracer);
        outcome.Add(s, tally);
      }
    } catch (const BatchStopped&) {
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
    const std::int64_t done = latest.done.load(std::memory_order_relaxed);
    if (!progress.is_none() && done != shown) {
      shown = done;
      const double scaled = firstTotal > 0 ? std::min(total, static_cast<double>(done) / firstTotal * total) : 0;
      try {
        progress(WholeNumber(scaled), WholeNumber(total));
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
  if (tracks) {
    const auto& p = trackSink.points;
    py::dict t;
    t["photon"] = Column(p, &TrackPoint::photon);
    t["kind"] = Column(p, &TrackPoint::kind);
    t["x"] = Column(p, &TrackPoint::x);
    t["y"] = Column(p, &TrackPoint::y);
    t["z"] = Column(p, &TrackPoint::z);
    t["colour"] = Column(p, &TrackPoint::colour);
    d["tracks"] = t;
  }
  return d;
}

}  // namespace
}  // namespace quentra::python

PYBIND11_MODULE(_core, m) {
  using namespace quentra::python;
  m.doc() = "The Quentra simulation core; use the quentra package around it.";
  py::register_exception<InputError>(m, "InputError", PyExc_ValueError);
  py::register_exception<quentra::DataFileError>(m, "DataFileError", PyExc_ValueError);
  py::class_<TubeTexts>(m, "TubeTexts")
      .def(py::init<std::string, std::string, std::string, std::string>(), py::arg("kv"), py::arg("inherent"),
           py::arg("al"), py::arg("cu"));
  m.attr("version") = QUENTRA_VERSION;
  m.def("find_data", &FindData, py::arg("module_folder"));
  m.def("check_data", &CheckData, py::arg("data_dir"));
  m.def("spectrum", &Spectrum, py::arg("data_dir"), py::arg("tube"));
  m.def("quality", &Quality, py::arg("data_dir"), py::arg("tube"));
  m.def("run", &Run, py::arg("data_dir"), py::arg("photons"), py::arg("tube"), py::arg("clock"), py::arg("seed"),
        py::arg("threads"), py::arg("first_stream"), py::arg("tracks"), py::arg("progress"));
}
