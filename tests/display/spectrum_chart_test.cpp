// The spectrum chart as drawing calls in chart units (x 0..6000, y 0..2500).
#include <gtest/gtest.h>

#include "display/spectrum_chart.h"
#include "tests/support/chart_rig.h"

namespace quentra {
namespace {

using test::ChartRig;
using test::OfKind;

// Along x, 30 units are 1 keV, with 0 keV at 1000 and 150 keV at 5500. Calls are compared in order
// within one kind; the order between lines, texts and box is not checked.
TEST(SpectrumChart, FrameDrawsGridLabelsAndBox) {
  ChartRig r;
  DrawSpectrumFrame(r.s.View);

  const auto lines = OfKind(r.chart.calls, DrawCall::Line);
  ASSERT_EQ(lines.size(), 14u + 9u);
  for (int i = 0; i < 14; ++i) {
    // One line per 10 keV, from 10 keV at 1300 to 140 keV at 5200; the edges at 0 and 150 keV
    // belong to the box.
    const double x = 1300 + 300 * i;
    EXPECT_EQ(lines[i].x1, x);
    EXPECT_EQ(lines[i].y1, 100);
    EXPECT_EQ(lines[i].x2, x);
    EXPECT_EQ(lines[i].y2, 2100);
    EXPECT_EQ(lines[i].colour, 8);
  }
  for (int j = 0; j < 9; ++j) {
    const DrawCall& l = lines[14 + j];
    // Tenths of the 2000-unit height, again without the two edges.
    EXPECT_EQ(l.y1, 300 + 200 * j);
    EXPECT_EQ(l.x1, 1000);
    EXPECT_EQ(l.x2, 5500);
    EXPECT_EQ(l.y1, l.y2);
    EXPECT_EQ(l.colour, 8);
  }

  const auto texts = OfKind(r.chart.calls, DrawCall::Print);
  // Apart from 0, the figures start left of the energy they name: 50 keV lies at 2500, its text
  // begins at 2400.
  struct Label {
    const char* text;
    double x, y;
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
    EXPECT_EQ(texts[i].text, expected[i].text);
    EXPECT_EQ(texts[i].x1, expected[i].x) << expected[i].text;
    EXPECT_EQ(texts[i].y1, expected[i].y) << expected[i].text;
  }

  const auto boxes = OfKind(r.chart.calls, DrawCall::Box);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].x1, 1000);
  EXPECT_EQ(boxes[0].y1, 100);
  EXPECT_EQ(boxes[0].x2, 5500);
  EXPECT_EQ(boxes[0].y2, 2100);
  EXPECT_EQ(boxes[0].colour, 0);
  EXPECT_EQ(boxes[0].penWidth, 2);

  EXPECT_EQ(r.chart.penWidth(), 2);
}

// The windows put the axis captions into the user's language; the tick
// figures stay as they are.
TEST(SpectrumChart, AxisCaptionsAreTheRunStatesWords) {
  ChartRig r;
  // Set before the frame is drawn, because the captions are taken from the view during that call.
  r.s.View.Words.EnergyAxis = "E axis";
  r.s.View.Words.CountAxisLine1 = "c1";
  r.s.View.Words.CountAxisLine2 = "c2";
  r.s.View.Words.CountAxisLine3 = "c3";
  DrawSpectrumFrame(r.s.View);
  std::vector<std::string> texts;
  for (const DrawCall& c : OfKind(r.chart.calls, DrawCall::Print)) texts.push_back(c.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"0", "50", "100", "150", "E axis", "c1", "c2", "c3"}));
}

TEST(SpectrumChart, CurveStartsAt1000_2000AndRunsThroughEveryBin) {
  ChartRig r;
  // One full-height bin among quarter-height ones makes the peak's call easy to single out.
  for (int i = 2; i <= 299; ++i) r.s.SetUp.SpectrumPlot[i] = i == 100 ? 1.0 : 0.25;
  PlotSpectrumCurve(r.s.View, r.s.SetUp.SpectrumPlot, 299);
  // One starting point, then a segment for each of bins 2 to 299. So calls[k] ends at bin k + 1,
  // and calls[99] is the peak in bin 100.
  ASSERT_EQ(r.chart.calls.size(), 1u + 298u);
  EXPECT_EQ(r.chart.calls[0].kind, DrawCall::Point);
  EXPECT_EQ(r.chart.calls[0].x2, 1000);
  EXPECT_EQ(r.chart.calls[0].y2, 2000);
  EXPECT_EQ(r.chart.calls[0].colour, 15);
  const DrawCall& firstSegment = r.chart.calls[1];
  EXPECT_EQ(firstSegment.kind, DrawCall::LineTo);
  EXPECT_EQ(firstSegment.x1, 1000);
  EXPECT_EQ(firstSegment.y1, 2000);
  EXPECT_EQ(firstSegment.x2, 1030);  // bin 2, 1 keV
  EXPECT_EQ(firstSegment.y2, 2100 - 2000 * 0.25);
  EXPECT_EQ(r.chart.calls[99].y2, 100);  // the peak at the frame's top
  // Bin 299 at 15 units per half-keV bin: 1000 + 15 * 299.
  EXPECT_EQ(r.chart.calls.back().x2, 5485);
}

// A bar's right side is its bin's place on the curve, 1000 + 15 * bin, and its width is 14, which
// leaves a gap of 1 to the next bar. Bin 10 thus runs from 1136 to 1150.
TEST(SpectrumChart, BarsOfTheLowestAndHighestBins) {
  struct Case {
    int bin;
    double left, right;
  } cases[] = {{10, 1136, 1150}, {299, 5471, 5485}};
  for (const Case& c : cases) {
    ChartRig r;
    r.s.Counts.EnergyHistogram[c.bin] = 3;
    DrawHistogramBar(r.s.View, c.bin, r.s.Counts.EnergyHistogram[c.bin]);
    ASSERT_EQ(r.chart.calls.size(), 1u);
    const DrawCall& bar = r.chart.calls[0];
    EXPECT_EQ(bar.kind, DrawCall::FilledBox);
    EXPECT_EQ(bar.x1, c.left);
    EXPECT_EQ(bar.x2, c.right);
    EXPECT_EQ(bar.y1, 2100);
    // Each count adds 10 units of height: 2100 - 3 * 10.
    EXPECT_EQ(bar.y2, 2070);
    EXPECT_EQ(bar.colour, 12);
    EXPECT_EQ(r.host.yields, 1);  // one event pass after the bar
  }
}

// With 199 counts the top is at 2100 - 1990 = 110. The 200th would reach 100, the frame's top
// edge, and is not drawn.
TEST(SpectrumChart, BarStopsGrowingAt199Counts) {
  ChartRig r;
  r.s.View.PacingEnabled = true;
  r.s.View.TraceSpeed = 1;
  r.s.Counts.EnergyHistogram[50] = 199;
  DrawHistogramBar(r.s.View, 50, r.s.Counts.EnergyHistogram[50]);
  ASSERT_EQ(r.chart.calls.size(), 1u);
  EXPECT_EQ(r.chart.calls[0].y2, 110);
  EXPECT_EQ(r.host.yields, 3000 + 1);  // the fast pause, then one pass

  // Emptied so that the zeros below speak for the counts from 200 up alone.
  r.chart.calls.clear();
  r.host.yields = 0;
  for (std::int64_t n : {200, 201, 5000}) {
    r.s.Counts.EnergyHistogram[50] = n;
    DrawHistogramBar(r.s.View, 50, r.s.Counts.EnergyHistogram[50]);
  }
  EXPECT_TRUE(r.chart.calls.empty());
  EXPECT_EQ(r.host.yields, 0);  // no pause and no event pass either
}

// The sides match the frame's box, but the top is 1 higher and the bottom 3 lower: 99 and 2103
// against 100 and 2100.
TEST(SpectrumChart, BoxRedrawSitsJustOutsideTheFrame) {
  ChartRig r;
  RedrawChartBox(r.s.View);
  ASSERT_EQ(r.chart.calls.size(), 1u);
  const DrawCall& box = r.chart.calls[0];
  EXPECT_EQ(box.kind, DrawCall::Box);
  EXPECT_EQ(box.x1, 1000);
  EXPECT_EQ(box.y1, 99);
  EXPECT_EQ(box.x2, 5500);
  EXPECT_EQ(box.y2, 2103);
  EXPECT_EQ(box.colour, 0);
}

}  // namespace
}  // namespace quentra
