// Interaction physics: coefficients, free paths, the choice of interaction,
// the incoherent and coherent angle samplers and the direction update.
#include "transport/interaction_physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "numerics/portable_math.h"
#include "numerics/table_search.h"
#include "tests/support/shipped_data.h"
#include "tests/support/sources.h"

namespace quentra {
namespace {

using Slots = std::array<double, 4>;
using Draw = DrawSlots<test::SequenceSource>;

// Three rows spanning 10..40 keV; ComputeLogTable fills the log columns.
PhysicsTables SmallTissueTable() {
  PhysicsTables t;
  t.TissueRows = 3;
  const double energy[] = {0, 10, 20, 40};
  const double coherent[] = {0, 4, 1, 0.5};
  const double incoherent[] = {0, 0.1, 0.4, 0.2};
  const double photo[] = {0, 9, 1, 0.125};
  for (int i = 1; i <= 3; ++i) {
    t.TissueTable[4][i] = energy[i];
    t.TissueTable[1][i] = coherent[i];
    t.TissueTable[2][i] = incoherent[i];
    t.TissueTable[3][i] = photo[i];
  }
  t.ComputeLogTable();
  return t;
}

TEST(TissueCoefficients, TabulatedEnergyGivesTheRowItself) {
  const PhysicsTables t = SmallTissueTable();
  for (int row = 1; row <= 2; ++row) {
    const Coefficients c = TissueCoefficients(t, t.TissueTable[4][row]);
    EXPECT_DOUBLE_EQ(c.Coherent, t.TissueTable[1][row]) << "row " << row;
    EXPECT_DOUBLE_EQ(c.Incoherent, t.TissueTable[2][row]) << "row " << row;
    EXPECT_DOUBLE_EQ(c.Photoelectric, t.TissueTable[3][row]) << "row " << row;
  }
  // The top row is reached from below (f = 1).
  const Coefficients top = TissueCoefficients(t, 40);
  EXPECT_NEAR(top.Coherent, 0.5, 1e-12);
  EXPECT_NEAR(top.Incoherent, 0.2, 1e-12);
  EXPECT_NEAR(top.Photoelectric, 0.125, 1e-12);
}

// The interpolation as written out plainly: the row by bisection over the
// whole table, each log step taken afresh.
Coefficients PlainTissueCoefficients(const PhysicsTables& t, double E) {
  const auto& T = t.TissueTable;
  const auto& L = t.LogTissueTable;
  const int k = SearchUp<FirstAbove>(T[4], 2, t.TissueRows, E);
  const double f = (math::Log(E) - L[4][k - 1]) / (L[4][k] - L[4][k - 1]);
  double mu[4];
  for (int j = 1; j <= 3; ++j) mu[j] = math::Exp(L[j][k - 1] + (L[j][k] - L[j][k - 1]) * f);
  const double total = (mu[1] + mu[2]) + mu[3];
  return {mu[1], mu[2], mu[3], total, mu[3] / total, (mu[1] + mu[3]) / total};
}

// The row from the energy's bucket and the steps taken once give the plain
// interpolation's doubles: at every row energy, one ulp either side, the
// bucket edges and a fine sweep; also on a table whose energies fall
// somewhere, where the buckets are not used.
TEST(TissueCoefficients, BucketedRowsGiveThePlainInterpolation) {
  PhysicsTables falling = test::ShippedTables();
  std::swap(falling.TissueTable[4][8], falling.TissueTable[4][9]);
  falling.ComputeLogTable();
  EXPECT_TRUE(test::ShippedTables().TissueEnergiesRise);
  EXPECT_FALSE(falling.TissueEnergiesRise);
  for (const PhysicsTables* t : {&test::ShippedTables(), static_cast<const PhysicsTables*>(&falling)}) {
    std::vector<double> energies;
    for (int i = 1; i <= t->TissueRows; ++i) {
      const double e = t->TissueTable[4][i];
      energies.insert(energies.end(), {e, std::nextafter(e, 0.0), std::nextafter(e, 1e9)});
    }
    for (int b = 1; b <= 152; ++b) energies.insert(energies.end(), {double(b), std::nextafter(double(b), 0.0)});
    for (int i = 0; i < 20000; ++i) energies.push_back(1.0 + i * 0.0075 + 1e-7);
    for (double E : energies) {
      const Coefficients a = TissueCoefficients(*t, E), b = PlainTissueCoefficients(*t, E);
      ASSERT_TRUE(a.Coherent == b.Coherent && a.Incoherent == b.Incoherent && a.Photoelectric == b.Photoelectric &&
                  a.Total == b.Total && a.Pe == b.Pe && a.Pc == b.Pc)
          << E;
    }
  }
}

TEST(TissueCoefficients, LogLogInterpolationAndFractions) {
  const PhysicsTables t = SmallTissueTable();
  // Half way between 10 and 20 keV in log space: geometric means.
  const Coefficients mid = TissueCoefficients(t, std::sqrt(10.0 * 20.0));
  EXPECT_NEAR(mid.Coherent, 2.0, 1e-12);
  EXPECT_NEAR(mid.Incoherent, 0.2, 1e-12);
  EXPECT_NEAR(mid.Photoelectric, 3.0, 1e-12);
  EXPECT_NEAR(mid.Total, 5.2, 1e-12);
  EXPECT_NEAR(mid.Pe, 3.0 / 5.2, 1e-12);
  EXPECT_NEAR(mid.Pc, 5.0 / 5.2, 1e-12);

  // A quarter of the way from 20 to 40 keV: a^(3/4) b^(1/4).
  const Coefficients q = TissueCoefficients(t, 20 * std::pow(2.0, 0.25));
  EXPECT_NEAR(q.Coherent, std::pow(1.0, 0.75) * std::pow(0.5, 0.25), 1e-12);
  EXPECT_NEAR(q.Incoherent, std::pow(0.4, 0.75) * std::pow(0.2, 0.25), 1e-12);
  EXPECT_NEAR(q.Photoelectric, std::pow(1.0, 0.75) * std::pow(0.125, 0.25), 1e-12);
  EXPECT_DOUBLE_EQ(q.Total, (q.Coherent + q.Incoherent) + q.Photoelectric);
  EXPECT_DOUBLE_EQ(q.Pe, q.Photoelectric / q.Total);
  EXPECT_DOUBLE_EQ(q.Pc, (q.Coherent + q.Photoelectric) / q.Total);
}

TEST(FreePath, PairWithZeroFirstNumberIsDrawnAgainWhole) {
  Slots slots{};
  test::SequenceSource src{0.0, 0.7, 0.0, 0.1, 0.25, 0.6};
  Draw draw(src, slots);
  const FreePath p = SampleFreePath(draw, 2.0);
  EXPECT_EQ(src.drawn(), 6u);
  EXPECT_DOUBLE_EQ(p.Length, -std::log(0.25) / 2.0);
  EXPECT_EQ(p.R2, 0.6);
  EXPECT_EQ(slots[1], 0.25);
  EXPECT_EQ(slots[2], 0.6);
}

TEST(ChooseInteraction, BoundariesBelongToTheNextKind) {
  const double pe = 0.3, pc = 0.45;
  EXPECT_EQ(ChooseInteraction(0.0, pe, pc), Interaction::Photoelectric);
  EXPECT_EQ(ChooseInteraction(std::nextafter(pe, 0.0), pe, pc), Interaction::Photoelectric);
  EXPECT_EQ(ChooseInteraction(pe, pe, pc), Interaction::Coherent);
  EXPECT_EQ(ChooseInteraction(std::nextafter(pc, 0.0), pe, pc), Interaction::Coherent);
  EXPECT_EQ(ChooseInteraction(pc, pe, pc), Interaction::Incoherent);
  EXPECT_EQ(ChooseInteraction(0.999, pe, pc), Interaction::Incoherent);
}

TEST(Kahn, BranchThreshold) {
  EXPECT_NEAR(KahnThreshold(30), 0.122558, 1e-6);
  EXPECT_NEAR(KahnThreshold(100), 0.148156, 1e-6);
  EXPECT_NEAR(KahnThreshold(150), 0.165544, 1e-6);
}

struct KahnCase {
  double E, R1, R2, R3;
  bool Accepted;
  double Xi, Theta, Q, EnergyAfter;
};

TEST(Kahn, WorkedAttempts) {
  const KahnCase cases[] = {
      // r1 <= threshold; c comes out as 0, so theta = Pi / 2 with the program's Pi.
      {100, 0.1, 0.5, 0.2, true, 1.195695, kPi * 0.5, 5.702473, 83.633392},
      // r1 > threshold; theta from the arctangent plus Pi.
      {100, 0.5, 0.9, 0.2, true, 1.338983, 2.392347, 7.505207, 74.683549},
      // Bound 4 (1/xi - 1/xi^2) = 0.209511 < r3.
      {60, 0.05, 0.25, 0.3, false, 0, 0, 0, 0},
      // The r1 > threshold branch above its bound (c^2 + 1/xi) / 2 = 0.641478.
      {100, 0.5, 0.9, 0.65, false, 0, 0, 0, 0},
  };
  for (const KahnCase& k : cases) {
    SCOPED_TRACE(testing::Message() << "E " << k.E << " r " << k.R1 << " " << k.R2 << " " << k.R3);
    const std::optional<double> xi = KahnAttempt(k.E, k.R1, k.R2, k.R3);
    ASSERT_EQ(xi.has_value(), k.Accepted);
    if (!xi) continue;
    EXPECT_NEAR(*xi, k.Xi, 1e-6);
    const double theta = IncoherentAngle(k.E, *xi);
    EXPECT_NEAR(theta, k.Theta, 1e-6);
    EXPECT_NEAR(std::sin(theta * 0.5) * k.E / 12.4, k.Q, 1e-6);
    // The energy follows from cos(theta), which is 3.27e-7 at Pi / 2, not 0.
    const double c = std::cos(theta);
    EXPECT_NEAR(k.E / (1 + (k.E / 511) * (1 - c)), k.EnergyAfter, 1e-6);
  }
  // The 90 degree case lands exactly on the program's Pi / 2.
  EXPECT_EQ(IncoherentAngle(100, *KahnAttempt(100, 0.1, 0.5, 0.2)), kPi * 0.5);
  // Just inside the 60 keV bound the attempt is accepted.
  EXPECT_TRUE(KahnAttempt(60, 0.05, 0.25, 0.2095).has_value());
}

TEST(IncoherentScatter, AcceptedAfterOneAttemptAndSTest) {
  Slots slots{};
  test::SequenceSource src{0.1, 0.5, 0.2, 0.0};
  Draw draw(src, slots);
  const Scatter sc = SampleIncoherentScatter(test::ShippedTables(), draw, 100.0);
  EXPECT_EQ(src.drawn(), 4u);
  EXPECT_NEAR(sc.Energy, 83.633392, 1e-6);
  EXPECT_NEAR(sc.Theta, kPi * 0.5, 1e-12);
  EXPECT_NEAR(sc.CosTheta, 3.27e-7, 1e-9);
  EXPECT_NEAR(sc.SinTheta, 1.0, 1e-12);
}

TEST(IncoherentScatter, RejectedKahnAttemptDrawsThreeNewNumbers) {
  Slots slots{};
  // (0.1, 0.5, 0.9): 0.9 is above the bound 0.5475, so no S test is drawn.
  test::SequenceSource src{0.1, 0.5, 0.9, 0.1, 0.5, 0.2, 0.0};
  Draw draw(src, slots);
  const Scatter sc = SampleIncoherentScatter(test::ShippedTables(), draw, 100.0);
  EXPECT_EQ(src.remaining(), 0u);
  EXPECT_NEAR(sc.Energy, 83.633392, 1e-6);
}

TEST(IncoherentScatter, STestRejectionDrawsThreeNewNumbers) {
  const PhysicsTables& t = test::ShippedTables();
  // A nearly forward candidate: xi - 1 = 0.001 * 2/a, theta about 3.6 degrees.
  const std::optional<double> xi = KahnAttempt(100, 0.01, 0.001, 0.0);
  ASSERT_TRUE(xi);
  const double theta = IncoherentAngle(100, *xi);
  const double q = std::sin(theta * 0.5) * 100 / 12.4;
  ASSERT_LT(q, 10);
  const double ratio = InterpolateIncoherentFunction(t, q) / t.IncoherentFunctionMax;
  ASSERT_LT(ratio, 0.9999) << "pick a smaller angle for these tables";

  Slots slots{};
  test::SequenceSource src{0.01, 0.001, 0.0, 0.9999, 0.1, 0.5, 0.2, 0.0};
  Draw draw(src, slots);
  const Scatter sc = SampleIncoherentScatter(t, draw, 100.0);
  EXPECT_EQ(src.remaining(), 0u);
  EXPECT_NEAR(sc.Energy, 83.633392, 1e-6);

  // The same number exactly at S / Smax passes (only r > S / Smax rejects).
  Slots slots2{};
  test::SequenceSource tie{0.01, 0.001, 0.0, ratio};
  Draw draw2(tie, slots2);
  const Scatter kept = SampleIncoherentScatter(t, draw2, 100.0);
  EXPECT_EQ(tie.remaining(), 0u);
  EXPECT_NEAR(kept.Theta, theta, 1e-15);
}

TEST(IncoherentScatter, NoSTestOnThePlateau) {
  // 149.5 keV backscatter: q = 12.06 sin(theta/2) is above 10.
  const std::optional<double> xi = KahnAttempt(149.5, 0.5, 0.99, 0.1);
  ASSERT_TRUE(xi);
  const double q = std::sin(IncoherentAngle(149.5, *xi) * 0.5) * 149.5 / 12.4;
  ASSERT_GE(q, 10);

  Slots slots{};
  test::SequenceSource src{0.5, 0.99, 0.1};
  Draw draw(src, slots);
  const Scatter sc = SampleIncoherentScatter(test::ShippedTables(), draw, 149.5);
  EXPECT_EQ(src.drawn(), 3u);
  EXPECT_LT(sc.CosTheta, -0.9);
}

TEST(IncoherentScatter, NeverBelowTheComptonEdge) {
  LaggedFibonacciGenerator g;
  g.SetUp();
  Slots slots{};
  DrawSlots<LaggedFibonacciGenerator> draw(g, slots);
  for (double E : {30.0, 100.0}) {
    const double edge = E / (1 + 2 * E / 511);
    double lowest = E;
    for (int i = 0; i < 50000; ++i)
      lowest = std::min(lowest, SampleIncoherentScatter(test::ShippedTables(), draw, E).Energy);
    EXPECT_GE(lowest, edge) << E << " keV";
    EXPECT_LT(lowest, edge * 1.01) << E << " keV: backscatter should come near the edge";
  }
  EXPECT_NEAR(30 / (1 + 60.0 / 511), 26.85, 0.005);
  EXPECT_NEAR(100 / (1 + 200.0 / 511), 71.87, 0.005);
}

// S(x) by linear interpolation, independent of the program's own search.
double IncoherentFunctionAt(const PhysicsTables& t, double x) {
  for (int i = 1; i < 45; ++i)
    if (x < t.MomentumGrid[i + 1]) {
      const double w = (x - t.MomentumGrid[i]) / (t.MomentumGrid[i + 1] - t.MomentumGrid[i]);
      return t.IncoherentFunction[i] + w * (t.IncoherentFunction[i + 1] - t.IncoherentFunction[i]);
    }
  return t.IncoherentFunction[45];
}

// S(x) / Smax as the S test uses it: 1 on the plateau.
double ShapeFactor(const PhysicsTables& t, double x) {
  return x >= 10 ? 1.0 : IncoherentFunctionAt(t, x) / t.IncoherentFunctionMax;
}

// Curved tables, so that each grid segment has a slope of its own and a
// search that stops one segment short shows.
PhysicsTables CurvedMomentumTables() {
  PhysicsTables t;
  for (int i = 1; i <= 45; ++i) {
    const double u = (i - 1) / 44.0;
    t.MomentumGrid[i] = 10 * u;
    t.FormFactorCdf[i] = 3 * u * u;
    t.IncoherentFunction[i] = 2 - (1 - u) * (1 - u);
  }
  t.FormFactorCdfMax = t.FormFactorCdf[45];
  t.IncoherentFunctionMax = t.IncoherentFunction[45];
  return t;
}

TEST(MomentumTables, LinearOnEveryGridSegment) {
  const PhysicsTables t = CurvedMomentumTables();
  for (int i = 1; i < 45; ++i)
    for (double w : {0.0, 0.3, 0.9}) {
      SCOPED_TRACE(testing::Message() << "segment " << i << " w " << w);
      const double x = t.MomentumGrid[i] + w * (t.MomentumGrid[i + 1] - t.MomentumGrid[i]);
      if (x < 10) {
        EXPECT_NEAR(InterpolateIncoherentFunction(t, x), IncoherentFunctionAt(t, x), 1e-12);
      }
      const double u = t.FormFactorCdf[i] + w * (t.FormFactorCdf[i + 1] - t.FormFactorCdf[i]);
      EXPECT_NEAR(InvertFormFactorCdf(t, u), x, 1e-12);
    }
}

TEST(IncoherentScatter, AnglesFollowKleinNishinaTimesS) {
  const PhysicsTables& t = test::ShippedTables();
  const double E = 100, k = E / 511;
  // Reference moments by midpoint integration over cos(theta).
  double w0 = 0, w1 = 0, wBack = 0;
  const int n = 200000;
  for (int i = 0; i < n; ++i) {
    const double c = -1 + (i + 0.5) * 2.0 / n;
    const double P = 1 / (1 + k * (1 - c));
    const double x = std::sqrt((1 - c) / 2) * E / 12.4;
    const double w = P * P * (P + 1 / P - (1 - c * c)) * ShapeFactor(t, x);
    w0 += w;
    w1 += w * c;
    if (c < 0) wBack += w;
  }
  const double meanRef = w1 / w0, backRef = wBack / w0;

  LaggedFibonacciGenerator g;
  g.SetUp();
  Slots slots{};
  DrawSlots<LaggedFibonacciGenerator> draw(g, slots);
  const int samples = 200000;
  double sum = 0, back = 0;
  for (int i = 0; i < samples; ++i) {
    const double c = SampleIncoherentScatter(t, draw, E).CosTheta;
    sum += c;
    if (c < 0) ++back;
  }
  // Standard errors are about 0.0013 and 0.0011.
  EXPECT_NEAR(sum / samples, meanRef, 0.008);
  EXPECT_NEAR(back / samples, backRef, 0.008);
}

TEST(CoherentScatter, AnglesAreForwardPeakedAsTheTableSays) {
  const PhysicsTables& t = test::ShippedTables();
  const double E = 60;
  // u uniform in [0, max), x by linear inversion, h > 1 out of reach, then
  // thinned by (1 + c^2) / 2.
  double w0 = 0, w1 = 0;
  const int n = 400000;
  for (int i = 0; i < n; ++i) {
    const double u = (i + 0.5) * t.FormFactorCdfMax / n;
    int k = 2;
    while (k < 45 && u >= t.FormFactorCdf[k]) ++k;
    const double x = t.MomentumGrid[k - 1] + (u - t.FormFactorCdf[k - 1]) *
                                                 (t.MomentumGrid[k] - t.MomentumGrid[k - 1]) /
                                                 (t.FormFactorCdf[k] - t.FormFactorCdf[k - 1]);
    const double h = x * 12.4 / E;
    if (h > 1) continue;
    const double c = 1 - 2 * h * h;
    const double w = (1 + c * c) / 2;
    w0 += w;
    w1 += w * c;
  }
  const double meanRef = w1 / w0;

  LaggedFibonacciGenerator g;
  g.SetUp();
  Slots slots{};
  DrawSlots<LaggedFibonacciGenerator> draw(g, slots);
  const int samples = 100000;
  double sum = 0, forward = 0;
  for (int i = 0; i < samples; ++i) {
    const Scatter sc = SampleCoherentScatter(t, draw, E);
    EXPECT_EQ(sc.Energy, E);
    sum += sc.CosTheta;
    if (sc.CosTheta > 0) ++forward;
  }
  EXPECT_NEAR(sum / samples, meanRef, 0.01);
  EXPECT_GT(sum / samples, 0.5);
  EXPECT_GT(forward / samples, 0.8);
}

// Momentum grid 0, 0.25, ..., 11 against a straight-line cumulative table
// 0, 1/22, ..., 2: a first number 0.5 gives u = 1 and inverts to exactly x = 5.5.
PhysicsTables StraightFormFactorTable() {
  PhysicsTables t;
  for (int i = 1; i <= 45; ++i) {
    t.MomentumGrid[i] = (i - 1) * 0.25;
    t.FormFactorCdf[i] = (i - 1) / 22.0;
    t.IncoherentFunction[i] = 1;
  }
  t.FormFactorCdfMax = t.FormFactorCdf[45];
  t.IncoherentFunctionMax = 1;
  return t;
}

// Records what slot 1 held whenever a new number is asked for.
class SlotWatchingSource {
 public:
  SlotWatchingSource(std::vector<double> values, const Slots& slots) : seq_(std::move(values)), slots_(slots) {}
  double NextRandom() {
    SlotOneBefore.push_back(slots_[1]);
    return seq_.NextRandom();
  }
  std::size_t drawn() const { return seq_.drawn(); }
  std::vector<double> SlotOneBefore;

 private:
  test::SequenceSource seq_;
  const Slots& slots_;
};

TEST(CoherentScatter, ScaledNumberIsStoredInSlotOne) {
  const PhysicsTables t = StraightFormFactorTable();
  Slots slots{};
  SlotWatchingSource src({0.5, 0.3}, slots);
  DrawSlots<SlotWatchingSource> draw(src, slots);
  const double E = 2 * (5.5 * 12.4);  // h = 0.5 exactly
  SampleCoherentScatter(t, draw, E);
  ASSERT_EQ(src.SlotOneBefore.size(), 2u);
  EXPECT_EQ(src.SlotOneBefore[1], 1.0);
  EXPECT_EQ(slots[1], 0.3);
}

TEST(CoherentScatter, ReachAndThomsonTest) {
  const PhysicsTables t = StraightFormFactorTable();
  const double reach = 5.5 * 12.4;  // the energy at which x = 5.5 is h = 1 exactly
  struct Case {
    const char* What;
    double E;
    std::vector<double> Numbers;
    double CosTheta;
  };
  const Case cases[] = {
      {"h = 1: backscatter, accepted for any r'", reach, {0.5, 0.99993}, -1.0},
      {"h = 1 with r' = 1: the tie 2r' = 1 + c^2 is kept", reach, {0.5, 1.0}, -1.0},
      // Past reach the attempt starts over without drawing r'; u = 0 gives x = 0.
      {"h just above 1 starts over", reach * (1 - 1e-9), {0.5, 0.0, 0.7}, 1.0},
      {"h = 0.5: tie at 2r' = 1.25 kept", 2 * reach, {0.5, 0.625}, 0.5},
      {"h = 0.5: just above the tie starts over", 2 * reach, {0.5, 0.6251, 0.0, 0.1}, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Slots slots{};
    test::SequenceSource src(c.Numbers);
    Draw draw(src, slots);
    const Scatter sc = SampleCoherentScatter(t, draw, c.E);
    EXPECT_EQ(src.remaining(), 0u);
    EXPECT_DOUBLE_EQ(sc.CosTheta, c.CosTheta);
    EXPECT_NEAR(sc.SinTheta, std::sqrt(1 - c.CosTheta * c.CosTheta), 1e-12);
    EXPECT_EQ(sc.Energy, c.E);
  }
}

// The load checks of the incoherent sampler rest on this share of Kahn
// attempts that are accepted with an angle of 90 degrees or more, which lies
// at q >= 0.7071 E / 12.4. Worked out over a fine grid of (r2, r3) in each
// branch of the method, with the program's own attempt and angle.
TEST(IncoherentScatter, KahnBackscatterShareBoundsEveryEnergy) {
  const struct {
    double E, Share;  // the share to 4 digits where the comment quotes it; 0: only bounded
  } cases[] = {{5, 0.2925}, {20, 0}, {60, 0}, {100, 0}, {149.5, 0}, {150, 0.2309}};
  const int n = 1000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.E);
    const KahnSetup kahn(c.E);
    double share = 0;
    for (const double r1 : {0.0, 0.999})
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          const std::optional<double> xi = KahnAttempt(kahn, r1, (i + 0.5) / n, (j + 0.5) / n);
          if (!xi) continue;
          const double theta = IncoherentAngleFor(kahn.A, *xi);
          if (theta < kPi / 2) continue;
          EXPECT_GE(std::sin(theta * 0.5), 0.7071);
          share += (r1 <= kahn.T ? kahn.T : 1 - kahn.T) / (double(n) * n);
        }
    EXPECT_GE(share, kKahnBackscatterShare);
    if (c.Share > 0) {
      EXPECT_NEAR(share, c.Share, 0.0002);
    }
  }
}

// Tables on which neither sampler can accept below 124 keV: every x moved
// 13 up, beyond reach of coherent scattering, and S extended below its first
// row to negative values.
PhysicsTables TablesWithoutAngles() {
  PhysicsTables t = test::ShippedTables();
  for (int i = 1; i <= 45; ++i) t.MomentumGrid[i] += 13;
  return t;
}

TEST(ScatterGuard, TablesWithoutAnglesEndTheScatteringWithAMessage) {
  const PhysicsTables t = TablesWithoutAngles();
  ASSERT_LT(InterpolateIncoherentFunction(t, 9.99), 0);
  const struct {
    const char* Kind;
    double E;
    std::size_t FewestDraws, MostDraws;
  } cases[] = {
      // One number per attempt: every x is out of reach.
      {"coherent", 5, kMaxScatterAttempts, kMaxScatterAttempts},
      {"coherent", 149.5, kMaxScatterAttempts, kMaxScatterAttempts},
      // Three per attempt, one more for the S test of each Kahn acceptance.
      {"incoherent", 50, 3 * kMaxScatterAttempts, 4 * kMaxScatterAttempts},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Kind << " at " << c.E);
    LaggedFibonacciGenerator g;
    g.SetUp();
    test::CountingSource<LaggedFibonacciGenerator> counted(g);
    Slots slots{};
    DrawSlots<test::CountingSource<LaggedFibonacciGenerator>> draw(counted, slots);
    try {
      if (std::string(c.Kind) == "coherent") {
        SampleCoherentScatter(t, draw, c.E);
      } else {
        SampleIncoherentScatter(t, draw, c.E);
      }
      ADD_FAILURE() << "a sample was accepted";
    } catch (const SamplingError& e) {
      const std::string energy = c.E == 5 ? "5" : c.E == 50 ? "50" : "149.5";
      EXPECT_EQ(std::string(e.what()).rfind(std::string(c.Kind) + " scattering at " + energy +
                                                " keV found no accepted sample in 1000000 attempts: the data tables",
                                            0),
                0u)
          << e.what();
    }
    EXPECT_GE(counted.Count, c.FewestDraws);
    EXPECT_LE(counted.Count, c.MostDraws);
  }
}

struct TurnCase {
  const char* What;
  Direction From;
  double CosTheta, SinTheta, CosPsi, SinPsi;
  Direction To;
};

TEST(TurnDirection, WorkedTurns) {
  const TurnCase cases[] = {
      {"from +z by 90 degrees at psi 0: along -x", {0, 1, 0, 1}, 0, 1, 1, 0, {1, 0, 0, -1}},
      {"tilted flight turned 90 degrees at psi 90: along +y", {0.6, 0.8, 0, 1}, 0, 1, 0, 1, {1, 0, 1, 0}},
      {"level flight turned onto +z: azimuth reset", {1, 0, 0.6, 0.8}, 0, 1, 1, 0, {0, 1, 0, 1}},
      {"level flight turned onto -z: azimuth reset", {1, 0, 0.6, 0.8}, 0, 1, -1, 0, {0, -1, 0, 1}},
  };
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(c.What);
    const Direction d = TurnDirection(c.From, c.CosTheta, c.SinTheta, c.CosPsi, c.SinPsi);
    EXPECT_NEAR(d.SinTheta, c.To.SinTheta, 1e-12);
    EXPECT_NEAR(d.CosTheta, c.To.CosTheta, 1e-12);
    EXPECT_NEAR(d.SinPhi, c.To.SinPhi, 1e-12);
    EXPECT_NEAR(d.CosPhi, c.To.CosPhi, 1e-12);
  }
}

TEST(TurnDirection, CosineHeldWithinMinusOneAndOne) {
  // Inputs a hair inconsistent, as rounding leaves them: cos' would be -1 - 1e-14.
  const Direction down = TurnDirection({1e-7, -1, 0, 1}, 1, 1e-7, -1, 0);
  EXPECT_EQ(down.CosTheta, -1.0);
  EXPECT_EQ(down.SinTheta, 0.0);
  EXPECT_EQ(down.SinPhi, 0.0);
  EXPECT_EQ(down.CosPhi, 1.0);
  const Direction up = TurnDirection({1e-7, 1, 0, 1}, 1, 1e-7, 1, 0);
  EXPECT_EQ(up.CosTheta, 1.0);
  EXPECT_EQ(up.SinTheta, 0.0);
}

TEST(TurnDirection, StaysUnitAndTurnsByTheScatteringAngle) {
  LaggedFibonacciGenerator g;
  g.SetUp();
  for (int i = 0; i < 20000; ++i) {
    const double Theta = kPi * g.NextRandom(), phi = 2 * kPi * g.NextRandom();
    const double theta = kPi * g.NextRandom(), psi = 2 * kPi * g.NextRandom();
    const Direction d{std::sin(Theta), std::cos(Theta), std::sin(phi), std::cos(phi)};
    const Direction n = TurnDirection(d, std::cos(theta), std::sin(theta), std::cos(psi), std::sin(psi));
    ASSERT_TRUE(std::isfinite(n.SinPhi) && std::isfinite(n.CosPhi)) << i;
    EXPECT_NEAR(n.SinTheta * n.SinTheta + n.CosTheta * n.CosTheta, 1, 1e-9) << i;
    EXPECT_NEAR(n.SinPhi * n.SinPhi + n.CosPhi * n.CosPhi, 1, 1e-6) << i;
    // The angle between old and new flight is theta.
    const double dot = d.SinTheta * n.SinTheta * (d.CosPhi * n.CosPhi + d.SinPhi * n.SinPhi) + d.CosTheta * n.CosTheta;
    EXPECT_NEAR(dot, std::cos(theta), 1e-6) << i;
  }
}

TEST(RotateDirection, AzimuthFromOneNumber) {
  Slots slots{};
  test::SequenceSource src{0.25};
  Draw draw(src, slots);
  // psi = 2 Pi 0.25: from the tilted flight this is the +y turn above.
  const Direction d = RotateDirection(draw, {0.6, 0.8, 0, 1}, 0, 1);
  EXPECT_EQ(slots[1], 0.25);
  EXPECT_NEAR(d.SinPhi, 1, 1e-9);
  EXPECT_NEAR(d.CosPhi, 0, 1e-6);
  EXPECT_NEAR(d.CosTheta, 0, 1e-6);
}

#ifndef NDEBUG
// What the samplers rely on, checked in debug builds: each broken input stops
// the run at the check that names it.
TEST(SamplerPreconditionsDeathTest, BrokenInputsStopAtTheirCheck) {
  Slots slots{};
  test::SequenceSource src{0.5, 0.5};
  Draw draw(src, slots);
  const double a100 = kElectronRestEnergy / 100;
  EXPECT_DEATH(SampleFreePath(draw, 0.0), "mu > 0");
  EXPECT_DEATH(ChooseInteraction(1.0, 0.2, 0.5), "IsUniform\\(r2\\)");
  EXPECT_DEATH(KahnAttempt(100, 0.5, 1.0, 0.1), "IsUniform\\(r2\\)");
  EXPECT_DEATH(IncoherentAngleFor(a100, 1 + 2.1 / a100), "c >= -1");
  EXPECT_DEATH(SampleCoherentScatter(test::ShippedTables(), draw, 4.9), "E >= kLowestScatterEnergy");
  EXPECT_DEATH(SampleIncoherentScatter(test::ShippedTables(), draw, 4.9), "E >= kLowestScatterEnergy");
  EXPECT_DEATH(TurnDirection({0, 1, 0, 1}, 1.5, 0, 1, 0), "std::fabs\\(cosTheta\\) <= 1");
}
#endif

}  // namespace
}  // namespace quentra
