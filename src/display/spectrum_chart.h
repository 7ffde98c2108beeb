#pragma once
// The spectrum chart in Picture3: grid, labels and frame, the computed
// spectrum as a white curve scaled to its peak, and a live histogram of the
// energies drawn, in light red.
#include <array>
#include <cstdint>

#include "run_state/run_state.h"

namespace quentra {

// Picture3 user coordinates: x 0..6000, y 0..2500.
inline constexpr int kHistogramBarLimit = 200;

// The empty chart: grid, labels and frame.
void DrawSpectrumFrame(RunView& view);
// The curve over bins 2..n of the spectrum's plot array (SpectrumPlot).
void PlotSpectrumCurve(RunView& view, const std::array<double, 301>& plot, int n);
void RedrawChartBox(RunView& view);
// The bar of bin k at its count; below 200 counts it also pauses and yields
// once.
void DrawHistogramBar(RunView& view, int k, std::int64_t count);

}  // namespace quentra
