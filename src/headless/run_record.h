#pragma once
// The whole result of a run as JSON (settings, generator, seed, photon
// ranges, data, counters, histogram, tallies, exit spectrum), read back and
// added up with others: runs that took different photons of one seed, on
// other processes or machines, add up to the run that takes them all.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "headless/headless_run.h"
#include "headless/parallel_run.h"
#include "numerics/input_error.h"
#include "physics_data/data_files.h"

namespace quentra {

// A result that cannot be read, or that cannot be added to the others. The
// message names the file, and where in it.
class RecordError : public InputError {
 public:
  using InputError::InputError;
};

// A tube entry or the photon count: the text as given and what it reads as.
struct EntryValue {
  std::string Text;
  double Value = 0;
};

// The form of the record this version writes and reads. Form 1 held the
// streams of the program's own generator that seeded runs took before they
// drew from the fine generator; its results add up with no other.
inline constexpr int kRecordFormat = 2;

// The generators as the record names them.
inline constexpr const char* kFineGeneratorName = "philox4x32-10";
inline constexpr const char* kProgramGeneratorName = "program";

// The rule of a run until precise, and whether the run met it.
struct UntilRecord {
  std::string Figure;
  double Relative = 0;
  bool Met = false;
  bool operator==(const UntilRecord&) const = default;
};

struct RunRecord {
  std::string Version;
  EntryValue Kv, Inherent, Al, Cu;
  EntryValue Photons;  // of the invocation; added up, all the ranges' photons
  RunGenerator Generator = RunGenerator::Fine;
  std::optional<std::string> Clock;   // the program's generator's warm-up
  std::optional<std::uint64_t> Seed;  // the fine generator's
  // Ascending and apart; the program's generator runs photons from 0 only.
  std::vector<PhotonRange> PhotonRanges;
  // A run until precise; none for a sum of several results, which was run
  // until nothing.
  std::optional<UntilRecord> Until;
  // The geometry the photons followed; a record written before it was
  // recorded followed the desktop program's, the default.
  Geometry Scene;
  std::vector<std::pair<std::string, std::string>> Data;  // data file, SHA-256 of its bytes
  RunOutcome Outcome;
};

// The data files and the digests of the bytes they were loaded from.
std::vector<std::pair<std::string, std::string>> DataDigests(const LoadedDataFiles& files);

// The record as JSON text, ending in a line feed.
std::string RecordToJson(const RunRecord& record);

// Reads a record written by RecordToJson from `text`; messages start with
// `file`. Refuses text that is not JSON (naming the line and column), that
// nests deeper or holds more values than any result, that gives a key twice
// or a key no record of its format holds, a value of the wrong kind, or
// figures that contradict each other (naming the rule).
RunRecord RecordFromJson(const std::string& text, const std::string& file);

// What merge reads, which is what any run writes. Beside its dose tally a
// result holds some 1600 values in some kilobytes, which these bounds leave
// far behind. A dose tally adds the values of its bins (sums and squares of
// three lists of slabs and of the voxels; two counts, sums and squares a
// pixel) and a few of its own, each written as at most the 39 digits of a
// 128-bit sum in quotes, with its comma, line feed and indent: for the
// largest a run takes (DoseTally::kMostSlabs, kMostVoxels, kMostPixels),
// these bound the record.
inline constexpr std::size_t kMostValuesBesideDose = std::size_t{1} << 20;
inline constexpr std::size_t kMostBytesBesideDose = std::size_t{64} << 20;
inline constexpr std::size_t kMostDoseValueBytes = 48;
constexpr std::size_t DoseRecordValues(const DoseTally::GridSize& n) {
  return static_cast<std::size_t>(2 * (3 * n.Slabs + n.Voxels) + 6 * n.Pixels) + 64;
}
constexpr std::size_t DoseRecordBytes(const DoseTally::GridSize& n) {
  return DoseRecordValues(n) * kMostDoseValueBytes;
}
inline constexpr DoseTally::GridSize kLargestDoseGrid{DoseTally::kMostSlabs, DoseTally::kMostVoxels,
                                                      DoseTally::kMostPixels};
inline constexpr std::size_t kMostRecordValues = kMostValuesBesideDose + DoseRecordValues(kLargestDoseGrid);
// The largest result file read.
inline constexpr std::size_t kMostRecordBytes = kMostBytesBesideDose + DoseRecordBytes(kLargestDoseGrid);

// Reads the record in `file`; refuses, with the system's reason, a file
// that cannot be read, and one larger than kMostRecordBytes as soon as it
// passes that size.
RunRecord ReadRecordFile(const std::string& file);

// The records of `files` added up, each as it is read, so that no more than
// one record and the sum are held at a time. Refuses, naming the file,
// records of other settings, seeds, geometries, data or program versions,
// runs of the program's generator, and two records that hold one photon.
RunRecord MergeRecordFiles(const std::vector<std::string>& files);

}  // namespace quentra
