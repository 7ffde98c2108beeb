// The table search against the program's two loops, written out as they
// stand: on ties, on plateaus, one ulp either side of every entry, and at
// both ends, over every range of every table below; and the guided walk.
#include "numerics/table_search.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace quentra {
namespace {

constexpr int kSize = 12;
using Table = std::array<double, kSize>;

// "while r > cdf(k): k = k + 1"
int StayingOnTies(const Table& a, int first, int last, double v) {
  int k = first;
  while (k < last && v > a[k]) k = k + 1;
  return k;
}

// "while E >= T(k): k = k + 1"
int MovingOnFromTies(const Table& a, int first, int last, double v) {
  int k = first;
  while (k < last && v >= a[k]) k = k + 1;
  return k;
}

// Tables that do not fall (element 0 is never searched, as in the program's).
const struct {
  const char* Name;
  Table A;
} kTables[] = {
    {"rising", {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1}},
    {"plateau inside", {0, 0.1, 0.2, 0.2, 0.2, 0.2, 0.5, 0.6, 0.6, 0.7, 1.0, 1.0}},
    {"plateau of zeros first", {0, 0, 0, 0, 1e-300, 0.25, 0.5, 0.5, 0.75, 1, 1, 1}},
    {"all equal", {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}},
    {"one ulp apart",
     {0, 1, std::nextafter(1.0, 2.0), std::nextafter(std::nextafter(1.0, 2.0), 2.0), 2, 2, 3, 4, 5, 6, 7, 8}},
};

// Every entry, one ulp below and above it, beyond both ends, and NaN (which
// passes no entry).
std::vector<double> ValuesFor(const Table& a) {
  std::vector<double> v = {-std::numeric_limits<double>::infinity(), -1, 100, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (double x : a) {
    v.push_back(x);
    v.push_back(std::nextafter(x, -1e300));
    v.push_back(std::nextafter(x, 1e300));
  }
  return v;
}

TEST(TableSearch, BisectionAndWalkGiveTheLoopsIndexOnEveryRange) {
  for (const auto& t : kTables) {
    SCOPED_TRACE(t.Name);
    for (int first = 1; first < kSize; ++first)
      for (int last = first; last <= kSize; ++last)
        for (double v : ValuesFor(t.A)) {
          SCOPED_TRACE(testing::Message() << "[" << first << ", " << last << ") v = " << v);
          const int staying = StayingOnTies(t.A, first, last, v);
          const int moving = MovingOnFromTies(t.A, first, last, v);
          ASSERT_EQ((SearchUp<FirstNotBelow>(t.A, first, last, v)), staying);
          ASSERT_EQ((WalkUp<FirstNotBelow>(t.A, first, last, v)), staying);
          ASSERT_EQ((SearchUp<FirstAbove>(t.A, first, last, v)), moving);
          ASSERT_EQ((WalkUp<FirstAbove>(t.A, first, last, v)), moving);
        }
  }
}

// The guide's start gives the loop's index for v = r * scale on any table,
// also one that falls: at every bucket's lower edge and one ulp either side,
// at the r that land on or beside the entries, and outside [0, 1), over every
// range; a scale that is not positive walks from the first index.
TEST(TableSearch, GuidedWalkGivesTheLoopsIndexOnAnyTable) {
  std::vector<std::pair<const char*, Table>> tables;
  for (const auto& t : kTables) tables.emplace_back(t.Name, t.A);
  tables.emplace_back("falling", Table{0, 0.9, 0.1, 0.6, 0.05, 0.5, 0.5, 0.2, 0.95, 0.3, 0.3, 0.99});
  tables.emplace_back("ties at bucket edges", Table{0, 0.125, 0.25, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1, 1, 1});
  for (const double scale : {1.0, 0.75, 3.0, 0.0, -1.0}) {
    for (const auto& [name, a] : tables) {
      SCOPED_TRACE(testing::Message() << name << ", scale " << scale);
      std::vector<double> rs = {-1, 1, std::numeric_limits<double>::quiet_NaN()};
      for (int b = 0; b <= 8; ++b)
        for (double r : {b / 8.0, std::nextafter(b / 8.0, -1.0), std::nextafter(b / 8.0, 2.0)}) rs.push_back(r);
      if (scale != 0)
        for (double v : ValuesFor(a))
          if (v / scale >= 0 && v / scale < 1) rs.push_back(v / scale);
      for (int first = 1; first < kSize; ++first)
        for (int last = first; last <= kSize; ++last) {
          const WalkGuide<FirstNotBelow, kSize, 8> staying(a, first, last, scale);
          const WalkGuide<FirstAbove, kSize, 4> moving(a, first, last, scale);
          for (double r : rs) {
            SCOPED_TRACE(testing::Message() << "[" << first << ", " << last << ") r = " << r);
            ASSERT_EQ(staying.Find(a, r), StayingOnTies(a, first, last, r * scale));
            ASSERT_EQ(moving.Find(a, r), MovingOnFromTies(a, first, last, r * scale));
          }
        }
    }
  }
}

// The two rules part only where v equals an entry.
TEST(TableSearch, TieRules) {
  const Table a = {0, 0.1, 0.2, 0.2, 0.2, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1};
  const double below = std::nextafter(0.2, 0.0), above = std::nextafter(0.2, 1.0);
  const struct {
    double V;
    int NotBelow, Above;
  } cases[] = {
      {0.2, 2, 5},    // a plateau: its first entry, or the entry after it
      {below, 2, 2},  // one ulp below: both at the plateau
      {above, 5, 5},  // one ulp above: both past it
      {0.1, 1, 2},    // a tie at the first entry searched
      {0.0, 1, 1},    // below the first entry
      {1.1, 11, 12},  // a tie at the last entry: the end of the range for the second rule
      {2.0, 12, 12},  // beyond the last: the end of the range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.V);
    EXPECT_EQ((SearchUp<FirstNotBelow>(a, 1, kSize, c.V)), c.NotBelow);
    EXPECT_EQ((SearchUp<FirstAbove>(a, 1, kSize, c.V)), c.Above);
  }
  // An empty range gives its first index.
  EXPECT_EQ((SearchUp<FirstAbove>(a, 5, 5, 10.0)), 5);
  EXPECT_EQ((SearchUp<FirstNotBelow>(a, 5, 3, 10.0)), 5);
}

}  // namespace
}  // namespace quentra
