#pragma once
// The shipped data files, for tests of the physics data layer and above.
#include <string>

#include "physics_data/data_files.h"

namespace quentra::test {

inline std::string ShippedDataDirectory() { return QUENTRA_DATA_DIR; }

// The shipped tables, loaded once per test binary.
inline const PhysicsTables& ShippedTables() {
  static const PhysicsTables tables = LoadPhysicsTables(ShippedDataDirectory());
  return tables;
}

}  // namespace quentra::test
