#pragma once
// The spectrum chart in Picture3: grid, labels and frame, the computed
// spectrum as a white curve scaled to its peak, and a live histogram of the
// energies drawn, in light red.
#include "run_state/run_state.h"

namespace quentra {

// Picture3 user coordinates: x 0..6000, y 0..2500.
inline constexpr int kHistogramBarLimit = 200;

// Empty chart; also zeroes the histogram and the five counters.
void DrawSpectrumFrame(RunState& s);
// The curve over bins 2..n of SpectrumPlot.
void PlotSpectrumCurve(RunState& s, int n);
void RedrawChartBox(RunState& s);
// The bar of bin k at its current count; below 200 counts it also pauses and
// yields once.
void DrawHistogramBar(RunState& s, int k);

}  // namespace quentra
