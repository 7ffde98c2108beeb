/*
 * Turns the result of a simulation run into JSON text and back, and adds several such records up
 * into one. RecordToJson and RecordFromJson share the name tables and the layout, so a key changed
 * in one must change in the other. Reading goes through Reader, which checks type and range and
 * throws RecordError with the file and the path of the wrong value. MergeRecords first refuses
 * records that do not belong to one run, then joins their stream ranges, and only then adds up the
 * tallies with overflow checks.
 */
#include "cli/run_record.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "cli/sha256.h"
#include "control/text_number.h"
#include "physics_data/data_files.h"

namespace quentra::cli {
namespace {

using Json = nlohmann::ordered_json;

// The highest stream number, 2^32 - 1. Streams count from 0, so a range may hold up to 2^32 of
// them, one more than 32 bits can hold; hence the 64-bit type.
constexpr std::uint64_t kLastStream = 4294967295u;
// The order is that of RunOutcome::counts: writing, reading and merging all pair name i with
// counts[i].
constexpr const char* kCounterNames[5] = {"incident", "transmitted", "photoelectric", "coherent", "incoherent"};
// Position k names column k of exitFace and exitSpectrum. The names are used bare under
// "exit_spectrum" and with "exit_" in front under "tally".
constexpr const char* kKindNames[ScatterTally::kKinds] = {"primary", "single_incoherent", "single_coherent",
                                                         "multiple"};
// This order is also the order of RunRecord::data, which MergeRecords compares position by
// position.
constexpr const char* kDataNames[4] = {kTissueFile, kTungstenFile, kAluminumFile, kCopperFile};

// A figure that may have no value (x/0) is null.
Json Figure(double x) { return std::isfinite(x) ? Json(x) : Json(nullptr); }

// Keeps the text beside the number. JSON has no infinity, so such a value goes out as null, and
// Reader::Entry turns null back into infinity.
Json Entry(const EntryValue& e) { return Json{{"text", e.text}, {"value", Figure(e.value)}}; }

Json Counts(const std::int64_t* begin, std::size_t n) { return Json(std::vector<std::int64_t>(begin, begin + n)); }

// A single range is written as a plain object, several as an array of objects; RecordFromJson
// accepts both forms.
Json Streams(const std::vector<StreamSpan>& spans) {
  auto span = [](const StreamSpan& s) { return Json{{"first", s.first}, {"count", s.count}}; };
  if (spans.size() == 1) return span(spans[0]);
  Json list = Json::array();
  for (const StreamSpan& s : spans) list.push_back(span(s));
  return list;
}

// Reads one file's record, saying where a value is wrong.
class Reader {
 public:
  explicit Reader(const std::string& file) : file_(file) {}

  // Being noreturn, it lets Whole end in a call to it without returning a value.
  [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
    throw RecordError(file_ + ": " + where + ": " + what);
  }
  static std::string Shown(const Json& v) {
    std::string text = v.dump();
    // Keeps a message short when the wrong value is a long array or object: 37 characters and
    // three dots make 40.
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
  }

  // Returns a reference into the parsed document, which must therefore outlive it. An empty
  // `where` means the top level, where the path is the name alone.
  const Json& Member(const Json& object, const std::string& where, const char* name) const {
    const std::string path = where.empty() ? name : where + "." + name;
    // Tested before the search, because find on a value that is no object returns end() and the
    // message would wrongly say that the member is missing.
    if (!object.is_object()) Fail(where.empty() ? "the file" : where, "wants an object, not " + Shown(object));
    const auto it = object.find(name);
    if (it == object.end()) Fail(path, "is missing");
    return *it;
  }
  static std::string Path(const std::string& where, const char* name) {
    return where.empty() ? name : where + "." + name;
  }

  std::string Text(const Json& v, const std::string& where) const {
    if (!v.is_string()) Fail(where, "wants a string, not " + Shown(v));
    return v.get<std::string>();
  }

  // Accepts JSON integers only: 5 passes, while 5.0 is stored as floating point and is refused
  // even though it is whole.
  std::uint64_t Whole(const Json& v, const std::string& where, std::uint64_t most) const {
    if (v.is_number_unsigned() && v.get<std::uint64_t>() <= most) return v.get<std::uint64_t>();
    // The parser stores non-negative integers as unsigned, so this branch serves signed values. An
    // unsigned value above `most` also gets here and still fails: from 2^63 on it turns negative
    // in the conversion, and below that it is compared with `most` again.
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0) {
      const auto n = static_cast<std::uint64_t>(v.get<std::int64_t>());
      if (n <= most) return n;
    }
    Fail(where, "wants a whole number from 0 to " + std::to_string(most) + ", not " + Shown(v));
  }
  // The limit is the largest signed 64-bit value, so the cast cannot turn a count negative.
  std::int64_t Count(const Json& v, const std::string& where) const {
    return static_cast<std::int64_t>(Whole(v, where, std::numeric_limits<std::int64_t>::max()));
  }

  // An array of 301 counts, one per bin.
  void Bins(const Json& v, const std::string& where, std::int64_t* out, std::size_t stride) const {
    if (!v.is_array() || v.size() != 301) Fail(where, "wants an array of 301 counts (bins 0 to 300)");
    // A stride of 1 fills a plain array. A stride of kKinds puts count k into row k of a table
    // with kKinds columns, always in the same column.
    for (std::size_t k = 0; k <= 300; ++k) out[k * stride] = Count(v[k], where + "[" + std::to_string(k) + "]");
  }

  EntryValue Entry(const Json& object, const std::string& where, const char* name) const {
    const Json& e = Member(object, where, name);
    const std::string path = Path(where, name);
    EntryValue out;
    out.text = Text(Member(e, path, "text"), path + ".text");
    const Json& value = Member(e, path, "value");
    if (value.is_null()) out.value = std::numeric_limits<double>::infinity();
    else if (value.is_number()) out.value = value.get<double>();
    else Fail(path + ".value", "wants a number or null, not " + Shown(value));
    return out;
  }

  // Energy sums travel as strings of digits, since they can exceed 64 bits and a floating-point
  // JSON number would drop their last digits.
  EnergySum Energy(const Json& v, const std::string& where) const {
    const std::string digits = Text(v, where);
    const auto sum = EnergySum::FromDecimal(digits);
    if (!sum) Fail(where, "wants decimal digits of a whole number below 2^128, not " + Shown(v));
    return *sum;
  }

  StreamSpan Span(const Json& v, const std::string& where) const {
    StreamSpan s;
    s.first = Whole(Member(v, where, "first"), where + ".first", kLastStream);
    // The limit is one higher than for `first`, since a range from 0 may hold all 2^32 streams.
    s.count = Whole(Member(v, where, "count"), where + ".count", kLastStream + 1);
    if (s.count == 0) Fail(where + ".count", "wants at least 1 stream, not 0");
    // The zero count is already refused, so the subtraction cannot wrap, and both terms are far
    // too small to overflow 64 bits. From first 4294967290, a count of 6 ends exactly on the last
    // stream and passes; 7 is refused.
    if (s.first + s.count - 1 > kLastStream)
      Fail(where, "streams " + std::to_string(s.first) + " to " + std::to_string(s.first + s.count - 1) +
                      " run past the last stream, 4294967295");
    return s;
  }

 private:
  // Held by reference: the file name must outlive the Reader.
  const std::string& file_;
};

// A stream that appears in two ranges counts twice here; overlaps are looked for only in
// MergeRecords.
std::uint64_t StreamCount(const RunRecord& r) {
  std::uint64_t n = 0;
  for (const StreamSpan& s : r.streams) n += s.count;
  return n;
}

// Whether two entries read as the same number (texts that read as infinity
// or not at all must match as texts).
bool SameEntry(const EntryValue& a, const EntryValue& b) {
  // Two entries with the texts "80" and "80.0" and the value 80 match, so a different spelling
  // does not keep results apart.
  if (std::isfinite(a.value) && std::isfinite(b.value)) return a.value == b.value;
  return a.text == b.text;
}

// The sum is left wrapped when this throws. That does no harm, since MergeRecords adds into its
// own copy and the exception discards it.
void AddCount(std::int64_t& sum, std::int64_t term, const std::string& file, const std::string& what) {
  if (__builtin_add_overflow(sum, term, &sum)) throw RecordError(file + ": adding it up overflows " + what);
}

void AddEnergy(EnergySum& sum, const EnergySum& term, const std::string& file, const std::string& what) {
  // Asks whether the sum would pass the largest value without forming it, as unsigned addition
  // would wrap silently. In 8 bits, 200 + 60 is caught because 200 > 255 - 60 = 195.
  if (sum.units > ~EnergySum::Units{0} - term.units) throw RecordError(file + ": adding it up overflows " + what);
  sum.Add(term);
}

}  // namespace

// Pairs each digest with the bare file name, without the directory, so records made with the same
// data in different directories still compare equal.
std::vector<std::pair<std::string, std::string>> DataDigests(const std::string& dataDirectory) {
  std::vector<std::pair<std::string, std::string>> digests;
  for (const char* name : kDataNames) digests.emplace_back(name, Sha256OfFile(DataFilePath(dataDirectory, name)));
  return digests;
}

// The ordered JSON type keeps members in the order they are assigned here. Derived figures, such
// as interactions_per_photon and exit_scatter_to_primary, are written for the reader's use;
// RecordFromJson does not read them back, and a merged record gets them computed anew from its
// sums.
std::string RecordToJson(const RunRecord& r) {
  const RunOutcome& o = r.outcome;
  const ScatterTally& t = o.tally;
  Json j;
  j["program"] = "quentra-sim";
  j["version"] = r.version;
  j["settings"] = Json{{"kv", Entry(r.kv)},
                       {"inherent", Entry(r.inherent)},
                       {"al", Entry(r.al)},
                       {"cu", Entry(r.cu)},
                       {"clock", r.clock ? Json(*r.clock) : Json(nullptr)},
                       {"photons", Entry(r.photons)}};
  j["seed"] = r.seed ? Json(*r.seed) : Json(nullptr);
  j["streams"] = Streams(r.streams);
  // A single number stands for every stream; an array has one count per stream.
  j["photons_per_stream"] = r.photonsPerStream.size() == 1 ? Json(r.photonsPerStream[0]) : Json(r.photonsPerStream);
  Json data = Json::object();
  for (const auto& [name, digest] : r.data) data[name] = Json{{"sha256", digest}};
  j["data"] = data;
  Json counters = Json::object();
  for (int i = 0; i < 5; ++i) counters[kCounterNames[i]] = o.counts[i];
  const std::optional<double> interactions = o.InteractionsPerPhoton();
  counters["interactions_per_photon"] = interactions ? Figure(*interactions) : Json(nullptr);
  j["counters"] = counters;
  j["histogram"] = Counts(o.histogram.data(), o.histogram.size());
  Json tally = Json::object();
  for (int k = 0; k < ScatterTally::kKinds; ++k) tally[std::string("exit_") + kKindNames[k]] = t.exitFace[k];
  tally["left_entrance_face"] = t.entranceFace;
  tally["left_sides"] = t.sides;
  tally["incident"] = t.incident;
  tally["energy_unit_keV"] = 1 / EnergySum::kUnitsPerKeV;
  tally["incident_energy_units"] = t.incidentEnergy.Decimal();
  tally["leaving_energy_units"] = t.leavingEnergy.Decimal();
  tally["exit_scatter_to_primary"] = Figure(t.ScatterToPrimary());
  tally["energy_imparted_per_photon_keV"] = t.ImpartedPerPhoton();
  j["tally"] = tally;
  Json spectrum = Json::object();
  for (int k = 0; k < ScatterTally::kKinds; ++k) {
    // The table is indexed by bin first and kind second, but the file has one array per kind, so
    // each column is gathered into an array of its own.
    std::vector<std::int64_t> bins(301);
    for (int i = 0; i <= 300; ++i) bins[i] = t.exitSpectrum[i][k];
    spectrum[kKindNames[k]] = bins;
  }
  j["exit_spectrum"] = spectrum;
  return j.dump(1) + "\n";
}

// Every member it looks up is required, and the first wrong one ends the reading with a
// RecordError. Members it does not look up are ignored.
RunRecord RecordFromJson(const std::string& text, const std::string& file) {
  Json j;
  try {
    j = Json::parse(text);
  } catch (const Json::parse_error& e) {
    // "[json.exception.parse_error.101] parse error at line 3, column 5: ..."
    std::string what = e.what();
    // Drops the library's tag in brackets and keeps the readable part with line and column; a
    // message without the tag stays whole.
    if (const auto end = what.find("] "); end != std::string::npos) what = what.substr(end + 2);
    throw RecordError(file + ": not JSON: " + what);
  }
  const Reader in(file);
  // Comes first so that some other JSON file is told what it is not, rather than which member it
  // lacks. The contains test must precede [], which would insert a missing member into this
  // non-const object.
  if (!j.is_object() || !j.contains("program") || j["program"] != "quentra-sim")
    throw RecordError(file + ": not a result of quentra-sim run (no \"program\": \"quentra-sim\")");
  RunRecord r;
  r.version = in.Text(in.Member(j, "", "version"), "version");
  const Json& settings = in.Member(j, "", "settings");
  r.kv = in.Entry(settings, "settings", "kv");
  r.inherent = in.Entry(settings, "settings", "inherent");
  r.al = in.Entry(settings, "settings", "al");
  r.cu = in.Entry(settings, "settings", "cu");
  r.photons = in.Entry(settings, "settings", "photons");
  if (const Json& clock = in.Member(settings, "settings", "clock"); !clock.is_null())
    r.clock = in.Text(clock, "settings.clock");
  if (const Json& seed = in.Member(j, "", "seed"); !seed.is_null())
    r.seed = in.Whole(seed, "seed", std::numeric_limits<std::uint64_t>::max());

  const Json& streams = in.Member(j, "", "streams");
  if (streams.is_array()) {
    // Without a range, an empty photons_per_stream would match the stream count of 0 and leave
    // photonsPerStream empty, while MergeRecords relies on its first element.
    if (streams.empty()) in.Fail("streams", "wants at least one range of streams");
    for (std::size_t i = 0; i < streams.size(); ++i)
      r.streams.push_back(in.Span(streams[i], "streams[" + std::to_string(i) + "]"));
  } else {
    r.streams.push_back(in.Span(streams, "streams"));
  }
  const Json& photons = in.Member(j, "", "photons_per_stream");
  if (photons.is_array()) {
    // The streams must have been read by now, since they set the length wanted here.
    if (photons.size() != StreamCount(r))
      in.Fail("photons_per_stream", "wants one count per stream (" + std::to_string(StreamCount(r)) + "), not " +
                                        std::to_string(photons.size()));
    for (std::size_t i = 0; i < photons.size(); ++i)
      r.photonsPerStream.push_back(in.Count(photons[i], "photons_per_stream[" + std::to_string(i) + "]"));
  } else {
    r.photonsPerStream.push_back(in.Count(photons, "photons_per_stream"));
  }

  const Json& data = in.Member(j, "", "data");
  // Follows the table rather than the file, so the positions agree between records whatever order
  // the file lists them in.
  for (const char* name : kDataNames) {
    const std::string where = std::string("data.") + name;
    const std::string digest = in.Text(in.Member(in.Member(data, "data", name), where, "sha256"), where + ".sha256");
    r.data.emplace_back(name, digest);
  }

  RunOutcome& o = r.outcome;
  const Json& counters = in.Member(j, "", "counters");
  for (int i = 0; i < 5; ++i) {
    const char* name = kCounterNames[i];
    o.counts[i] = in.Count(in.Member(counters, "counters", name), std::string("counters.") + name);
  }
  in.Bins(in.Member(j, "", "histogram"), "histogram", o.histogram.data(), 1);
  const Json& tally = in.Member(j, "", "tally");
  ScatterTally& t = o.tally;
  auto count = [&](const char* name) {
    return in.Count(in.Member(tally, "tally", name), std::string("tally.") + name);
  };
  // The temporary string lives until the end of the full expression, so its c_str() stays valid
  // during the call.
  for (int k = 0; k < ScatterTally::kKinds; ++k) t.exitFace[k] = count((std::string("exit_") + kKindNames[k]).c_str());
  t.entranceFace = count("left_entrance_face");
  t.sides = count("left_sides");
  t.incident = count("incident");
  t.incidentEnergy = in.Energy(in.Member(tally, "tally", "incident_energy_units"), "tally.incident_energy_units");
  t.leavingEnergy = in.Energy(in.Member(tally, "tally", "leaving_energy_units"), "tally.leaving_energy_units");
  const Json& spectrum = in.Member(j, "", "exit_spectrum");
  // Starts at row 0 of column k and steps one row at a time, undoing the regrouping by kind in
  // RecordToJson.
  for (int k = 0; k < ScatterTally::kKinds; ++k)
    in.Bins(in.Member(spectrum, "exit_spectrum", kKindNames[k]), std::string("exit_spectrum.") + kKindNames[k],
            &t.exitSpectrum[0][k], ScatterTally::kKinds);
  return r;
}

// Needs at least one record, and files[i] must name the source of records[i]. A single record is
// accepted too: its ranges are sorted and joined and its photons recomputed. The arguments are not
// changed, and any refusal is thrown before a result exists.
RunRecord MergeRecords(const std::vector<RunRecord>& records, const std::vector<std::string>& files) {
  const RunRecord& a = records.at(0);
  const std::string& aFile = files.at(0);
  auto refuse = [&](const std::string& file, const std::string& what) { throw RecordError(file + ": " + what); };
  // A single value already holds for every stream. Once a longer list passes, its first element
  // speaks for all: 1000, 1000, 2000 is refused, 1000, 1000 is not.
  auto uneven = [&](const RunRecord& r, const std::string& file) {
    if (r.photonsPerStream.size() == 1) return;
    const auto [least, most] = std::minmax_element(r.photonsPerStream.begin(), r.photonsPerStream.end());
    if (*least != *most)
      refuse(file, "its streams ran different photons (" + std::to_string(*most) + " and " + std::to_string(*least) +
                       "); only results whose streams each ran the same photons add up to one run");
  };
  uneven(a, aFile);
  for (std::size_t i = 1; i < records.size(); ++i) {
    const RunRecord& b = records[i];
    const std::string& file = files[i];
    const std::string theirs = "differs from " + aFile + "'s ";
    if (b.version != a.version) refuse(file, "written by quentra-sim " + b.version + ", " + aFile + " by " + a.version);
    for (std::size_t d = 0; d < a.data.size(); ++d)
      if (b.data[d] != a.data[d]) refuse(file, "its data file " + b.data[d].first + " " + theirs + "(other SHA-256)");
    const auto seedText = [](const std::optional<std::uint64_t>& s) { return s ? std::to_string(*s) : "none"; };
    if (b.seed != a.seed) refuse(file, "seed " + seedText(b.seed) + " " + theirs + seedText(a.seed));
    // The photons entry is left out on purpose: it depends on how many streams a record holds, and
    // it is computed anew at the end.
    const std::pair<const char*, const EntryValue RunRecord::*> entries[] = {
        {"kv", &RunRecord::kv}, {"inherent", &RunRecord::inherent}, {"al", &RunRecord::al}, {"cu", &RunRecord::cu}};
    for (const auto& [name, entry] : entries)
      if (!SameEntry(b.*entry, a.*entry))
        refuse(file, std::string("--") + name + " \"" + (b.*entry).text + "\" " + theirs + "\"" + (a.*entry).text +
                         "\"");
    const auto clockText = [](const std::optional<std::string>& c) { return c ? *c : std::string("the local time"); };
    if (b.clock != a.clock) refuse(file, "clock " + clockText(b.clock) + " " + theirs + clockText(a.clock));
    uneven(b, file);
    if (b.photonsPerStream[0] != a.photonsPerStream[0])
      refuse(file, "its streams ran " + std::to_string(b.photonsPerStream[0]) + " photons each, " + aFile + "'s " +
                       std::to_string(a.photonsPerStream[0]));
  }

  // No stream twice: every range, in order of its first stream.
  struct Held {
    StreamSpan span;
    // Index into records and files, so that an overlap can name the files on both sides.
    std::size_t file;
  };
  std::vector<Held> held;
  for (std::size_t i = 0; i < records.size(); ++i)
    for (const StreamSpan& s : records[i].streams) held.push_back({s, i});
  // Stable, so ranges with the same first stream stay in the order of the files and the message
  // about them names the earlier file first.
  std::stable_sort(held.begin(), held.end(), [](const Held& x, const Held& y) { return x.span.first < y.span.first; });
  // Takes over the settings, seed, digests and tallies of the first record, which is why the
  // adding below starts at record 1.
  RunRecord sum = a;
  sum.streams.clear();
  // Joins ranges that touch: {0, 10}, {10, 5} and {20, 5}, as first and count, become {0, 15} and
  // {20, 5}. Comparing with the last joined range is enough, because the ranges are sorted and
  // none before it reaches further.
  for (std::size_t i = 0; i < held.size(); ++i) {
    const StreamSpan& s = held[i].span;
    if (!sum.streams.empty()) {
      StreamSpan& last = sum.streams.back();
      const std::uint64_t end = last.first + last.count;  // one past the last stream so far
      if (s.first < end) {
        // The last range may be joined from several files, so the original range that holds this
        // stream is looked up. One exists, as joined ranges have no gaps, and the result can be
        // dereferenced. After {0, 10} and {10, 5}, a range starting at 12 leads to the second.
        const Held& before = *std::find_if(held.begin(), held.begin() + i, [&](const Held& h) {
          return h.span.first <= s.first && s.first < h.span.first + h.span.count;
        });
        const std::string stream = "stream " + std::to_string(s.first);
        if (before.file == held[i].file) refuse(files[held[i].file], "holds " + stream + " twice");
        throw RecordError(files[before.file] + " and " + files[held[i].file] + " both hold " + stream);
      }
      if (s.first == end) {
        last.count += s.count;
        continue;
      }
    }
    sum.streams.push_back(s);
  }

  // Added up in the order given: the sums are exact, so any order gives them.
  RunOutcome& o = sum.outcome;
  for (std::size_t i = 1; i < records.size(); ++i) {
    const RunOutcome& b = records[i].outcome;
    const std::string& file = files[i];
    for (int c = 0; c < 5; ++c) AddCount(o.counts[c], b.counts[c], file, std::string("counters.") + kCounterNames[c]);
    for (int k = 0; k <= 300; ++k) AddCount(o.histogram[k], b.histogram[k], file, "the histogram");
    ScatterTally& t = o.tally;
    const ScatterTally& u = b.tally;
    for (int k = 0; k < ScatterTally::kKinds; ++k) AddCount(t.exitFace[k], u.exitFace[k], file, "the exit face");
    AddCount(t.entranceFace, u.entranceFace, file, "tally.left_entrance_face");
    AddCount(t.sides, u.sides, file, "tally.left_sides");
    AddCount(t.incident, u.incident, file, "tally.incident");
    AddEnergy(t.incidentEnergy, u.incidentEnergy, file, "tally.incident_energy_units");
    AddEnergy(t.leavingEnergy, u.leavingEnergy, file, "tally.leaving_energy_units");
    for (int e = 0; e <= 300; ++e)
      for (int k = 0; k < ScatterTally::kKinds; ++k)
        AddCount(t.exitSpectrum[e][k], u.exitSpectrum[e][k], file, "the exit spectrum");
  }

  // The photons of the merged run: every stream's, as one invocation of all
  // of them would have been asked for.
  std::uint64_t streams = 0;
  for (const StreamSpan& s : sum.streams) streams += s.count;
  sum.photonsPerStream.assign(1, a.photonsPerStream[0]);
  std::int64_t total = 0;
  // There are at most 2^32 distinct streams, so the cast is exact, but the product can overflow:
  // 2^31 photons in each of 2^32 streams make 2^63, one more than fits.
  if (__builtin_mul_overflow(a.photonsPerStream[0], static_cast<std::int64_t>(streams), &total))
    throw RecordError("the photons of all streams together overflow a 64-bit count");
  sum.photons = EntryValue{NumberToText(total), static_cast<double>(total)};
  return sum;
}

}  // namespace quentra::cli
