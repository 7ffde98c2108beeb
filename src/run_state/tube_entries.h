#pragma once
// The tube entries as numbers, and why a spectrum is refused: what the
// source model and the runs without a window read, with nothing of the
// window's ports (ports.h), which reads the entries into these.
#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "run_state/text_number.h"

namespace quentra {

// The four tube entries, in the window's reading order: the voltage, the
// inherent filtration, the added aluminium filter and the copper filter.
enum class TubeEntry { Voltage, InherentFiltration, AluminumFilter, CopperFilter };

// What an entry holds: the text as the user left it, and the number the
// entries' rule reads from it.
struct EntryReading {
  std::string Text;
  double Value = 0;
  static EntryReading Of(std::string text) {
    const double value = TextToNumber(text);
    return {std::move(text), value};
  }
};

// The four tube entries, indexed by TubeEntry.
using TubeReadings = std::array<EntryReading, 4>;

inline const EntryReading& Reading(const TubeReadings& tube, TubeEntry entry) {
  return tube[static_cast<std::size_t>(entry)];
}

enum class TubeFault {
  NegativeFiltration,  // a thickness below zero: never a physical setting
  VoltageTooLow,       // no photon at or above the 5 keV cut-off is made
  FilteredOut,         // the filters let no photon at or above 5 keV through
};

// Why Start refused the tube settings: the entry to correct, as the user
// left it, and the number read from it (kV, or mm).
struct TubeRefusal {
  TubeFault Fault;
  TubeEntry Entry;
  std::string Text;
  double Value;
  bool operator==(const TubeRefusal&) const = default;
};

}  // namespace quentra
