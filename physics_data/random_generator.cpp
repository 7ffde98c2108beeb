/*
 * Gives the generator a fixed starting table and derives a warm-up count from the time of day, so
 * only the count varies between starts.
 */
#include "physics_data/random_generator.h"

#include <string>

#include "control/ports.h"
#include "control/text_number.h"

namespace quentra {

void LaggedFibonacciGenerator::SetUp() {
  RngModulus = kModulus;
  RngScale = kScale;
  RngTable.fill(0);
  RngTable[1] = 3783;
  for (int i = 2; i <= 55; ++i) RngTable[i] = (2 * RngTable[i - 1]) % RngModulus;
  RngPosA = 24;
  RngPosB = 55;
}

int LaggedFibonacciGenerator::WarmUpCount(Clock& clock) {
  // hh:mm:ss read twice: minutes from the first reading, seconds from the second.
  const std::string first = clock.TimeOfDay();
  const std::string second = clock.TimeOfDay();
  const double minutes = first.size() >= 5 ? TextToNumber(first.substr(3, 2)) : 0.0;
  const double seconds = second.size() >= 2 ? TextToNumber(second.substr(second.size() - 2)) : 0.0;
  // At 12:34:56 this is 34 * 100 + 56 + 1000 = 4456; the hour plays no part.
  return static_cast<int>(minutes * 100 + seconds + 1000);
}

}  // namespace quentra
