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
    Counter Which;
    std::int64_t Counts::*Field;
    std::string_view Name;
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
    counts[c.Which] = 7;
    EXPECT_EQ(counts.*c.Field, 7) << c.Name;
    Counts expected;
    expected.*c.Field = 7;
    EXPECT_EQ(counts, expected) << c.Name << " wrote another field too";
    EXPECT_EQ(std::as_const(counts)[c.Which], 7) << c.Name;
    EXPECT_EQ(CounterName(c.Which), c.Name);
    names.insert(CounterName(c.Which));
  }
  EXPECT_EQ(names.size(), kCounters.size());
}

}  // namespace
}  // namespace quentra
