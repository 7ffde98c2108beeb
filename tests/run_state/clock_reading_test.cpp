// The warm-up count read from the clock.
#include "run_state/clock_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quentra {
namespace {

// Hands out its readings in order; remembers how often it was read, because
// the warm-up count must come from exactly two readings.
class ListClock : public Clock {
 public:
  explicit ListClock(std::vector<std::string> readings) : readings_(std::move(readings)) {}
  std::string TimeOfDay() override {
    const std::size_t i = Reads < readings_.size() ? Reads : readings_.size() - 1;
    ++Reads;
    return readings_[i];
  }
  std::size_t Reads = 0;

 private:
  std::vector<std::string> readings_;
};

TEST(Rng, WarmUpCountFromTwoClockReadings) {
  struct Case {
    std::vector<std::string> Readings;
    int Count;
  };
  const Case cases[] = {
      {{"12:00:00", "12:00:00"}, 1000},
      {{"12:59:59", "12:59:59"}, 6959},
      {{"00:34:56", "00:34:56"}, 4456},
      // The second passed between the readings: minutes from the first,
      // seconds from the second.
      {{"10:15:59", "10:16:00"}, 2500},
      {{"23:59:59", "00:00:00"}, 6900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Readings[0] + " / " + c.Readings[1]);
    ListClock clock(c.Readings);
    EXPECT_EQ(WarmUpCount(clock), c.Count);
    EXPECT_EQ(clock.Reads, 2u);
  }
}

TEST(Rng, WarmUpCountIgnoresTheHour) {
  for (const char* hour : {"00", "07", "13", "23"}) {
    const std::string t = std::string(hour) + ":42:17";
    ListClock clock({t, t});
    EXPECT_EQ(WarmUpCount(clock), 5217) << t;
  }
}

}  // namespace
}  // namespace quentra
