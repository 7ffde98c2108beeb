// A tally's table of fields is all the record and the figures know of its
// sums: a sum added to the table is written, read back, merged and reported
// with no other edit, each under its own key.
#include "transport/tally_fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "headless/record_reader.h"
#include "headless/run_figures.h"
#include "headless/run_record.h"
#include "headless/tally_record.h"
#include "transport/dose_tally.h"
#include "transport/scatter_tally.h"

namespace quentra {
namespace {

using Json = nlohmann::ordered_json;

// The scatter tally with two more sums, one in a part of its own, and no
// edit but the table's.
struct WiderTally : ScatterTally {
  std::int64_t Probes = 0;
  EnergySum ProbeEnergy;
  static constexpr auto Fields() {
    return std::tuple_cat(ScatterTally::Fields(),
                          std::tuple{fields::One("tally", "probes", &WiderTally::Probes, FieldFigure::Photons),
                                     fields::One("probe", "energy_units", &WiderTally::ProbeEnergy)});
  }
};
static_assert(fields::KeysStandOnce<WiderTally>());

ScatterTally SomeScatter() {
  ScatterTally t;
  const std::int64_t exits[ScatterTally::kKinds] = {5, 2, 1, 3};
  for (int k = 0; k < ScatterTally::kKinds; ++k) {
    t.ExitFace[k] = exits[k];
    t.ExitEnergy[k].Add(40.0 + k);
    t.ExitEnergySquares[k] = 1000 + k;
    t.ExitSpectrum[80 + k][k] = exits[k];
  }
  t.EntranceFace = 4;
  t.Sides = 3;
  t.Incident = 20;
  t.IncidentEnergy.Add(60);
  t.CoherentSquares = 6;
  t.ImpartedSquares = (EnergySum::Units{1} << 100) + 3;  // beyond what a double or a JSON number holds
  return t;
}

std::vector<std::string> FigureNames(const auto& tally) {
  std::vector<std::string> names;
  fields::ForEachFigure(tally, 20, [&](const char* name, const Estimate&, int) { names.emplace_back(name); });
  return names;
}

TEST(TallyFields, ASumAddedToTheTableIsWrittenReadBackMergedAndReported) {
  WiderTally wide;
  static_cast<ScatterTally&>(wide) = SomeScatter();
  wide.Probes = 7;
  wide.ProbeEnergy.Add(42.5);

  // Written: the new sums where the table puts them, the others as the
  // scatter tally alone writes them, in the same order.
  Json written;
  WriteTallyFields(written, wide);
  EXPECT_EQ(written["tally"]["probes"], 7);
  EXPECT_EQ(written["probe"]["energy_units"], wide.ProbeEnergy.Decimal());
  EXPECT_EQ(written["per_photon_sums"]["imparted_energy_squares"], "1267650600228229401496703205379");
  Json scatterOnly;
  WriteTallyFields(scatterOnly, static_cast<const ScatterTally&>(wide));
  Json withoutNew = written;
  withoutNew["tally"].erase("probes");
  withoutNew.erase("probe");
  EXPECT_EQ(withoutNew.dump(), scatterOnly.dump());

  // Read back, every sum.
  const ReadJson parsed = ReadJson::parse(written.dump());
  const RecordReader in("wide.json");
  WiderTally back;
  ReadTallyFields(in, parsed, back);
  EXPECT_EQ(back.Probes, 7);
  EXPECT_TRUE(back.ProbeEnergy.Total == wide.ProbeEnergy.Total);
  Json rewritten;
  WriteTallyFields(rewritten, back);
  EXPECT_EQ(rewritten.dump(), written.dump());

  // Merged, each sum added.
  AddTallyFields(back, wide, "wide.json");
  EXPECT_EQ(back.Probes, 14);
  EXPECT_EQ(back.ExitFace[ScatterTally::kMultiple], 6);
  EXPECT_TRUE(back.ProbeEnergy.Total == 2 * wide.ProbeEnergy.Total);

  // Reported, after the scatter tally's figures.
  std::vector<std::string> names = FigureNames(static_cast<const ScatterTally&>(wide));
  names.emplace_back("probes");
  EXPECT_EQ(FigureNames(wide), names);
  fields::ForEachFigure(wide, 20, [&](const std::string& name, const Estimate& e, int decimals) {
    if (name != "probes") return;
    const Estimate photons = estimate::Photons(20, 7);
    EXPECT_EQ(e.Value, photons.Value);
    EXPECT_EQ(e.StandardError, photons.StandardError);
    EXPECT_EQ(decimals, 0);
  });
}

// A record's new sums are read as the others are: refused by their path.
TEST(TallyFields, ANewSumIsRefusedByItsPath) {
  WiderTally wide;
  static_cast<ScatterTally&>(wide) = SomeScatter();
  Json written;
  WriteTallyFields(written, wide);
  const struct {
    const char* Name;
    std::function<void(Json&)> Edit;
    const char* Message;
  } cases[] = {
      {"missing", [](Json& j) { j["tally"].erase("probes"); }, "wide.json: tally.probes: is missing"},
      {"its part missing", [](Json& j) { j.erase("probe"); }, "wide.json: probe: is missing"},
      {"not a whole number", [](Json& j) { j["tally"]["probes"] = -1; },
       "wide.json: tally.probes: wants a whole number"},
      {"a number for digits", [](Json& j) { j["probe"]["energy_units"] = 5; },
       "wide.json: probe.energy_units: wants a string, not 5"},
  };
  for (const auto& c : cases) {
    Json edited = written;
    c.Edit(edited);
    WiderTally back;
    try {
      ReadTallyFields(RecordReader("wide.json"), ReadJson::parse(edited.dump()), back);
      ADD_FAILURE() << c.Name << ": read";
    } catch (const RecordError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.Message, 0), 0u) << c.Name << ": " << e.what();
    }
  }
}

// A merge that overflows a sum names it by its record key, of whatever
// kind the sum is: a count, a count per kind, an energy, a square, a bin.
TEST(TallyFields, AMergeNamesTheSumThatOverflowsByItsRecordKey) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  constexpr EnergySum::Units kWidest = ~EnergySum::Units{0};
  const struct {
    std::function<void(WiderTally&)> Fill;
    const char* Key;
  } cases[] = {
      {[](WiderTally& t) { t.ExitFace[ScatterTally::kSingleCoherent] = kMost; }, "tally.exit_single_coherent"},
      {[](WiderTally& t) { t.Sides = kMost; }, "tally.left_sides"},
      {[](WiderTally& t) { t.ExitEnergy[ScatterTally::kMultiple].Total = kWidest; },
       "tally.exit_multiple_energy_units"},
      {[](WiderTally& t) { t.ExitEnergySquares[ScatterTally::kPrimary] = kWidest; },
       "per_photon_sums.exit_primary_energy_squares"},
      {[](WiderTally& t) { t.ImpartedSquares = kWidest; }, "per_photon_sums.imparted_energy_squares"},
      {[](WiderTally& t) { t.ExitSpectrum[83][ScatterTally::kMultiple] = kMost; }, "exit_spectrum.multiple"},
      {[](WiderTally& t) { t.Probes = kMost; }, "tally.probes"},
      {[](WiderTally& t) { t.ProbeEnergy.Total = kWidest; }, "probe.energy_units"},
  };
  for (const auto& c : cases) {
    WiderTally sum;
    c.Fill(sum);
    WiderTally term;
    static_cast<ScatterTally&>(term) = SomeScatter();
    term.Probes = 1;
    term.ProbeEnergy.Add(10);
    try {
      AddTallyFields(sum, term, "b.json");
      ADD_FAILURE() << c.Key << ": added";
    } catch (const RecordError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("b.json: adding it up overflows ") + c.Key);
    }
  }
}

// The dose tally's sums beside its grids are checked as the scatter
// tally's are, before its Add adds them with its grids.
TEST(TallyFields, TheDoseTallysSumsAreCheckedByTheirRecordKeys) {
  DoseTally sum, term;
  sum.Incident = std::numeric_limits<std::int64_t>::max();
  term.Incident = 1;
  try {
    CheckTallyFieldsAddUp(sum, term, "b.json");
    ADD_FAILURE() << "added";
  } catch (const RecordError& e) {
    EXPECT_EQ(std::string(e.what()), "b.json: adding it up overflows dose.incident");
  }
  EXPECT_EQ(sum.Incident, std::numeric_limits<std::int64_t>::max());
  Json written;
  WriteTallyFields(written, term);
  EXPECT_EQ(written.dump(), R"({"dose":{"energy_unit_keV":5.960464477539063e-08,"incident":1}})");
}

// The run's own figures and its tallies' stand once among them all, as the
// record's figures and a run's rule name them.
TEST(TallyFields, EveryFigureOfARunHasANameOfItsOwn) {
  std::set<std::string> names;
  for (const RunFigure& f : RunFigures(RunOutcome{})) EXPECT_TRUE(names.insert(f.Name).second) << f.Name;
}

// Keys and figure names stand once in a table, however they are put
// together; a key may name a figure, and one key may stand in two parts.
struct KindAndPlain {
  static constexpr const char* kKindNames[2] = {"near", "far"};
  std::int64_t Sides[2] = {};
  std::int64_t Near = 0;
  static constexpr auto Fields() {
    return std::tuple{fields::ByKind("part", "side_", &KindAndPlain::Sides, ""),
                      fields::One("part", "side_near", &KindAndPlain::Near)};
  }
};
struct TwoParts {
  static constexpr const char* kKindNames[1] = {"only"};
  std::int64_t A = 0, B = 0;
  static constexpr auto Fields() {
    return std::tuple{fields::One("one", "count", &TwoParts::A, FieldFigure::Photons),
                      fields::One("other", "units", &TwoParts::B), fields::Unit{"one", "units", 1.0}};
  }
};
struct TwoFigures {
  static constexpr const char* kKindNames[1] = {"only"};
  std::int64_t A = 0;
  static Estimate None(const TwoFigures&, std::int64_t) { return {0, 0}; }
  static constexpr auto Fields() {
    return std::tuple{fields::One("part", "count", &TwoFigures::A, FieldFigure::Photons),
                      fields::Figure<TwoFigures>{"count", 0, &TwoFigures::None}};
  }
};
struct EnergyFigure {
  static constexpr const char* kKindNames[1] = {"only"};
  EnergySum E;
  static constexpr auto Fields() {
    return std::tuple{fields::One("part", "e", &EnergyFigure::E, FieldFigure::Photons)};
  }
};
static_assert(fields::KeysStandOnce<ScatterTally>());
static_assert(!fields::KeysStandOnce<KindAndPlain>(), "side_ + near is side_near");
static_assert(fields::KeysStandOnce<TwoParts>(), "the same key in two parts, a key and a figure alike");
static_assert(!fields::KeysStandOnce<TwoFigures>(), "a sum's figure and the tally's own of one name");
static_assert(!fields::FiguresOfCountsOnly<EnergyFigure>(), "an energy is no count of photons");

}  // namespace
}  // namespace quentra
