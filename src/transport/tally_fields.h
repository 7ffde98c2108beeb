#pragma once
// A tally's fields as plain data, in one table in the tally's own header
// beside the members it describes (its static `Fields()`): each sum's place
// in the record (a part and a key), the member that holds it and the figure
// it gives; the units the record states; and the tally's own figures, each
// worked out by a function of the tally. Adding up, the record's writer,
// reader and merge and the run's figures all walk this one table in its
// order, which is the record's order and the figures' order: a sum added to
// the table is added, written, read back, merged and reported with no edit
// anywhere else.
//
// A member's type says how it adds up: a count (std::int64_t), an exact
// energy (a type with Add and `units`, EnergySum) or a 128-bit whole
// number. An array of them holds one sum per kind of the tally, keyed head,
// the kind's name (Tally::kKindNames), tail.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "transport/tally_estimate.h"

namespace quentra {

// The figure a sum gives of itself, named as its key: none, or a count of
// photons that each count at most once (shown whole).
enum class FieldFigure { None, Photons };

namespace fields {

enum class Role { Sum, KindBins, Unit, Figure };

// A sum, or one per kind, at part.key in the record.
template <class Tally, class Member>
struct Sum {
  static constexpr Role kRole = Role::Sum;
  static constexpr int kKinds = std::is_array_v<Member> ? static_cast<int>(std::extent_v<Member>) : 0;
  static constexpr bool kCount = std::is_same_v<std::remove_all_extents_t<Member>, std::int64_t>;
  const char* Part;
  const char* Head;
  Member Tally::*Field;
  const char* Tail;
  FieldFigure Figure;
};

// Counts in bins by kind, bins[i][kind], as one array of counts per kind
// in `part`, keyed by the kind's name.
template <class Tally, class Member>
struct KindBins {
  static constexpr Role kRole = Role::KindBins;
  const char* Part;
  Member Tally::*Field;
};

// The unit, in keV, that the record says a part's energies count in: a
// constant of the tally, written and read back as it is.
struct Unit {
  static constexpr Role kRole = Role::Unit;
  const char* Part;
  const char* Key;
  double KeV;
};

// A figure of the tally that no one sum gives: worked out over `photons`
// incident photons.
template <class Tally>
struct Figure {
  static constexpr Role kRole = Role::Figure;
  const char* Name;
  int Decimals;  // 0 for a count, shown whole; else of a mean or a ratio and of its error
  Estimate (*Work)(const Tally&, std::int64_t photons);
};

// The table's entries. One sum:
template <class Tally, class Member>
constexpr Sum<Tally, Member> One(const char* part, const char* key, Member Tally::*member,
                                 FieldFigure figure = FieldFigure::None) {
  static_assert(!std::is_array_v<Member>, "an array of sums is ByKind");
  return {part, key, member, "", figure};
}
// One sum per kind, keyed head + kind's name + tail:
template <class Tally, class Member>
constexpr Sum<Tally, Member> ByKind(const char* part, const char* head, Member Tally::*member, const char* tail,
                                    FieldFigure figure = FieldFigure::None) {
  static_assert(std::is_array_v<Member> && std::extent_v<Member> == std::size(Tally::kKindNames),
                "one sum per kind of the tally");
  return {part, head, member, tail, figure};
}
template <class Tally, class Member>
constexpr KindBins<Tally, Member> BinsByKind(const char* part, Member Tally::*member) {
  return {part, member};
}

// The names of the tally's kinds (its kKindNames), and how many: none for
// a tally of no kinds.
template <class Tally>
constexpr const char* const* KindNames() {
  if constexpr (requires { Tally::kKindNames; }) return Tally::kKindNames;
  else return nullptr;
}
template <class Tally>
constexpr int KindCount() {
  if constexpr (requires { Tally::kKindNames; }) return static_cast<int>(std::size(Tally::kKindNames));
  else return 0;
}

// Calls f(entry) for each entry of the tally's table, in order.
template <class Tally, class F>
constexpr void ForEachField(F&& f) {
  std::apply([&](const auto&... entry) { (f(entry), ...); }, Tally::Fields());
}

// A sum's place in the record: part.head + kind's name + tail (no kind's
// name where kind is -1).
struct SumKey {
  const char* Part;
  const char* Head;
  int Kind;
  const char* Tail;
  const char* const* KindNames;

  std::string Key() const { return Kind < 0 ? std::string(Head) : Head + std::string(KindNames[Kind]) + Tail; }
  std::string Path() const { return Part + std::string(".") + Key(); }
};

// Calls add(sum, term, key) for each of the tally's sums in `sum` and its
// term in `term`, in the table's order: the one list that the tally's Add
// and a record's merge (which checks each for overflow) add up by. `sum`
// may be const, for a walk that only looks.
template <class Sum, class AddSum>
void AddEachSum(Sum& sum, const std::remove_const_t<Sum>& term, AddSum&& add) {
  using Tally = std::remove_const_t<Sum>;
  ForEachField<Tally>([&](const auto& f) {
    using F = std::remove_cvref_t<decltype(f)>;
    if constexpr (F::kRole == Role::Sum) {
      if constexpr (F::kKinds == 0) add(sum.*f.Field, term.*f.Field, SumKey{f.Part, f.Head, -1, f.Tail, nullptr});
      else
        for (int k = 0; k < F::kKinds; ++k)
          add((sum.*f.Field)[k], (term.*f.Field)[k], SumKey{f.Part, f.Head, k, f.Tail, KindNames<Tally>()});
    } else if constexpr (F::kRole == Role::KindBins) {
      auto& bins = sum.*f.Field;
      const auto& terms = term.*f.Field;
      for (std::size_t i = 0; i < bins.size(); ++i)
        for (int k = 0; k < static_cast<int>(bins[i].size()); ++k)
          add(bins[i][k], terms[i][k], SumKey{f.Part, "", k, "", KindNames<Tally>()});
    }
  });
}

// Adds each sum of `term` into `sum`, as the tally's Add does.
template <class Tally>
void AddSums(Tally& sum, const Tally& term) {
  AddEachSum(sum, term, [](auto& s, const auto& t, const SumKey&) {
    if constexpr (std::is_class_v<std::remove_cvref_t<decltype(s)>>) s.Add(t);
    else s += t;
  });
}

// The figures a sum gives are named by its keys, made once.
template <class Tally>
const std::vector<std::string>& SumFigureNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    ForEachField<Tally>([&](const auto& f) {
      using F = std::remove_cvref_t<decltype(f)>;
      if constexpr (F::kRole == Role::Sum) {
        if (f.Figure == FieldFigure::None) return;
        if constexpr (F::kKinds == 0) out.push_back(SumKey{f.Part, f.Head, -1, f.Tail, nullptr}.Key());
        else
          for (int k = 0; k < F::kKinds; ++k)
            out.push_back(SumKey{f.Part, f.Head, k, f.Tail, KindNames<Tally>()}.Key());
      }
    });
    return out;
  }();
  return names;
}

// Calls f(name, estimate, decimals) for each figure of the tally over
// `photons` incident photons, in the table's order.
template <class Tally, class F>
void ForEachFigure(const Tally& t, std::int64_t photons, F&& f) {
  const std::vector<std::string>& names = SumFigureNames<Tally>();
  std::size_t next = 0;
  ForEachField<Tally>([&](const auto& field) {
    using Field = std::remove_cvref_t<decltype(field)>;
    if constexpr (Field::kRole == Role::Figure) {
      f(field.Name, field.Work(t, photons), field.Decimals);
    } else if constexpr (Field::kRole == Role::Sum) {
      // Only counts give a figure (FiguresOfCountsOnly).
      if constexpr (Field::kCount) {
        if (field.Figure != FieldFigure::Photons) return;
        const auto& value = t.*field.Field;
        if constexpr (Field::kKinds == 0) f(names[next++].c_str(), estimate::Photons(photons, value), 0);
        else
          for (int k = 0; k < Field::kKinds; ++k) f(names[next++].c_str(), estimate::Photons(photons, value[k]), 0);
      }
    }
  });
}

// A key or a name as the table gives it, in pieces: part, then head, kind's
// name and tail run together.
struct KeyPieces {
  const char* Part = "";
  const char* Piece[3] = {"", "", ""};
};
constexpr char At(const KeyPieces& k, std::size_t i) {
  for (const char* p : k.Piece) {
    const std::size_t n = std::string_view(p).size();
    if (i < n) return p[i];
    i -= n;
  }
  return '\0';
}
constexpr bool SameKey(const KeyPieces& a, const KeyPieces& b) {
  if (std::string_view(a.Part) != std::string_view(b.Part)) return false;
  for (std::size_t i = 0;; ++i) {
    const char c = At(a, i);
    if (c != At(b, i)) return false;
    if (c == '\0') return true;
  }
}

// Calls f(pieces, isFigure) for every record key and every figure name of
// the table.
template <class Tally, class F>
constexpr void ForEachKey(F&& f) {
  ForEachField<Tally>([&](const auto& e) {
    using E = std::remove_cvref_t<decltype(e)>;
    if constexpr (E::kRole == Role::Sum) {
      const auto key = [&](const char* kind) {
        f(KeyPieces{e.Part, {e.Head, kind, e.Tail}}, false);
        if (e.Figure != FieldFigure::None) f(KeyPieces{"", {e.Head, kind, e.Tail}}, true);
      };
      if constexpr (E::kKinds == 0) key("");
      else
        for (int k = 0; k < KindCount<Tally>(); ++k) key(KindNames<Tally>()[k]);
    } else if constexpr (E::kRole == Role::KindBins) {
      for (int k = 0; k < KindCount<Tally>(); ++k) f(KeyPieces{e.Part, {KindNames<Tally>()[k], "", ""}}, false);
    } else if constexpr (E::kRole == Role::Unit) {
      f(KeyPieces{e.Part, {e.Key, "", ""}}, false);
    } else {
      f(KeyPieces{"", {e.Name, "", ""}}, true);
    }
  });
}

// Whether every record key and every figure name of the table stands once:
// a key twice would be written twice and read back as one.
template <class Tally>
constexpr bool KeysStandOnce() {
  constexpr std::size_t n = [] {
    std::size_t count = 0;
    ForEachKey<Tally>([&](const KeyPieces&, bool) { ++count; });
    return count;
  }();
  std::array<KeyPieces, n> keys{};
  std::array<bool, n> figure{};
  std::size_t at = 0;
  ForEachKey<Tally>([&](const KeyPieces& k, bool isFigure) {
    keys[at] = k;
    figure[at++] = isFigure;
  });
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (figure[i] == figure[j] && SameKey(keys[i], keys[j])) return false;
  return true;
}

// Whether only counts give a figure of photons.
template <class Tally>
constexpr bool FiguresOfCountsOnly() {
  bool counts = true;
  ForEachField<Tally>([&](const auto& e) {
    using E = std::remove_cvref_t<decltype(e)>;
    if constexpr (E::kRole == Role::Sum)
      if (!E::kCount && e.Figure != FieldFigure::None) counts = false;
  });
  return counts;
}

}  // namespace fields
}  // namespace quentra
