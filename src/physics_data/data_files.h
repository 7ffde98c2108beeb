#pragma once
// Reading ICRU.dat, Tungsten.dat, Aluminum.dat and Copper.dat.
#include <array>
#include <stdexcept>
#include <string>

#include "numerics/input_error.h"
#include "physics_data/physics_tables.h"

namespace quentra {

// A data file that is missing or unreadable, ends early, holds something
// that is not a number or more than it declares, or breaks what the physics
// relies on. The message names the file and the position of the offending
// number, or the system's reason.
class DataFileError : public InputError {
 public:
  // What kind of fault, and where, for a reader that words it in another
  // language; the message itself stays as it is.
  enum class Fault { Other, CannotOpen, ReadFailed, EndsEarly, TooLong, NotANumber, BadValue };
  using InputError::InputError;
  DataFileError(const std::string& message, Fault fault, long line = 0, long column = 0)
      : InputError(message), fault_(fault), line_(line), column_(column) {}
  Fault fault() const { return fault_; }
  // From 1; 0 for a fault that lies at no one place (NotANumber and BadValue
  // have one, and so has TooLong when text follows the last number).
  long line() const { return line_; }
  long column() const { return column_; }

 private:
  Fault fault_ = Fault::Other;
  long line_ = 0, column_ = 0;
};

inline constexpr const char* kTissueFile = "ICRU.dat";
inline constexpr const char* kTungstenFile = "Tungsten.dat";
inline constexpr const char* kAluminumFile = "Aluminum.dat";
inline constexpr const char* kCopperFile = "Copper.dat";
// The four, in the order they are loaded.
inline constexpr const char* kDataFiles[4] = {kTissueFile, kTungstenFile, kAluminumFile, kCopperFile};

// A data file's path in `directory` (empty: the working directory).
std::string DataFilePath(const std::string& directory, const char* name);

// A data file's name and every byte that was read from it: what the tables
// were loaded from, and so what tells these data from others (a second read
// of the file could find other bytes).
struct LoadedDataFile {
  const char* Name = "";
  std::string Bytes;
};
using LoadedDataFiles = std::array<LoadedDataFile, 4>;

// Loads all four files from `directory` (empty: the working directory), in
// the order ICRU, tungsten, aluminium, copper. Either every table is filled
// and checked, or DataFileError is thrown and nothing is returned. When
// `loaded` is given, each file is read to its end, once, and its bytes are
// stored there in the same order.
PhysicsTables LoadPhysicsTables(const std::string& directory, LoadedDataFiles* loaded = nullptr);

// One file each, for tests and tools; `bytes`, when given, receives every
// byte of the file (read to its end).
void LoadTissueFile(const std::string& path, PhysicsTables& tables, std::string* bytes = nullptr);
void LoadMetalFile(const std::string& path, std::array<double, 301>& mu, std::string* bytes = nullptr);

}  // namespace quentra
