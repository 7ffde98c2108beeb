// The registry of materials: each id taken once, by a material with tables,
// and only registered ids looked up.
#include "physics_data/material_registry.h"

#include <gtest/gtest.h>

#include <string>

namespace quentra {
namespace {

// The tests compare only the address of the tables, so zero-filled ones do; at namespace scope
// they outlive each registry that points to them.
const PhysicsTables kTables{};
constexpr MaterialId kWater{1};

TEST(MaterialRegistry, LooksUpEachMaterialByItsId) {
  const PhysicsTables other{};
  MaterialRegistry m;
  m.Register(kSoftTissue, {"tissue", 1.00, &kTables});
  // With a single material Only gives the registry's own entry, at the same address as At, not a
  // copy.
  EXPECT_EQ(m.Only(), &m.At(kSoftTissue));
  m.Register(kWater, {"water", 1.00, &other});
  EXPECT_EQ(m.At(kSoftTissue).Tables, &kTables);
  EXPECT_EQ(m.At(kWater).Tables, &other);
  EXPECT_EQ(&m[kWater], &m.At(kWater));
  EXPECT_EQ(m.Count(), 2);
  EXPECT_EQ(m.Only(), nullptr);  // the value tables serve one material only
  // Id 2 lies within the room but is free, 255 lies past it; Has answers false for both instead of
  // throwing.
  EXPECT_FALSE(m.Has(MaterialId{2}));
  EXPECT_FALSE(m.Has(MaterialId{255}));
}

// Each refusal names the id, the material and why.
TEST(MaterialRegistry, RefusesWhatWouldMakeAnIdAmbiguousOrEmpty) {
  struct Case {
    const char* Name;
    MaterialId Id;
    MaterialParams Params;
    const char* Message;
  };
  const Case cases[] = {
      {"id taken", kSoftTissue, {"water", 1.00, &kTables}, "material 0 (water): the id is taken by tissue already"},
      {"id beyond the room",
       MaterialId{MaterialRegistry::kCapacity},
       {"bone", 1.92, &kTables},
       "material 8 (bone): the registry holds ids 0 to 7 only"},
      {"no tables", kWater, {"water", 1.00, nullptr}, "material 1 (water): registered without tables"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new registry for each case, so that one refusal cannot affect the next.
    MaterialRegistry m;
    m.Register(kSoftTissue, {"tissue", 1.00, &kTables});
    try {
      m.Register(c.Id, c.Params);
      ADD_FAILURE() << "registered";
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
    // A refused registration leaves the registry as it was: one material, and id 0 still held by
    // tissue, not by the water that asked for it.
    EXPECT_EQ(m.Count(), 1);
    EXPECT_EQ(m.At(kSoftTissue).Name, std::string("tissue"));
  }
}

TEST(MaterialRegistry, RefusesAnIdNoMaterialTook) {
  MaterialRegistry m;
  m.Register(kSoftTissue, {"tissue", 1.00, &kTables});
  // A free id within the room, the first id past it and one far past it must all give the same
  // message.
  for (const MaterialId id : {kWater, MaterialId{MaterialRegistry::kCapacity}, MaterialId{255}}) {
    SCOPED_TRACE(id.Value);
    try {
      (void)m.At(id);
      ADD_FAILURE() << "looked up";
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()),
                "material " + std::to_string(id.Value) + ": no material is registered with this id");
    }
  }
}

}  // namespace
}  // namespace quentra
