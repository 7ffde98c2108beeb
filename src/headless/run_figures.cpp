/*
 * Turns a run's whole-number sums into named estimates with standard errors. Reading a record
 * works them out again and compares the printed values, so changing a formula or name here makes
 * records already written be refused.
 */
#include "headless/run_figures.h"

namespace quentra {

using estimate::Count;
using estimate::CountError;
using estimate::kNaN;
using estimate::Photons;
using estimate::Whole;
using Wide = EnergySum::Units;

double PhotonCountError(std::int64_t count, std::int64_t photons) {
  // A photon adds 0 or 1, each its own square, so the count is also the sum of squares.
  return CountError(photons, Whole(count), Whole(count));
}

std::vector<RunFigure> RunFigures(const RunOutcome& o) {
  const ScatterTally& t = o.Tally;
  const Counts& c = o.Counters;
  const std::int64_t n = c.Incident;
  std::vector<RunFigure> figures;
  figures.push_back({"incident", {static_cast<double>(n), 0.0}, 0});
  figures.push_back({"transmitted", Photons(n, c.Transmitted), 0});
  // A photon is absorbed (or cut off) at most once.
  figures.push_back({"photoelectric", Photons(n, c.Photoelectric), 0});
  // A photon scattered three times adds 3 to the count but 9 to the squares.
  figures.push_back({"coherent", Count(n, c.Coherent, t.CoherentSquares), 0});
  figures.push_back({"incoherent", Count(n, c.Incoherent, t.IncoherentSquares), 0});

  const Wide interactions = Whole(c.Photoelectric) + Whole(c.Coherent) + Whole(c.Incoherent);
  // Stays NaN when no photon was sent, which the record writes as null.
  Estimate perPhoton{kNaN, kNaN};
  if (n > 0) {
    const double photons = static_cast<double>(n);
    perPhoton = {static_cast<double>(interactions) / photons,
                 CountError(n, interactions, Whole(t.InteractionSquares)) / photons};
  }
  figures.push_back({"interactions_per_photon", perPhoton, 4});

  // Then the tally's own, in the order of its table.
  fields::ForEachFigure(t, n, [&](const char* name, const Estimate& e, int decimals) {
    // Only the pointer is kept, so the name must outlive the returned figures.
    figures.push_back({name, e, decimals});
  });
  return figures;
}

}  // namespace quentra
