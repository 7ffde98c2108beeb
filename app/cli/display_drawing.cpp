/*
 * Passes a headless run's drawing requests on to the display layer's functions and keeps no state
 * of its own.
 */
#include "cli/display_drawing.h"

#include "display/phantom_scene.h"
#include "display/spectrum_chart.h"
#include "display/track_drawing.h"

namespace quentra::cli {

void DisplayDrawing::DrawLoaded(RunView& view) {
  DrawSpectrumFrame(view);
  DrawPhantomScene(view);
}

void DisplayDrawing::DrawSpectrum(RunView& view, const PhysicsSetUp& setUp) {
  PlotSpectrumCurve(view, setUp.SpectrumPlot, setUp.SpectrumTopBin);
  RedrawChartBox(view);
}

std::unique_ptr<TrackDrawing> DisplayDrawing::Tracks(RunView& view, const RunCounts& counts) {
  // The tracer type is fixed here, so callers see only TrackDrawing.
  return std::make_unique<TrackDrawingOf<InteractiveTracer>>(view, counts);
}

}  // namespace quentra::cli
