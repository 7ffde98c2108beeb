#pragma once
// A run state whose chart is a recording surface, unpaced, and the calls of
// one kind that the chart received.
#include <vector>

#include "tests/support/recording_surface.h"
#include "tests/support/rig.h"

namespace quentra::test {

struct ChartRig : Rig {
  ChartRig() {
    S.View.ChartPicture = &Chart;
    S.View.PacingEnabled = false;
  }
  RecordingSurface Chart;
};

inline std::vector<DrawCall> OfKind(const std::vector<DrawCall>& calls, DrawCall::Kind kind) {
  std::vector<DrawCall> out;
  for (const DrawCall& c : calls)
    if (c.Op == kind) out.push_back(c);
  return out;
}

}  // namespace quentra::test
