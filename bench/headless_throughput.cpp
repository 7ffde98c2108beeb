// Photons and interactions per second of one headless batch (clock 12:34:56),
// median of several repetitions, at three tube settings.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "headless/headless_run.h"

using namespace quentra;

// The values stay text, as they go through EntryReading::Of and are also printed as written.
struct Setting {
  const char *Kv, *Inherent, *Al, *Cu;
};

int main(int argc, char** argv) {
  // Loaded once, outside the timings; the requests hold only a pointer to the tables, so these
  // must outlive the runs.
  const PhysicsTables tables = LoadPhysicsTables(QUENTRA_DATA_DIR);
  const long photons = argc > 1 ? std::atol(argv[1]) : 1000000;
  const int repetitions = argc > 2 ? std::atoi(argv[2]) : 5;
  const Setting settings[] = {{"100", "2.5", "1", "0"}, {"60", "2.5", "0", "0"}, {"149.5", "2.5", "1", "0.3"}};
  std::printf("%-28s %14s %14s %12s\n", "setting", "photons/s", "interactions/s", "per photon");
  for (const Setting& setting : settings) {
    std::vector<double> seconds;
    double perPhoton = 0;
    for (int rep = 0; rep < repetitions; ++rep) {
      HeadlessRunRequest request;
      request.Data = DataSource{QUENTRA_DATA_DIR, &tables};
      request.Generator.Clock = "12:34:56";
      request.Photons.Count = std::to_string(photons);
      request.Tube = {EntryReading::Of(setting.Kv), EntryReading::Of(setting.Inherent), EntryReading::Of(setting.Al),
                      EntryReading::Of(setting.Cu)};
      // Setting up the run stays outside the timed stretch.
      HeadlessRun run(request);
      const auto t0 = std::chrono::steady_clock::now();
      const RunOutcome outcome = run.Run();
      const auto t1 = std::chrono::steady_clock::now();
      seconds.push_back(std::chrono::duration<double>(t1 - t0).count());
      perPhoton = *outcome.InteractionsPerPhoton();
    }
    std::sort(seconds.begin(), seconds.end());
    // With 5 repetitions this is the third fastest; with an even number, such as 4, it is the
    // slower of the middle two.
    const double median = seconds[seconds.size() / 2];
    char name[64];
    std::snprintf(name, sizeof name, "%s kV %s/%s mm Al %s mm Cu", setting.Kv, setting.Inherent, setting.Al,
                  setting.Cu);
    // For 1000000 photons in a median of 2 s at 2.5 interactions each, this prints 500000 photons
    // and 1250000 interactions per second.
    std::printf("%-28s %14.0f %14.0f %12.3f\n", name, photons / median, photons * perPhoton / median, perPhoton);
  }
  return 0;
}
