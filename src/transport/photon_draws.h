#pragma once
// The batch on the fine generator: each photon's history draws from a
// PhotonRandom of its own, keyed by the seed and the photon's index, so that
// photon i's track is the same whichever thread runs it, after whichever
// photons, in a batch that starts wherever. The draws keep the order and the
// slots of the program's generator; only the numbers differ.
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

#include "physics_data/photon_random.h"
#include "run_state/batch_state.h"
#include "transport/photon_batch.h"
#include "transport/tracer.h"

namespace quentra {

// A guide into the cumulative form factor for the coherent sampler's u =
// r * FormFactorCdfMax, by the uniform number r.
using FormFactorGuide = WalkGuide<FirstAbove, 46, 256>;

// What a fine batch looks up in place of a search, each lookup giving the
// search's very result: the energy bin from a guide into the cumulative
// spectrum, the coherent momentum transfer's interval from a guide into the
// form-factor table, S(x) from a lookup over the momentum grid. Made for one
// set-up, and right only while its spectrum and tables stay as they were.
class FineLookups {
 public:
  explicit FineLookups(const PhysicsSetUp& setup);
  // Null where a search gives what a lookup would not.
  const SpectrumGuide* Spectrum() const { return spectrum_ ? &*spectrum_ : nullptr; }
  const FormFactorGuide* FormFactor() const { return formFactor_ ? &*formFactor_ : nullptr; }
  const IncoherentFunctionLookup* Incoherent() const { return incoherent_; }

 private:
  std::optional<SpectrumGuide> spectrum_;
  std::optional<FormFactorGuide> formFactor_;
  // The run's own, worked out with its value tables, when they fit the
  // tables; else one of this batch's.
  std::shared_ptr<const GeneratorValueTables> values_;
  std::optional<IncoherentFunctionLookup> own_;
  const IncoherentFunctionLookup* incoherent_ = nullptr;
};

// Draws for photons firstPhoton, firstPhoton + 1, ...: the batch calls
// StartPhoton() as each history starts, which moves to the next index.
// No value tables: they cover the program's 16 384 values only.
class PhotonDraws {
 public:
  PhotonDraws(std::uint64_t seed, std::uint64_t firstPhoton, const FineLookups* lookups = nullptr)
      : seed_(seed), next_(firstPhoton), random_(seed, firstPhoton), upcoming_(random_), lookups_(lookups) {}

  // The next photon's generator is made as this one starts, so that its
  // first block is worked out beside this history.
  void StartPhoton() {
    random_ = upcoming_;
    upcoming_ = PhotonRandom(seed_, ++next_);
  }
  double Draw(int slot) { return slots_[slot] = random_.NextRandom(); }
  // In (0, 1], for the free path's logarithm: never 0, so no path is capped.
  double DrawPositive(int slot) { return slots_[slot] = random_.NextPositive(); }
  void Store(int slot, double value) { slots_[slot] = value; }

  // The index the next photon to start will take.
  std::uint64_t NextPhoton() const { return next_; }
  // The latest numbers, slots 1..3, as the program's batch keeps them.
  const std::array<double, 4>& Slots() const { return slots_; }

  // The samplers' lookups, null without them.
  const SpectrumGuide* Spectrum() const { return lookups_ ? lookups_->Spectrum() : nullptr; }
  const FormFactorGuide* FormFactor() const { return lookups_ ? lookups_->FormFactor() : nullptr; }
  const IncoherentFunctionLookup* Incoherent() const { return lookups_ ? lookups_->Incoherent() : nullptr; }

 private:
  std::uint64_t seed_;
  std::uint64_t next_;
  PhotonRandom random_;
  PhotonRandom upcoming_;
  const FineLookups* lookups_;
  std::array<double, 4> slots_{};
};

// Throws the std::invalid_argument of a batch whose photons' indices would
// pass 2^64 - 1.
[[noreturn]] void ThrowFinePhotonIndicesWrap(std::uint64_t firstPhoton, std::uint64_t photons);

// The histories as one function, everything they call inlined, as the
// program's batch compiles them: in the desktop program's geometry, and in
// another read at run time. The set-up's materials are registered here,
// where the compiler sees that each points at the set-up's own tables.
template <Tracer T>
[[gnu::flatten]] void RunFinePhotonHistories(const PhysicsSetUp& setup, RunCounts& counts, PhotonDraws& draw, T& tracer,
                                             std::uint64_t photons) {
  const MaterialRegistry materials = RegisteredMaterials(setup);
  for (std::uint64_t j = 0; j < photons; ++j) RunPhotonHistory(setup, materials, counts, draw, tracer);
}
template <Tracer T>
[[gnu::flatten]] void RunFinePhotonHistories(const PhysicsSetUp& setup, RunCounts& counts, PhotonDraws& draw, T& tracer,
                                             std::uint64_t photons, RunGeometry g) {
  const MaterialRegistry materials = RegisteredMaterials(setup);
  // The flights look the block's material up unchecked.
  static_cast<void>(materials.At(MaterialIn(kBlock, g)));
  for (std::uint64_t j = 0; j < photons; ++j) RunPhotonHistory(setup, materials, counts, draw, tracer, g);
}

// `photons` photons on the set-up, counted into `counts`, photon j of the
// batch (from 0) taking index firstPhoton + j, with the lookups given (none:
// the searches), in the geometry given. A run split into batches at any
// points, each given its first photon's index, follows the same histories
// as one batch. The indices must not wrap around 2^64, where histories
// would repeat. The desktop program's geometry runs on its constants, as
// fast as ever; any other is read as the photons run.
template <Tracer T>
void RunFinePhotonBatchWith(const PhysicsSetUp& setup, RunCounts& counts, std::uint64_t seed, std::uint64_t firstPhoton,
                            std::uint64_t photons, T& tracer, const FineLookups* lookups,
                            const Geometry& geometry = {}) {
  if (photons != 0 && photons - 1 > std::numeric_limits<std::uint64_t>::max() - firstPhoton)
    ThrowFinePhotonIndicesWrap(firstPhoton, photons);
  // The lookups are worked out from one material's tables.
  if (lookups && !RegisteredMaterials(setup).Only()) lookups = nullptr;
  tracer.BatchSetUp();
  PhotonDraws draw(seed, firstPhoton, lookups);
  if (geometry == Geometry{}) {
    RunFinePhotonHistories(setup, counts, draw, tracer, photons);
  } else {
    // Only a tracer that can tell one phantom from another follows another.
    if constexpr (requires(const PhotonState& p, const ScenePoint& q) { tracer.Leave(p, q, 1.0, 1.0, 1.0); })
      RunFinePhotonHistories(setup, counts, draw, tracer, photons, RunGeometry(geometry));
    else throw std::invalid_argument("this batch follows the desktop program's geometry only");
  }
  tracer.BatchEnd();
}

// The batch with lookups of its own. They hold only while nothing else can
// change the set-up, that is while the batch never yields; a run of many
// batches on one set-up makes them once (RunFinePhotonBatchWith).
template <Tracer T>
void RunFinePhotonBatch(const PhysicsSetUp& setup, RunCounts& counts, std::uint64_t seed, std::uint64_t firstPhoton,
                        std::uint64_t photons, T& tracer, const Geometry& geometry = {}) {
  std::optional<FineLookups> lookups;
  if constexpr (requires { T::kNeverYields; }) lookups.emplace(setup);
  RunFinePhotonBatchWith(setup, counts, seed, firstPhoton, photons, tracer, lookups ? &*lookups : nullptr, geometry);
}

}  // namespace quentra
