#pragma once
// The generator's warm-up length from the clock: the clock is read twice,
// minutes from the first reading and seconds from the second, as the
// program has always done.
#include "run_state/ports.h"

namespace quentra {

int WarmUpCount(Clock& clock);

}  // namespace quentra
