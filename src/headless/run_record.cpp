#include "headless/run_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "headless/cli_options.h"
#include "headless/record_reader.h"
#include "headless/run_figures.h"
#include "headless/sha256.h"
#include "headless/tally_record.h"
#include "physics_data/data_files.h"
#include "physics_data/message_text.h"
#include "run_state/text_number.h"
#include "transport/dose_tally.h"

namespace quentra {
namespace {

using Json = nlohmann::ordered_json;

constexpr const auto& kKindNames = ScatterTally::kKindNames;

// The geometry's figures by their names in the record, in cm, and where
// the dose part repeats them.
struct GeometryFigure {
  const char* Name;
  double Geometry::*Field;
  const char* DosePath;
};
constexpr GeometryFigure kGeometryFigures[] = {
    {"field_width_cm", &Geometry::FieldWidth, "dose.field_cm.width"},
    {"field_height_cm", &Geometry::FieldHeight, "dose.field_cm.height"},
    {"focus_surface_distance_cm", &Geometry::FocusSurfaceDistance, "dose.focus_surface_distance_cm"},
    {"phantom_width_cm", &Geometry::PhantomWidth, "dose.phantom_cm.width"},
    {"phantom_height_cm", &Geometry::PhantomHeight, "dose.phantom_cm.height"},
    {"thickness_cm", &Geometry::Thickness, "dose.phantom_cm.thickness"}};

// A figure that may have no value (x/0) is null.
Json Figure(double x) { return std::isfinite(x) ? Json(x) : Json(nullptr); }

Json Entry(const EntryValue& e) { return Json{{"text", e.Text}, {"value", Figure(e.Value)}}; }

Json Counts(const std::int64_t* begin, std::size_t n) { return Json(std::vector<std::int64_t>(begin, begin + n)); }

Json Ranges(const std::vector<PhotonRange>& ranges) {
  Json list = Json::array();
  for (const PhotonRange& r : ranges) list.push_back(Json{{"first", r.First}, {"count", r.Count}});
  return list;
}

// A result nests three deep (settings.kv.text, exit_spectrum.primary[k];
// five with its dose tally) and holds at most kMostRecordValues values; a
// file beyond these bounds is not a result, and is refused before it costs
// more memory than a result would.
constexpr std::size_t kDeepest = 8;
constexpr std::size_t kMostValues = kMostRecordValues;

// "line L, column C" of the byte before `offset`, counted as the JSON
// library counts them.
std::string Place(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, std::min(offset, text.size()));
  const auto line = std::count(before.begin(), before.end(), '\n') + 1;
  const std::size_t lastBreak = before.rfind('\n');
  const std::size_t column = lastBreak == std::string_view::npos ? before.size() : before.size() - lastBreak - 1;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Builds the document from the parser's events, refusing what no result
// holds: a key twice in one object, nesting deeper than kDeepest, more than
// kMostValues values. Every refusal names the path of the value, or the line
// and column where the text stops being JSON.
class BoundedBuilder {
 public:
  using number_integer_t = ReadJson::number_integer_t;
  using number_unsigned_t = ReadJson::number_unsigned_t;
  using number_float_t = ReadJson::number_float_t;
  using string_t = ReadJson::string_t;
  using binary_t = ReadJson::binary_t;

  BoundedBuilder(ReadJson& root, std::string_view text) : root_(root), text_(text) {}

  bool null() { return Put(nullptr) != nullptr; }
  bool boolean(bool b) { return Put(b) != nullptr; }
  bool number_integer(number_integer_t n) { return Put(n) != nullptr; }
  bool number_unsigned(number_unsigned_t n) { return Put(n) != nullptr; }
  bool number_float(number_float_t x, const string_t&) { return Put(x) != nullptr; }
  bool string(string_t& text) { return Put(std::move(text)) != nullptr; }
  bool binary(binary_t& bytes) { return Put(ReadJson::binary(std::move(bytes))) != nullptr; }
  bool start_object(std::size_t) { return Open(ReadJson::object()); }
  bool start_array(std::size_t) { return Open(ReadJson::array()); }
  bool key(string_t& name) {
    Frame& f = stack_.back();
    const bool twice = f.Value->contains(name);
    f.Key = std::move(name);
    if (twice) return Refuse(Path() + ": stands twice in its object; a key stands once");
    return true;
  }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) {
    const std::string where = Place(text_, position);
    if (e.id == 406) {
      error_ = "not JSON: number out of range at " + where + ": " + QuoteForMessage(token);
      return false;
    }
    // "[json.exception.parse_error.101] parse error at line 1, column 5:
    // syntax error ...; last read: '<token>'; expected ...": the library's
    // words kept, the token (the file's own bytes) quoted and cut.
    std::string detail = e.what();
    if (const std::size_t column = detail.find("column "); column != std::string::npos)
      if (const std::size_t colon = detail.find(": ", column); colon != std::string::npos)
        detail = detail.substr(colon + 2);
    std::string tail;
    const std::string lastRead = "; last read: '" + token + "'";
    if (const std::size_t at = detail.find(lastRead); at != std::string::npos) {
      tail = detail.substr(at + lastRead.size());
      detail = detail.substr(0, at);
    }
    error_ = "not JSON: parse error at " + where + ": " + Words(detail) + "; last read: " + QuoteForMessage(token) +
             Words(tail);
    return false;
  }

  const std::string& Error() const { return error_; }

 private:
  // The library's own words, as they are while they are printable ASCII (as
  // they always are: only the token comes from the file).
  static std::string Words(const std::string& text) {
    const bool printable = std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
    return printable && text.size() <= 200 ? text : QuoteForMessage(text, 200);
  }

  struct Frame {
    ReadJson* Value;
    std::string Key;        // of an object: the key of the value to come
    std::size_t Index = 0;  // of an array: the index of the value to come
  };

  // Where the next value goes, as a refusal names it.
  std::string Path() const {
    std::string path;
    for (const Frame& f : stack_) {
      if (f.Value->is_object()) {
        if (!path.empty()) path += '.';
        path += f.Key;
      } else {
        path += '[';
        path += std::to_string(f.Index);
        path += ']';
      }
    }
    return ShowForMessage(path, 64);
  }
  bool Refuse(const std::string& what) {
    error_ = what;
    return false;
  }
  ReadJson* Put(ReadJson value) {
    if (++values_ > kMostValues) {
      Refuse("holds more than " + std::to_string(kMostValues) + " values, more than any result");
      return nullptr;
    }
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Frame& f = stack_.back();
    if (f.Value->is_object()) return &((*f.Value)[f.Key] = std::move(value));
    f.Value->push_back(std::move(value));
    ++f.Index;
    return &f.Value->back();
  }
  bool Open(ReadJson container) {
    if (stack_.size() == kDeepest) {
      const std::string path = Path();
      return Refuse((path.empty() ? "" : path + ": ") + "nests arrays and objects deeper than any result (more than " +
                    std::to_string(kDeepest) + " levels)");
    }
    // A container's elements never move while it is open: its parent takes
    // no other value before it closes.
    ReadJson* placed = Put(std::move(container));
    if (!placed) return false;
    if (!stack_.empty() && stack_.back().Value->is_array()) --stack_.back().Index;
    stack_.push_back(Frame{placed, {}, 0});
    return true;
  }
  bool Close() {
    stack_.pop_back();
    if (!stack_.empty() && stack_.back().Value->is_array()) ++stack_.back().Index;
    return true;
  }

  ReadJson& root_;
  std::string_view text_;
  std::vector<Frame> stack_;
  std::size_t values_ = 0;
  std::string error_;
};

// The photons of all the ranges; never more than kMostFinePhotons each, so
// a record's few ranges add up without overflow in 128 bits.
__extension__ typedef unsigned __int128 WidePhotons;
WidePhotons RangePhotons(const RunRecord& r) {
  WidePhotons n = 0;
  for (const PhotonRange& p : r.PhotonRanges) n += p.Count;
  return n;
}

__extension__ typedef __int128 Wide;

std::string WideText(Wide n) {
  if (n < 0) return "-" + WideText(-n);
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
    n /= 10;
  } while (n != 0);
  return digits;
}

std::string CountText(std::int64_t n) { return std::to_string(n); }

// The interactions of a record, which the figures divide: they must add up
// without overflow.
bool InteractionsOverflow(const RunOutcome& o) {
  return Wide{o.Counters.Photoelectric} + o.Counters.Coherent + o.Counters.Incoherent >
         std::numeric_limits<std::int64_t>::max();
}

using Units = EnergySum::Units;

std::string UnitsText(Units n) { return WideDecimal(n); }

// The sums of each photon's squares against the sums they square. For whole
// numbers per photon, n_i <= n_i^2, the squares are no more than the square
// of the sum, and (Cauchy-Schwarz) photons times the squares are at least
// the square of the sum.
void CheckSquares(const RecordReader& in, const std::string& where, std::int64_t photons, std::int64_t sum,
                  std::int64_t squares, const std::string& sumName) {
  const Units s = static_cast<Units>(sum), q = static_cast<Units>(squares);
  if (q < s || q > s * s || static_cast<Units>(photons) * q < s * s)
    in.Fail(where, CountText(squares) + " cannot be the sum of the squares of " + CountText(photons) +
                       " photons' whole numbers that add up to " + sumName + ", " + CountText(sum));
}

void CheckPerPhotonSums(const RunOutcome& o, const RecordReader& in) {
  const ScatterTally& t = o.Tally;
  const std::int64_t n = o.Counters.Incident;
  CheckSquares(in, "per_photon_sums.coherent_squares", n, o.Counters.Coherent, t.CoherentSquares, "counters.coherent");
  CheckSquares(in, "per_photon_sums.incoherent_squares", n, o.Counters.Incoherent, t.IncoherentSquares,
               "counters.incoherent");
  const std::int64_t interactions = o.Counters.Photoelectric + o.Counters.Coherent + o.Counters.Incoherent;
  CheckSquares(in, "per_photon_sums.interactions_squares", n, interactions, t.InteractionSquares,
               "photoelectric + coherent + incoherent");
  // A photon's interactions squared are at least its absorption and the
  // squares of its scatterings.
  if (Units{static_cast<std::uint64_t>(t.InteractionSquares)} <
      Units{static_cast<std::uint64_t>(o.Counters.Photoelectric)} + static_cast<std::uint64_t>(t.CoherentSquares) +
          static_cast<std::uint64_t>(t.IncoherentSquares))
    in.Fail("per_photon_sums.interactions_squares",
            "less than counters.photoelectric + coherent_squares + incoherent_squares: each photon's interactions "
            "are its absorption and its scatterings");

  // Each face's energy and squares against its photons: every photon leaves
  // with 5 to 150 keV, on the coarse grid 5 * 2^24 to 150 * 2^24 units.
  Units faces = 0;
  const auto face = [&](const std::string& name, std::int64_t count, const EnergySum& energy, Units squares) {
    const std::string where = "tally." + name + "_energy_units";
    if (faces > ~Units{0} - energy.Total) in.Fail(where, "the faces' energies overflow 2^128 units");
    faces += energy.Total;
    const Units photons = static_cast<Units>(count);
    const Units least = Units{5} << 60, most = Units{150} << 60;
    if (energy.Total / least < photons || energy.Total / most + (energy.Total % most != 0) > photons)
      in.Fail(where, "is not the energy of " + CountText(count) + " photons (tally." + name + ") of 5 to 150 keV each");
    const Units leastSquare = Units{5 << 24} * (5 << 24), mostSquare = Units{150ull << 24} * (150ull << 24);
    if (squares < leastSquare * photons || squares > mostSquare * photons)
      in.Fail("per_photon_sums." + name + "_energy_squares", "is not the sum of the squares of " + CountText(count) +
                                                                 " photons' energies (tally." + name +
                                                                 ") of 5 to 150 keV each");
  };
  for (int k = 0; k < ScatterTally::kKinds; ++k)
    face(std::string("exit_") + kKindNames[k], t.ExitFace[k], t.ExitEnergy[k], t.ExitEnergySquares[k]);
  face("left_entrance_face", t.EntranceFace, t.EntranceEnergy, t.EntranceEnergySquares);
  face("left_sides", t.Sides, t.SidesEnergy, t.SidesEnergySquares);
  if (faces != t.LeavingEnergy.Total)
    in.Fail("tally.leaving_energy_units",
            "is not the faces' energies added up (tally.*_energy_units), " + UnitsText(faces));

  // What the interactions imparted, rounded to a coarse unit per photon,
  // makes up what came in and did not leave.
  const Units kept = t.IncidentEnergy.Total - t.LeavingEnergy.Total;  // not negative: checked before
  const Units keptCoarse = kept >> 36, slack = static_cast<Units>(n) + 1;
  if (t.ImpartedUnits > keptCoarse + slack || t.ImpartedUnits + slack < keptCoarse)
    in.Fail("per_photon_sums.imparted_energy_units", "differs from the incident energy less the leaving energy, " +
                                                         UnitsText(keptCoarse) +
                                                         " coarse units, by more than a unit a photon");
  if (t.ImpartedSquares < t.ImpartedUnits || t.ImpartedSquares / ScatterTally::kMostCoarseUnits > t.ImpartedUnits)
    in.Fail("per_photon_sums.imparted_energy_squares",
            "cannot be the sum of the squares of per-photon energies of at most 150 keV that add up to "
            "per_photon_sums.imparted_energy_units");
}

// What every result of a run satisfies, however its streams were split and
// added up; a record that breaks it was not written by a run.
void CheckRecord(const RunRecord& r, const RecordReader& in) {
  // Ranges ascend, apart; a run of the program's generator runs from photon
  // 0, with its clock, and a run of the fine one has its seed and no clock.
  for (std::size_t i = 1; i < r.PhotonRanges.size(); ++i) {
    const PhotonRange& before = r.PhotonRanges[i - 1];
    if (before.Count == 0 || r.PhotonRanges[i].First <= before.First + (before.Count - 1))
      in.Fail("photon_ranges[" + std::to_string(i) + "]",
              "photon " + std::to_string(r.PhotonRanges[i].First) + " does not come after the range before it");
  }
  if (r.Generator == RunGenerator::Program) {
    if (r.PhotonRanges.size() != 1 || r.PhotonRanges[0].First != 0)
      in.Fail("photon_ranges", "a run of the program's generator runs photons from 0, in one range");
    if (!r.Clock) in.Fail("settings.clock", "is missing: a run of the program's generator has its clock");
    if (r.Seed) in.Fail("seed", "a run of the program's generator has no seed, only its clock");
  } else {
    if (!r.Seed) in.Fail("seed", "is missing: a run of the fine generator has its seed");
    if (r.Clock) in.Fail("settings.clock", "a run of the fine generator has no clock");
  }

  // The photons: as many as the settings ask for, in all the ranges.
  const WidePhotons sent = RangePhotons(r);
  const double asked = r.Photons.Value;
  const std::uint64_t wanted = !(asked >= 1) ? 0 : asked >= 0x1p62 ? std::uint64_t{1} << 62 : std::uint64_t(asked);
  if (sent != wanted)
    in.Fail("photon_ranges", "hold " + WideText(static_cast<Wide>(sent)) + " photons, not the " +
                                 std::to_string(wanted) + " of settings.photons");

  // Every photon sent is counted once as incident, by the counters, the
  // tally and the histogram.
  const RunOutcome& o = r.Outcome;
  const ScatterTally& t = o.Tally;
  const std::int64_t incident = o.Counters.Incident;
  if (incident != t.Incident)
    in.Fail("counters.incident", CountText(incident) + " differs from tally.incident, " + CountText(t.Incident));
  if (Wide{t.Incident} != static_cast<Wide>(sent))
    in.Fail("tally.incident",
            CountText(t.Incident) + " differs from the photons of photon_ranges, " + WideText(static_cast<Wide>(sent)));
  Wide histogram = 0, binEnergies = 0;
  for (int k = 0; k <= 300; ++k) {
    histogram += o.Histogram[k];
    binEnergies += Wide{o.Histogram[k]} * k;
  }
  if (histogram != incident)
    in.Fail("histogram",
            "adds up to " + WideText(histogram) + " photons, not counters.incident, " + CountText(incident));
  // A photon of bin k starts with k / 2 keV, k * 2^59 units of the sum.
  const EnergySum::Units most = ~EnergySum::Units{0};
  if (static_cast<EnergySum::Units>(binEnergies) > most >> 59 ||
      static_cast<EnergySum::Units>(binEnergies) << 59 != t.IncidentEnergy.Total)
    in.Fail("tally.incident_energy_units", "differs from the energies of the histogram (2^59 units for each bin)");
  if (t.LeavingEnergy.Total > t.IncidentEnergy.Total)
    in.Fail("tally.leaving_energy_units",
            "more than tally.incident_energy_units: photons leave with no more energy "
            "than they came with");

  // Each photon ends once: absorbed, or out through one face.
  Wide exitFace = 0;
  for (int k = 0; k < ScatterTally::kKinds; ++k) exitFace += t.ExitFace[k];
  const Wide ended = Wide{o.Counters.Photoelectric} + exitFace + t.EntranceFace + t.Sides;
  if (ended != incident)
    in.Fail("counters.photoelectric",
            CountText(o.Counters.Photoelectric) + " absorbed and " + WideText(ended - o.Counters.Photoelectric) +
                " that left the phantom (tally.exit_*, left_entrance_face, left_sides) make " + WideText(ended) +
                " photons, not counters.incident, " + CountText(incident));
  // A primary photon flies away from the entrance face: it leaves through
  // the exit face or a side.
  const std::int64_t primary = t.ExitFace[ScatterTally::kPrimary];
  if (o.Counters.Transmitted < primary || Wide{o.Counters.Transmitted} > Wide{primary} + t.Sides)
    in.Fail("counters.transmitted", CountText(o.Counters.Transmitted) + " lies outside " + CountText(primary) +
                                        " (tally.exit_primary) to " + WideText(Wide{primary} + t.Sides) +
                                        " (with tally.left_sides): a primary photon leaves through the exit face "
                                        "or a side");
  for (int k = 0; k < ScatterTally::kKinds; ++k) {
    Wide bins = 0;
    for (int e = 0; e <= 300; ++e) bins += t.ExitSpectrum[e][k];
    if (bins != t.ExitFace[k])
      in.Fail(std::string("exit_spectrum.") + kKindNames[k],
              "adds up to " + WideText(bins) + ", not tally.exit_" + kKindNames[k] + ", " + CountText(t.ExitFace[k]));
  }
  if (InteractionsOverflow(o)) in.Fail("counters", "photoelectric + coherent + incoherent overflows a 64-bit count");
  CheckPerPhotonSums(o, in);
}

// Whether two entries read as the same number (texts that read as infinity
// or not at all must match as texts).
bool SameEntry(const EntryValue& a, const EntryValue& b) {
  if (std::isfinite(a.Value) && std::isfinite(b.Value)) return a.Value == b.Value;
  return a.Text == b.Text;
}

void AddCount(std::int64_t& sum, std::int64_t term, const std::string& file, const std::string& what) {
  if (__builtin_add_overflow(sum, term, &sum)) throw RecordError(file + ": adding it up overflows " + what);
}

// Every figure with its error, in print order; null where there is none.
// A dose tally's bins: the sums over photons of each photon's share and of
// its square, in coarse units, as decimal digits.
Json DoseBinsJson(const std::vector<DoseTally::Bin>& bins) {
  Json sums = Json::array(), squares = Json::array();
  for (const DoseTally::Bin& b : bins) {
    sums.push_back(UnitsText(b.Sum));
    squares.push_back(UnitsText(b.Squares));
  }
  return Json{{"sums", sums}, {"squares", squares}};
}

// The dose part of the record `j`: the geometry, the tally's table of sums
// beside its grids, the grids.
void WriteDose(Json& j, const DoseTally& t) {
  {
    Json& d = j["dose"];
    const Geometry& g = t.Scene;
    d["phantom_cm"] = Json{{"width", g.PhantomWidth}, {"height", g.PhantomHeight}, {"thickness", g.Thickness}};
    d["field_cm"] = Json{{"width", g.FieldWidth}, {"height", g.FieldHeight}};
    d["focus_surface_distance_cm"] = g.FocusSurfaceDistance;
  }
  WriteTallyFields(j, t);
  Json& d = j["dose"];
  d["slabs"] = DoseBinsJson(t.Slab);
  d["first_interaction_slabs"] = DoseBinsJson(t.FirstSlab);
  d["axis_slabs"] = DoseBinsJson(t.AxisSlab);
  d["voxels"] = DoseBinsJson(t.Voxel);
  std::vector<std::int64_t> primary, scattered;
  std::vector<DoseTally::Bin> primaryEnergy, scatteredEnergy;
  for (const DoseTally::Pixel& p : t.PixelSums) {
    primary.push_back(p.Primary);
    scattered.push_back(p.Scattered);
    primaryEnergy.push_back(p.PrimaryEnergy);
    scatteredEnergy.push_back(p.ScatteredEnergy);
  }
  d["exit_image"] = Json{{"primary", primary},
                         {"scattered", scattered},
                         {"primary_energy", DoseBinsJson(primaryEnergy)},
                         {"scattered_energy", DoseBinsJson(scatteredEnergy)}};
}

Json FiguresJson(const RunOutcome& o) {
  Json figures = Json::object();
  for (const RunFigure& f : RunFigures(o)) {
    const Json value = f.Decimals == 0 ? Json(static_cast<std::int64_t>(f.Result.Value)) : Figure(f.Result.Value);
    figures[f.Name] = Json{{"value", value}, {"standard_error", Figure(f.Result.StandardError)}};
  }
  return figures;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> DataDigests(const LoadedDataFiles& files) {
  std::vector<std::pair<std::string, std::string>> digests;
  for (const LoadedDataFile& f : files) digests.emplace_back(f.Name, Sha256Hex(f.Bytes));
  return digests;
}

namespace {

// The record as a JSON document, in the order it is written.
Json RecordJson(const RunRecord& r) {
  const RunOutcome& o = r.Outcome;
  Json j;
  j["program"] = "quentra-sim";
  j["version"] = r.Version;
  j["format"] = kRecordFormat;
  j["settings"] = Json{{"kv", Entry(r.Kv)},
                       {"inherent", Entry(r.Inherent)},
                       {"al", Entry(r.Al)},
                       {"cu", Entry(r.Cu)},
                       {"clock", r.Clock ? Json(*r.Clock) : Json(nullptr)},
                       {"photons", Entry(r.Photons)}};
  j["generator"] = r.Generator == RunGenerator::Fine ? kFineGeneratorName : kProgramGeneratorName;
  j["seed"] = r.Seed ? Json(*r.Seed) : Json(nullptr);
  j["photon_ranges"] = Ranges(r.PhotonRanges);
  j["until"] =
      r.Until ? Json{{"figure", r.Until->Figure}, {"relative_standard_error", r.Until->Relative}, {"met", r.Until->Met}}
              : Json(nullptr);
  Json geometry = Json::object();
  for (const GeometryFigure& f : kGeometryFigures) geometry[f.Name] = r.Scene.*f.Field;
  j["geometry"] = geometry;
  Json data = Json::object();
  for (const auto& [name, digest] : r.Data) data[name] = Json{{"sha256", digest}};
  j["data"] = data;
  Json counters = Json::object();
  for (Counter c : kCounters) counters[std::string(CounterName(c))] = o.Counters[c];
  j["counters"] = counters;
  j["histogram"] = Counts(o.Histogram.data(), o.Histogram.size());
  // The tally's sums, with the sums over photons of each photon's squares
  // for the errors, and its exit spectrum.
  WriteTallyFields(j, o.Tally);
  if (o.Dose) WriteDose(j, *o.Dose);
  j["figures"] = FiguresJson(o);
  return j;
}

}  // namespace

std::string RecordToJson(const RunRecord& r) { return RecordJson(r).dump(1) + "\n"; }

// Bins of the dose tally: `n` of them, each photon's share at most a
// photon's energy, so a bin's squares lie between its sum and its sum times
// that most.
void ReadDoseBins(const RecordReader& in, const ReadJson& v, const std::string& where,
                  std::vector<DoseTally::Bin>& bins) {
  const ReadJson& sums = in.Member(v, where, "sums");
  const ReadJson& squares = in.Member(v, where, "squares");
  for (const auto& [a, name] : {std::pair{&sums, "sums"}, std::pair{&squares, "squares"}})
    if (!a->is_array() || a->size() != bins.size())
      in.Fail(where + "." + name, "wants an array of " + std::to_string(bins.size()) + " sums, one a bin");
  for (std::size_t i = 0; i < bins.size(); ++i) {
    // Built up in steps: GCC 12 warns of an overlap inside std::string in
    // "[" + text.
    std::string at(1, '[');
    at += std::to_string(i);
    at += ']';
    DoseTally::Bin& b = bins[i];
    b.Sum = in.WideNumber(sums[i], where + ".sums" + at);
    b.Squares = in.WideNumber(squares[i], where + ".squares" + at);
    if (b.Squares < b.Sum || b.Squares / ScatterTally::kMostCoarseUnits > b.Sum)
      in.Fail(where + ".squares" + at,
              "lies outside what the bin's sum allows: each photon's share is a whole "
              "number of units of at most " +
                  std::to_string(ScatterTally::kMostCoarseUnits));
  }
}

// The dose part of the record `j`; `geometry` is the record's, `recorded`
// where the record gives it.
DoseTally ReadDose(const RecordReader& in, const ReadJson& j, const ScatterTally& tally, const Geometry& geometry,
                   bool recorded) {
  const ReadJson& d = in.Member(j, "", "dose");
  const ReadJson& phantom = in.Member(d, "dose", "phantom_cm");
  const ReadJson& field = in.Member(d, "dose", "field_cm");
  auto cm = [&](const ReadJson& object, const std::string& where, const char* name) {
    const ReadJson& v = in.Member(object, where, name);
    if (!v.is_number() || !(v.get<double>() > 0 && v.get<double>() <= 1000))
      in.Fail(where + "." + name, "wants a length in cm above 0 and at most 1000, not " + RecordReader::Shown(v));
    return v.get<double>();
  };
  Geometry g;
  g.PhantomWidth = cm(phantom, "dose.phantom_cm", "width");
  g.PhantomHeight = cm(phantom, "dose.phantom_cm", "height");
  g.Thickness = cm(phantom, "dose.phantom_cm", "thickness");
  g.FieldWidth = cm(field, "dose.field_cm", "width");
  g.FieldHeight = cm(field, "dose.field_cm", "height");
  g.FocusSurfaceDistance = cm(d, "dose", "focus_surface_distance_cm");
  // The tally's phantom and beam are those the photons followed: a dose part
  // of another geometry was not written by this run.
  for (const GeometryFigure& f : kGeometryFigures)
    if (g.*f.Field != geometry.*f.Field) {
      const std::string theirs = std::string(f.Name) + ", " + ReadJson(geometry.*f.Field).dump();
      in.Fail(f.DosePath,
              ReadJson(g.*f.Field).dump() + " differs from " +
                  (recorded ? "geometry." + theirs
                            : "the desktop program's " + theirs + ", the geometry of a record that gives none"));
    }
  // Before its grids are made: a run takes none larger.
  const DoseTally::GridSize size = DoseTally::SizeOf(g);
  if (size.Voxels > DoseTally::kMostVoxels || size.Pixels > DoseTally::kMostPixels)
    in.Fail("dose.phantom_cm", "gives " + std::to_string(size.Voxels) + " voxels and " + std::to_string(size.Pixels) +
                                   " pixels, more than a run tallies (" + std::to_string(DoseTally::kMostVoxels) +
                                   " and " + std::to_string(DoseTally::kMostPixels) + ")");
  DoseTally t(g);
  const ReadJson& unit = in.Member(d, "dose", "energy_unit_keV");
  if (!unit.is_number() || unit.get<double>() != 1 / ScatterTally::kCoarseUnitsPerKeV)
    in.Fail("dose.energy_unit_keV", "is not the unit of the sums, 2^-24 keV");
  ReadTallyFields(in, j, t);
  if (t.Incident != tally.Incident) in.Fail("dose.incident", "differs from tally.incident");
  ReadDoseBins(in, in.Member(d, "dose", "slabs"), "dose.slabs", t.Slab);
  ReadDoseBins(in, in.Member(d, "dose", "first_interaction_slabs"), "dose.first_interaction_slabs", t.FirstSlab);
  ReadDoseBins(in, in.Member(d, "dose", "axis_slabs"), "dose.axis_slabs", t.AxisSlab);
  ReadDoseBins(in, in.Member(d, "dose", "voxels"), "dose.voxels", t.Voxel);
  const ReadJson& image = in.Member(d, "dose", "exit_image");
  std::vector<DoseTally::Bin> primaryEnergy(t.PixelSums.size()), scatteredEnergy(t.PixelSums.size());
  ReadDoseBins(in, in.Member(image, "dose.exit_image", "primary_energy"), "dose.exit_image.primary_energy",
               primaryEnergy);
  ReadDoseBins(in, in.Member(image, "dose.exit_image", "scattered_energy"), "dose.exit_image.scattered_energy",
               scatteredEnergy);
  std::int64_t pictured[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    const char* name = k == 0 ? "primary" : "scattered";
    const std::string where = std::string("dose.exit_image.") + name;
    const ReadJson& counts = in.Member(image, "dose.exit_image", name);
    if (!counts.is_array() || counts.size() != t.PixelSums.size())
      in.Fail(where, "wants an array of " + std::to_string(t.PixelSums.size()) + " counts, one a pixel");
    for (std::size_t i = 0; i < t.PixelSums.size(); ++i) {
      const std::int64_t n = in.Count(counts[i], where + "[" + std::to_string(i) + "]");
      (k == 0 ? t.PixelSums[i].Primary : t.PixelSums[i].Scattered) = n;
      pictured[k] += n;  // each at most the photons, which a record holds few enough of not to overflow
    }
  }
  for (std::size_t i = 0; i < t.PixelSums.size(); ++i) {
    t.PixelSums[i].PrimaryEnergy = primaryEnergy[i];
    t.PixelSums[i].ScatteredEnergy = scatteredEnergy[i];
    // A photon's energy rounds to at least 5 keV and at most 150.
    for (int k = 0; k < 2; ++k) {
      const std::int64_t n = k == 0 ? t.PixelSums[i].Primary : t.PixelSums[i].Scattered;
      const DoseTally::Units units = (k == 0 ? primaryEnergy[i] : scatteredEnergy[i]).Sum;
      if (units < DoseTally::Units(n) * 5 * (1u << 24) || units > DoseTally::Units(n) * ScatterTally::kMostCoarseUnits)
        in.Fail(std::string("dose.exit_image.") + (k == 0 ? "primary" : "scattered") + "_energy.sums[" +
                    std::to_string(i) + "]",
                "is not what its pixel's photons can carry");
    }
  }
  // The balances: the slabs and the voxels each hold all that the photons
  // imparted, and the image every photon that left through the exit face.
  auto total = [](const std::vector<DoseTally::Bin>& bins) {
    DoseTally::Units sum = 0;
    for (const DoseTally::Bin& b : bins) sum += b.Sum;
    return sum;
  };
  if (total(t.Slab) != tally.ImpartedUnits)
    in.Fail("dose.slabs.sums", "do not add up to per_photon_sums.imparted_energy_units");
  if (total(t.Voxel) != tally.ImpartedUnits)
    in.Fail("dose.voxels.sums", "do not add up to per_photon_sums.imparted_energy_units");
  if (total(t.AxisSlab) > tally.ImpartedUnits || total(t.FirstSlab) > tally.ImpartedUnits)
    in.Fail("dose", "a part of the phantom holds more than the whole imparted energy");
  const std::int64_t scatteredOut = tally.ExitFace[ScatterTally::kSingleIncoherent] +
                                    tally.ExitFace[ScatterTally::kSingleCoherent] +
                                    tally.ExitFace[ScatterTally::kMultiple];
  if (pictured[0] != tally.ExitFace[ScatterTally::kPrimary])
    in.Fail("dose.exit_image.primary", "does not add up to tally.exit_primary");
  if (pictured[1] != scatteredOut) in.Fail("dose.exit_image.scattered", "does not add up to the scattered exits");
  return t;
}

namespace {

// The keys a record holds are those a run writes: here, those of the record
// of a run of no photons that has every part a record may have (a rule, a
// photon range, the data files and, where `dose`, a dose tally of one bin).
Json MakeRecordForm(bool dose) {
  RunRecord r;
  r.PhotonRanges = {PhotonRange{}};
  r.Until = UntilRecord{};
  for (const char* name : kDataFiles) r.Data.emplace_back(name, std::string());
  if (dose) {
    Geometry oneBin;
    oneBin.PhantomWidth = oneBin.PhantomHeight = oneBin.Thickness = DoseTally::kSlabCm;
    r.Outcome.Dose = DoseTally(oneBin);
  }
  return RecordJson(r);
}

const Json& RecordForm(bool dose) {
  static const Json forms[2] = {MakeRecordForm(false), MakeRecordForm(true)};
  return forms[dose ? 1 : 0];
}

// Refuses, by its path, a key that `form` does not hold: a record is this
// program's own, and what the program does not know it cannot add up.
void RefuseUnknownKeys(const RecordReader& in, const ReadJson& found, const Json& form, const std::string& where) {
  if (found.is_object() && form.is_object()) {
    for (const auto& [key, value] : found.items()) {
      const std::string path = where.empty() ? key : where + "." + key;
      const auto known = form.find(key);
      if (known == form.end()) in.Fail(ShowForMessage(path, 64), "unknown key");
      RefuseUnknownKeys(in, value, *known, path);
    }
  } else if (found.is_array() && form.is_array() && !form.empty()) {
    // The elements of an array share one form.
    for (std::size_t i = 0; i < found.size(); ++i)
      if (found[i].is_structured()) {
        std::string at(1, '[');
        at += std::to_string(i);
        at += ']';
        RefuseUnknownKeys(in, found[i], form.front(), where + at);
      }
  }
}

}  // namespace

RunRecord RecordFromJson(const std::string& text, const std::string& file) {
  const std::string shown = ShowFileName(file);
  ReadJson j;
  BoundedBuilder builder(j, text);
  if (!ReadJson::sax_parse(text, &builder))
    throw RecordError(shown + ": " + (builder.Error().empty() ? std::string("not JSON") : builder.Error()));
  const RecordReader in(shown);
  if (!j.is_object() || !j.contains("program") || j["program"] != "quentra-sim")
    throw RecordError(shown + ": not a result of quentra-sim run (no \"program\": \"quentra-sim\")");
  RunRecord r;
  r.Version = in.Text(in.Member(j, "", "version"), "version");
  // Before photon ranges, seeded runs took streams of the program's own
  // generator: such a result is other photons than any run now makes.
  const auto format = j.find("format");
  if (format == j.end() || !format->is_number_integer() || *format != kRecordFormat) {
    if (format == j.end() && j.contains("streams"))
      throw RecordError(shown + ": a result of quentra-sim " + ShowForMessage(r.Version) +
                        ", whose seeded runs took streams of the program's own generator; runs now take photon "
                        "ranges of the fine generator, and the two do not add up: run it again");
    in.Fail("format", "wants " + std::to_string(kRecordFormat) + ", the form of result this quentra-sim reads, not " +
                          (format == j.end() ? std::string("nothing") : RecordReader::Shown(*format)));
  }
  // The format decides what is read: every key of a record of this format
  // is one its runs write.
  const Json& form = RecordForm(j.contains("dose"));
  RefuseUnknownKeys(in, j, form, "");
  const ReadJson& settings = in.Member(j, "", "settings");
  r.Kv = in.Entry(settings, "settings", "kv");
  r.Inherent = in.Entry(settings, "settings", "inherent");
  r.Al = in.Entry(settings, "settings", "al");
  r.Cu = in.Entry(settings, "settings", "cu");
  r.Photons = in.Entry(settings, "settings", "photons");
  if (const ReadJson& clock = in.Member(settings, "settings", "clock"); !clock.is_null()) {
    r.Clock = in.Text(clock, "settings.clock");
    if (!IsClockText(*r.Clock)) in.Fail("settings.clock", "wants a time hh:mm:ss, not " + in.Shown(clock));
  }
  if (const ReadJson& seed = in.Member(j, "", "seed"); !seed.is_null())
    r.Seed = in.Whole(seed, "seed", std::numeric_limits<std::uint64_t>::max());

  const ReadJson& generator = in.Member(j, "", "generator");
  const std::string generatorName = in.Text(generator, "generator");
  if (generatorName == kFineGeneratorName) r.Generator = RunGenerator::Fine;
  else if (generatorName == kProgramGeneratorName) r.Generator = RunGenerator::Program;
  else
    in.Fail("generator", std::string("wants \"") + kFineGeneratorName + "\" or \"" + kProgramGeneratorName +
                             "\", not " + RecordReader::Shown(generator));
  const ReadJson& ranges = in.Member(j, "", "photon_ranges");
  if (!ranges.is_array() || ranges.empty()) in.Fail("photon_ranges", "wants an array of at least one photon range");
  for (std::size_t i = 0; i < ranges.size(); ++i)
    r.PhotonRanges.push_back(in.Range(ranges[i], "photon_ranges[" + std::to_string(i) + "]"));

  if (const ReadJson& until = in.Member(j, "", "until"); !until.is_null()) {
    UntilRecord u;
    u.Figure = in.Text(in.Member(until, "until", "figure"), "until.figure");
    const ReadJson& relative = in.Member(until, "until", "relative_standard_error");
    if (!relative.is_number() || !(relative.get<double>() > 0))
      in.Fail("until.relative_standard_error", "wants a number above 0, not " + RecordReader::Shown(relative));
    u.Relative = relative.get<double>();
    const ReadJson& met = in.Member(until, "until", "met");
    if (!met.is_boolean()) in.Fail("until.met", "wants true or false, not " + RecordReader::Shown(met));
    u.Met = met.get<bool>();
    r.Until = u;
  }

  // Records from before the geometry was recorded followed the desktop
  // program's.
  if (j.contains("geometry")) {
    const ReadJson& geometry = in.Member(j, "", "geometry");
    for (const GeometryFigure& f : kGeometryFigures) {
      const std::string where = std::string("geometry.") + f.Name;
      const ReadJson& v = in.Member(geometry, "geometry", f.Name);
      if (!v.is_number() || !(v.get<double>() >= kLeastGeometrySize && v.get<double>() <= kMostGeometrySize))
        in.Fail(where, "wants a size in cm from " + ReadJson(kLeastGeometrySize).dump() + " to " +
                           ReadJson(kMostGeometrySize).dump() + ", not " + RecordReader::Shown(v));
      r.Scene.*f.Field = v.get<double>();
    }
    const Geometry& g = r.Scene;
    if (g.FieldWidth > g.PhantomWidth || g.FieldHeight > g.PhantomHeight)
      in.Fail("geometry", "the field, " + ReadJson(g.FieldWidth).dump() + " x " + ReadJson(g.FieldHeight).dump() +
                              " cm, does not fit the phantom's entrance face, " + ReadJson(g.PhantomWidth).dump() +
                              " x " + ReadJson(g.PhantomHeight).dump() + " cm");
    if (r.Generator == RunGenerator::Program && g != Geometry{})
      in.Fail("geometry", "a run of the program's generator follows the desktop program's geometry only");
  }

  const ReadJson& data = in.Member(j, "", "data");
  for (const char* name : kDataFiles) {
    const std::string where = std::string("data.") + name;
    const ReadJson& sha = in.Member(in.Member(data, "data", name), where, "sha256");
    const std::string digest = in.Text(sha, where + ".sha256");
    if (digest.size() != 64 || digest.find_first_not_of("0123456789abcdef") != std::string::npos)
      in.Fail(where + ".sha256", "wants 64 lower-case hexadecimal digits, not " + in.Shown(sha));
    r.Data.emplace_back(name, digest);
  }

  RunOutcome& o = r.Outcome;
  const ReadJson& counters = in.Member(j, "", "counters");
  for (Counter c : kCounters) {
    const std::string name(CounterName(c));
    o.Counters[c] = in.Count(in.Member(counters, "counters", name.c_str()), "counters." + name);
  }
  in.Bins(in.Member(j, "", "histogram"), "histogram", o.Histogram.data(), 1);
  ScatterTally& t = o.Tally;
  ReadTallyFields(in, j, t);
  if (j.contains("dose")) o.Dose = ReadDose(in, j, t, r.Scene, j.contains("geometry"));
  CheckRecord(r, in);
  // The units (the writer's constants, which the form holds), and the
  // figures worked out from the sums, are what the sums give: a record that
  // says otherwise was changed after it was written.
  const Json given = FiguresJson(r.Outcome);
  const auto same = [&](const ReadJson& found, const Json& expected, const std::string& path) {
    if (found.dump() != expected.dump())
      in.Fail(path, RecordReader::Shown(found) + " is not what the sums give, " + expected.dump());
  };
  CheckTallyUnits<ScatterTally>(in, j);
  const ReadJson& figures = in.Member(j, "", "figures");
  for (const auto& [name, expected] : given.items()) {
    const std::string path = "figures." + name;
    const ReadJson& found = in.Member(figures, "figures", name.c_str());
    for (const char* part : {"value", "standard_error"})
      same(in.Member(found, path, part), expected[part], path + "." + part);
  }
  // A run until precise met its rule when its figure's error says so.
  if (r.Until) {
    if (!given.contains(r.Until->Figure) || r.Until->Figure == CounterName(Counter::Incident))
      in.Fail("until.figure", QuoteForMessage(r.Until->Figure) + " is no figure a run runs until");
    const bool met = RelativeError(r.Outcome, r.Until->Figure) <= r.Until->Relative;
    if (met != r.Until->Met)
      in.Fail("until.met", std::string(r.Until->Met ? "true" : "false") + " is not what the figures give, " +
                               (met ? "true" : "false"));
  }
  return r;
}

RunRecord ReadRecordFile(const std::string& file) {
  const std::string shown = ShowFileName(file);
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw RecordError(shown + ": cannot be read: " + std::strerror(errno));
  std::string text;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      throw RecordError(shown + ": cannot be read: " + std::strerror(error));
    }
    if (n == 0) break;
    if (static_cast<std::size_t>(n) > kMostRecordBytes - text.size()) {
      ::close(fd);
      throw RecordError(shown + ": larger than " + std::to_string(kMostRecordBytes) + " bytes, more than any result");
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return RecordFromJson(text, file);
}

namespace {

// Adds records up as they are read: it keeps the sum and the photon ranges
// seen, never the records themselves, so that a merge of many holds no more
// than one record and the sum.
class RecordSum {
 public:
  // `records`: how many are to come; a run of the program's generator adds
  // up with no other.
  explicit RecordSum(std::size_t records) : records_(records) {}

  // Adds the record of `fileName`, or refuses it, naming the file, when it
  // does not belong with those before.
  void Add(RunRecord record, const std::string& fileName);
  // The sum of the records added.
  RunRecord Sum() &&;

 private:
  [[noreturn]] static void Refuse(const std::string& file, const std::string& what) {
    throw RecordError(file + ": " + what);
  }
  void CheckBelongs(const RunRecord& b, const std::string& file) const;
  void Hold(const std::vector<PhotonRange>& ranges, std::size_t fileIndex);
  void AddOutcome(const RunOutcome& b, const std::string& file);

  std::size_t records_;
  std::vector<std::string> files_;  // as messages show them, in the order added
  std::optional<RunRecord> sum_;    // the first record, its outcome the sum so far
  PhotonRange firstRange_;
  // Every range held, by its first photon, with the file that holds it.
  struct Held {
    std::uint64_t Count;
    std::size_t File;
  };
  std::map<std::uint64_t, Held> held_;
};

void RecordSum::Add(RunRecord record, const std::string& fileName) {
  files_.push_back(ShowFileName(fileName));
  const std::string& file = files_.back();
  if (records_ > 1 && record.Generator == RunGenerator::Program)
    Refuse(file,
           "a run of the program's own generator (--clock), whose photons follow one another in one sequence "
           "and so add up with no other run; only runs of the fine generator add up");
  if (sum_) CheckBelongs(record, file);
  Hold(record.PhotonRanges, files_.size() - 1);
  if (!sum_) {
    firstRange_ = record.PhotonRanges.at(0);
    sum_ = std::move(record);
  } else {
    AddOutcome(record.Outcome, file);
  }
}

void RecordSum::CheckBelongs(const RunRecord& b, const std::string& file) const {
  const RunRecord& a = *sum_;
  const std::string& aFile = files_.front();
  const std::string theirs = "differs from " + aFile + "'s ";
  if (b.Version != a.Version)
    Refuse(file,
           "written by quentra-sim " + ShowForMessage(b.Version) + ", " + aFile + " by " + ShowForMessage(a.Version));
  for (std::size_t d = 0; d < a.Data.size(); ++d)
    if (b.Data[d] != a.Data[d]) Refuse(file, "its data file " + b.Data[d].first + " " + theirs + "(other SHA-256)");
  if (b.Seed != a.Seed) Refuse(file, "seed " + std::to_string(*b.Seed) + " " + theirs + std::to_string(*a.Seed));
  const std::pair<const char*, const EntryValue RunRecord::*> entries[] = {
      {"kv", &RunRecord::Kv}, {"inherent", &RunRecord::Inherent}, {"al", &RunRecord::Al}, {"cu", &RunRecord::Cu}};
  for (const auto& [name, entry] : entries)
    if (!SameEntry(b.*entry, a.*entry))
      Refuse(file, std::string("--") + name + " " + QuoteForMessage((b.*entry).Text) + " " + theirs +
                       QuoteForMessage((a.*entry).Text));
  // A record's dose tally is of its geometry (the reader holds it to it), so
  // the same geometry gives the same grid.
  for (const GeometryFigure& f : kGeometryFigures)
    if (b.Scene.*f.Field != a.Scene.*f.Field)
      Refuse(file, std::string("geometry ") + f.Name + " " + Json(b.Scene.*f.Field).dump() + " " + theirs +
                       Json(a.Scene.*f.Field).dump() + ": runs of other geometries do not add up");
  if (a.Outcome.Dose.has_value() != b.Outcome.Dose.has_value())
    throw RecordError(
        file +
        (b.Outcome.Dose ? " holds a dose tally and " + aFile + " none" : " holds no dose tally and " + aFile + " one") +
        ": run both with or both without --depth-dose / --exit-image");
}

// No photon twice: each range against those held before it.
void RecordSum::Hold(const std::vector<PhotonRange>& ranges, std::size_t fileIndex) {
  // The range that starts first is named first, and of two that start
  // together, the one added first.
  const auto both = [&](std::size_t first, std::size_t second, std::uint64_t photon) {
    throw RecordError(files_[first] + " and " + files_[second] + " both hold photon " + std::to_string(photon));
  };
  for (const PhotonRange& p : ranges) {
    if (p.Count == 0) continue;
    const std::uint64_t lastPhoton = p.First + (p.Count - 1);
    const auto after = held_.lower_bound(p.First);
    if (after != held_.begin()) {
      const auto& [first, before] = *std::prev(after);
      if (first + (before.Count - 1) >= p.First) both(before.File, fileIndex, p.First);
    }
    if (after != held_.end() && after->first <= lastPhoton) {
      if (after->first == p.First) both(after->second.File, fileIndex, p.First);
      both(fileIndex, after->second.File, after->first);
    }
    held_.emplace(p.First, Held{p.Count, fileIndex});
  }
}

// Added up in the order given: the sums are exact, so any order gives them.
void RecordSum::AddOutcome(const RunOutcome& b, const std::string& file) {
  RunOutcome& o = sum_->Outcome;
  for (Counter c : kCounters) AddCount(o.Counters[c], b.Counters[c], file, "counters." + std::string(CounterName(c)));
  for (int k = 0; k <= 300; ++k) AddCount(o.Histogram[k], b.Histogram[k], file, "the histogram");
  // The tally's own table of its sums, each checked.
  AddTallyFields(o.Tally, b.Tally, file);
  if (InteractionsOverflow(o))
    throw RecordError(file + ": adding it up overflows photoelectric + coherent + incoherent");
  // The dose tally's sums beside its grids each checked; its bins, sums of
  // whole numbers far below 2^128 for any count of photons a record can
  // hold, never overflow.
  if (o.Dose) {
    CheckTallyFieldsAddUp(*o.Dose, *b.Dose, file);
    o.Dose->Add(*b.Dose);
  }
}

RunRecord RecordSum::Sum() && {
  if (!sum_) throw std::logic_error("a sum of no records");
  RunRecord sum = std::move(*sum_);
  sum.PhotonRanges.clear();
  if (records_ > 1) sum.Until.reset();
  // The ranges held, in order, those that meet joined into one.
  for (const auto& [first, h] : held_) {
    if (!sum.PhotonRanges.empty()) {
      PhotonRange& last = sum.PhotonRanges.back();
      if (first - (last.First + (last.Count - 1)) == 1) {
        if (last.Count > kMostFinePhotons - h.Count)
          throw RecordError(files_[h.File] + ": adding it up makes a range of more than " +
                            std::to_string(kMostFinePhotons) + " photons, the most one record holds");
        last.Count += h.Count;
        continue;
      }
    }
    sum.PhotonRanges.push_back(PhotonRange{first, h.Count});
  }
  // Runs of no photons hold no range; their sum still has one.
  if (sum.PhotonRanges.empty()) sum.PhotonRanges.push_back(firstRange_);

  // The photons of the merged run: every range's, as one run of them all
  // would have been asked for.
  const WidePhotons total = RangePhotons(sum);
  if (total > static_cast<WidePhotons>(INT64_MAX))
    throw RecordError("the photons of all the ranges together overflow a 64-bit count");
  sum.Photons = EntryValue{NumberToText(static_cast<std::int64_t>(total)), static_cast<double>(total)};
  return sum;
}

}  // namespace

RunRecord MergeRecordFiles(const std::vector<std::string>& files) {
  RecordSum sum(files.size());
  for (const std::string& file : files) sum.Add(ReadRecordFile(file), file);
  return std::move(sum).Sum();
}

}  // namespace quentra
