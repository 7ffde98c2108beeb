// The tables over the generator's values hold, for every value, exactly what
// the samplers would work out from it, and know when the data they were made
// from has changed.
#include "physics_data/generator_value_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numerics/pi.h"
#include "numerics/portable_math.h"
#include "physics_data/momentum_tables.h"
#include "tests/support/shipped_data.h"

namespace quentra {
namespace {

double ValueOf(int v) { return LaggedFibonacciGenerator::Value(v); }

TEST(GeneratorValueTables, EveryEntryIsTheSamplersOwnExpression) {
  const PhysicsTables& t = test::ShippedTables();
  const auto values = std::make_unique<GeneratorValueTables>(t);
  for (int v = 0; v < GeneratorValueTables::kValues; ++v) {
    const double r = ValueOf(v);
    ASSERT_EQ(r, v / 16384.1) << v;
    if (v > 0) {
      ASSERT_EQ(values->NegLog[v], -math::Log(r)) << v;
    }
    double s, c;
    math::SinCos((2 * kPi) * r, s, c);
    ASSERT_EQ(values->Azimuth[v].Cos, c) << v;
    ASSERT_EQ(values->Azimuth[v].Sin, s) << v;
    ASSERT_EQ(values->CoherentMomentum124[v], InvertFormFactorCdf(t, r * t.FormFactorCdfMax) * 12.4) << v;
  }
}

TEST(GeneratorValueTables, FitOnlyTheDataTheyWereMadeFrom) {
  const PhysicsTables& shipped = test::ShippedTables();
  const auto values = std::make_unique<GeneratorValueTables>(shipped);
  EXPECT_TRUE(values->Fits(shipped));
  auto changed = std::make_unique<PhysicsTables>(shipped);
  changed->MomentumGrid[20] = std::nextafter(changed->MomentumGrid[20], 100.0);
  EXPECT_FALSE(values->Fits(*changed));
  *changed = shipped;
  changed->FormFactorCdf[7] *= 0.5;
  EXPECT_FALSE(values->Fits(*changed));
  *changed = shipped;
  changed->IncoherentFunction[30] += 1;
  EXPECT_FALSE(values->Fits(*changed));
  *changed = shipped;
  changed->FormFactorCdfMax += 1;
  EXPECT_FALSE(values->Fits(*changed));
  *changed = shipped;
  changed->TissueTable[1][3] += 1;  // not what the tables are made from
  EXPECT_TRUE(values->Fits(*changed));
}

// Every grid point, one ulp either side, the bucket edges and a fine sweep up
// to the plateau, on the shipped grid and on one that falls somewhere.
TEST(IncoherentFunctionLookup, GivesTheInterpolationsDouble) {
  auto falling = std::make_unique<PhysicsTables>(test::ShippedTables());
  std::swap(falling->MomentumGrid[10], falling->MomentumGrid[11]);
  for (const PhysicsTables* t : {&test::ShippedTables(), static_cast<const PhysicsTables*>(falling.get())}) {
    const IncoherentFunctionLookup lookup(*t);
    std::vector<double> qs = {0.0, 9.999999999, std::nextafter(10.0, 0.0)};
    for (double x : t->MomentumGrid) {
      for (double q : {x, std::nextafter(x, -1.0), std::nextafter(x, 100.0)})
        if (q >= 0 && q < 10) qs.push_back(q);
    }
    for (int b = 0; b <= 1280; ++b) {
      qs.push_back(b / 128.0);
      qs.push_back(std::nextafter(b / 128.0, 0.0));
    }
    for (int i = 0; i < 100000; ++i) qs.push_back(i * 1e-4 + 3.3e-6);
    for (double q : qs) {
      if (!(q < 10)) continue;
      ASSERT_EQ(lookup.At(*t, q), InterpolateIncoherentFunction(*t, q)) << q;
    }
  }
}

}  // namespace
}  // namespace quentra
