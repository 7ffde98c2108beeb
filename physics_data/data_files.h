#pragma once
// Reading ICRU.dat, Tungsten.dat, Aluminum.dat and Copper.dat.
#include <stdexcept>
#include <string>

#include "physics_data/physics_tables.h"

namespace quentra {

// A data file that is missing, ends early, holds something that is not a
// number, or breaks what the physics relies on. The message names the file
// and the position of the offending number.
class DataFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kTissueFile = "ICRU.dat";
inline constexpr const char* kTungstenFile = "Tungsten.dat";
inline constexpr const char* kAluminumFile = "Aluminum.dat";
inline constexpr const char* kCopperFile = "Copper.dat";

// A data file's path in `directory` (empty: the working directory).
std::string DataFilePath(const std::string& directory, const char* name);

// Loads all four files from `directory` (empty: the working directory), in
// the order ICRU, tungsten, aluminium, copper. Either every table is filled
// and checked, or DataFileError is thrown and nothing is returned.
PhysicsTables LoadPhysicsTables(const std::string& directory);

// One file each, for tests and tools.
void LoadTissueFile(const std::string& path, PhysicsTables& tables);
void LoadMetalFile(const std::string& path, std::array<double, 301>& mu);

}  // namespace quentra
