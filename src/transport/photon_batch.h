#pragma once
// One Start's batch of photon histories: each photon leaves the focus 80 cm
// above the phantom with an energy drawn from the tube spectrum, enters at a
// random point of the 20 x 20 cm field, and is followed flight by flight
// until it is absorbed, drops below 5 keV or leaves the phantom. (The fine
// generator's runs may take another geometry, as a policy of the history.)
//
// The history runs in steps over one PhotonState: the source (count, track
// start, energy, entry point and direction), then flight after flight
// (coefficients, free path, move), each ending at the boundary (the photon
// leaves) or in a collision (absorption or scattering). The photon carries
// the id of the material it flies through, whose coefficients and
// scattering tables the flights look up in the batch's registry; the
// geometry (transport/block_geometry.h) says which region a point lies in
// and which material fills it. The batch talks to the screen only through a
// Tracer (transport/tracer.h).
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>

#include "numerics/expect.h"
#include "numerics/table_search.h"
#include "physics_data/generator_run_ahead.h"
#include "physics_data/material_registry.h"
#include "run_state/batch_state.h"
#include "run_state/scene_geometry.h"
#include "transport/block_geometry.h"
#include "transport/interaction_physics.h"
#include "transport/photon_state.h"
#include "transport/tracer.h"

namespace quentra {

// keV; the load checks cover the energies that can scatter from here up.
inline constexpr double kEnergyCutoff = kLowestScatterEnergy;

// The bin drawn for a uniform number r: the first whose cumulative value is
// not below r (a tie stays in its bin), searched no further than bin 300.
inline int SpectrumBinFor(const std::array<double, 301>& cdf, double r) {
  return WalkUp<FirstNotBelow>(cdf, 1, 300, r);
}

// The same bin, found by bisection over bins 1..top when the table is known
// not to fall there (a computed spectrum, top = its N) and r is not above
// its top; else by the walk.
inline int SpectrumBinFor(const std::array<double, 301>& cdf, double r, int top) {
  if (top < 1 || top > 300 || !(r <= cdf[top])) return SpectrumBinFor(cdf, r);
  return SearchUp<FirstNotBelow>(cdf, 1, top + 1, r);
}

// A guide into the cumulative spectrum for the walk from bin 1 up.
using SpectrumGuide = WalkGuide<FirstNotBelow, 301, 1024>;

// Whether SpectrumBinFor(cdf, r, top) is the walk from bin 1 for every r:
// no top to bisect below, or a table that does not fall over bins 1..top.
inline bool SpectrumSearchIsWalk(const std::array<double, 301>& cdf, int top) {
  if (top < 1 || top > 300) return true;
  for (int k = 2; k <= top; ++k)
    if (!(cdf[k - 1] <= cdf[k])) return false;
  return true;
}

// The material the photon flies through: its own id, or in a geometry
// whose regions are all of one material known while compiling (the desktop
// program's), that material, so that the lookups fold into the batch.
template <class G>
inline MaterialId MaterialOf(const PhotonState& p, G g) {
  if constexpr (OneMaterialGeometry<G>) return MaterialIn(kBlock, g);
  else return p.Material;
}

// ---- source ----

// The incident energy's bin: drawn again while it lies below the cut-off.
template <class Draws>
int DrawIncidentBin(const PhysicsSetUp& setup, Draws& draw) {
  int k;
  if constexpr (ValueTabledDraws<Draws>) {
    if (const std::uint16_t* bins = draw.SpectrumBins()) {
      do {
        k = bins[draw.DrawIndex(1)];
      } while (!(k * 0.5 >= kEnergyCutoff));
      return k;
    }
  }
  // Draws may bring a guide for this spectrum, which finds the same bin.
  if constexpr (requires { draw.Spectrum(); }) {
    if (const SpectrumGuide* guide = draw.Spectrum()) {
      do {
        k = guide->Find(setup.SpectrumCdf, draw.Draw(1));
      } while (!(k * 0.5 >= kEnergyCutoff));
      return k;
    }
  }
  do {
    k = SpectrumBinFor(setup.SpectrumCdf, draw.Draw(1), setup.SpectrumTopBin);
  } while (!(k * 0.5 >= kEnergyCutoff));
  return k;
}

// Works out the energy bin for each of the generator's values from the
// spectrum arrays, right after they are taken over.
void PrepareSpectrumValueBins(PhysicsSetUp& setup);

// Whether the bins worked out for the generator's values are those of the
// spectrum arrays.
inline bool SpectrumValueBinsFit(const PhysicsSetUp& setup) {
  const SpectrumBinTable& b = setup.SpectrumValueBins;
  return b.Top >= 1 && b.Top == setup.SpectrumTopBin && b.Cdf == setup.SpectrumCdf;
}

// The entry point for the uniform numbers r1, r2, and the direction from the
// focus through it. G is DesktopGeometry or RunGeometry
// (run_state/scene_geometry.h).
template <class G = DesktopGeometry>
inline void EnterField(PhotonState& p, double r1, double r2, G g = {}) {
  p.X = g.FieldWidth * (0.5 - r1);
  p.Y = g.FieldHeight * (0.5 - r2);
  p.Z = 0;
  const double rho2 = p.X * p.X + p.Y * p.Y;
  const double focusDistance = std::sqrt(rho2 + g.FocusDistanceSquared);
  const double rho = std::sqrt(rho2);
  p.Dir = {rho / focusDistance, g.FocusDistance / focusDistance, p.Y / rho, p.X / rho};
}

// A new photon: counted, its track started at the focus, its energy drawn
// and shown, and its entry point and direction drawn; it starts in the
// region it enters by.
template <class Draws, Tracer T, class G = DesktopGeometry>
PhotonState StartPhoton(const PhysicsSetUp& setup, const MaterialRegistry& materials, RunCounts& counts, Draws& draw,
                        T& tracer, G g = {}) {
  // Draws keyed per photon (transport/photon_draws.h) move to its numbers.
  if constexpr (requires { draw.StartPhoton(); }) draw.StartPhoton();
  ++counts.Counters.Incident;
  tracer.StartPhoton(counts.Counters.Incident);
  tracer.ShowCount(Counter::Incident, counts.Counters.Incident);
  PhotonState p;
  p.Colour = kPrimaryColour;
  p.Primary = true;
  tracer.StartTrack();
  tracer.Pause();

  const int k = DrawIncidentBin(setup, draw);
  p.E = k * 0.5;
  tracer.ShowIncidentEnergy(p.E);
  tracer.Yield();
  ++counts.EnergyHistogram[k];
  tracer.HistogramBar(k);

  const double r1 = draw.Draw(1);
  const double r2 = draw.Draw(2);
  EnterField(p, r1, r2, g);
  p.Material = MaterialIn(EntryRegion(g), g);
  // Every photon starts on a bin energy.
  const PhysicsTables& tables = *materials[MaterialOf(p, g)].Tables;
  p.Mu = tables.BinCoefficientsReady ? tables.BinCoefficients[k] : TissueCoefficients(tables, p.E);
  p.MuEnergy = p.E;
  return p;
}

// ---- flight ----

// The coefficients at the photon's energy in its material, computed again
// only after the energy has changed (or the material: see MoveInto).
inline void UpdateCoefficients(const PhysicsTables& tables, PhotonState& p) {
  if (p.E != p.MuEnergy) {
    p.Mu = TissueCoefficients(tables, p.E);
    p.MuEnergy = p.E;
  }
}

// Where a flight of `length` cm from the photon's position ends.
inline ScenePoint FlightEnd(const PhotonState& p, double length) {
  return {p.X + (length * p.Dir.SinTheta) * p.Dir.CosPhi, p.Y + (length * p.Dir.SinTheta) * p.Dir.SinPhi,
          p.Z + length * p.Dir.CosTheta};
}

// The photon at its new point, in `region`, takes the region's material;
// a new material leaves its coefficients to be computed afresh (no energy
// is negative).
template <class G = DesktopGeometry>
inline void MoveInto(PhotonState& p, const ScenePoint& next, RegionId region, G g = {}) {
  p.X = next.X;
  p.Y = next.Y;
  p.Z = next.Z;
  const MaterialId material = MaterialIn(region, g);
  if (!(material == MaterialOf(p, g))) {
    p.Material = material;
    p.MuEnergy = -1;
  }
}

// ---- boundary ----

// The photon leaves from its position towards `outside`: observed, counted
// as transmitted while primary, and its last line drawn. A phantom other
// than the desktop program's is told to the tracer with its half sizes.
template <Tracer T, class G = DesktopGeometry>
void LeavePhantom(RunCounts& counts, const PhotonState& p, const ScenePoint& outside, T& tracer, G g = {}) {
  if constexpr (std::is_same_v<G, DesktopGeometry>) tracer.Leave(p, outside, g.Depth);
  else tracer.Leave(p, outside, g.Depth, g.HalfWidth, g.HalfHeight);
  if (p.Primary) {
    ++counts.Counters.Transmitted;
    tracer.ShowCount(Counter::Transmitted, counts.Counters.Transmitted);
    tracer.Yield();
  }
  tracer.ExitLine(p, outside);
}

// One flight: coefficients at the photon's energy, a free path, and the move
// to the interaction point, drawn; or the boundary when the path leaves the
// phantom. Gives the number that chooses the interaction, or nothing when the
// photon has left.
template <class Draws, Tracer T, class G = DesktopGeometry>
std::optional<double> Fly(const MaterialRegistry& materials, RunCounts& counts, PhotonState& p, Draws& draw, T& tracer,
                          G g = {}) {
  QUENTRA_EXPECT(p.E >= kEnergyCutoff);
  UpdateCoefficients(*materials[MaterialOf(p, g)].Tables, p);
  const FreePath path = SampleFreePath(draw, p.Mu.Total);
  const ScenePoint next = FlightEnd(p, path.Length);
  const RegionId region = RegionAt(next, g);
  if (region == kOutside) {
    LeavePhantom(counts, p, next, tracer, g);
    return std::nullopt;
  }
  tracer.TrackStep(next.X, next.Y, next.Z, p.Colour);
  tracer.Yield();
  tracer.Pause();
  MoveInto(p, next, region, g);
  return path.R2;
}

// ---- collision ----

// A photoelectric absorption, or a scattering that left too little energy to
// follow.
template <Tracer T>
void CountAbsorbed(RunCounts& counts, T& tracer) {
  ++counts.Counters.Photoelectric;
  tracer.ShowCount(Counter::Photoelectric, counts.Counters.Photoelectric);
  tracer.Yield();
}

// A scattering of the chosen kind: counted, the track's colour set, and the
// angle (and for an incoherent one the new energy) sampled.
template <class Draws, Tracer T, class G = DesktopGeometry>
Scatter ScatterPhoton(const MaterialRegistry& materials, RunCounts& counts, PhotonState& p, Interaction kind,
                      Draws& draw, T& tracer, G g = {}) {
  const PhysicsTables& tables = *materials[MaterialOf(p, g)].Tables;
  if (kind == Interaction::Incoherent) {
    ++counts.Counters.Incoherent;
    tracer.ShowCount(Counter::Incoherent, counts.Counters.Incoherent);
    tracer.Yield();
    p.Colour = kIncoherentColour;
    return SampleIncoherentScatter(tables, draw, p.E);
  }
  ++counts.Counters.Coherent;
  tracer.ShowCount(Counter::Coherent, counts.Counters.Coherent);
  tracer.Yield();
  p.Colour = kCoherentColour;
  return SampleCoherentScatter(tables, draw, p.E);
}

// The interaction at the photon's new position, chosen by `r2`. An absorbed
// photon, or one left below the cut-off, ends with its energy below it.
template <class Draws, Tracer T, class G = DesktopGeometry>
void Collide(const MaterialRegistry& materials, RunCounts& counts, PhotonState& p, double r2, Draws& draw, T& tracer,
             G g = {}) {
  const Interaction kind = ChooseInteraction(r2, p.Mu.Pe, p.Mu.Pc);
  tracer.Interacted(kind);
  if (kind == Interaction::Photoelectric) {
    CountAbsorbed(counts, tracer);
    tracer.Imparted(p.E);
    p.E = 0;
    return;
  }
  const Scatter scatter = ScatterPhoton(materials, counts, p, kind, draw, tracer, g);
  // The recoil electron's energy; a coherent scattering keeps the photon's.
  if (kind == Interaction::Incoherent) tracer.Imparted(p.E - scatter.Energy);
  p.E = scatter.Energy;
  p.Primary = false;
  // Too little energy left to follow: counted as absorbed here, with what it
  // has left, and no azimuth drawn.
  if (p.E < kEnergyCutoff) {
    CountAbsorbed(counts, tracer);
    tracer.Imparted(p.E);
    return;
  }
  p.Dir = RotateDirection(draw, p.Dir, scatter.CosTheta, scatter.SinTheta);
}

// ---- one history ----

// One history through the registry's materials, with the spectrum of the
// set-up.
template <class Draws, Tracer T, class G = DesktopGeometry>
void RunPhotonHistory(const PhysicsSetUp& setup, const MaterialRegistry& materials, RunCounts& counts, Draws& draw,
                      T& tracer, G g = {}) {
  PhotonState p = StartPhoton(setup, materials, counts, draw, tracer, g);
  while (!(p.E < kEnergyCutoff)) {
    const std::optional<double> choice = Fly(materials, counts, p, draw, tracer, g);
    if (!choice) return;  // left the phantom
    Collide(materials, counts, p, *choice, draw, tracer, g);
  }
  // Absorbed or cut off inside the phantom.
  tracer.ChartBox();
}

// The batch's histories, on the set-up's materials registered here, where
// the compiler sees that each points at the set-up's own tables.
template <class Draws, Tracer T>
[[gnu::flatten]] void RunPhotonHistories(const PhysicsSetUp& setup, RunCounts& counts, Draws& draw, T& tracer,
                                         double n) {
  const MaterialRegistry materials = RegisteredMaterials(setup);
  double i = 1;
  while (i <= n) {
    i = i + 1;
    RunPhotonHistory(setup, materials, counts, draw, tracer);
  }
}

// Whether the tables of the generator's values (and a fine batch's lookups)
// give what the samplers would work out for every material of the registry:
// they are worked out from one material's form factor and S(x), so only
// while it is the one material there.
inline bool ValuesServe(const GeneratorValueTables& values, const MaterialRegistry& materials) {
  const MaterialParams* only = materials.Only();
  return only && values.Fits(*only->Tables);
}

// The batch of `photons` photons on the set-up, counted into `counts`, with
// a given uniform-number source (its latest numbers kept in `randomDraws`)
// and tracer. The count is a double, not rounded: 2.7 sends two photons,
// anything below 1 none. The phantom is kPhantomDepth deep in every batch.
// Whatever runs while the batch yields (a Reset, a new spectrum) is seen by
// the rest of the batch, which reads the set-up and counts in place.
template <class Source, Tracer T>
void RunPhotonBatchWith(const PhysicsSetUp& setup, RunCounts& counts, Source& source,
                        std::array<double, 4>& randomDraws, double photons, T& tracer) {
  const double n = photons;
  tracer.BatchSetUp();
  // The real generator looks up what depends on its value alone, as long as
  // the tables were worked out from this run's data.
  if constexpr (IndexedSource<Source>) {
    const std::shared_ptr<const GeneratorValueTables> values = setup.ValueTables;
    if (values && ValuesServe(*values, RegisteredMaterials(setup))) {
      const std::uint16_t* bins = SpectrumValueBinsFit(setup) ? setup.SpectrumValueBins.Bin.data() : nullptr;
      // Nothing else can draw from the generator while a batch that never
      // yields runs, so it may step ahead of the photons, from any state
      // that the generator's own steps leave.
      if constexpr (requires { T::kNeverYields; } && std::is_same_v<Source, LaggedFibonacciGenerator>) {
        if (GeneratorRunAhead::Follows(source)) {
          {
            RunAheadDraws draw(source, randomDraws, *values, bins);
            RunPhotonHistories(setup, counts, draw, tracer, n);
          }
          tracer.BatchEnd();
          return;
        }
      }
      TabledDraws<Source> draw(source, randomDraws, *values, bins);
      RunPhotonHistories(setup, counts, draw, tracer, n);
      tracer.BatchEnd();
      return;
    }
  }
  DrawSlots<Source> draw(source, randomDraws);
  RunPhotonHistories(setup, counts, draw, tracer, n);
  tracer.BatchEnd();
}

}  // namespace quentra
