/*
 * Draws the spectrum chart in coordinates that the frame, the curve and the bars share: bin i lies
 * at x = 1000 + 15 i, and heights grow upwards from y = 2100. The frame belongs first, because the
 * curve and the bars go over its grid. The pen width set on the surface carries over from one call
 * to the next.
 */
#include "display/spectrum_chart.h"

#include <string>

#include "run_state/trace_pacing.h"

namespace quentra {
namespace {
enum ChartColour { kGrid = 8, kFrame = 0, kCurve = 15, kBar = 12 };
}

void DrawSpectrumFrame(RunView& view) {
  DrawingSurface& p = *view.ChartPicture;
  // 300 units are 20 bins, so the vertical lines stand 10 keV apart.
  for (int x = 1300; x <= 5200; x += 300) p.Line(x, 100, x, 2100, kGrid);
  for (int y = 300; y <= 1900; y += 200) p.Line(1000, y, 5500, y, kGrid);
  struct Label {
    const std::string& Text;
    double X, Y;
  };
  static const std::string kTicks[] = {"0", "50", "100", "150"};
  const DisplayWords& w = view.Words;
  const Label labels[] = {
      {kTicks[0], 1000, 2120},     {kTicks[1], 2400, 2120},      {kTicks[2], 3850, 2120},
      {kTicks[3], 5350, 2120},     {w.EnergyAxis, 3500, 2300},   {w.CountAxisLine1, 50, 500},
      {w.CountAxisLine2, 80, 700}, {w.CountAxisLine3, 110, 900},
  };
  for (const Label& label : labels) {
    p.MoveTo(label.X, label.Y);
    p.Print(label.Text);
  }
  p.SetPenWidth(2);
  p.Box(1000, 100, 5500, 2100, kFrame, false);
  p.SetPenWidth(1);
  // Everything after the first frame is drawn 2 pixels wide, the grid of
  // every later frame included.
  p.SetPenWidth(2);
}

void PlotSpectrumCurve(RunView& view, const std::array<double, 301>& plot, int n) {
  DrawingSurface& p = *view.ChartPicture;
  p.SetPoint(1000, 2000, kCurve);
  // Bin 300 falls on x = 5500, the frame's right edge, and a plot value of 1 reaches y = 100, its
  // top.
  for (int i = 2; i <= n; ++i) p.LineTo(1000 + 15 * i, 2100 - 2000 * plot[i], kCurve);
}

void RedrawChartBox(RunView& view) { view.ChartPicture->Box(1000, 99, 5500, 2103, kFrame, false); }

void DrawHistogramBar(RunView& view, int k, std::int64_t count) {
  // A bar of 199 counts ends at y = 110; one of 200 would touch the frame's top line.
  if (count >= kHistogramBarLimit) return;
  view.ChartPicture->Box(1000 + 15 * k - 14, 2100, 1000 + 15 * k, 2100 - 10 * static_cast<double>(count), kBar, true);
  TraceDelay(view);
  view.HostPort->Yield();
}

}  // namespace quentra
