#include "run_state/counts.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <utility>

namespace quentra {
namespace {

// Each counter reaches its own field, and the names follow the counters'
// order: a swapped case would mix two counters up in every output.
TEST(Counts, EachCounterHasItsOwnFieldAndName) {
  struct Case {
    Counter counter;
    std::int64_t Counts::*field;
    std::string_view name;
  };
  const Case cases[] = {
      {Counter::Incident, &Counts::Incident, "incident"},
      {Counter::Transmitted, &Counts::Transmitted, "transmitted"},
      {Counter::Photoelectric, &Counts::Photoelectric, "photoelectric"},
      {Counter::Coherent, &Counts::Coherent, "coherent"},
      {Counter::Incoherent, &Counts::Incoherent, "incoherent"},
  };
  std::set<std::string_view> names;
  for (const Case& c : cases) {
    Counts counts;
    counts[c.counter] = 7;
    EXPECT_EQ(counts.*c.field, 7) << c.name;
    Counts expected;
    expected.*c.field = 7;
    EXPECT_EQ(counts, expected) << c.name << " wrote another field too";
    EXPECT_EQ(std::as_const(counts)[c.counter], 7) << c.name;
    EXPECT_EQ(CounterName(c.counter), c.name);
    names.insert(CounterName(c.counter));
  }
  EXPECT_EQ(names.size(), kCounters.size());
}

}  // namespace
}  // namespace quentra
