// Throughput of a seeded headless run shared out over 1, 2, 4, ... threads up to
// the machine's core count, against T times the one-thread figure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <string>

#include "headless/headless_run.h"

using namespace quentra;

int main(int argc, char** argv) {
  const double photonsPerThread = argc > 1 ? std::atof(argv[1]) : 400000;
  // hardware_concurrency() may return 0 when the count is unknown; at least one thread is then
  // measured.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const PhysicsTables tables = LoadPhysicsTables(QUENTRA_DATA_DIR);

  std::vector<unsigned> counts;
  // The strict comparison keeps the core count from appearing twice: 8 cores give 1, 2, 4, 8 and 6
  // cores give 1, 2, 4, 6.
  for (unsigned t = 1; t < cores; t *= 2) counts.push_back(t);
  counts.push_back(cores);
  std::printf("%8s %16s %12s\n", "threads", "photons/s", "efficiency");
  double single = 0;
  for (unsigned t : counts) {
    double best = 1e30;
    for (int rep = 0; rep < 3; ++rep) {
      HeadlessRunRequest request;
      request.Data = DataSource{QUENTRA_DATA_DIR, &tables};
      request.Generator.Seed = WholeArgument::FromNumber(1);
      request.Generator.Threads = WholeArgument::FromNumber(t);
      // The total grows with the threads, so the share of work per thread stays the same.
      request.Photons.Count = std::to_string(static_cast<long long>(photonsPerThread * t));
      HeadlessRun run(request);
      const auto t0 = std::chrono::steady_clock::now();
      run.Run();
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    const double rate = photonsPerThread * t / best;
    // The list always starts with 1, so this is set before the first division by it.
    if (t == 1) single = rate;
    // If one thread makes 1000000 photons/s and four make 3600000, the efficiency is 0.9.
    std::printf("%8u %16.0f %12.3f\n", t, rate, rate / (t * single));
  }
  return 0;
}
