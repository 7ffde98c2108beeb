// Photons per second on one thread of the program's generator's headless
// batch and of the fine generator's batch, on the same set-up, the two
// alternated, best of several repetitions; and the fine batch's primary
// transmission against Beer-Lambert.
//   quentra_bench_fine [PHOTONS [REPETITIONS [KV INHERENT AL CU]]]
// The tube setting defaults to 100 kV, 2.5 mm inherent, 1 mm Al, no Cu.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "headless/headless_run.h"
#include "headless/validation.h"
#include "transport/headless_tracer.h"
#include "transport/photon_draws.h"

using namespace quentra;

namespace {

int Usage() {
  std::fprintf(stderr, "usage: quentra_bench_fine [PHOTONS [REPETITIONS [KV INHERENT AL CU]]]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The four tube values come together or not at all, so argc 4 to 6 is refused and argv[3] to
  // argv[6] can be read whenever argc is above 3.
  if (argc != 1 && argc != 2 && argc != 3 && argc != 7) return Usage();
  // atol and atoi give 0 for text that does not start with a number, and the check below then
  // refuses it.
  const long photons = argc > 1 ? std::atol(argv[1]) : 1000000;
  const int repetitions = argc > 2 ? std::atoi(argv[2]) : 5;
  if (photons < 1 || repetitions < 1) {
    std::fprintf(stderr, "quentra_bench_fine: PHOTONS and REPETITIONS must be whole numbers from 1 up\n");
    return Usage();
  }
  const char* kv = argc > 3 ? argv[3] : "100";
  const char* inherent = argc > 3 ? argv[4] : "2.5";
  const char* al = argc > 3 ? argv[5] : "1";
  const char* cu = argc > 3 ? argv[6] : "0";
  try {
    const PhysicsTables tables = LoadPhysicsTables(QUENTRA_DATA_DIR);
    HeadlessRunRequest request;
    request.Data = DataSource{QUENTRA_DATA_DIR, &tables};
    request.Generator.Clock = "12:34:56";
    request.Photons.Count = std::to_string(photons);
    request.Tube = {EntryReading::Of(kv), EntryReading::Of(inherent), EntryReading::Of(al), EntryReading::Of(cu)};

    // Larger than a real timing, so the first repetition replaces both.
    double program = 1e300, fine = 1e300;
    RunCounts fineCounts;
    for (int rep = 0; rep < repetitions; ++rep) {
      // Built before the clock starts, so that only the batch itself is timed.
      HeadlessRun run(request);
      auto t0 = std::chrono::steady_clock::now();
      run.Run();
      auto t1 = std::chrono::steady_clock::now();
      program = std::min(program, std::chrono::duration<double>(t1 - t0).count());

      RunCounts counts;
      HeadlessTracer tracer;
      t0 = std::chrono::steady_clock::now();
      // Uses the set-up of the run just timed, so both generators work on the same tube and
      // geometry.
      RunFinePhotonBatch(run.State().SetUp, counts, 1, 0, static_cast<std::uint64_t>(photons), tracer);
      t1 = std::chrono::steady_clock::now();
      fine = std::min(fine, std::chrono::duration<double>(t1 - t0).count());
      // Overwritten each time: the transmission printed below comes from the last repetition, not
      // from the fastest.
      fineCounts = counts;
    }
    // Never run; it only supplies the set-up for the expected value, as the loop's runs are gone
    // by now.
    const HeadlessRun run(request);
    const double n = static_cast<double>(fineCounts.Counters.Incident);
    const double expected = BeerLambertTransmission(run.State().SetUp);
    const double observed = fineCounts.Counters.Transmitted / n;
    // The ratio of times, program over fine, equals the ratio of rates, fine over program: 4 s
    // against 2 s prints 2.000. The deviation is measured in binomial standard errors: with 0.01
    // expected over 1000000 photons one error is about 0.0001, so 0.0102 observed gives about +2.
    std::printf(
        "%s kV %s/%s mm Al %s mm Cu: program's generator %.0f photons/s, fine generator %.0f photons/s, "
        "%.3f of the program's; fine transmission %.6f, Beer-Lambert %.6f, %+.2f standard errors\n",
        kv, inherent, al, cu, photons / program, photons / fine, program / fine, observed, expected,
        (observed - expected) / std::sqrt(expected * (1 - expected) / n));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quentra_bench_fine: %s\n", e.what());
    return 1;
  }
  return 0;
}
