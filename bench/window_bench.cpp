// Figures of the live window on the offscreen platform: start-up time,
// pacing overhead of a fast batch, responsiveness during a slow pause, and
// peak memory after many photons. Usage:
//   quentra_bench_window [PACING_PHOTONS=200] [MEMORY_PHOTONS_1=2000] [MEMORY_PHOTONS_2=20000]
#include <sys/resource.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>
#include <vector>

#include "desktop/form1.h"
#include "desktop/form2.h"
#include "display/spectrum_chart.h"
#include "display/track_drawing.h"
#include "run_control/run_control.h"
#include "run_state/null_ports.h"
#include "run_state/trace_pacing.h"
#include "transport/photon_batch.h"

using namespace quentra;
using Steady = std::chrono::steady_clock;

namespace {

double Seconds(Steady::time_point a, Steady::time_point b) { return std::chrono::duration<double>(b - a).count(); }

long PeakRssKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Counts the trace pauses a batch makes, by replaying it on a copy of the
// window's state with the same generator.
class PauseCounter {
 public:
  explicit PauseCounter(RunState& s) : s_(s) {}
  void BatchSetUp() {}
  void StartPhoton(std::int64_t) {}
  void ShowCount(Counter, std::int64_t) {}
  void Yield() {}
  void Pause() { ++Pauses; }
  void StartTrack() {}
  void ShowIncidentEnergy(double) {}
  void HistogramBar(int k) {
    if (s_.Counts.EnergyHistogram[k] < kHistogramBarLimit) ++Pauses;
  }
  void ChartBox() {}
  void TrackStep(double, double, double, int) {}
  void ExitLine(const PhotonState& p, const ScenePoint& outside) {
    if (ExitLineEnd(p.X, p.Y, p.Z, outside.X, outside.Y, outside.Z, p.Dir)) ++Pauses;
  }
  void Interacted(Interaction) {}
  void Imparted(double) {}
  void Leave(const PhotonState&, const ScenePoint&, double) {}
  void BatchEnd() {}
  long Pauses = 0;

 private:
  RunState& s_;
};

// A control found, or the benchmark stops saying which was missing.
template <class T>
T* Need(QObject* found, const char* name) {
  T* control = qobject_cast<T*>(found);
  if (!control) {
    std::fprintf(stderr, "no control %s\n", name);
    std::exit(1);
  }
  return control;
}
template <class T>
T* Find(QWidget& w, const char* name) {
  return Need<T>(w.findChild<QObject*>(name), name);
}
// The main window's controls, wherever it keeps them: on a screen smaller
// than its layout they sit in a scaled view, not among its children.
template <class T>
T* Find(desktop::Form2& form, const char* name) {
  return Need<T>(form.Control(name), name);
}

void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

}  // namespace

namespace {

int RunBench(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const long pacingPhotons = argc > 1 ? std::atol(argv[1]) : 200;
  const long memory1 = argc > 2 ? std::atol(argv[2]) : 2000;
  const long memory2 = argc > 3 ? std::atol(argv[3]) : 20000;
  QApplication app(argc, argv);
  desktop::ProgramHooks hooks;
  hooks.EndProgram = [](int status) { std::exit(status); };
  hooks.Warn = [](QWidget*, const QString&) {};
  hooks.Fail = [](QWidget*, const QString& m) { std::fprintf(stderr, "%s\n", qPrintable(m)); };
  desktop::Form1 title(hooks, QUENTRA_DATA_DIR);
  title.show();
  QApplication::processEvents();

  // Start-up: OK to the main window shown with its scene drawn.
  const auto t0 = Steady::now();
  Click(Find<QAbstractButton>(title, "Command2"));
  desktop::Form2* form = title.MainWindow();
  while (!form || !form->isVisible()) QApplication::processEvents();
  QApplication::processEvents();
  const auto t1 = Steady::now();
  std::printf("start-up (OK to main window shown): %.1f ms\n", 1000 * Seconds(t0, t1));
  RunState& s = form->State();

  // The cost of one idle event pass.
  const int passes = 200000;
  const auto i0 = Steady::now();
  for (int i = 0; i < passes; ++i) QApplication::processEvents();
  const double idlePass = Seconds(i0, Steady::now()) / passes;
  std::printf("idle event pass: %.3f us\n", 1e6 * idlePass);

  // Pacing overhead of a fast batch.
  Find<QLineEdit>(*form, "Text6")->setText(QString::number(pacingPhotons));
  Click(Find<QRadioButton>(*form, "Option1"));
  {
    RunState copy = s;
    NullPanel panel;
    NullSurface null;
    copy.View.PanelPort = &panel;
    copy.View.LeftPicture = copy.View.RightPicture = copy.View.ChartPicture = &null;
    SetUpSpectrum(copy, DefaultTubeReadings());
    PauseCounter counter(copy);
    RunPhotonBatchWith(copy.SetUp, copy.Counts, copy.Generator.Rng, copy.Generator.RandomDraws,
                       static_cast<double>(pacingPhotons), counter);
    const auto b0 = Steady::now();
    Click(Find<QAbstractButton>(*form, "Command1"));
    const double wall = Seconds(b0, Steady::now());
    const double iterations = double(counter.Pauses) * TraceDelayIterations(1);
    std::printf("fast batch of %ld photons: %.3f s, %ld pauses, %.0f pause iterations\n", pacingPhotons, wall,
                counter.Pauses, iterations);
    std::printf("pacing overhead (wall / (iterations x idle pass)): %.3f\n", wall / (iterations * idlePass));
    if (s.Counts.Counters.Incident != pacingPhotons)
      std::printf("  (unexpected incident count %lld)\n", (long long)s.Counts.Counters.Incident);
  }

  // Responsiveness: clicks posted from another thread during slow pauses.
  {
    QRadioButton* target = Find<QRadioButton>(*form, "Option3");
    std::vector<double> delays;
    std::atomic<long long> postedAt{0};
    struct Filter : QObject {
      std::atomic<long long>* PostedAt;
      std::vector<double>* Delays;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) {
          const long long now = Steady::now().time_since_epoch().count();
          Delays->push_back((now - PostedAt->load()) * 1e-6);  // ns to ms
        }
        return false;
      }
    } filter;
    filter.PostedAt = &postedAt;
    filter.Delays = &delays;
    target->installEventFilter(&filter);
    Click(Find<QRadioButton>(*form, "Option3"));
    delays.clear();
    Find<QLineEdit>(*form, "Text6")->setText("3");
    std::atomic<bool> done{false};
    std::thread poster([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      for (int i = 0; i < 50 && !done; ++i) {
        postedAt = Steady::now().time_since_epoch().count();
        // The events are made on the window's thread: a mouse event reaches
        // into the shared pointing device, which only that thread may touch.
        QMetaObject::invokeMethod(
            target,
            [target] {
              const QPointF at(5, 5);
              QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
              QCoreApplication::sendEvent(target, &press);
              QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
              QCoreApplication::sendEvent(target, &release);
            },
            Qt::QueuedConnection);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
      }
    });
    // A slow batch runs while the clicks arrive.
    const auto r0 = Steady::now();
    while (delays.size() < 50 && Seconds(r0, Steady::now()) < 60) Click(Find<QAbstractButton>(*form, "Command1"));
    done = true;
    poster.join();
    QApplication::processEvents();
    const double worst = delays.empty() ? 0 : *std::max_element(delays.begin(), delays.end());
    std::printf("clicks during slow pauses: %zu served, largest delay %.2f ms\n", delays.size(), worst);
    target->removeEventFilter(&filter);
  }

  // Memory after many fast photons.
  Click(Find<QAbstractButton>(*form, "Command3"));  // Reset
  Click(Find<QRadioButton>(*form, "Option1"));
  Find<QLineEdit>(*form, "Text6")->setText(QString::number(memory1));
  Click(Find<QAbstractButton>(*form, "Command1"));
  const long rss1 = PeakRssKiB();
  Find<QLineEdit>(*form, "Text6")->setText(QString::number(memory2 - memory1));
  Click(Find<QAbstractButton>(*form, "Command1"));
  const long rss2 = PeakRssKiB();
  std::printf("peak resident size after %ld fast photons: %.1f MB; after %ld: %.1f MB (ratio %.3f)\n", memory1,
              rss1 / 1024.0, memory2, rss2 / 1024.0, double(rss2) / rss1);
  std::fflush(stdout);
  std::_Exit(0);
}

}  // namespace

// A refused set-up (a data file, a material's registration) ends the
// benchmark with its message rather than through terminate.
int main(int argc, char** argv) {
  try {
    return RunBench(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quentra_bench_window: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "quentra_bench_window: an unknown fault\n");
  }
  return 1;
}
