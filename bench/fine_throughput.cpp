// Photons per second on one thread of the program's generator's headless
// batch and of the fine generator's batch, on the same 100 kV set-up, best
// of several repetitions; and the fine batch's primary transmission against
// Beer-Lambert.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "headless/headless_run.h"
#include "headless/validation.h"
#include "transport/headless_tracer.h"
#include "transport/photon_draws.h"

using namespace quentra;

int main(int argc, char** argv) {
  const PhysicsTables tables = LoadPhysicsTables(QUENTRA_DATA_DIR);
  const long photons = argc > 1 ? std::atol(argv[1]) : 1000000;
  const int repetitions = argc > 2 ? std::atoi(argv[2]) : 5;
  HeadlessRunRequest request;
  request.data = DataSource{QUENTRA_DATA_DIR, &tables};
  request.clock = "12:34:56";
  request.photons = std::to_string(photons);
  request.tube = {EntryReading::Of("100"), EntryReading::Of("2.5"), EntryReading::Of("1"), EntryReading::Of("0")};

  double program = 1e300, fine = 1e300;
  RunCounts fineCounts;
  for (int rep = 0; rep < repetitions; ++rep) {
    HeadlessRun run(request);
    auto t0 = std::chrono::steady_clock::now();
    run.Run();
    auto t1 = std::chrono::steady_clock::now();
    program = std::min(program, std::chrono::duration<double>(t1 - t0).count());

    RunCounts counts;
    HeadlessTracer tracer;
    t0 = std::chrono::steady_clock::now();
    RunFinePhotonBatch(run.State().SetUp, counts, 1, 0, static_cast<std::uint64_t>(photons), tracer);
    t1 = std::chrono::steady_clock::now();
    fine = std::min(fine, std::chrono::duration<double>(t1 - t0).count());
    fineCounts = counts;
  }
  std::printf("%-34s %14s\n", "100 kV 2.5/1 mm Al, one thread", "photons/s");
  std::printf("%-34s %14.0f\n", "program's generator", photons / program);
  std::printf("%-34s %14.0f  (%.3f of the program's)\n", "fine generator", photons / fine, program / fine);

  HeadlessRun run(request);
  const double n = static_cast<double>(fineCounts.Counters.Incident);
  const double expected = cli::BeerLambertTransmission(run.State().SetUp);
  const double observed = fineCounts.Counters.Transmitted / n;
  std::printf("fine transmission %.6f, Beer-Lambert %.6f, %+.2f standard errors\n", observed, expected,
              (observed - expected) / std::sqrt(expected * (1 - expected) / n));
  return 0;
}
