#include "run_state/clock_reading.h"

#include <string>

#include "physics_data/random_generator.h"
#include "run_state/text_number.h"

namespace quentra {

int WarmUpCount(Clock& clock) {
  // hh:mm:ss read twice: minutes from the first reading, seconds from the second.
  const std::string first = clock.TimeOfDay();
  const std::string second = clock.TimeOfDay();
  const double minutes = first.size() >= 5 ? TextToNumber(first.substr(3, 2)) : 0.0;
  const double seconds = second.size() >= 2 ? TextToNumber(second.substr(second.size() - 2)) : 0.0;
  return LaggedFibonacciGenerator::WarmUpCount(minutes, seconds);
}

}  // namespace quentra
