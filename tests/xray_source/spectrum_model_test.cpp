/*
 * Checks the tube spectrum model in three ways: against reference figures worked out elsewhere,
 * against properties any normalised spectrum must have, and against a stored table compared
 * exactly. Tests turn tube settings into a SpectrumArrays through Compute, or through
 * ComputeSpectrumArrays where reuse of one array object matters, and read it from bin 2 up to the
 * returned top bin. Bin i stands for 0.5 * i keV. The last part also generates the stored table:
 * with an environment variable set it writes the table as C++ source, which must be compiled in
 * before a later run can compare against it.
 */
#include "xray_source/spectrum_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "run_state/text_number.h"
#include "tests/support/shipped_data.h"
#include "tests/support/spectra.h"
#include "tests/support/stored_spectra.h"

namespace quentra {
namespace {

const TubeSettings kNoFilter{};

using test::Compute;
using test::Tube;

// Values worked out apart from the program, in decimal arithmetic from the
// data files, by spectrum_reference.py beside this file: a fault that the
// code shared with a transcription of its formulas here would not show
// against a transcription.
struct ReferenceBin {
  // Index i of the three arrays. Relative is the bin's share of the whole, Cumulative the running
  // sum up to it, and Plot its height as a fraction of the tallest bin.
  int Bin;
  double Relative, Cumulative, Plot;
};
struct ReferenceSpectrum {
  TubeSettings Tube;
  int N;
  std::vector<ReferenceBin> Bins;
};
struct ReferencePercentage {
  double V, Percentage;
};
#include "spectrum_reference.inc"

// The tolerance scales with the expected value, so a bin expected to be 0 must be exactly 0. Both
// ends of the range are included, and to must not pass the top bin of either spectrum.
void ExpectSameBins(const std::array<double, 301>& actual, const std::array<double, 301>& expected, int from, int to) {
  for (int i = from; i <= to; ++i) {
    EXPECT_NEAR(actual[i], expected[i], 1e-12 * std::abs(expected[i])) << "bin " << i;
  }
}

// The doubled voltage is cut, not rounded: 80.3 gives 160.6 and so 160, and 4.9 gives 9.8 and so
// 9. Zero and negative voltages give 0, which leaves the range 2..N empty.
TEST(SpectrumTopBin, LargestWholeNumberNotAboveTwiceTheVoltage) {
  const struct {
    double V;
    int N;
  } cases[] = {{149.5, 299}, {149.9, 299}, {100, 200}, {80.3, 160}, {80.25, 160},
               {6, 12},      {5, 10},      {4.9, 9},   {0, 0},      {-5, 0}};
  for (const auto& c : cases) EXPECT_EQ(SpectrumTopBin(c.V), c.N) << c.V;
}

TEST(CharacteristicPercentage, ZeroUpTo70kVThenRising) {
  const struct {
    double V;
    double Approx;
  } cases[] = {{0, 0}, {50, 0}, {70, 0}, {70.5, 0.1045}, {80, 1.3348}, {100, 2.8}, {149.5, 5.065}};
  // These figures are rounded, hence the loose absolute tolerance; the reference values below pin
  // the same function to a relative 1e-12.
  for (const auto& c : cases) EXPECT_NEAR(CharacteristicPercentage(c.V), c.Approx, 1e-3) << c.V;
  for (const ReferencePercentage& ref : kReferencePercentages) {
    EXPECT_NEAR(CharacteristicPercentage(ref.V), ref.Percentage, 1e-12 * ref.Percentage) << ref.V;
  }
}

TEST(ComputeSpectrumArrays, MatchesValuesWorkedOutApart) {
  for (const ReferenceSpectrum& ref : kReferenceSpectra) {
    const TubeSettings& tube = ref.Tube;
    SCOPED_TRACE(testing::Message() << tube.Voltage << " kV, " << tube.InherentFiltration << " + "
                                    << tube.AluminumFilter << " cm Al, " << tube.CopperFilter << " cm Cu");
    int n = 0;
    const SpectrumArrays a = Compute(tube, &n);
    EXPECT_EQ(n, ref.N);
    // Guards against a reference entry with few or no bins, for which the loop below would check
    // next to nothing and still pass.
    ASSERT_GE(ref.Bins.size(), 10u);
    for (const ReferenceBin& b : ref.Bins) {
      EXPECT_NEAR(a.Bins[b.Bin], b.Relative, 1e-12 * b.Relative) << "bin " << b.Bin;
      EXPECT_NEAR(a.Cdf[b.Bin], b.Cumulative, 1e-12 * b.Cumulative) << "bin " << b.Bin;
      EXPECT_NEAR(a.Plot[b.Bin], b.Plot, 1e-12 * b.Plot) << "bin " << b.Bin;
    }
  }
}

TEST(ComputeSpectrumArrays, KLinesStandOutOnlyAbove70kV) {
  const SpectrumArrays at100 = Compute(Tube(100, 0, 0, 0));
  // 58, 59.5, 67 and 69 keV. No two of these bins are neighbours, so each can be a strict local
  // peak.
  for (int i : {116, 119, 134, 138}) {
    EXPECT_GT(at100.Bins[i], at100.Bins[i - 1]) << "bin " << i;
    EXPECT_GT(at100.Bins[i], at100.Bins[i + 1]) << "bin " << i;
  }
  const SpectrumArrays at70 = Compute(Tube(70, 0, 0, 0));
  for (int i : {116, 119, 134}) {
    // A rising or falling continuum may exceed one neighbour; what must not happen is exceeding
    // both.
    EXPECT_FALSE(at70.Bins[i] > at70.Bins[i - 1] && at70.Bins[i] > at70.Bins[i + 1]) << "bin " << i;
  }
}

TEST(ComputeSpectrumArrays, InherentAndAddedAluminiumFilterAlike) {
  const SpectrumArrays defaults = Compute(Tube(100, 0.25, 0.1, 0));
  const SpectrumArrays aluminium = Compute(Tube(100, 0.35, 0, 0));
  const SpectrumArrays inherentOnly = Compute(Tube(100, 0, 0.35, 0));
  ExpectSameBins(defaults.Bins, aluminium.Bins, 2, 200);
  ExpectSameBins(inherentOnly.Bins, aluminium.Bins, 2, 200);
  ExpectSameBins(defaults.Cdf, aluminium.Cdf, 2, 200);
  ExpectSameBins(defaults.Plot, aluminium.Plot, 2, 200);
  // Copper is not aluminium: the same thickness hardens far more.
  const SpectrumArrays copper = Compute(Tube(100, 0, 0, 0.35));
  // Bin 40 is 20 keV, at the soft end. Bins holds shares of a sum of 1, so this compares the
  // shapes of the two spectra, not their outputs.
  EXPECT_LT(copper.Bins[40], aluminium.Bins[40] * 1e-3);
}

// Reuses one object on purpose. The 120 kV run fills bins 2..240; the 80.3 kV run then rewrites
// 2..160 and must leave 161..240 with the older values. A caller that reuses arrays therefore has
// to stop at the returned N.
TEST(ComputeSpectrumArrays, WritesOnlyBinsTwoToN) {
  SpectrumArrays a;
  const PhysicsTables& t = test::ShippedTables();
  ASSERT_EQ(ComputeSpectrumArrays(t, Tube(120, 0.25, 0.1, 0), a), 240);
  const SpectrumArrays at120 = a;
  ASSERT_EQ(ComputeSpectrumArrays(t, Tube(80.3, 0.25, 0.1, 0), a), 160);
  for (auto arr : {&SpectrumArrays::Bins, &SpectrumArrays::Cdf, &SpectrumArrays::Plot}) {
    EXPECT_EQ((a.*arr)[0], 0.0);
    EXPECT_EQ((a.*arr)[1], 0.0);
    for (int i = 161; i <= 300; ++i) EXPECT_EQ((a.*arr)[i], (at120.*arr)[i]) << "bin " << i;
  }
  EXPECT_GT(a.Bins[160], 0.0);
  EXPECT_NEAR(a.Cdf[160], 1.0, 1e-12);
  // A fresh computation at 80.3 kV agrees on 2..160 with the reused arrays.
  ExpectSameBins(a.Bins, Compute(Tube(80.3, 0.25, 0.1, 0)).Bins, 2, 160);
}

TEST(ComputeSpectrumArrays, NormalisedCdfAndPlot) {
  const TubeSettings cases[] = {Tube(100, 0.25, 0.1, 0),     Tube(149.5, 0, 0, 0),  Tube(70.5, 0, 0, 0),
                                Tube(80.3, 0.25, 0.1, 0.05), Tube(6, 0.25, 0.1, 0), Tube(30, 0, 0.2, 0.01)};
  for (const TubeSettings& tube : cases) {
    SCOPED_TRACE(testing::Message() << tube.Voltage << " kV, Cu " << tube.CopperFilter);
    int n = 0;
    const SpectrumArrays a = Compute(tube, &n);
    ASSERT_GE(n, 2);
    double sum = 0;
    int peak = 2;
    for (int i = 2; i <= n; ++i) {
      sum += a.Bins[i];
      // The strict comparison keeps the first of equal maxima.
      if (a.Bins[i] > a.Bins[peak]) peak = i;
      // Bin 2 is the first one computed, so it has no predecessor to compare with.
      if (i > 2) {
        EXPECT_GE(a.Cdf[i], a.Cdf[i - 1]) << "bin " << i;
      }
      EXPECT_LE(a.Plot[i], 1.0) << "bin " << i;
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_NEAR(a.Cdf[n], 1.0, 1e-12);
    // Exact, because the largest bin divided by itself is 1 without rounding.
    EXPECT_EQ(a.Plot[peak], 1.0);
    EXPECT_TRUE(SpectrumIsUsable(a, n));
  }
}

TEST(SpectrumIsUsable, NeedsReachableFiniteWeightFrom5keV) {
  // Weights on bins 2..n as given, with the running sum and the plot that
  // belong to them.
  auto Make = [](std::initializer_list<std::pair<int, double>> weights, int n) {
    SpectrumArrays a;
    for (auto [i, w] : weights) a.Bins[i] = w;
    double run = 0, top = 0;
    // The maximum must be known before the second loop divides by it. A NaN weight does not
    // replace top here, since std::max keeps its first argument when the comparison is false; Cdf
    // and Plot still become NaN from that bin on.
    for (int i = 2; i <= n; ++i) top = std::max(top, a.Bins[i]);
    for (int i = 2; i <= n; ++i) {
      run += a.Bins[i];
      a.Cdf[i] = run;
      a.Plot[i] = a.Bins[i] / top;
    }
    return a;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(SpectrumIsUsable(Make({{9, 0.5}, {10, 0.5}}, 10), 10));
  EXPECT_TRUE(SpectrumIsUsable(Make({{20, 1.0}}, 20), 20));
  // Nothing at 5 keV or above.
  EXPECT_FALSE(SpectrumIsUsable(Make({{9, 1.0}}, 9), 9));
  // Bin 10, the 5 keV bin, is in range here but holds no weight, so a high enough N alone does not
  // make a spectrum usable.
  EXPECT_FALSE(SpectrumIsUsable(Make({{9, 1.0}}, 10), 10));
  EXPECT_FALSE(SpectrumIsUsable(Make({}, 0), 0));
  // So little above 5 keV that no draw below 1 reaches it.
  EXPECT_FALSE(SpectrumIsUsable(Make({{9, 1.0 - 1e-9}, {10, 1e-9}}, 10), 10));
  EXPECT_FALSE(SpectrumIsUsable(Make({{10, nan}}, 10), 10));
  SpectrumArrays infinite = Make({{10, 1.0}}, 10);
  // Set after Make, so that Plot keeps its finite values and the refusal has to come from Bins or
  // Cdf.
  infinite.Bins[10] = inf;
  infinite.Cdf[10] = nan;
  EXPECT_FALSE(SpectrumIsUsable(infinite, 10));
}

// The spectra stored for the transport's tests: the start-up settings and
// their 40 and 149.5 kV, and the settings whose bins the energy draw is
// checked over.
constexpr TubeSettings kStoredSettings[] = {{100, 0.25, 0.1, 0}, {40, 0.25, 0.1, 0},       {149.5, 0.25, 0.1, 0},
                                            {60, 0.25, 0, 0},    {149.5, 0.25, 0.1, 0.03}, {5, 0, 0, 0}};

// Without a precision argument, to_chars gives the fewest digits that read back to the same
// double, which the exact comparison below relies on. It writes no terminating zero, so the string
// is built from the end pointer.
std::string Shortest(double v) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

// The stored table as the model computes it now, in the numbers' shortest
// form that reads back to the same double.
std::string StoredSpectraText() {
  std::string out =
      "// Written by the StoredSpectra test of tests/xray_source/spectrum_model_test.cpp\n"
      "// from the shipped data; after a change of the spectrum model or the data:\n"
      "//   QUENTRA_STORE_SPECTRA=tests/support/stored_spectra.inc build/tests/quentra_xray_source_tests\n"
      "//     --gtest_filter='StoredSpectra.*'\n"
      "// {kV, cm Al, cm Al, cm Cu, N, {the cumulative spectrum, bins 0..N}}\n"
      "inline const StoredSpectrum kStoredSpectra[] = {\n";
  for (const TubeSettings& tube : kStoredSettings) {
    int n = 0;
    const SpectrumArrays a = Compute(tube, &n);
    // The values initialise a StoredSpectrum in member order: the four settings, the top bin, then
    // the cumulative values.
    out += "    {" + Shortest(tube.Voltage) + ", " + Shortest(tube.InherentFiltration) + ", " +
           Shortest(tube.AluminumFilter) + ", " + Shortest(tube.CopperFilter) + ", " + std::to_string(n) + ", {";
    // Starts at bin 0 so that position in the list equals bin number. Bins above n are not
    // written; the initialiser leaves them 0.
    for (int i = 0; i <= n; ++i) out += (i % 4 == 0 ? "\n        " : " ") + Shortest(a.Cdf[i]) + ",";
    out += "\n    }},\n";
  }
  return out + "};\n";
}

// The stored spectra are the model's, bit for bit, bins above N empty as the
// model leaves them. QUENTRA_STORE_SPECTRA=FILE writes them afresh first;
// the test binary then needs building again to compare.
TEST(StoredSpectra, AreTheModelsBitForBit) {
  if (const char* file = std::getenv("QUENTRA_STORE_SPECTRA")) {
    std::ofstream(file) << StoredSpectraText();
    // Skips because the table compiled into this binary is still the one from before the write.
    GTEST_SKIP() << "written to " << file;
  }
  // Rows are paired by position, so a new setting needs a stored row at the same place; unequal
  // lengths would index past the shorter table.
  ASSERT_EQ(std::size(test::kStoredSpectra), std::size(kStoredSettings));
  for (std::size_t k = 0; k < std::size(kStoredSettings); ++k) {
    const TubeSettings& tube = kStoredSettings[k];
    const test::StoredSpectrum& stored = test::kStoredSpectra[k];
    SCOPED_TRACE(testing::Message() << tube.Voltage << " kV, " << tube.InherentFiltration << " + "
                                    << tube.AluminumFilter << " cm Al, " << tube.CopperFilter << " cm Cu");
    EXPECT_EQ(stored.Voltage, tube.Voltage);
    EXPECT_EQ(stored.InherentCm, tube.InherentFiltration);
    EXPECT_EQ(stored.AluminumCm, tube.AluminumFilter);
    EXPECT_EQ(stored.CopperCm, tube.CopperFilter);
    int n = 0;
    const SpectrumArrays a = Compute(tube, &n);
    EXPECT_EQ(stored.Top, n);
    // Runs to 300, not n, to cover the empty bins too, and stops at the first difference instead
    // of reporting hundreds.
    for (int i = 0; i <= 300; ++i) ASSERT_EQ(stored.Cdf[i], a.Cdf[i]) << "bin " << i;
  }
}

}  // namespace
}  // namespace quentra
