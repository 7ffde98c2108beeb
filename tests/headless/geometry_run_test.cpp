// Runs of the fine generator in another geometry than the desktop
// program's: the rules of the options, the default given in full, the
// primaries through the phantom against Beer-Lambert, and how the scatter
// at the exit face follows the thickness and the field.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "headless/headless_run.h"
#include "headless/run_figures.h"
#include "headless/run_record.h"
#include "headless/validation.h"
#include "tests/support/argument_refusal.h"
#include "tests/support/shipped_data.h"

namespace quentra {
namespace {

struct GeometryTexts {
  const char* Field = nullptr;
  const char* Thickness = nullptr;
  const char* Phantom = nullptr;
  const char* Fsd = nullptr;
};

HeadlessRunRequest Request(const GeometryTexts& g, std::uint64_t photons = 50, std::uint64_t seed = 1) {
  HeadlessRunRequest r;
  r.Data = DataSource{test::ShippedDataDirectory(), &test::ShippedTables()};
  r.Names = &kOptionNames;
  r.Photons.Count = std::to_string(photons);
  r.Generator.Seed = WholeArgument::FromNumber(seed);
  r.Tube[static_cast<int>(TubeEntry::Voltage)] = EntryReading::Of("100");
  if (g.Field) r.Geometry.Field = g.Field;
  if (g.Thickness) r.Geometry.Thickness = g.Thickness;
  if (g.Phantom) r.Geometry.Phantom = g.Phantom;
  if (g.Fsd) r.Geometry.Fsd = g.Fsd;
  return r;
}

using test::RefusalOf;

TEST(GeometryArguments, SizesInRangeAndTheFieldWithinThePhantom) {
  struct Row {
    GeometryTexts G;
    const char* Refusal;  // nullptr: accepted
  };
  const std::string sizes = "sizes in cm from 0.01 to 1000, not ";
  const Row rows[] = {
      {{"10x5", "10", "40x30", "100"}, nullptr},
      {{"10\u00d75"}, nullptr},  // the multiplication sign
      {{"30x30", "0.01", "30", "1000"}, nullptr},
      {{"abc"}, R"(--field wants W or WxH, sizes in cm from 0.01 to 1000, not "abc")"},
      {{"0"}, R"(--field wants W or WxH, sizes in cm from 0.01 to 1000, not "0")"},
      {{"10x"}, R"(--field wants W or WxH, sizes in cm from 0.01 to 1000, not "10x")"},
      {{"10x5x2"}, R"(--field wants W or WxH, sizes in cm from 0.01 to 1000, not "10x5x2")"},
      {{"-5x5"}, R"(--field wants W or WxH, sizes in cm from 0.01 to 1000, not "-5x5")"},
      {{nullptr, "nan"}, R"(--thickness wants a size in cm from 0.01 to 1000, not "nan")"},
      {{nullptr, "1e999"}, R"(--thickness wants a size in cm from 0.01 to 1000, not "1e999")"},
      {{nullptr, "0.001"}, R"(--thickness wants a size in cm from 0.01 to 1000, not "0.001")"},
      {{nullptr, nullptr, "1000.5"}, R"(--phantom wants W or WxH, sizes in cm from 0.01 to 1000, not "1000.5")"},
      {{nullptr, nullptr, nullptr, "inf"}, R"(--fsd wants a size in cm from 0.01 to 1000, not "inf")"},
      {{"31"}, "--field 31 (31 x 31 cm) does not fit the phantom's entrance face, 30 x 30 cm (--phantom)"},
      {{"10x20", nullptr, "40x15"},
       "--field 10x20 (10 x 20 cm) does not fit the phantom's entrance face, 40 x 15 cm (--phantom)"},
      // The default field against a phantom given alone, in either direction.
      {{nullptr, nullptr, "10"},
       "--phantom 10 (10 x 10 cm) is smaller than the field, 20 x 20 cm by default: give a field that fits with "
       "--field"},
      {{nullptr, nullptr, "40x19.5"},
       "--phantom 40x19.5 (40 x 19.5 cm) is smaller than the field, 20 x 20 cm by default: give a field that fits "
       "with --field"},
      {{nullptr, nullptr, "20"}, nullptr},
      {{"10", nullptr, "10"}, nullptr},
  };
  for (const Row& row : rows)
    EXPECT_EQ(RefusalOf(Request(row.G)), row.Refusal ? row.Refusal : "accepted") << (row.G.Field ? row.G.Field : "");
}

// The dose tally's grids are bounded before the run, naming the options
// and the bound; a run without the tally takes any phantom.
TEST(GeometryArguments, TheDoseTallysGridsAreBoundedBeforeTheRun) {
  struct Row {
    GeometryTexts G;
    bool Dose;
    const char* Refusal;  // nullptr: accepted
  };
  const Row rows[] = {
      {{nullptr, "100", "300"},
       true,
       "the dose tally of a phantom of 300 x 300 x 100 cm (--phantom, --thickness) takes 9000000 voxels of 1 cm, more "
       "than 1048576, the most a run tallies: make the phantom smaller or thinner"},
      {{"10", "1", "1000"},
       true,
       "the dose tally's exit image of a phantom of 1000 x 1000 cm (--phantom) takes 4000000 pixels of 0.5 cm, more "
       "than 262144, the most a run tallies: make the phantom smaller"},
      // The largest grids of both kinds at once.
      {{"10", "16", "256"}, true, nullptr},
      {{"10", "16.5", "256"},
       true,
       "the dose tally of a phantom of 256 x 256 x 16.5 cm (--phantom, --thickness) takes 1114112 voxels of 1 cm, "
       "more than 1048576, the most a run tallies: make the phantom smaller or thinner"},
      {{nullptr, "100", "300"}, false, nullptr},
  };
  for (const Row& row : rows) {
    HeadlessRunRequest r = Request(row.G);
    r.Tallies.Dose = row.Dose;
    EXPECT_EQ(RefusalOf(r), row.Refusal ? row.Refusal : "accepted") << row.G.Phantom << " " << row.G.Thickness;
  }
}

// The program's generator runs the window's geometry, given or not; a
// picture draws the desktop program's only, though that given in full is
// still it.
TEST(GeometryArguments, TheProgramsGeneratorAndThePictureKeepTheDesktopGeometry) {
  HeadlessRunRequest clock = Request({nullptr, "20"});
  clock.Generator.Seed.reset();
  clock.Generator.Clock = "12:00:00";
  EXPECT_EQ(RefusalOf(clock),
            "--thickness needs the fine generator: --clock runs the program's own generator on the desktop "
            "program's geometry, as the window does");
  HeadlessRunRequest picture = Request({"10", nullptr, nullptr, "100"});
  picture.Picture = true;
  EXPECT_EQ(RefusalOf(picture), "--picture draws the desktop program's geometry only; leave out --field, --fsd");
  HeadlessRunRequest keywords = Request({"5x"});
  keywords.Names = &kKeywordNames;
  EXPECT_EQ(RefusalOf(keywords), R"(field wants W or WxH, sizes in cm from 0.01 to 1000, not "5x")");
  HeadlessRunRequest desktop = Request({"20", "20", "30x30", "80"});
  desktop.Picture = true;
  EXPECT_EQ(RefusalOf(desktop), "accepted");
}

RunOutcome RunAt(const GeometryTexts& g, std::uint64_t photons, std::uint64_t seed, unsigned threads = 3) {
  HeadlessRunRequest r = Request(g, photons, seed);
  r.Generator.Threads = WholeArgument::FromNumber(threads);
  return RunHeadless(r);
}

Estimate Figure(const RunOutcome& o, std::string_view name) {
  for (const RunFigure& f : RunFigures(o))
    if (name == f.Name) return f.Result;
  ADD_FAILURE() << "no figure " << name;
  return {NAN, NAN};
}

// The desktop program's geometry given in full runs the photons of none
// given, on the threads and with tracks alike.
TEST(GeometryRun, TheDefaultGivenInFullIsNoneGiven) {
  const GeometryTexts full{"20x20", "20", "30", "80"};
  for (const unsigned threads : {1u, 3u}) {
    RunRecord none, given;
    none.Outcome = RunAt({}, 3000, 9, threads);
    given.Outcome = RunAt(full, 3000, 9, threads);
    EXPECT_EQ(RecordToJson(given), RecordToJson(none)) << threads;
  }
}

// The transmitted fraction within 4 binomial standard errors of what
// Beer-Lambert gives for the same geometry: a thinner, wider phantom under
// a field of other sides from farther away; and phantoms close to the
// focus whose primaries spread out through their sides, where the path ends
// before the exit face.
TEST(GeometryRun, PrimaryTransmissionFollowsBeerLambertOfItsGeometry) {
  struct Row {
    GeometryTexts Texts;
    Geometry Parsed;
  } rows[] = {
      {{"10x5", "10", "40x30", "100"}, {10, 5, 100, 40, 30, 10}},
      {{"30x30", "8", "30", "20"}, {30, 30, 20, 30, 30, 8}},
      // Each side by its own half size.
      {{"40x10", "8", "40x10", "20"}, {40, 10, 20, 40, 10, 8}},
  };
  constexpr std::uint64_t kPhotons = 200000;
  for (const Row& row : rows) {
    HeadlessRunRequest r = Request(row.Texts, kPhotons, 21);
    r.Generator.Threads = WholeArgument::FromNumber(3);
    HeadlessRun run(r);
    ASSERT_EQ(run.GeometryUsed(), row.Parsed);
    const RunOutcome o = run.Run();
    const double expected = BeerLambertTransmission(run.State().SetUp, row.Parsed);
    const double desktop = BeerLambertTransmission(run.State().SetUp);
    const double observed = static_cast<double>(o.Counters.Transmitted) / kPhotons;
    const double se = std::sqrt(expected * (1 - expected) / kPhotons);
    EXPECT_LE(std::fabs(observed - expected), 4 * se)
        << row.Texts.Field << ": observed " << observed << ", Beer-Lambert " << expected << " +- " << se;
    // Far enough from the desktop program's that the check tells them apart.
    EXPECT_GT(std::fabs(desktop - expected), 20 * se) << row.Texts.Field;
  }
}

// At 100 kV and fixed seeds: the scattered over primary photons at the exit
// face rise with the thickness (5, 10, 20, 30 cm, field 20), each step by
// more than 2 combined standard errors. Over the field (5, 10, 20, 30 cm
// square, 20 cm thick) the whole exit face's ratio hardly moves, since the
// primaries and the scatter they make both grow with the field's area; what
// rises is the scatter lost through the sides, nearer the wider field.
TEST(GeometryRun, ScatterFollowsThicknessAndFieldSize) {
  constexpr std::uint64_t kPhotons = 400000;
  struct Step {
    const char* Cm;
    GeometryTexts Texts;
  };
  auto rising = [](const char* what, const Step(&steps)[4], const char* figure, double perPhoton) {
    std::optional<Estimate> before;
    for (int i = 0; i < 4; ++i) {
      const RunOutcome o = RunAt(steps[i].Texts, kPhotons, 31 + i);
      Estimate e = Figure(o, figure);
      e.Value *= perPhoton;
      e.StandardError *= perPhoton;
      // The table for whoever reads the test's output.
      const Estimate spr = Figure(o, "exit_scatter_to_primary");
      std::printf("%s %s cm: exit_scatter_to_primary %.4f +- %.4f, %s %.4f +- %.4f\n", what, steps[i].Cm, spr.Value,
                  spr.StandardError, figure, e.Value, e.StandardError);
      if (before) {
        EXPECT_GT(e.Value - before->Value, 2 * std::hypot(e.StandardError, before->StandardError))
            << what << " " << steps[i - 1].Cm << " to " << steps[i].Cm;
      }
      before = e;
    }
  };
  const Step thicknesses[] = {{"5", {"20", "5"}}, {"10", {"20", "10"}}, {"20", {"20", "20"}}, {"30", {"20", "30"}}};
  rising("thickness", thicknesses, "exit_scatter_to_primary", 1.0);
  const Step fields[] = {{"5", {"5"}}, {"10", {"10"}}, {"20", {"20"}}, {"30", {"30"}}};
  rising("field", fields, "left_sides", 1.0 / kPhotons);
}

// The values of a JSON document as the record's reader counts them: every
// scalar, array and object.
std::size_t Values(const nlohmann::json& j) {
  std::size_t n = 1;
  if (j.is_structured())
    for (const auto& v : j) n += Values(v);
  return n;
}

// A dose tally's part of a record, every sum at the most its 128 bits hold,
// keeps within what the bounds of merge allow for its grids, whose largest
// a run takes bound the record: in bytes and in values, for grids of many
// slabs, of one cut-short voxel and pixel, and the desktop program's.
TEST(GeometryRecord, ADoseTallysPartOfARecordKeepsWithinWhatMergeReads) {
  for (const Geometry& g :
       {Geometry{}, Geometry{0.01, 0.01, 80, 0.01, 0.01, 0.01}, Geometry{0.5, 0.5, 80, 0.5, 0.5, 1000}}) {
    RunRecord r;
    r.Version = "0";
    r.Scene = g;
    const std::string plain = RecordToJson(r);
    r.Outcome.Dose.emplace(g);
    DoseTally& t = *r.Outcome.Dose;
    const DoseTally::Bin most{~DoseTally::Units{0}, ~DoseTally::Units{0}};
    for (std::vector<DoseTally::Bin>* bins : {&t.Slab, &t.FirstSlab, &t.AxisSlab, &t.Voxel})
      bins->assign(bins->size(), most);
    t.PixelSums.assign(t.PixelSums.size(), DoseTally::Pixel{INT64_MAX, INT64_MAX, most, most});
    t.Incident = INT64_MAX;
    const std::string text = RecordToJson(r);
    const DoseTally::GridSize size = DoseTally::SizeOf(g);
    EXPECT_LE(text.size() - plain.size(), DoseRecordBytes(size)) << g.Thickness;
    EXPECT_LE(Values(nlohmann::json::parse(text)) - Values(nlohmann::json::parse(plain)), DoseRecordValues(size))
        << g.Thickness;
  }
}

}  // namespace
}  // namespace quentra
