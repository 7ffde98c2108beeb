// What Load, Start and Reset draw on the spectrum chart.
#include "run_control/run_control.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/spectrum_chart.h"
#include "tests/support/chart_rig.h"

namespace quentra {
namespace {

using test::ChartRig;
using test::OfKind;

TEST(ChartButtons, GridIsOnePixelAfterStartUpAndTwoAfterEveryReset) {
  ChartRig r;
  Load(r.S);
  const auto first = OfKind(r.Chart.Calls, DrawCall::Line);
  ASSERT_FALSE(first.empty());
  for (const DrawCall& l : first) EXPECT_EQ(l.Width, 1);
  // The second round shows that a Reset following a Reset still draws 23 lines of width 2.
  for (int reset = 0; reset < 2; ++reset) {
    // Without this, the one-pixel lines from Load would still be in the record and fail the width
    // check.
    r.Chart.Calls.clear();
    Reset(r.S);
    ASSERT_EQ(r.Chart.Calls.front().Op, DrawCall::Clear);
    const auto lines = OfKind(r.Chart.Calls, DrawCall::Line);
    ASSERT_EQ(lines.size(), 23u);
    for (const DrawCall& l : lines) EXPECT_EQ(l.Width, 2);
  }
}

TEST(ChartButtons, SecondStartDrawsNoNewCurve) {
  ChartRig r;
  Load(r.S);
  r.Panel.SetText(TextBox::Text6, "2");
  Start(r.S);
  // Recounts at each call everything recorded since Load, so a total still at 1 after the second
  // Start means that Start added no point.
  const auto points = [&] { return OfKind(r.Chart.Calls, DrawCall::Point).size(); };
  EXPECT_EQ(points(), 1u);  // the curve's start
  Start(r.S);
  EXPECT_EQ(points(), 1u);
}

}  // namespace
}  // namespace quentra
