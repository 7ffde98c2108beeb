/*
 * Turns the outcome of a run into an ordered list of named figures, each with its standard error
 * and the decimals to show. RunFigures only reads the counts and tallies; the estimate helpers get
 * each sum together with the sum of the photons' squares, from which the error follows. Energies
 * are added up in integer units and become keV only after the last addition, through KeV and KeV2.
 * Zero decimals mark a count, which the Python module hands on as an int.
 */
#include "headless/run_figures.h"

namespace quentra {
namespace {

using estimate::Count;
using estimate::CountError;
using estimate::EnergyMean;
using estimate::kNaN;
using estimate::Photons;
using estimate::Ratio;
using estimate::Whole;
using Wide = EnergySum::Units;

double KeV(const EnergySum& e) { return static_cast<double>(e.units) / EnergySum::kUnitsPerKeV; }
// Coarse units (2^-24 keV) squared, in keV^2.
double KeV2(Wide coarseSquares) {
  // A 2 keV photon is 2^25 coarse units, its square 2^50, and 2^50 times 2^-48 gives 4 keV^2.
  const double unit = 1 / ScatterTally::kCoarseUnitsPerKeV;
  return static_cast<double>(coarseSquares) * (unit * unit);
}

}  // namespace

// Holds only for a tally to which a photon adds at most 1: then the sum of squares equals the
// count, so the count is passed twice.
double PhotonCountError(std::int64_t count, std::int64_t photons) {
  return CountError(photons, Whole(count), Whole(count));
}

std::vector<RunFigure> RunFigures(const RunOutcome& o) {
  const ScatterTally& t = o.tally;
  const Counts& c = o.counts;
  const std::int64_t n = c.Incident;
  std::vector<RunFigure> figures;
  // The number of photons is set, not sampled, so its error is 0.
  figures.push_back({"incident", {static_cast<double>(n), 0.0}, 0});
  figures.push_back({"transmitted", Photons(n, c.Transmitted), 0});
  // A photon is absorbed (or cut off) at most once.
  figures.push_back({"photoelectric", Photons(n, c.Photoelectric), 0});
  // One photon can scatter several times, so the squares need a tally of their own: three
  // scatterings add 3 to the count but 9 to the squares.
  figures.push_back({"coherent", Count(n, c.Coherent, t.coherentSquares), 0});
  figures.push_back({"incoherent", Count(n, c.Incoherent, t.incoherentSquares), 0});

  const Wide interactions = Whole(c.Photoelectric) + Whole(c.Coherent) + Whole(c.Incoherent);
  Estimate perPhoton{kNaN, kNaN};
  if (n > 0) {
    const double photons = static_cast<double>(n);
    // The squares are of each photon's total over all kinds. Two coherent and one incoherent
    // interaction make 9, which the separate squares, 4 and 1, would not give.
    perPhoton = {static_cast<double>(interactions) / photons,
                 CountError(n, interactions, Whole(t.interactionSquares)) / photons};
  }
  figures.push_back({"interactions_per_photon", perPhoton, 4});

  figures.push_back({"exit_primary", Photons(n, t.exitFace[ScatterTally::kPrimary]), 0});
  figures.push_back({"exit_single_incoherent", Photons(n, t.exitFace[ScatterTally::kSingleIncoherent]), 0});
  figures.push_back({"exit_single_coherent", Photons(n, t.exitFace[ScatterTally::kSingleCoherent]), 0});
  figures.push_back({"exit_multiple", Photons(n, t.exitFace[ScatterTally::kMultiple]), 0});

  // Scattered photons at the exit face: every kind but the primary.
  double scattered = 0, scatteredKeV = 0, scatteredKeV2 = 0;
  EnergySum scatteredEnergy;
  Wide scatteredSquares = 0;
  // Relies on the primary kind being numbered below kSingleIncoherent. A photon leaves as one kind
  // only, so the squares of the kinds add up without cross terms.
  for (int k = ScatterTally::kSingleIncoherent; k < ScatterTally::kKinds; ++k) {
    scattered += static_cast<double>(t.exitFace[k]);
    scatteredEnergy.Add(t.exitEnergy[k]);
    scatteredSquares += t.exitEnergySquares[k];
  }
  scatteredKeV = KeV(scatteredEnergy);
  scatteredKeV2 = KeV2(scatteredSquares);
  const double primary = static_cast<double>(t.exitFace[ScatterTally::kPrimary]);
  // By number the squares of each photon's 0 or 1 are the counts.
  figures.push_back({"exit_scatter_to_primary", Ratio(n, scattered, primary, scattered, primary), 6});
  const EnergySum& primaryEnergy = t.exitEnergy[ScatterTally::kPrimary];
  figures.push_back(
      {"exit_energy_scatter_to_primary",
       Ratio(n, scatteredKeV, KeV(primaryEnergy), scatteredKeV2, KeV2(t.exitEnergySquares[ScatterTally::kPrimary])),
       6});
  figures.push_back({"left_entrance_face", Photons(n, t.entranceFace), 0});
  figures.push_back({"left_sides", Photons(n, t.sides), 0});

  // Imparted: the figure from the exact sums of what came in and what left,
  // as ever; its error from what each photon's interactions imparted, which
  // adds up to the same to within 2^-25 keV a photon.
  const double photons = static_cast<double>(n);
  const double coarse = 1 / ScatterTally::kCoarseUnitsPerKeV;
  figures.push_back({"energy_imparted_per_photon_keV",
                     EnergyMean(n, n > 0 ? t.ImpartedPerPhoton() : kNaN, static_cast<double>(t.impartedUnits) * coarse,
                                KeV2(t.impartedSquares)),
                     6});
  EnergySum exitEnergy;
  Wide exitSquares = 0;
  // Starts at 0, so the primary photons count here, unlike in the scatter sums above.
  for (int k = 0; k < ScatterTally::kKinds; ++k) {
    exitEnergy.Add(t.exitEnergy[k]);
    exitSquares += t.exitEnergySquares[k];
  }
  // With no photons the mean is 0.0 / 0.0, which gives NaN like the guarded figures above.
  const auto leaving = [&](const char* name, const EnergySum& e, Wide squares) {
    figures.push_back({name, EnergyMean(n, KeV(e) / photons, KeV(e), KeV2(squares)), 6});
  };
  leaving("energy_leaving_exit_face_per_photon_keV", exitEnergy, exitSquares);
  leaving("energy_leaving_entrance_face_per_photon_keV", t.entranceEnergy, t.entranceEnergySquares);
  leaving("energy_leaving_sides_per_photon_keV", t.sidesEnergy, t.sidesEnergySquares);
  return figures;
}

}  // namespace quentra
