#pragma once
// The machine's local time of day, the clock of the desktop program and of
// an unseeded headless run.
#include <string>

#include "run_state/ports.h"

namespace quentra {

class SystemClock : public Clock {
 public:
  std::string TimeOfDay() override;
};

}  // namespace quentra
