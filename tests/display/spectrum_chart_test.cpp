// The spectrum chart as drawing calls in chart units (x 0..6000, y 0..2500).
#include <gtest/gtest.h>

#include "display/spectrum_chart.h"
#include "tests/support/chart_rig.h"

namespace quentra {
namespace {

using test::ChartRig;
using test::OfKind;

TEST(SpectrumChart, FrameDrawsGridLabelsAndBox) {
  ChartRig r;
  DrawSpectrumFrame(r.S.View);

  // The checks below go by index, so they also fix the order: the 14 vertical lines come first,
  // then the 9 horizontal ones. Neither set repeats an edge of the box; the verticals run from
  // 1300 to 5200, inside 1000 to 5500.
  const auto lines = OfKind(r.Chart.Calls, DrawCall::Line);
  ASSERT_EQ(lines.size(), 14u + 9u);
  for (int i = 0; i < 14; ++i) {
    const double x = 1300 + 300 * i;
    EXPECT_EQ(lines[i].X1, x);
    EXPECT_EQ(lines[i].Y1, 100);
    EXPECT_EQ(lines[i].X2, x);
    EXPECT_EQ(lines[i].Y2, 2100);
    EXPECT_EQ(lines[i].Colour, 8);
  }
  for (int j = 0; j < 9; ++j) {
    const DrawCall& l = lines[14 + j];
    EXPECT_EQ(l.Y1, 300 + 200 * j);
    EXPECT_EQ(l.X1, 1000);
    EXPECT_EQ(l.X2, 5500);
    EXPECT_EQ(l.Y1, l.Y2);
    EXPECT_EQ(l.Colour, 8);
  }

  const auto texts = OfKind(r.Chart.Calls, DrawCall::Print);
  // The energy axis has 30 units per keV from x = 1000, so 50 keV lies at 2500; its figure is
  // printed at 2400, to the left of that position.
  struct Label {
    const char* Text;
    double X, Y;
  } expected[] = {{"0", 1000, 2120},
                  {"50", 2400, 2120},
                  {"100", 3850, 2120},
                  {"150", 5350, 2120},
                  {"Photon energy in keV", 3500, 2300},
                  {"Relative", 50, 500},
                  {"Photon", 80, 700},
                  {"number", 110, 900}};
  ASSERT_EQ(texts.size(), std::size(expected));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i].Text, expected[i].Text);
    EXPECT_EQ(texts[i].X1, expected[i].X) << expected[i].Text;
    EXPECT_EQ(texts[i].Y1, expected[i].Y) << expected[i].Text;
  }

  const auto boxes = OfKind(r.Chart.Calls, DrawCall::Box);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].X1, 1000);
  EXPECT_EQ(boxes[0].Y1, 100);
  EXPECT_EQ(boxes[0].X2, 5500);
  EXPECT_EQ(boxes[0].Y2, 2100);
  EXPECT_EQ(boxes[0].Colour, 0);
  EXPECT_EQ(boxes[0].Width, 2);

  // The width set for the box stays on the surface after the call, so later drawing there starts
  // with a pen 2 wide.
  EXPECT_EQ(r.Chart.penWidth(), 2);
}

// The windows put the axis captions into the user's language; the tick
// figures stay as they are.
TEST(SpectrumChart, AxisCaptionsAreTheRunStatesWords) {
  ChartRig r;
  r.S.View.Words.EnergyAxis = "E axis";
  r.S.View.Words.CountAxisLine1 = "c1";
  r.S.View.Words.CountAxisLine2 = "c2";
  r.S.View.Words.CountAxisLine3 = "c3";
  DrawSpectrumFrame(r.S.View);
  std::vector<std::string> texts;
  for (const DrawCall& c : OfKind(r.Chart.Calls, DrawCall::Print)) texts.push_back(c.Text);
  // Comparing the whole list also fixes the printing order and rules out a caption printed twice
  // or left in its default words.
  EXPECT_EQ(texts, (std::vector<std::string>{"0", "50", "100", "150", "E axis", "c1", "c2", "c3"}));
}

TEST(SpectrumChart, CurveStartsAt1000_2000AndRunsThroughEveryBin) {
  ChartRig r;
  // One bin at 1.0 among bins at 0.25 makes the peak easy to find: call 0 sets the start point and
  // call k draws to bin k + 1, so bin 100 is call 99.
  for (int i = 2; i <= 299; ++i) r.S.SetUp.SpectrumPlot[i] = i == 100 ? 1.0 : 0.25;
  PlotSpectrumCurve(r.S.View, r.S.SetUp.SpectrumPlot, 299);
  ASSERT_EQ(r.Chart.Calls.size(), 1u + 298u);
  EXPECT_EQ(r.Chart.Calls[0].Op, DrawCall::Point);
  EXPECT_EQ(r.Chart.Calls[0].X2, 1000);
  EXPECT_EQ(r.Chart.Calls[0].Y2, 2000);
  EXPECT_EQ(r.Chart.Calls[0].Colour, 15);
  const DrawCall& firstSegment = r.Chart.Calls[1];
  EXPECT_EQ(firstSegment.Op, DrawCall::LineTo);
  EXPECT_EQ(firstSegment.X1, 1000);
  EXPECT_EQ(firstSegment.Y1, 2000);
  EXPECT_EQ(firstSegment.X2, 1030);  // bin 2, 1 keV
  EXPECT_EQ(firstSegment.Y2, 2100 - 2000 * 0.25);
  EXPECT_EQ(r.Chart.Calls[99].Y2, 100);  // the peak at the frame's top
  // A bin's x is 1000 + 15 * bin, so the last one, 299, ends at 5485, one bin short of the frame's
  // right edge at 5500.
  EXPECT_EQ(r.Chart.Calls.back().X2, 5485);
}

TEST(SpectrumChart, BarsOfTheLowestAndHighestBins) {
  struct Case {
    int Bin;
    double Left, Right;
  } cases[] = {{10, 1136, 1150}, {299, 5471, 5485}};
  // A bar's right edge is the curve's x for that bin and its left edge lies 14 units before it:
  // bin 10 gives 1000 + 150 = 1150 and 1136. Each count adds 10 units of height, so 3 counts reach
  // 2100 - 30 = 2070.
  for (const Case& c : cases) {
    ChartRig r;
    r.S.Counts.EnergyHistogram[c.Bin] = 3;
    DrawHistogramBar(r.S.View, c.Bin, r.S.Counts.EnergyHistogram[c.Bin]);
    ASSERT_EQ(r.Chart.Calls.size(), 1u);
    const DrawCall& bar = r.Chart.Calls[0];
    EXPECT_EQ(bar.Op, DrawCall::FilledBox);
    EXPECT_EQ(bar.X1, c.Left);
    EXPECT_EQ(bar.X2, c.Right);
    EXPECT_EQ(bar.Y1, 2100);
    EXPECT_EQ(bar.Y2, 2070);
    EXPECT_EQ(bar.Colour, 12);
    EXPECT_EQ(r.Host.Yields, 1);  // one event pass after the bar
  }
}

TEST(SpectrumChart, BarStopsGrowingAt199Counts) {
  ChartRig r;
  r.S.View.PacingEnabled = true;
  r.S.View.TraceSpeed = 1;
  // The last count that still draws: 2100 - 10 * 199 = 110, where one more would touch the frame's
  // top at 100.
  r.S.Counts.EnergyHistogram[50] = 199;
  DrawHistogramBar(r.S.View, 50, r.S.Counts.EnergyHistogram[50]);
  ASSERT_EQ(r.Chart.Calls.size(), 1u);
  EXPECT_EQ(r.Chart.Calls[0].Y2, 110);
  EXPECT_EQ(r.Host.Yields, 3000 + 1);  // the fast pause, then one pass

  // Both records are emptied so that the counts from 200 on are judged alone; pacing stays on, so
  // a pause would show up as yields.
  r.Chart.Calls.clear();
  r.Host.Yields = 0;
  for (std::int64_t n : {200, 201, 5000}) {
    r.S.Counts.EnergyHistogram[50] = n;
    DrawHistogramBar(r.S.View, 50, r.S.Counts.EnergyHistogram[50]);
  }
  EXPECT_TRUE(r.Chart.Calls.empty());
  EXPECT_EQ(r.Host.Yields, 0);  // no pause and no event pass either
}

TEST(SpectrumChart, BoxRedrawSitsJustOutsideTheFrame) {
  ChartRig r;
  RedrawChartBox(r.S.View);
  ASSERT_EQ(r.Chart.Calls.size(), 1u);
  const DrawCall& box = r.Chart.Calls[0];
  EXPECT_EQ(box.Op, DrawCall::Box);
  // The sides match the frame's own, while the top lies 1 unit above its 100 and the bottom 3
  // units below its 2100.
  EXPECT_EQ(box.X1, 1000);
  EXPECT_EQ(box.Y1, 99);
  EXPECT_EQ(box.X2, 5500);
  EXPECT_EQ(box.Y2, 2103);
  EXPECT_EQ(box.Colour, 0);
}

}  // namespace
}  // namespace quentra
