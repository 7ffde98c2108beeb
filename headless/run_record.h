#pragma once
// The whole result of a run as JSON (settings, seed, streams, data, counters,
// histogram, tallies, exit spectrum), read back and added up with others:
// runs that took different streams of one seed, on other processes or
// machines, add up to the run that takes them all.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "headless/parallel_run.h"
#include "physics_data/data_files.h"

namespace quentra::cli {

// A result that cannot be read, or that cannot be added to the others. The
// message names the file, and where in it.
class RecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A tube entry or the photon count: the text as given and what it reads as.
struct EntryValue {
  std::string text;
  double value = 0;
};

// Streams first .. first + count - 1 of a seed.
struct StreamSpan {
  std::uint64_t first = 0;
  std::uint64_t count = 1;
};

struct RunRecord {
  std::string version;
  EntryValue kv, inherent, al, cu;
  EntryValue photons;                 // of the invocation, over all its streams
  std::optional<std::string> clock;   // the warm-up's; none: a local time not recorded
  std::optional<std::uint64_t> seed;  // none: the desktop program's one stream
  std::vector<StreamSpan> streams;    // ascending, apart
  // One entry when every stream ran the same photons, else one per stream in
  // the order of `streams`.
  std::vector<std::int64_t> photonsPerStream;
  std::vector<std::pair<std::string, std::string>> data;  // data file, SHA-256 of its bytes
  RunOutcome outcome;
};

// The data files and the digests of the bytes they were loaded from.
std::vector<std::pair<std::string, std::string>> DataDigests(const LoadedDataFiles& files);

// The record as JSON text, ending in a line feed.
std::string RecordToJson(const RunRecord& record);

// Reads a record written by RecordToJson from `text`; messages start with
// `file`. Refuses text that is not JSON (naming the line and column), that
// nests deeper or holds more values than any result, that gives a key twice,
// a value of the wrong kind, or figures that contradict each other (naming
// the rule).
RunRecord RecordFromJson(const std::string& text, const std::string& file);

// The largest result file read: a result holds some kilobytes.
inline constexpr std::size_t kMostRecordBytes = std::size_t{64} << 20;

// Reads the record in `file`; refuses, with the system's reason, a file
// that cannot be read, and one larger than kMostRecordBytes as soon as it
// passes that size.
RunRecord ReadRecordFile(const std::string& file);

// The records of `files` added up. Refuses, naming the file, records of other
// settings, seeds, photons per stream, data or program versions, and two
// records that hold one stream.
RunRecord MergeRecords(const std::vector<RunRecord>& records, const std::vector<std::string>& files);

}  // namespace quentra::cli
