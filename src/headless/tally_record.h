#pragma once
// A tally's sums in the record, by the table of fields the tally declares
// (transport/tally_fields.h): each written under its part and key in the
// table's order, read back from there, the units the record states checked,
// and two records' sums added up, each checked for overflow under its key.
// A sum added to a tally's table takes no edit here.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "headless/record_reader.h"
#include "headless/run_record.h"
#include "transport/scatter_tally.h"
#include "transport/tally_fields.h"

namespace quentra {

// A sum as the record writes it: a count as a number, a 128-bit sum as its
// decimal digits in a string (beyond what a JSON number holds exactly).
inline nlohmann::ordered_json SumJson(std::int64_t n) { return n; }
inline nlohmann::ordered_json SumJson(const EnergySum& e) { return e.Decimal(); }
inline nlohmann::ordered_json SumJson(EnergySum::Units u) { return WideDecimal(u); }

template <class Sum>
Sum ReadSum(const RecordReader& in, const ReadJson& v, const std::string& where) {
  if constexpr (std::is_same_v<Sum, std::int64_t>) return in.Count(v, where);
  else if constexpr (std::is_same_v<Sum, EnergySum>) return in.Energy(v, where);
  else return in.WideNumber(v, where);
}

// Writes the tally's sums and units into `record`, each part an object
// made where the table first names it.
template <class Tally>
void WriteTallyFields(nlohmann::ordered_json& record, const Tally& t) {
  fields::ForEachField<Tally>([&](const auto& f) {
    using F = std::remove_cvref_t<decltype(f)>;
    if constexpr (F::kRole == fields::Role::Sum) {
      nlohmann::ordered_json& part = record[f.Part];
      if constexpr (F::kKinds == 0) part[f.Head] = SumJson(t.*f.Field);
      else
        for (int k = 0; k < F::kKinds; ++k)
          part[fields::SumKey{f.Part, f.Head, k, f.Tail, fields::KindNames<Tally>()}.Key()] = SumJson((t.*f.Field)[k]);
    } else if constexpr (F::kRole == fields::Role::KindBins) {
      const auto& bins = t.*f.Field;
      for (int k = 0; k < fields::KindCount<Tally>(); ++k) {
        std::vector<std::int64_t> counts(bins.size());
        for (std::size_t i = 0; i < bins.size(); ++i) counts[i] = bins[i][k];
        record[f.Part][fields::KindNames<Tally>()[k]] = counts;
      }
    } else if constexpr (F::kRole == fields::Role::Unit) {
      record[f.Part][f.Key] = f.KeV;
    }
  });
}

// Reads the tally's sums back from `record`, in the table's order, refusing
// the first that is missing or not of its kind by its path.
template <class Tally>
void ReadTallyFields(const RecordReader& in, const ReadJson& record, Tally& t) {
  fields::ForEachField<Tally>([&](const auto& f) {
    using F = std::remove_cvref_t<decltype(f)>;
    if constexpr (F::kRole == fields::Role::Sum) {
      const ReadJson& part = in.Member(record, "", f.Part);
      using Sum = std::remove_all_extents_t<std::remove_cvref_t<decltype(t.*f.Field)>>;
      const auto read = [&](const std::string& key) {
        return ReadSum<Sum>(in, in.Member(part, f.Part, key.c_str()), RecordReader::Path(f.Part, key.c_str()));
      };
      if constexpr (F::kKinds == 0) t.*f.Field = read(f.Head);
      else
        for (int k = 0; k < F::kKinds; ++k)
          (t.*f.Field)[k] = read(fields::SumKey{f.Part, f.Head, k, f.Tail, fields::KindNames<Tally>()}.Key());
    } else if constexpr (F::kRole == fields::Role::KindBins) {
      const ReadJson& part = in.Member(record, "", f.Part);
      auto& bins = t.*f.Field;
      static_assert(std::tuple_size_v<std::remove_cvref_t<decltype(bins)>> == 301, "the bins of the histogram");
      for (int k = 0; k < fields::KindCount<Tally>(); ++k) {
        const char* kind = fields::KindNames<Tally>()[k];
        in.Bins(in.Member(part, f.Part, kind), RecordReader::Path(f.Part, kind), &bins[0][k], bins[0].size());
      }
    }
  });
}

// Refuses a unit other than the tally's: the record's sums count in it.
template <class Tally>
void CheckTallyUnits(const RecordReader& in, const ReadJson& record) {
  fields::ForEachField<Tally>([&](const auto& f) {
    using F = std::remove_cvref_t<decltype(f)>;
    if constexpr (F::kRole == fields::Role::Unit) {
      const ReadJson& found = in.Member(in.Member(record, "", f.Part), f.Part, f.Key);
      const nlohmann::ordered_json expected = f.KeV;
      if (found.dump() != expected.dump())
        in.Fail(RecordReader::Path(f.Part, f.Key),
                RecordReader::Shown(found) + " is not what the sums give, " + expected.dump());
    }
  });
}

// Whether s + t overflows the sum's type.
template <class Sum>
bool AddOverflows(const Sum& s, const Sum& t) {
  if constexpr (std::is_same_v<Sum, std::int64_t>) {
    std::int64_t unused;
    return __builtin_add_overflow(s, t, &unused);
  } else if constexpr (std::is_same_v<Sum, EnergySum>) {
    return s.Total > ~EnergySum::Units{0} - t.Total;
  } else {
    return s > ~Sum{0} - t;
  }
}

// Refuses, for `file`, the first of the tally's sums that would overflow
// if `term` were added to `sum`, by its record key.
template <class Tally>
void CheckTallyFieldsAddUp(const Tally& sum, const Tally& term, const std::string& file) {
  fields::AddEachSum(sum, term, [&](const auto& s, const auto& t, const fields::SumKey& key) {
    if (AddOverflows(s, t)) throw RecordError(file + ": adding it up overflows " + key.Path());
  });
}

// Adds `term`'s sums into `sum`, refusing, for `file`, the first sum that
// overflows, by its record key.
template <class Tally>
void AddTallyFields(Tally& sum, const Tally& term, const std::string& file) {
  fields::AddEachSum(sum, term, [&](auto& s, const auto& t, const fields::SumKey& key) {
    if (AddOverflows(s, t)) throw RecordError(file + ": adding it up overflows " + key.Path());
    if constexpr (std::is_class_v<std::remove_cvref_t<decltype(s)>>) s.Add(t);
    else s += t;
  });
}

}  // namespace quentra
