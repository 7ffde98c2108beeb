#pragma once
// The five counters of a run: what they count, their names in the tool's
// outputs and the Python module, and the record that holds them.
#include <array>
#include <cstdint>
#include <string_view>

namespace quentra {

enum class Counter {
  Incident,       // photons that entered
  Transmitted,    // primary photons that crossed the phantom
  Photoelectric,  // photoelectric events (and photons cut off below 5 keV)
  Coherent,       // coherent scatterings
  Incoherent,     // incoherent scatterings
};

inline constexpr std::array<Counter, 5> kCounters = {Counter::Incident, Counter::Transmitted, Counter::Photoelectric,
                                                     Counter::Coherent, Counter::Incoherent};

// The name of each counter in the outputs, in the order of kCounters.
inline constexpr std::array<std::string_view, 5> kCounterNames = {"incident", "transmitted", "photoelectric",
                                                                  "coherent", "incoherent"};

inline constexpr std::string_view CounterName(Counter c) { return kCounterNames[static_cast<std::size_t>(c)]; }

// Counters never wrap.
struct Counts {
  std::int64_t Incident = 0;
  std::int64_t Transmitted = 0;
  std::int64_t Photoelectric = 0;
  std::int64_t Coherent = 0;
  std::int64_t Incoherent = 0;

  std::int64_t& operator[](Counter c) {
    switch (c) {
      case Counter::Incident: return Incident;
      case Counter::Transmitted: return Transmitted;
      case Counter::Photoelectric: return Photoelectric;
      case Counter::Coherent: return Coherent;
      case Counter::Incoherent: break;
    }
    return Incoherent;
  }
  std::int64_t operator[](Counter c) const { return const_cast<Counts&>(*this)[c]; }
  bool operator==(const Counts&) const = default;
};

}  // namespace quentra
