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
  void SetUp() override { InitSimulation(r_.S); }
  void Enter(const std::string& kV, const std::string& inherent = "2.5", const std::string& al = "1",
             const std::string& cu = "0") {
    r_.Panel.SetText(TextBox::Text1, kV);
    r_.Panel.SetText(TextBox::Text2, inherent);
    r_.Panel.SetText(TextBox::Text3, al);
    r_.Panel.SetText(TextBox::Text4, cu);
  }
  test::Rig r_;
};

TEST_F(SpectrumEntries, VoltageAt150AndAboveRunsAt149_5) {
  const SpectrumArrays expected = Compute(Tube(149.5, 0, 0, 0));
  for (const char* entry : {"150", "180"}) {
    SCOPED_TRACE(entry);
    Enter(entry, "0", "0", "0");
    ASSERT_EQ(ComputeSpectrumFromEntries(r_.S), std::nullopt);
    EXPECT_EQ(r_.Panel.GetText(TextBox::Text1), "149.5");
    ExpectSameBins(r_.S.SetUp.SpectrumBins, expected.Bins, 2, 299);
    EXPECT_NEAR(r_.S.SetUp.SpectrumCdf[299], 1.0, 1e-12);
    EXPECT_EQ(r_.S.SetUp.SpectrumBins[300], 0.0);
  }
  Enter("149.9", "0", "0", "0");
  ASSERT_EQ(ComputeSpectrumFromEntries(r_.S), std::nullopt);
  EXPECT_EQ(r_.Panel.GetText(TextBox::Text1), "149.9");
  ExpectSameBins(r_.S.SetUp.SpectrumBins, Compute(Tube(149.9, 0, 0, 0)).Bins, 2, 299);
  EXPECT_NE(r_.S.SetUp.SpectrumBins[200], expected.Bins[200]);
  EXPECT_EQ(r_.S.SetUp.SpectrumBins[300], 0.0);
}

TEST_F(SpectrumEntries, ThicknessesAreReadInMillimetres) {
  Enter("100", "2.5", "1", "0.5");
  ASSERT_EQ(ComputeSpectrumFromEntries(r_.S), std::nullopt);
  ExpectSameBins(r_.S.SetUp.SpectrumBins, Compute(Tube(100, 0.25, 0.1, 0.05)).Bins, 2, 200);
}

TEST_F(SpectrumEntries, SettingsWithoutPhotonsAreRefused) {
  Enter("100");
  ASSERT_EQ(ComputeSpectrumFromEntries(r_.S), std::nullopt);
  const auto bins = r_.S.SetUp.SpectrumBins;
  const auto cdf = r_.S.SetUp.SpectrumCdf;
  const auto plot = r_.S.SetUp.SpectrumPlot;
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* KV;
    const char* Inherent;
    const char* Al;
    const char* Cu;
    TubeRefusal Refusal;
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
    SCOPED_TRACE(testing::Message() << c.KV << " kV, " << c.Inherent << " + " << c.Al << " mm Al, " << c.Cu
                                    << " mm Cu");
    Enter(c.KV, c.Inherent, c.Al, c.Cu);
    r_.Panel.Refusals.clear();
    EXPECT_FALSE(PrepareSpectrum(r_.S));
    ASSERT_EQ(r_.Panel.Refusals.size(), 1u);
    EXPECT_EQ(r_.Panel.Refusals[0], c.Refusal);
    EXPECT_EQ(DescribeRefusal(r_.Panel.Refusals[0], "--kv"), kNoPhotonsMessage);
    EXPECT_EQ(r_.S.SpectrumReady, 0);
    for (TextBox box : {TextBox::Text1, TextBox::Text2, TextBox::Text3, TextBox::Text4}) {
      EXPECT_TRUE(r_.Panel.IsEnabled(box)) << static_cast<int>(box);
    }
    EXPECT_EQ(r_.S.SetUp.SpectrumBins, bins);
    EXPECT_EQ(r_.S.SetUp.SpectrumCdf, cdf);
    EXPECT_EQ(r_.S.SetUp.SpectrumPlot, plot);
  }
}

// A thickness below zero is refused in each of the three filter entries,
// however little it would change the spectrum; zero, written either way, is
// no filter.
TEST_F(SpectrumEntries, NegativeFiltrationIsRefusedBeforeAnyComputation) {
  const struct {
    TextBox Box;
    TubeEntry Entry;
  } entries[] = {
      {TextBox::Text2, TubeEntry::InherentFiltration},
      {TextBox::Text3, TubeEntry::AluminumFilter},
      {TextBox::Text4, TubeEntry::CopperFilter},
  };
  Enter("100", "0", "0", "0");
  ASSERT_EQ(ComputeSpectrumFromEntries(r_.S), std::nullopt);
  const auto unfiltered = r_.S.SetUp.SpectrumBins;
  for (const auto& e : entries) {
    for (const char* text : {"-1.05", "-1.01", "-1", "-0.001", "-1e-300", "-1e400", " - 2 mm"}) {
      SCOPED_TRACE(testing::Message() << "entry " << static_cast<int>(e.Box) << ", '" << text << "'");
      // A voltage that the clamp would rewrite: a refusal leaves it as it is.
      Enter("180", "0", "0", "0");
      r_.Panel.SetText(e.Box, text);
      const auto before = r_.S.SetUp.SpectrumBins;
      const auto refusal = ComputeSpectrumFromEntries(r_.S);
      ASSERT_NE(refusal, std::nullopt);
      EXPECT_EQ(refusal->Fault, TubeFault::NegativeFiltration);
      EXPECT_EQ(refusal->Entry, e.Entry);
      EXPECT_EQ(refusal->Text, text);
      EXPECT_EQ(refusal->Value, TextToNumber(text));
      EXPECT_EQ(r_.Panel.GetText(TextBox::Text1), "180");
      EXPECT_EQ(r_.S.SetUp.SpectrumBins, before);
    }
    for (const char* text : {"0", "-0", "-0.0"}) {
      SCOPED_TRACE(testing::Message() << "entry " << static_cast<int>(e.Box) << ", '" << text << "'");
      Enter("100", "0", "0", "0");
      r_.Panel.SetText(e.Box, text);
      ASSERT_EQ(ComputeSpectrumFromEntries(r_.S), std::nullopt);
      EXPECT_EQ(r_.S.SetUp.SpectrumBins, unfiltered);
    }
    Enter("100", "0", "0", "0");
    r_.Panel.SetText(e.Box, "1");
    ASSERT_EQ(ComputeSpectrumFromEntries(r_.S), std::nullopt);
    EXPECT_NE(r_.S.SetUp.SpectrumBins, unfiltered);
  }
  // Of several, the first in the window's reading order is named.
  Enter("100", "2.5", "-1", "-2");
  EXPECT_EQ(ComputeSpectrumFromEntries(r_.S)->Entry, TubeEntry::AluminumFilter);
}

// The run set-up's typed computation under the entries: numbers in (kV,
// mm), the spectrum and the voltage used out, or why there is none; the
// clamp is reported also when the filters then stop every photon, as the
// entry shows it then.
TEST(ComputeSpectrum, GivesTheVoltageUsedOrTheRefusal) {
  const PhysicsTables& t = test::ShippedTables();
  const struct {
    TubeEntryValues Tube;
    double Voltage;
    bool Clamped;
    std::optional<TubeFault> Fault;
    TubeEntry Entry;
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
    SCOPED_TRACE(testing::Message() << c.Tube.Voltage << " kV, Cu " << c.Tube.CopperFilter);
    const SpectrumResult r = ComputeSpectrum(t, c.Tube);
    EXPECT_EQ(r.Voltage, c.Voltage);
    EXPECT_EQ(r.Clamped, c.Clamped);
    ASSERT_EQ(r.WhyRefused.has_value(), c.Fault.has_value());
    if (c.Fault) {
      EXPECT_EQ(r.WhyRefused->Fault, *c.Fault);
      EXPECT_EQ(r.WhyRefused->Entry, c.Entry);
      continue;
    }
    const TubeEntryValues& e = c.Tube;
    const SpectrumArrays expected =
        Compute(Tube(c.Voltage, e.InherentFiltration * 0.1, e.AluminumFilter * 0.1, e.CopperFilter * 0.1));
    EXPECT_EQ(r.TopBin, SpectrumTopBin(c.Voltage));
    EXPECT_EQ(r.Arrays.Cdf, expected.Cdf);
  }
}

// A lower voltage after a higher one rewrites bins 2..N only: the bins above
// keep the earlier spectrum's values, which a walk of the energy draw past N
// would meet, as they always have.
TEST_F(SpectrumEntries, ALowerVoltageLeavesTheBinsAboveItsTop) {
  Enter("120");
  ASSERT_EQ(ComputeSpectrumFromEntries(r_.S), std::nullopt);
  const auto high = r_.S.SetUp.SpectrumCdf;
  Enter("60");
  ASSERT_EQ(ComputeSpectrumFromEntries(r_.S), std::nullopt);
  EXPECT_EQ(r_.S.SetUp.SpectrumTopBin, 120);
  for (int i = 121; i <= 300; ++i) EXPECT_EQ(r_.S.SetUp.SpectrumCdf[i], high[i]) << i;
  EXPECT_NE(r_.S.SetUp.SpectrumCdf[100], high[100]);
}

// Filters that stop every photon at a clamped voltage are refused, and the
// entry then shows the clamped voltage, as it always has.
TEST_F(SpectrumEntries, ClampIsShownAlsoWhenTheFiltersAreRefused) {
  Enter("200", "2.5", "1", "1e6");
  const auto refusal = ComputeSpectrumFromEntries(r_.S);
  ASSERT_NE(refusal, std::nullopt);
  EXPECT_EQ(refusal->Fault, TubeFault::FilteredOut);
  EXPECT_EQ(refusal->Text, "1e6");
  EXPECT_EQ(r_.Panel.GetText(TextBox::Text1), "149.5");
}

TEST_F(SpectrumEntries, FiveKilovoltsWithDefaultFiltersIsAccepted) {
  Enter("5");
  EXPECT_TRUE(PrepareSpectrum(r_.S));
  EXPECT_TRUE(r_.Panel.Refusals.empty());
  EXPECT_EQ(r_.S.SpectrumReady, 1);
  for (TextBox box : {TextBox::Text1, TextBox::Text2, TextBox::Text3, TextBox::Text4}) {
    EXPECT_FALSE(r_.Panel.IsEnabled(box)) << static_cast<int>(box);
  }
  EXPECT_NEAR(r_.S.SetUp.SpectrumCdf[10], 1.0, 1e-12);
  EXPECT_GT(r_.S.SetUp.SpectrumBins[10], 0.0);
}

}  // namespace
}  // namespace quentra
