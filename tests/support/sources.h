#pragma once
// Uniform-number sources for tests: one that replays given numbers, one that
// counts another's draws. They need nothing of the program.
#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace quentra::test {

// Replays the given numbers in order and fails the test when overdrawn.
class SequenceSource {
 public:
  SequenceSource(std::initializer_list<double> values) : values_(values) {}
  explicit SequenceSource(std::vector<double> values) : values_(std::move(values)) {}
  double NextRandom() {
    if (next_ >= values_.size()) throw std::logic_error("sequence source overdrawn");
    return values_[next_++];
  }
  std::size_t drawn() const { return next_; }
  std::size_t remaining() const { return values_.size() - next_; }

 private:
  std::vector<double> values_;
  std::size_t next_ = 0;
};

// Wraps another source and counts its draws.
template <class Source>
class CountingSource {
 public:
  explicit CountingSource(Source& inner) : inner_(inner) {}
  double NextRandom() {
    ++Count;
    return inner_.NextRandom();
  }
  std::size_t Count = 0;

 private:
  Source& inner_;
};

}  // namespace quentra::test
