/*
 * Shows a batch of photons on the desktop while it is being computed. RunPhotonBatch hands the
 * batch a tracer, whose methods project scene points into both stereo pictures and pass counts,
 * energies and waits on to the view's ports. BatchSetUp has to come before StartTrack, which has
 * to come before the first TrackStep, because each hands the next its starting points.
 */
#include "display/track_drawing.h"

#include <algorithm>

#include "display/phantom_scene.h"
#include "display/spectrum_chart.h"
#include "run_state/trace_pacing.h"
#include "transport/exit_line.h"
#include "transport/photon_batch.h"

namespace quentra {

void InteractiveTracer::BatchSetUp() {
  view_.LeftPicture->SetPenWidth(2);
  view_.RightPicture->SetPenWidth(2);
  // The focus is the same for every photon, so it is projected once per batch and copied at each
  // track's start.
  focusLeft_ = ProjectPoint(view_, 0, 0, kFocusZ, Picture::Left);
  focusRight_ = ProjectPoint(view_, 0, 0, kFocusZ, Picture::Right);
}

void InteractiveTracer::ShowCount(Counter counter, std::int64_t value) { view_.PanelPort->ShowCount(counter, value); }

void InteractiveTracer::Yield() { view_.HostPort->Yield(); }

void InteractiveTracer::Pause() { TraceDelay(view_); }

void InteractiveTracer::StartTrack() {
  view_.LeftPicture->SetPoint(focusLeft_.X, focusLeft_.Y, kPrimaryColour);
  view_.RightPicture->SetPoint(focusRight_.X, focusRight_.Y, kPrimaryColour);
  lastLeft_ = focusLeft_;
  lastRight_ = focusRight_;
}

void InteractiveTracer::ShowIncidentEnergy(double E) {
  view_.PanelPort->ShowEnergy(EnergyText(E, view_.Words.EnergyUnit));
}

// The bar takes the count as it stands at this call, so the photon must already be counted to show
// in it.
void InteractiveTracer::HistogramBar(int k) { DrawHistogramBar(view_, k, counts_.EnergyHistogram[k]); }

void InteractiveTracer::ChartBox() { RedrawChartBox(view_); }

void InteractiveTracer::TrackStep(double x, double y, double z, int colour) {
  const PicturePoint left = ProjectPoint(view_, x, y, z, Picture::Left);
  const PicturePoint right = ProjectPoint(view_, x, y, z, Picture::Right);
  TrackLine(*view_.LeftPicture, lastLeft_, left, colour);
  TrackLine(*view_.RightPicture, lastRight_, right, colour);
}

void InteractiveTracer::TrackLine(DrawingSurface& picture, PicturePoint& last, const PicturePoint& to, int colour) {
  // The comparison is exact, but a mismatch costs nothing in the picture: the other branch draws
  // to the same end point.
  if (picture.CurrentPoint() == SurfacePoint{last.X, last.Y}) picture.LineTo(to.X, to.Y, colour);
  else picture.Line(last.X, last.Y, to.X, to.Y, colour);
  last = to;
}

void InteractiveTracer::ExitLine(const PhotonState& p, const ScenePoint& outside) {
  const auto end = ExitLineEnd(p.X, p.Y, p.Z, outside.X, outside.Y, outside.Z, p.Dir);
  // Without an end point the track stays where it is, and there is neither a yield nor a pause.
  if (!end) return;
  TrackStep(end->X, end->Y, end->Z, p.Colour);
  Yield();
  Pause();
}

void RunPhotonBatch(RunState& s, double photons) {
  // Each batch has its own tracer, so a batch nested in a yield cannot overwrite the last points
  // of the one around it.
  InteractiveTracer tracer(s.View, s.Counts);
  RunPhotonBatchWith(s.SetUp, s.Counts, s.Generator.Rng, s.Generator.RandomDraws, photons, tracer);
}

void InteractiveTracer::BatchEnd() { RedrawPhantomOutline(view_); }

}  // namespace quentra
