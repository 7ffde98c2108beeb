// The scattering-angle rows of quentra-sim validate: their references
// against the samplers, and the rows over many independent streams.
#include "headless/validation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "tests/support/shipped_data.h"
#include "tests/support/sources.h"
#include "transport/interaction_physics.h"

namespace quentra {
namespace {

constexpr int kValues = LaggedFibonacciGenerator::kModulus;
const double* const kValue = detail::kGeneratorValues.Value;

// The four rows of the table: kind and energy.
constexpr struct {
  bool Incoherent;
  double E;
} kRows[] = {{true, 30}, {true, 100}, {false, 30}, {false, 100}};

// Each row passes on (nearly) every stream, and its p values spread as a
// fair test's do: with 40 streams, two or more below 0.001 or seven or more
// below 0.05 would each happen by chance less than once in a thousand. A
// reference that ignores the generator's 16384 values (the coherent row at
// 100 keV until now) fails most streams.
TEST(AngleRows, PassOnManyIndependentStreams) {
  const PhysicsTables& t = test::ShippedTables();
  constexpr int kStreams = 40;
  for (const auto& row : kRows) {
    SCOPED_TRACE(std::string(row.Incoherent ? "incoherent " : "coherent ") + std::to_string(row.E) + " keV");
    int failed = 0, below5Percent = 0;
    for (int seed = 1; seed <= kStreams; ++seed) {
      LaggedFibonacciGenerator g;
      g.SeedFrom(LaggedFibonacciGenerator::StreamSeed(2024, seed));
      for (int i = 0; i < 1000; ++i) g.NextRandom();  // a warm-up, as a seeded run makes
      std::array<double, 4> record{};
      DrawSlots<LaggedFibonacciGenerator> draw(g, record);
      const ChiSquare chi = ScatterAngleTest(t, draw, row.Incoherent, row.E, kAngleSamples);
      failed += !(chi.P > kMinPValue);
      below5Percent += chi.P < 0.05;
    }
    EXPECT_LE(failed, 1);
    EXPECT_LE(below5Percent, 6);
  }
}

// The coherent reference is the sampler's own distribution: the real
// sampler, fed every first number and, for each, a search for the last
// second number it accepts (acceptance falls with the second number), gives
// the same bin weights to the last bit.
TEST(CoherentReference, IsTheSamplersOwnDistribution) {
  const PhysicsTables& t = test::ShippedTables();
  for (double E : {10.0, 30.0, 100.0}) {  // at 10 keV most of the table is out of reach
    SCOPED_TRACE(std::to_string(E) + " keV");
    // The cos theta the sampler returns for first number v and second number
    // w, or nothing when the attempt is rejected (it then draws again).
    const auto attempt = [&](int v, int w) -> std::optional<double> {
      test::SequenceSource source{kValue[v], kValue[w]};
      std::array<double, 4> record{};
      DrawSlots<test::SequenceSource> draw(source, record);
      try {
        return SampleCoherentScatter(t, draw, E).CosTheta;
      } catch (const std::logic_error&) {
        return std::nullopt;
      }
    };
    std::array<double, kAngleBins> weights{};
    for (int v = 0; v < kValues; ++v) {
      const std::optional<double> first = attempt(v, 0);
      if (!first) continue;  // out of reach at this energy
      // Every w below `low` is accepted, every w from `high` on rejected.
      int low = 1, high = kValues;
      while (low < high) {
        const int mid = low + (high - low) / 2;
        if (attempt(v, mid)) low = mid + 1;
        else high = mid;
      }
      weights[AngleBin(*first)] += low;
    }
    double total = 0;
    for (double w : weights) total += w;
    const auto reference = CoherentBinProbabilities(t, E);
    for (int j = 0; j < kAngleBins; ++j) EXPECT_EQ(reference[j], weights[j] / total) << "bin " << j;
  }
}

// The continuous form of the fine rows (the Thomson factor times the
// piecewise constant density of the linear inversion) agrees with the
// sampler's exact discrete distribution to the program generator's
// resolution: one value of u more or less in a bin, and the rounding of the
// Thomson test to the generator's values, after normalising by the accepted
// share.
TEST(CoherentReference, ContinuousFormAgreesWithTheDiscreteToTheGeneratorsResolution) {
  const PhysicsTables& t = test::ShippedTables();
  for (double E : {10.0, 30.0, 100.0}) {
    SCOPED_TRACE(std::to_string(E) + " keV");
    // The accepted share of u: the Thomson factor averaged over the values.
    double accepted = 0;
    for (int v = 0; v < kValues; ++v) {
      const double x = InvertFormFactorCdf(t, kValue[v] * t.FormFactorCdfMax);
      const double h = x * kWavelengthConstant / E;
      if (h <= 1) accepted += (1 + (1 - 2 * h * h) * (1 - 2 * h * h)) / 2;
    }
    accepted /= kValues;
    const double resolution = 1.0 / (kValues * accepted);
    const auto continuous = CoherentDensityBinProbabilities(t, E);
    const auto discrete = CoherentBinProbabilities(t, E);
    double largest = 0;
    for (int j = 0; j < kAngleBins; ++j) {
      EXPECT_NEAR(continuous[j], discrete[j], resolution) << "bin " << j;
      largest = std::max(largest, std::fabs(continuous[j] - discrete[j]));
    }
    // Not equal either: the discrete form is not the continuous one.
    EXPECT_GT(largest, resolution / 100);
  }
}

// The incoherent row keeps the continuous Klein-Nishina x S reference: the
// sampler's exact distribution over the generator's values (enumerated here:
// the branch by r1, every r2, and the shares of r3 and of the S test's number
// that accept) lies so close to it that the difference shifts the row's
// chi-square by well under one, against 39 degrees of freedom.
TEST(IncoherentReference, GeneratorResolutionIsBelowTheRowsReach) {
  const PhysicsTables& t = test::ShippedTables();
  const auto passing = [](auto&& test) {
    return static_cast<double>(std::partition_point(kValue, kValue + kValues, test) - kValue);
  };
  for (double E : {30.0, 100.0}) {
    SCOPED_TRACE(std::to_string(E) + " keV");
    const KahnSetup kahn(E);
    const double a = kahn.A;
    const double lowBranch = passing([&](double r1) { return r1 <= kahn.T; });
    std::array<double, kAngleBins> exact{};
    for (int branch = 0; branch < 2; ++branch)
      for (int w = 0; w < kValues; ++w) {
        const double r2 = kValue[w];
        double xi, bound;
        if (branch == 0) {  // r1 > t
          xi = (a + 2) / (a + 2 * (1 - r2));
          const double c = (a - xi * a) + 1;
          bound = 0.5 * (c * c + 1 / xi);
        } else {
          xi = 1 + (2 / a) * r2;
          bound = 4 * ((1 / xi) - (1 / (xi * xi)));
        }
        const double kahnPasses = passing([&](double r3) { return r3 < bound; });
        const double theta = IncoherentAngleFor(a, xi);
        const double q = (math::Sin(theta * 0.5) * E) / kWavelengthConstant;
        double sPasses = kValues;
        if (q < kMomentumPlateau) {
          const double limit = InterpolateIncoherentFunction(t, q) / t.IncoherentFunctionMax;
          sPasses = passing([&](double r) { return r <= limit; });
        }
        double sinTheta, cosTheta;
        math::SinCos(theta, sinTheta, cosTheta);
        exact[AngleBin(cosTheta)] += (branch == 0 ? kValues - lowBranch : lowBranch) * kahnPasses * sPasses;
      }
    double total = 0;
    for (double v : exact) total += v;
    const auto reference = IncoherentBinProbabilities(t, E);
    double noncentrality = 0;
    for (int j = 0; j < kAngleBins; ++j) {
      const double p = exact[j] / total, d = p - reference[j];
      noncentrality += kAngleSamples * d * d / p;
    }
    EXPECT_LT(noncentrality, 0.5);
  }
}

// The aluminium that sets up a quality is the crossing of HVL1 with the
// target: a hundredth of a millimetre less gives less, more gives more.
// 150 kV is computed as 149.5, as everywhere; targets the range cannot
// reach give NaN, not an end of the range.
TEST(RadiationQualities, TotalAluminiumIsWhereHvl1CrossesTheTarget) {
  const PhysicsTables& t = test::ShippedTables();
  const AirTable air = LoadAirTable(test::ShippedDataDirectory() + "/" + kAirFile);
  for (const auto& [kv, target] : {std::pair{40.0, 1.42}, {80.0, 3.01}, {150.0, 6.57}, {100.0, 8.0}}) {
    SCOPED_TRACE(std::to_string(kv) + " kV, " + std::to_string(target) + " mm Al");
    const double total = TotalAluminiumForHvl1(t, air, kv, target);
    ASSERT_TRUE(total > 0 && total < kMostTotalAluminiumMm);
    EXPECT_NEAR(QualityThroughAluminium(t, air, kv, total).Hvl1Al, target, 1e-5);
    EXPECT_LT(QualityThroughAluminium(t, air, kv, total - 0.01).Hvl1Al, target);
    EXPECT_GT(QualityThroughAluminium(t, air, kv, total + 0.01).Hvl1Al, target);
  }
  EXPECT_EQ(QualityThroughAluminium(t, air, 150, 3).Hvl1Al, QualityThroughAluminium(t, air, 149.5, 3).Hvl1Al);
  const double bare = QualityThroughAluminium(t, air, 60, 0).Hvl1Al;
  const double most = QualityThroughAluminium(t, air, 60, kMostTotalAluminiumMm).Hvl1Al;
  EXPECT_TRUE(std::isnan(TotalAluminiumForHvl1(t, air, 60, 0.9 * bare)));
  EXPECT_TRUE(std::isnan(TotalAluminiumForHvl1(t, air, 60, 1.1 * most)));
}

// Every RQR quality is reached, and each row's difference is its own
// homogeneity less the published one, as printed.
TEST(RadiationQualities, TableReachesEachQualityAndDiffersByWhatItShows) {
  const AirTable air = LoadAirTable(test::ShippedDataDirectory() + "/" + kAirFile);
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  PrintRadiationQualities(f, test::ShippedTables(), air);
  std::rewind(f);
  char line[512];
  int rows = 0;
  while (std::fgets(line, sizeof line, f)) {
    int number = 0;
    double kv = 0, hvl1 = 0, published = 0, total = 0, h = 0, difference = 0;
    if (std::sscanf(line, "| RQR %d | %lf kV, %lf mm Al, %lf | %lf mm Al | %lf (%lf) |", &number, &kv, &hvl1,
                    &published, &total, &h, &difference) != 7)
      continue;
    SCOPED_TRACE(line);
    ++rows;
    EXPECT_GT(total, 0);
    EXPECT_NEAR(h - published, difference, 0.0015);
  }
  std::fclose(f);
  EXPECT_EQ(rows, 9);
}

}  // namespace
}  // namespace quentra
