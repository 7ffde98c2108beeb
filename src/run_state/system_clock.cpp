/*
 * Gives the local time of day as HH:MM:SS, eight characters that fit the 16-byte buffer.
 */
#include <ctime>

#include "run_state/system_clock.h"

namespace quentra {

std::string SystemClock::TimeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

}  // namespace quentra
