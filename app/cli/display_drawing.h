#pragma once
// The display layer's drawing for the pictures of a headless run: what the
// window would draw, through the adapter the headless library declares.
#include <memory>

#include "headless/run_drawing.h"

namespace quentra::cli {

class DisplayDrawing final : public RunDrawing {
 public:
  void DrawLoaded(RunView& view) override;
  void DrawSpectrum(RunView& view, const PhysicsSetUp& setUp) override;
  std::unique_ptr<TrackDrawing> Tracks(RunView& view, const RunCounts& counts) override;
};

}  // namespace quentra::cli
