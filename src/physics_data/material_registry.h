#pragma once
// The materials a photon can cross, each a set of read-only parameters that
// every photon and every thread share, looked up by the small id that the
// photon carries. The registry only points at the tables: whoever registers
// a material keeps its tables alive (and in place) for as long as the
// registry is read.
#include <array>
#include <cstdint>
#include <string>

#include "numerics/expect.h"
#include "numerics/input_error.h"
#include "physics_data/physics_tables.h"

namespace quentra {

// A material's index in the registry.
struct MaterialId {
  std::uint8_t Value = 0;
  friend constexpr bool operator==(MaterialId, MaterialId) = default;
};

// ICRU four-component soft tissue, the phantom's material.
inline constexpr MaterialId kSoftTissue{0};

// What the transport reads of one material: its coefficients on the energy
// grid, squared form factor and incoherent function, with the tables worked
// out from them, all in `Tables`. The coefficients are linear, per cm, so
// the density only names the material they were made for.
struct MaterialParams {
  const char* Name = "";
  double Density = 0.0;  // g/cm^3
  const PhysicsTables* Tables = nullptr;
};

class MaterialRegistry {
 public:
  // Room for the materials of a scene; an id is an index below it.
  static constexpr int kCapacity = 8;

  // Refuses an id beyond the room, one already taken, or no tables.
  void Register(MaterialId id, const MaterialParams& params) {
    QUENTRA_CHECK_INPUT(id.Value < kCapacity, Where(id, params),
                        "the registry holds ids 0 to " + std::to_string(kCapacity - 1) + " only");
    QUENTRA_CHECK_INPUT(!registered_[id.Value], Where(id, params),
                        "the id is taken by " + NameOf(params_[id.Value]) + " already");
    QUENTRA_CHECK_INPUT(params.Tables != nullptr, Where(id, params), "registered without tables");
    params_[id.Value] = params;
    registered_[id.Value] = true;
    ++count_;
  }

  bool Has(MaterialId id) const { return id.Value < kCapacity && registered_[id.Value]; }
  int Count() const { return count_; }
  // The material when it is the only one registered, else null.
  const MaterialParams* Only() const {
    if (count_ != 1) return nullptr;
    for (int i = 0; i < kCapacity; ++i)
      if (registered_[i]) return &params_[i];
    return nullptr;
  }

  // A registered material's parameters; refuses an id that none took.
  const MaterialParams& At(MaterialId id) const {
    QUENTRA_CHECK_INPUT(Has(id), "material " + std::to_string(id.Value), "no material is registered with this id");
    return params_[id.Value];
  }

  // The same lookup for the flights, which only ask for the ids that their
  // geometry gives, each registered before the batch: checked in debug
  // builds alone.
  const MaterialParams& operator[](MaterialId id) const {
    QUENTRA_EXPECT(Has(id));
    return params_[id.Value];
  }

 private:
  static std::string NameOf(const MaterialParams& params) { return params.Name ? params.Name : ""; }
  static std::string Where(MaterialId id, const MaterialParams& params) {
    return "material " + std::to_string(id.Value) + " (" + NameOf(params) + ")";
  }

  std::array<MaterialParams, kCapacity> params_{};
  std::array<bool, kCapacity> registered_{};
  int count_ = 0;
};

}  // namespace quentra
