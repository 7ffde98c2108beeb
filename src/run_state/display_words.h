#pragma once
// The words that the core itself writes on the pictures and into the
// read-outs: the chart's axis captions and the units of the depth ruler and
// the energy read-outs. Numbers are formatted by the core; only the words
// come from here, so that the windows can put them into the user's language
// while the core knows nothing of translation. The defaults are the
// program's own texts, which every headless run and every stored result
// uses.
#include <string>

namespace quentra {

struct DisplayWords {
  // Spectrum chart: the energy axis and the three lines of the count axis.
  std::string EnergyAxis = "Photon energy in keV";
  std::string CountAxisLine1 = "Relative";
  std::string CountAxisLine2 = "Photon";
  std::string CountAxisLine3 = "number";
  // Written after the last figure of the stereo pictures' depth ruler.
  std::string DepthUnit = "cm";
  // Written after the energy in the read-outs, one blank apart.
  std::string EnergyUnit = "keV";
};

}  // namespace quentra
