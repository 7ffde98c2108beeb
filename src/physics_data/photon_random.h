#pragma once
// The fine generator of physics-grade runs: Philox4x32-10, keyed by the run's
// seed and counted by the photon's index and the number of the block of draws
// within its history. Photon i's numbers are therefore the same whichever
// thread runs it and after whichever photons, so that a run split any way
// adds up to the same result. Numbers have 53 bits, unlike the 16 384 values
// of the program's own generator.
#include <Random123/philox.h>
#include <Random123/u01fixedpt.h>

#include <cstdint>

namespace quentra {

class PhotonRandom {
 public:
  using Philox = r123::Philox4x32;

  PhotonRandom(std::uint64_t seed, std::uint64_t photon)
      : key_{{Low(seed), High(seed)}}, counter_{{Low(photon), High(photon), 0, 0}} {
    WorkOutNext();
  }

  // In [0, 1), a multiple of 2^-53.
  double NextRandom() {
    if (next_ == 2) Refill();
    return u01fixedpt_closed_open_64_double(words_[next_++]);
  }

  // In (0, 1], a multiple of 2^-53: never 0, for a logarithm.
  double NextPositive() { return 1.0 - NextRandom(); }

  // The block of four 32-bit words for a counter and key, as the library
  // computes it (the known-answer check of the tests).
  static Philox::ctr_type Block(Philox::ctr_type counter, Philox::key_type key) { return Philox()(counter, key); }

 private:
  static constexpr std::uint32_t Low(std::uint64_t v) { return static_cast<std::uint32_t>(v); }
  static constexpr std::uint32_t High(std::uint64_t v) { return static_cast<std::uint32_t>(v >> 32); }

  // The next block is worked out one ahead, as soon as the one before it is
  // taken: nothing that the draws of that one feed waits on it, so the
  // processor computes it beside them, and it is ready when they are used.
  void WorkOutNext() {
    const Philox::ctr_type r = Philox()(counter_, key_);
    nextWords_[0] = (std::uint64_t{r[0]} << 32) | r[1];
    nextWords_[1] = (std::uint64_t{r[2]} << 32) | r[3];
    if (++counter_[2] == 0) ++counter_[3];
  }

  // Two 64-bit words from the next block; the block number runs over 64 bits
  // (counter words 2 and 3), so no history can exhaust it.
  void Refill() {
    words_[0] = nextWords_[0];
    words_[1] = nextWords_[1];
    next_ = 0;
    WorkOutNext();
  }

  Philox::key_type key_;
  Philox::ctr_type counter_;
  std::uint64_t words_[2] = {0, 0};
  std::uint64_t nextWords_[2] = {0, 0};
  int next_ = 2;
};

}  // namespace quentra
