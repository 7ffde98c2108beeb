// The tube spectrum through the main window's entries, as Load and Start
// prepare it.
#include "run_control/run_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "run_state/text_number.h"
#include "tests/support/rig.h"
#include "tests/support/spectra.h"
#include "xray_source/spectrum_model.h"

namespace quentra {
namespace {

using test::Compute;
using test::Tube;

void ExpectSameBins(const std::array<double, 301>& actual, const std::array<double, 301>& expected, int from, int to) {
  for (int i = from; i <= to; ++i) {
    EXPECT_NEAR(actual[i], expected[i], 1e-12 * std::abs(expected[i])) << "bin " << i;
  }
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

// The run set-up's typed computation under the entries: numbers in (kV,
// mm), the spectrum and the voltage used out, or why there is none; the
// clamp is reported also when the filters then stop every photon, as the
// entry shows it then.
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
