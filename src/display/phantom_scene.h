#pragma once
// The empty stereo scene: the 30 x 30 x 20 cm phantom in light cyan, the beam
// axis in white and a depth ruler, in both pictures; and the redraw of the
// near face's top and bottom edges over the tracks after every batch.
#include "run_state/run_state.h"

namespace quentra {

void DrawPhantomScene(RunView& view);
void RedrawPhantomOutline(RunView& view);

}  // namespace quentra
