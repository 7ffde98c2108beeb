#pragma once
// The parts of a run state that a batch reads and writes (batch_state.h),
// without a window: the shipped tables, loaded as Load loads them when
// asked, the generator, and a stored spectrum taken over as the run set-up
// takes a computed one over. For tests of the transport layer and above.
#include <memory>

#include "physics_data/generator_value_tables.h"
#include "physics_data/random_generator.h"
#include "run_state/batch_state.h"
#include "run_state/text_number.h"
#include "tests/support/shipped_data.h"
#include "tests/support/stored_spectra.h"
#include "transport/interaction_physics.h"
#include "transport/photon_batch.h"

namespace quentra::test {

struct BatchParts {
  // The shipped tables as read, without what Load works out from them.
  BatchParts() { SetUp.Tables = ShippedTables(); }

  // As Load leaves them at a clock's minutes and seconds: the generator set
  // up and warmed up, the tables' per-bin cache and the generator's value
  // tables worked out.
  void Load(double minutes, double seconds) {
    Generator.Rng.SetUp();
    WarmUp(Generator, LaggedFibonacciGenerator::WarmUpCount(minutes, seconds));
    PrepareBinCoefficients(SetUp.Tables);
    SetUp.ValueTables = std::make_shared<const GeneratorValueTables>(SetUp.Tables);
  }

  // Bins 2..N of the cumulative spectrum, N and the generator values' bins.
  void TakeOver(const StoredSpectrum& spectrum) {
    for (int i = 2; i <= spectrum.Top; ++i) SetUp.SpectrumCdf[i] = spectrum.Cdf[i];
    SetUp.SpectrumTopBin = spectrum.Top;
    PrepareSpectrumValueBins(SetUp);
  }

  // One batch of as many photons as the entry's text gives, from `source`.
  template <class Source, class T>
  void RunBatch(Source& source, const char* photons, T& tracer) {
    RunPhotonBatchWith(SetUp, Counts, source, Generator.RandomDraws, TextToNumber(photons), tracer);
  }

  PhysicsSetUp SetUp;
  RunCounts Counts;
  GeneratorState Generator;
};

}  // namespace quentra::test
