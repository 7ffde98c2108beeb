// Photons and interactions per second of one headless batch (clock 12:34:56),
// median of several repetitions, at three tube settings.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "headless/headless_run_state.h"
#include "run_control/run_control.h"
#include "transport/headless_tracer.h"
#include "transport/photon_batch.h"

using namespace quentra;

struct Setting {
  const char *kv, *inherent, *al, *cu;
};

int main(int argc, char** argv) {
  const long photons = argc > 1 ? std::atol(argv[1]) : 1000000;
  const int repetitions = argc > 2 ? std::atoi(argv[2]) : 5;
  const Setting settings[] = {{"100", "2.5", "1", "0"}, {"60", "2.5", "0", "0"}, {"149.5", "2.5", "1", "0.3"}};
  std::printf("%-28s %14s %14s %12s\n", "setting", "photons/s", "interactions/s", "per photon");
  for (const Setting& setting : settings) {
    std::vector<double> seconds;
    double perPhoton = 0;
    for (int rep = 0; rep < repetitions; ++rep) {
      HeadlessRunState run(QUENTRA_DATA_DIR, "12:34:56");
      RunState& s = run.s;
      Load(s);
      const TubeReadings tube = {EntryReading::Of(setting.kv), EntryReading::Of(setting.inherent),
                                 EntryReading::Of(setting.al), EntryReading::Of(setting.cu)};
      if (SetUpSpectrum(s, tube).refusal) return 1;
      HeadlessTracer tracer;
      const auto t0 = std::chrono::steady_clock::now();
      RunPhotonBatchWith(s.SetUp, s.Counts, s.Generator.Rng, s.Generator.RandomDraws, static_cast<double>(photons),
                         tracer);
      const auto t1 = std::chrono::steady_clock::now();
      seconds.push_back(std::chrono::duration<double>(t1 - t0).count());
      const Counts& c = s.Counts.Counters;
      perPhoton = double(c.Photoelectric + c.Coherent + c.Incoherent) / double(c.Incident);
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    char name[64];
    std::snprintf(name, sizeof name, "%s kV %s/%s mm Al %s mm Cu", setting.kv, setting.inherent, setting.al,
                  setting.cu);
    std::printf("%-28s %14.0f %14.0f %12.3f\n", name, photons / median, photons * perPhoton / median, perPhoton);
  }
  return 0;
}
