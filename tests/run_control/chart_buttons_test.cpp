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
  Load(r.s);
  const auto first = OfKind(r.chart.calls, DrawCall::Line);
  ASSERT_FALSE(first.empty());
  for (const DrawCall& l : first) EXPECT_EQ(l.penWidth, 1);
  for (int reset = 0; reset < 2; ++reset) {
    r.chart.calls.clear();
    Reset(r.s);
    ASSERT_EQ(r.chart.calls.front().kind, DrawCall::Clear);
    const auto lines = OfKind(r.chart.calls, DrawCall::Line);
    ASSERT_EQ(lines.size(), 23u);
    for (const DrawCall& l : lines) EXPECT_EQ(l.penWidth, 2);
  }
}

TEST(ChartButtons, SecondStartDrawsNoNewCurve) {
  ChartRig r;
  Load(r.s);
  r.panel.SetText(TextBox::Text6, "2");
  Start(r.s);
  const auto points = [&] { return OfKind(r.chart.calls, DrawCall::Point).size(); };
  EXPECT_EQ(points(), 1u);  // the curve's start
  Start(r.s);
  EXPECT_EQ(points(), 1u);
}

}  // namespace
}  // namespace quentra
