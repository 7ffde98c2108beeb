#include "xray_source/spectrum_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "run_control/run_control.h"
#include "run_state/text_number.h"
#include "test_support.h"

namespace quentra {
namespace {

const TubeSettings kNoFilter{};

TubeSettings Tube(double V, double inherentCm, double alCm, double cuCm) { return {V, inherentCm, alCm, cuCm}; }

SpectrumArrays Compute(const TubeSettings& tube, int* n = nullptr) {
  SpectrumArrays a;
  const int top = ComputeSpectrumArrays(test::ShippedTables(), tube, a);
  if (n) *n = top;
  return a;
}

// Values worked out apart from the program, in decimal arithmetic from the
// data files, by spectrum_reference.py beside this file: a fault that the
// code shared with a transcription of its formulas here would not show
// against a transcription.
struct ReferenceBin {
  int bin;
  double relative, cumulative, plot;
};
struct ReferenceSpectrum {
  TubeSettings tube;
  int n;
  std::vector<ReferenceBin> bins;
};
struct ReferencePercentage {
  double V, percentage;
};
#include "spectrum_reference.inc"

void ExpectSameBins(const std::array<double, 301>& actual, const std::array<double, 301>& expected, int from,
                    int to) {
  for (int i = from; i <= to; ++i) {
    EXPECT_NEAR(actual[i], expected[i], 1e-12 * std::abs(expected[i])) << "bin " << i;
  }
}

TEST(SpectrumTopBin, LargestWholeNumberNotAboveTwiceTheVoltage) {
  const struct {
    double V;
    int n;
  } cases[] = {{149.5, 299}, {149.9, 299}, {100, 200}, {80.3, 160}, {80.25, 160}, {6, 12}, {5, 10}, {4.9, 9},
               {0, 0}, {-5, 0}};
  for (const auto& c : cases) EXPECT_EQ(SpectrumTopBin(c.V), c.n) << c.V;
}

TEST(CharacteristicPercentage, ZeroUpTo70kVThenRising) {
  const struct {
    double V;
    double approx;
  } cases[] = {{0, 0}, {50, 0}, {70, 0}, {70.5, 0.1045}, {80, 1.3348}, {100, 2.8}, {149.5, 5.065}};
  for (const auto& c : cases) EXPECT_NEAR(CharacteristicPercentage(c.V), c.approx, 1e-3) << c.V;
  for (const ReferencePercentage& ref : kReferencePercentages) {
    EXPECT_NEAR(CharacteristicPercentage(ref.V), ref.percentage, 1e-12 * ref.percentage) << ref.V;
  }
}

TEST(ComputeSpectrumArrays, MatchesValuesWorkedOutApart) {
  for (const ReferenceSpectrum& ref : kReferenceSpectra) {
    const TubeSettings& tube = ref.tube;
    SCOPED_TRACE(testing::Message() << tube.Voltage << " kV, " << tube.InherentFiltration << " + "
                                    << tube.AluminumFilter << " cm Al, " << tube.CopperFilter << " cm Cu");
    int n = 0;
    const SpectrumArrays a = Compute(tube, &n);
    EXPECT_EQ(n, ref.n);
    ASSERT_GE(ref.bins.size(), 10u);
    for (const ReferenceBin& b : ref.bins) {
      EXPECT_NEAR(a.Bins[b.bin], b.relative, 1e-12 * b.relative) << "bin " << b.bin;
      EXPECT_NEAR(a.Cdf[b.bin], b.cumulative, 1e-12 * b.cumulative) << "bin " << b.bin;
      EXPECT_NEAR(a.Plot[b.bin], b.plot, 1e-12 * b.plot) << "bin " << b.bin;
    }
  }
}

TEST(ComputeSpectrumArrays, KLinesStandOutOnlyAbove70kV) {
  const SpectrumArrays at100 = Compute(Tube(100, 0, 0, 0));
  for (int i : {116, 119, 134, 138}) {
    EXPECT_GT(at100.Bins[i], at100.Bins[i - 1]) << "bin " << i;
    EXPECT_GT(at100.Bins[i], at100.Bins[i + 1]) << "bin " << i;
  }
  const SpectrumArrays at70 = Compute(Tube(70, 0, 0, 0));
  for (int i : {116, 119, 134}) {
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
  EXPECT_LT(copper.Bins[40], aluminium.Bins[40] * 1e-3);
}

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
  const TubeSettings cases[] = {Tube(100, 0.25, 0.1, 0), Tube(149.5, 0, 0, 0), Tube(70.5, 0, 0, 0),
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
      if (a.Bins[i] > a.Bins[peak]) peak = i;
      if (i > 2) {
        EXPECT_GE(a.Cdf[i], a.Cdf[i - 1]) << "bin " << i;
      }
      EXPECT_LE(a.Plot[i], 1.0) << "bin " << i;
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_NEAR(a.Cdf[n], 1.0, 1e-12);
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
  EXPECT_FALSE(SpectrumIsUsable(Make({{9, 1.0}}, 10), 10));
  EXPECT_FALSE(SpectrumIsUsable(Make({}, 0), 0));
  // So little above 5 keV that no draw below 1 reaches it.
  EXPECT_FALSE(SpectrumIsUsable(Make({{9, 1.0 - 1e-9}, {10, 1e-9}}, 10), 10));
  EXPECT_FALSE(SpectrumIsUsable(Make({{10, nan}}, 10), 10));
  SpectrumArrays infinite = Make({{10, 1.0}}, 10);
  infinite.Bins[10] = inf;
  infinite.Cdf[10] = nan;
  EXPECT_FALSE(SpectrumIsUsable(infinite, 10));
}

// Through the main window's entries: voltage and the three thicknesses in mm.
class SpectrumEntries : public ::testing::Test {
 protected:
  void SetUp() override { InitSimulation(r.s); }
  void Enter(const std::string& kV, const std::string& inherent = "2.5", const std::string& al = "1",
             const std::string& cu = "0") {
    r.panel.SetText(TextBox::Text1, kV);
    r.panel.SetText(TextBox::Text2, inherent);
    r.panel.SetText(TextBox::Text3, al);
    r.panel.SetText(TextBox::Text4, cu);
  }
  test::Rig r;
};

TEST_F(SpectrumEntries, VoltageAt150AndAboveRunsAt149_5) {
  const SpectrumArrays expected = Compute(Tube(149.5, 0, 0, 0));
  for (const char* entry : {"150", "180"}) {
    SCOPED_TRACE(entry);
    Enter(entry, "0", "0", "0");
    ASSERT_EQ(ComputeSpectrumFromEntries(r.s), std::nullopt);
    EXPECT_EQ(r.panel.GetText(TextBox::Text1), "149.5");
    ExpectSameBins(r.s.SetUp.SpectrumBins, expected.Bins, 2, 299);
    EXPECT_NEAR(r.s.SetUp.SpectrumCdf[299], 1.0, 1e-12);
    EXPECT_EQ(r.s.SetUp.SpectrumBins[300], 0.0);
  }
  Enter("149.9", "0", "0", "0");
  ASSERT_EQ(ComputeSpectrumFromEntries(r.s), std::nullopt);
  EXPECT_EQ(r.panel.GetText(TextBox::Text1), "149.9");
  ExpectSameBins(r.s.SetUp.SpectrumBins, Compute(Tube(149.9, 0, 0, 0)).Bins, 2, 299);
  EXPECT_NE(r.s.SetUp.SpectrumBins[200], expected.Bins[200]);
  EXPECT_EQ(r.s.SetUp.SpectrumBins[300], 0.0);
}

TEST_F(SpectrumEntries, ThicknessesAreReadInMillimetres) {
  Enter("100", "2.5", "1", "0.5");
  ASSERT_EQ(ComputeSpectrumFromEntries(r.s), std::nullopt);
  ExpectSameBins(r.s.SetUp.SpectrumBins, Compute(Tube(100, 0.25, 0.1, 0.05)).Bins, 2, 200);
}

TEST_F(SpectrumEntries, SettingsWithoutPhotonsAreRefused) {
  Enter("100");
  ASSERT_EQ(ComputeSpectrumFromEntries(r.s), std::nullopt);
  const auto bins = r.s.SetUp.SpectrumBins;
  const auto cdf = r.s.SetUp.SpectrumCdf;
  const auto plot = r.s.SetUp.SpectrumPlot;
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* kV;
    const char* inherent;
    const char* al;
    const char* cu;
    TubeRefusal refusal;
  } cases[] = {
      {"4.9", "2.5", "1", "0", {TubeFault::VoltageTooLow, TubeEntry::Voltage, "4.9", 4.9}},
      {"abc", "2.5", "1", "0", {TubeFault::VoltageTooLow, TubeEntry::Voltage, "abc", 0}},
      {"0", "2.5", "1", "0", {TubeFault::VoltageTooLow, TubeEntry::Voltage, "0", 0}},
      {"-5", "2.5", "1", "0", {TubeFault::VoltageTooLow, TubeEntry::Voltage, "-5", -5}},
      {"", "2.5", "1", "0", {TubeFault::VoltageTooLow, TubeEntry::Voltage, "", 0}},
      // Nothing survives the filters in a double; the one that stops the
      // hardest photons most is named.
      {"30", "2.5", "1", "1000", {TubeFault::FilteredOut, TubeEntry::CopperFilter, "1000", 1000}},
      {"100", "2.5", "1", "10000", {TubeFault::FilteredOut, TubeEntry::CopperFilter, "10000", 10000}},
      {"100", "1e400", "1", "0", {TubeFault::FilteredOut, TubeEntry::InherentFiltration, "1e400", inf}},
      {"100", "2.5", "9e5 mm", "1", {TubeFault::FilteredOut, TubeEntry::AluminumFilter, "9e5 mm", 9e5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kV << " kV, " << c.inherent << " + " << c.al << " mm Al, " << c.cu
                                    << " mm Cu");
    Enter(c.kV, c.inherent, c.al, c.cu);
    r.panel.refusals.clear();
    EXPECT_FALSE(PrepareSpectrum(r.s));
    ASSERT_EQ(r.panel.refusals.size(), 1u);
    EXPECT_EQ(r.panel.refusals[0], c.refusal);
    EXPECT_EQ(DescribeRefusal(r.panel.refusals[0], "--kv"), kNoPhotonsMessage);
    EXPECT_EQ(r.s.SpectrumReady, 0);
    for (TextBox box : {TextBox::Text1, TextBox::Text2, TextBox::Text3, TextBox::Text4}) {
      EXPECT_TRUE(r.panel.IsEnabled(box)) << static_cast<int>(box);
    }
    EXPECT_EQ(r.s.SetUp.SpectrumBins, bins);
    EXPECT_EQ(r.s.SetUp.SpectrumCdf, cdf);
    EXPECT_EQ(r.s.SetUp.SpectrumPlot, plot);
  }
}

// A thickness below zero is refused in each of the three filter entries,
// however little it would change the spectrum; zero, written either way, is
// no filter.
TEST_F(SpectrumEntries, NegativeFiltrationIsRefusedBeforeAnyComputation) {
  const struct {
    TextBox box;
    TubeEntry entry;
  } entries[] = {
      {TextBox::Text2, TubeEntry::InherentFiltration},
      {TextBox::Text3, TubeEntry::AluminumFilter},
      {TextBox::Text4, TubeEntry::CopperFilter},
  };
  Enter("100", "0", "0", "0");
  ASSERT_EQ(ComputeSpectrumFromEntries(r.s), std::nullopt);
  const auto unfiltered = r.s.SetUp.SpectrumBins;
  for (const auto& e : entries) {
    for (const char* text : {"-1.05", "-1.01", "-1", "-0.001", "-1e-300", "-1e400", " - 2 mm"}) {
      SCOPED_TRACE(testing::Message() << "entry " << static_cast<int>(e.box) << ", '" << text << "'");
      // A voltage that the clamp would rewrite: a refusal leaves it as it is.
      Enter("180", "0", "0", "0");
      r.panel.SetText(e.box, text);
      const auto before = r.s.SetUp.SpectrumBins;
      const auto refusal = ComputeSpectrumFromEntries(r.s);
      ASSERT_NE(refusal, std::nullopt);
      EXPECT_EQ(refusal->fault, TubeFault::NegativeFiltration);
      EXPECT_EQ(refusal->entry, e.entry);
      EXPECT_EQ(refusal->text, text);
      EXPECT_EQ(refusal->value, TextToNumber(text));
      EXPECT_EQ(r.panel.GetText(TextBox::Text1), "180");
      EXPECT_EQ(r.s.SetUp.SpectrumBins, before);
    }
    for (const char* text : {"0", "-0", "-0.0"}) {
      SCOPED_TRACE(testing::Message() << "entry " << static_cast<int>(e.box) << ", '" << text << "'");
      Enter("100", "0", "0", "0");
      r.panel.SetText(e.box, text);
      ASSERT_EQ(ComputeSpectrumFromEntries(r.s), std::nullopt);
      EXPECT_EQ(r.s.SetUp.SpectrumBins, unfiltered);
    }
    Enter("100", "0", "0", "0");
    r.panel.SetText(e.box, "1");
    ASSERT_EQ(ComputeSpectrumFromEntries(r.s), std::nullopt);
    EXPECT_NE(r.s.SetUp.SpectrumBins, unfiltered);
  }
  // Of several, the first in the window's reading order is named.
  Enter("100", "2.5", "-1", "-2");
  EXPECT_EQ(ComputeSpectrumFromEntries(r.s)->entry, TubeEntry::AluminumFilter);
}

// The typed computation: numbers in (kV, mm), the spectrum and the voltage
// used out, or why there is none; the clamp is reported also when the
// filters then stop every photon, as the entry shows it then.
TEST(ComputeSpectrum, GivesTheVoltageUsedOrTheRefusal) {
  const PhysicsTables& t = test::ShippedTables();
  const struct {
    TubeEntryValues tube;
    double voltage;
    bool clamped;
    std::optional<TubeFault> fault;
    TubeEntry entry;
  } cases[] = {
      {{100, 2.5, 1, 0}, 100, false, std::nullopt, {}},
      {{149.9, 0, 0, 0}, 149.9, false, std::nullopt, {}},
      {{150, 0, 0, 0}, 149.5, true, std::nullopt, {}},
      {{1e9, 2.5, 1, 0}, 149.5, true, std::nullopt, {}},
      {{200, 2.5, 1, 1e6}, 149.5, true, TubeFault::FilteredOut, TubeEntry::CopperFilter},
      {{200, 2.5, -1, 0}, 200, false, TubeFault::NegativeFiltration, TubeEntry::AluminumFilter},
      {{4.9, 2.5, 1, 0}, 4.9, false, TubeFault::VoltageTooLow, TubeEntry::Voltage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tube.Voltage << " kV, Cu " << c.tube.CopperFilter);
    const SpectrumResult r = ComputeSpectrum(t, c.tube);
    EXPECT_EQ(r.voltage, c.voltage);
    EXPECT_EQ(r.clamped, c.clamped);
    ASSERT_EQ(r.refused.has_value(), c.fault.has_value());
    if (c.fault) {
      EXPECT_EQ(r.refused->fault, *c.fault);
      EXPECT_EQ(r.refused->entry, c.entry);
      continue;
    }
    const TubeEntryValues& e = c.tube;
    const SpectrumArrays expected =
        Compute(Tube(c.voltage, e.InherentFiltration * 0.1, e.AluminumFilter * 0.1, e.CopperFilter * 0.1));
    EXPECT_EQ(r.topBin, SpectrumTopBin(c.voltage));
    EXPECT_EQ(r.arrays.Cdf, expected.Cdf);
  }
}

// A lower voltage after a higher one rewrites bins 2..N only: the bins above
// keep the earlier spectrum's values, which a walk of the energy draw past N
// would meet, as they always have.
TEST_F(SpectrumEntries, ALowerVoltageLeavesTheBinsAboveItsTop) {
  Enter("120");
  ASSERT_EQ(ComputeSpectrumFromEntries(r.s), std::nullopt);
  const auto high = r.s.SetUp.SpectrumCdf;
  Enter("60");
  ASSERT_EQ(ComputeSpectrumFromEntries(r.s), std::nullopt);
  EXPECT_EQ(r.s.SetUp.SpectrumTopBin, 120);
  for (int i = 121; i <= 300; ++i) EXPECT_EQ(r.s.SetUp.SpectrumCdf[i], high[i]) << i;
  EXPECT_NE(r.s.SetUp.SpectrumCdf[100], high[100]);
}

// Filters that stop every photon at a clamped voltage are refused, and the
// entry then shows the clamped voltage, as it always has.
TEST_F(SpectrumEntries, ClampIsShownAlsoWhenTheFiltersAreRefused) {
  Enter("200", "2.5", "1", "1e6");
  const auto refusal = ComputeSpectrumFromEntries(r.s);
  ASSERT_NE(refusal, std::nullopt);
  EXPECT_EQ(refusal->fault, TubeFault::FilteredOut);
  EXPECT_EQ(refusal->text, "1e6");
  EXPECT_EQ(r.panel.GetText(TextBox::Text1), "149.5");
}

TEST_F(SpectrumEntries, FiveKilovoltsWithDefaultFiltersIsAccepted) {
  Enter("5");
  EXPECT_TRUE(PrepareSpectrum(r.s));
  EXPECT_TRUE(r.panel.refusals.empty());
  EXPECT_EQ(r.s.SpectrumReady, 1);
  for (TextBox box : {TextBox::Text1, TextBox::Text2, TextBox::Text3, TextBox::Text4}) {
    EXPECT_FALSE(r.panel.IsEnabled(box)) << static_cast<int>(box);
  }
  EXPECT_NEAR(r.s.SetUp.SpectrumCdf[10], 1.0, 1e-12);
  EXPECT_GT(r.s.SetUp.SpectrumBins[10], 0.0);
}

}  // namespace
}  // namespace quentra
