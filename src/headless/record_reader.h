#pragma once
// Reading a record's values, each refused with a message that names the
// file and the value's path: what the record's reader and the walk over a
// tally's fields (headless/tally_record.h) read by.
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "headless/run_record.h"
#include "physics_data/message_text.h"
#include "run_state/text_number.h"
#include "transport/scatter_tally.h"

namespace quentra {

// Reading: keys are looked up, so their order does not matter.
using ReadJson = nlohmann::json;

// Reads one file's record, saying where a value is wrong.
class RecordReader {
 public:
  explicit RecordReader(const std::string& shownFile) : file_(shownFile) {}

  [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
    throw RecordError(file_ + ": " + where + ": " + what);
  }
  // A wrong value as a message shows it: never more than its kind for an
  // array or an object (which may be large or deep), a string quoted.
  static std::string Shown(const ReadJson& v) {
    if (v.is_object()) return "an object";
    if (v.is_array()) return "an array";
    if (v.is_string()) return QuoteForMessage(v.get_ref<const std::string&>());
    return v.dump();  // a number, true, false or null
  }

  const ReadJson& Member(const ReadJson& object, const std::string& where, const char* name) const {
    const std::string path = where.empty() ? name : where + "." + name;
    if (!object.is_object()) Fail(where.empty() ? "the file" : where, "wants an object, not " + Shown(object));
    const auto it = object.find(name);
    if (it == object.end()) Fail(path, "is missing");
    return *it;
  }
  static std::string Path(const std::string& where, const char* name) {
    return where.empty() ? name : where + "." + name;
  }

  std::string Text(const ReadJson& v, const std::string& where) const {
    if (!v.is_string()) Fail(where, "wants a string, not " + Shown(v));
    return v.get<std::string>();
  }

  std::uint64_t Whole(const ReadJson& v, const std::string& where, std::uint64_t most) const {
    if (v.is_number_unsigned() && v.get<std::uint64_t>() <= most) return v.get<std::uint64_t>();
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0) {
      const auto n = static_cast<std::uint64_t>(v.get<std::int64_t>());
      if (n <= most) return n;
    }
    Fail(where, "wants a whole number from 0 to " + std::to_string(most) + ", not " + Shown(v));
  }
  std::int64_t Count(const ReadJson& v, const std::string& where) const {
    return static_cast<std::int64_t>(Whole(v, where, std::numeric_limits<std::int64_t>::max()));
  }

  // An array of 301 counts, one per bin.
  void Bins(const ReadJson& v, const std::string& where, std::int64_t* out, std::size_t stride) const {
    if (!v.is_array() || v.size() != 301) Fail(where, "wants an array of 301 counts (bins 0 to 300)");
    for (std::size_t k = 0; k <= 300; ++k) out[k * stride] = Count(v[k], where + "[" + std::to_string(k) + "]");
  }

  EntryValue Entry(const ReadJson& object, const std::string& where, const char* name) const {
    const ReadJson& e = Member(object, where, name);
    const std::string path = Path(where, name);
    EntryValue out;
    out.Text = Text(Member(e, path, "text"), path + ".text");
    const ReadJson& value = Member(e, path, "value");
    if (value.is_null()) out.Value = std::numeric_limits<double>::infinity();
    else if (value.is_number()) out.Value = value.get<double>();
    else Fail(path + ".value", "wants a number or null, not " + Shown(value));
    // The value is what the text reads as (null where that is no finite
    // number); a value of its own would stand for a run that was not made.
    const double read = TextToNumber(out.Text);
    if (std::isfinite(read) ? !value.is_number() || out.Value != read : !value.is_null())
      Fail(path, "the value " + Shown(value) + " is not what the text " + QuoteForMessage(out.Text) + " reads as, " +
                     (std::isfinite(read) ? ReadJson(read).dump() : std::string("null")));
    return out;
  }

  EnergySum Energy(const ReadJson& v, const std::string& where) const {
    const std::string digits = Text(v, where);
    const auto sum = EnergySum::FromDecimal(digits);
    if (!sum) Fail(where, "wants decimal digits of a whole number below 2^128, not " + Shown(v));
    return *sum;
  }

  EnergySum::Units WideNumber(const ReadJson& v, const std::string& where) const {
    const std::string digits = Text(v, where);
    const auto n = WideFromDecimal(digits);
    if (!n) Fail(where, "wants decimal digits of a whole number below 2^128, not " + Shown(v));
    return *n;
  }

  PhotonRange Range(const ReadJson& v, const std::string& where) const {
    PhotonRange r;
    r.First = Whole(Member(v, where, "first"), where + ".first", std::numeric_limits<std::uint64_t>::max());
    r.Count = Whole(Member(v, where, "count"), where + ".count", kMostFinePhotons);
    if (r.Count != 0 && r.Count - 1 > std::numeric_limits<std::uint64_t>::max() - r.First)
      Fail(where, "photons from " + std::to_string(r.First) + " on, " + std::to_string(r.Count) +
                      " of them, run past the last photon index, 18446744073709551615");
    return r;
  }

 private:
  std::string file_;
};

}  // namespace quentra
