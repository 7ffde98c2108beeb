// The one entry of the runs and spectra without a window: its argument
// rules in each caller's names, the clock and seeding rules, and what it
// reports for a record.
#include "headless/headless_run.h"
#include "tests/support/argument_refusal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "physics_data/message_text.h"
#include "tests/support/shipped_data.h"

namespace quentra {
namespace {

HeadlessRunRequest Request(const ArgumentNames& names = kKeywordNames) {
  HeadlessRunRequest r;
  r.Data = DataSource{test::ShippedDataDirectory(), &test::ShippedTables()};
  r.Names = &names;
  r.Photons.Count = "50";
  return r;
}

// Text carries input that may be malformed, such as "-1" or "x", as far as the check; Number holds
// an unsigned value, so it can break a rule only by its range or by the arguments beside it.
WholeArgument Text(const std::string& text) { return WholeArgument::FromText(text); }
WholeArgument Number(std::uint64_t n) { return WholeArgument::FromNumber(n); }

using test::RefusalOf;

// One rule, worded in the names of whoever asks: a text is quoted as given,
// a number shown as it is.
TEST(CheckRunArguments, EachRuleIsWordedInTheCallersNames) {
  struct Row {
    std::function<void(HeadlessRunRequest&)> Set;
    const char* WithOptions;
    const char* WithKeywords;
  };
  const Row rows[] = {
      {[](auto& r) { r.Generator.Seed = Text("-1"); },
       R"(--seed wants a whole number from 0 to 18446744073709551615, not "-1")",
       R"(seed wants a whole number from 0 to 18446744073709551615, not "-1")"},
      {[](auto& r) { r.Generator.Threads = Text("0"); }, R"(--threads wants a whole number from 1 to 1024, not "0")",
       R"(threads wants a whole number from 1 to 1024, not "0")"},
      {[](auto& r) { r.Generator.Threads = Number(1025); }, "--threads wants a whole number from 1 to 1024, not 1025",
       "threads wants a whole number from 1 to 1024, not 1025"},
      // The clock is the program's generator's: no seed, one thread, no range.
      {[](auto& r) {
         r.Generator.Seed = Number(1);
         r.Generator.Clock = "12:00:00";
       },
       "--clock and --seed do not go together: --clock runs the program's own generator, warmed up by the clock, "
       "and --seed the fine generator, which has none",
       "clock and seed do not go together: clock runs the program's own generator, warmed up by the clock, and "
       "seed the fine generator, which has none"},
      {[](auto& r) {
         r.Generator.Threads = Text("2");
         r.Generator.Clock = "12:00:00";
       },
       "--threads needs the fine generator: --clock runs the program's own generator, whose photons follow one "
       "another in one sequence",
       "threads needs the fine generator: clock runs the program's own generator, whose photons follow one "
       "another in one sequence"},
      {[](auto& r) {
         r.Photons.First = Text("x");
         r.Generator.Clock = "12:00:00";
       },
       "--first-photon needs the fine generator: --clock runs the program's own generator, whose photons follow "
       "one another in one sequence",
       "first_photon needs the fine generator: clock runs the program's own generator, whose photons follow one "
       "another in one sequence"},
      {[](auto& r) { r.Photons.First = Text("-1"); },
       R"(--first-photon wants a whole number from 0 to 18446744073709551615, not "-1")",
       R"(first_photon wants a whole number from 0 to 18446744073709551615, not "-1")"},
      {[](auto& r) {
         r.Photons.First = Text("18446744073709551600");
         r.Photons.Count = "17";
       },
       "--first-photon 18446744073709551600 with --photons 17 runs past the last photon index, "
       "18446744073709551615",
       "first_photon 18446744073709551600 with photons 17 runs past the last photon index, 18446744073709551615"},
      {[](auto& r) { r.Until = "transmitted"; },
       R"(--until wants FIGURE=REL, a figure and the relative standard error to reach (above 0, such as )"
       R"(exit_scatter_to_primary=0.01), not "transmitted")",
       R"(until wants FIGURE=REL, a figure and the relative standard error to reach (above 0, such as )"
       R"(exit_scatter_to_primary=0.01), not "transmitted")"},
      {[](auto& r) { r.Until = "transmitted=0"; }, nullptr, nullptr},
      {[](auto& r) { r.Until = "transmitted=-0.1"; }, nullptr, nullptr},
      {[](auto& r) { r.Until = "transmitted=1e400"; }, nullptr, nullptr},
      {[](auto& r) { r.Until = "incident=0.1"; }, nullptr, nullptr},
      {[](auto& r) { r.Until = "transmitted=0.1"; }, "accepted", "accepted"},
      {[](auto& r) {
         r.Until = "transmitted=0.1";
         r.Generator.Clock = "01:02:03";
       },
       "--until needs the fine generator: --clock runs the program's own generator, whose photons follow one "
       "another in one sequence",
       "until needs the fine generator: clock runs the program's own generator, whose photons follow one "
       "another in one sequence"},
      {[](auto& r) {
         r.Until = "transmitted=0.1";
         r.Tallies.Tracks = true;
       },
       "--tracks writes a run of a given size; leave out --until",
       "tracks are recorded for a run of a given size; leave out until"},
      {[](auto& r) {
         r.Generator.Threads = Number(2);
         r.Tallies.Tracks = true;
       },
       "--tracks writes one thread; leave out --threads", "tracks are recorded for one thread; leave out threads"},
      {[](auto& r) {
         r.Generator.Threads = Number(2);
         r.Picture = true;
       },
       "--picture draws one thread; leave out --threads", "a picture is drawn of one thread; leave out threads"},
      {[](auto& r) { r.Generator.Clock = "24:00:00"; }, R"(--clock wants hh:mm:ss, not "24:00:00")",
       R"(clock wants hh:mm:ss, not "24:00:00")"},
      {[](auto& r) { r.Generator.Clock = ""; }, R"(--clock wants hh:mm:ss, not "")", R"(clock wants hh:mm:ss, not "")"},
      // The seed is checked first, the clock last.
      {[](auto& r) {
         r.Generator.Seed = Text("");
         r.Generator.Clock = "x";
         r.Generator.Threads = Text("0");
       },
       R"(--seed wants a whole number from 0 to 18446744073709551615, not "")",
       R"(seed wants a whole number from 0 to 18446744073709551615, not "")"},
      {[](auto& r) {
         r.Generator.Seed = Text("18446744073709551615");
         r.Generator.Threads = Number(1024);
         r.Photons.First = Text("18446744073709551600");
         r.Photons.Count = "16";
       },
       "accepted", "accepted"},
      {[](auto& r) { r.Generator.Clock = "23:59:60"; }, "accepted", "accepted"},
  };
  for (const Row& row : rows) {
    HeadlessRunRequest withOptions = Request(kOptionNames), withKeywords = Request();
    row.Set(withOptions);
    row.Set(withKeywords);
    // No message given: refused, by the rule's own first words.
    if (!row.WithOptions) {
      EXPECT_EQ(RefusalOf(withOptions).rfind("--until", 0), 0u) << *withOptions.Until;
      const std::string& until = *withOptions.Until;
      EXPECT_NE(RefusalOf(withOptions).find(until.substr(0, until.find('='))), std::string::npos) << until;
      continue;
    }
    EXPECT_EQ(RefusalOf(withOptions), row.WithOptions);
    EXPECT_EQ(RefusalOf(withKeywords), row.WithKeywords);
  }
}

TEST(HeadlessRun, RefusesANegativeCountAndRefusedTubeSettingsNamingTheArgument) {
  HeadlessRunRequest r = Request(kOptionNames);
  r.Photons.Count = "-1e3 photons";
  try {
    HeadlessRun run(r);
    ADD_FAILURE() << "a negative count was run";
  } catch (const RunInputError& e) {
    EXPECT_STREQ(e.what(), R"(--photons: the count must not be negative, not "-1e3 photons")");
    EXPECT_FALSE(e.Refusal);
  }
  r = Request(kOptionNames);
  r.Tube[static_cast<int>(TubeEntry::CopperFilter)] = EntryReading::Of("-1");
  try {
    HeadlessRun run(r);
    ADD_FAILURE() << "a negative filter was run";
  } catch (const RunInputError& e) {
    EXPECT_STREQ(e.what(), R"(--cu: the filtration must not be negative, not "-1")");
    ASSERT_TRUE(e.Refusal);
    EXPECT_EQ(e.Refusal->Entry, TubeEntry::CopperFilter);
  }
}

// A clock picks the program's generator; a seed, or neither, the fine one.
TEST(HeadlessRun, TakesTheGeneratorSeedAndClockOfTheArguments) {
  HeadlessRunRequest r = Request();
  r.Generator.Clock = "12:34:56";
  const HeadlessRun program(r);
  EXPECT_EQ(program.Generator(), RunGenerator::Program);
  EXPECT_EQ(program.Clock(), "12:34:56");
  EXPECT_FALSE(program.Seed());
  r.Generator.Clock.reset();
  r.Generator.Seed = Number(3);
  const HeadlessRun seeded(r);
  EXPECT_EQ(seeded.Generator(), RunGenerator::Fine);
  EXPECT_FALSE(seeded.Clock());
  EXPECT_EQ(seeded.Seed(), 3u);
  EXPECT_FALSE(seeded.SeedFromEntropy());
}

void ExpectSameOutcome(const RunOutcome& a, const RunOutcome& b) {
  EXPECT_EQ(a.Counters, b.Counters);
  EXPECT_EQ(a.Histogram, b.Histogram);
  EXPECT_EQ(a.Tally.ExitSpectrum, b.Tally.ExitSpectrum);
  EXPECT_EQ(a.Tally.LeavingEnergy.Decimal(), b.Tally.LeavingEnergy.Decimal());
}

// Runs with no seed take one from the system's entropy: two differ, and the
// seed recorded repeats either exactly.
TEST(HeadlessRun, AnUnseededRunTakesAnEntropySeedThatRepeatsIt) {
  HeadlessRunRequest r = Request();
  r.Photons.Count = "400";
  HeadlessRun first(r), second(r);
  ASSERT_TRUE(first.Seed() && second.Seed());
  EXPECT_TRUE(first.SeedFromEntropy());
  EXPECT_NE(*first.Seed(), *second.Seed());
  const RunOutcome a = first.Run(), b = second.Run();
  EXPECT_NE(a.Histogram, b.Histogram);
  r.Generator.Seed = Number(*first.Seed());
  ExpectSameOutcome(HeadlessRun(r).Run(), a);
}

// What a record keeps of the settings: the clamped voltage as the entry
// shows it, the photons as given and as run.
TEST(HeadlessRun, ReportsTheSettingsUsed) {
  HeadlessRunRequest r = Request();
  r.Tube[static_cast<int>(TubeEntry::Voltage)] = EntryReading::Of("150 kV");
  r.Photons.Count = "11.7";
  r.Generator.Seed = Number(1);
  r.Generator.Threads = Number(3);
  r.Photons.First = Number(40);
  const HeadlessRun run(r);
  EXPECT_EQ(run.Settings()[0].Text, "149.5");
  EXPECT_EQ(run.Settings()[0].Value, 149.5);
  EXPECT_EQ(run.Settings()[3].Text, "0");
  EXPECT_EQ(run.PhotonText(), "11.7");
  EXPECT_EQ(run.Photons(), (PhotonRange{40, 11}));
  EXPECT_EQ(run.Threads(), 3u);
  // Tables read before leave no bytes to digest; a folder read here does.
  EXPECT_EQ(run.DataFiles(), nullptr);
  r.Data.Tables = nullptr;
  EXPECT_NE(HeadlessRun(r).DataFiles(), nullptr);
  // The fine generator takes at most 2^62 photons in one run.
  r.Photons.Count = "5e18";
  EXPECT_THROW(HeadlessRun{r}, RunInputError);
}

// A count is compared with the most a run takes as the whole number it is:
// a double would round 2^62 + 1 to 2^62 and run 2^53 + 1 photons as 2^53.
TEST(HeadlessRun, TakesALargeCountAsTheWholeNumberItIs) {
  struct Row {
    const char* Photons;
    std::uint64_t Runs;  // 0: refused as more than one run takes
  };
  const Row rows[] = {
      {"4611686018427387904", std::uint64_t{1} << 62},
      {"4611686018427387905", 0},
      {"4611686018427387904.9", std::uint64_t{1} << 62},
      {"4.611686018427387905e18", 0},
      {"46116860184273879040e-1", std::uint64_t{1} << 62},
      {"&H4000000000000001", 0},
      {"18446744073709551617", 0},
      {"9007199254740993", 9007199254740993},
      {" 9007199254740993 photons", 9007199254740993},
      {"+9007199254740995.5", 9007199254740995},
      {"5e18", 0},
  };
  for (const Row& row : rows) {
    HeadlessRunRequest r = Request(kOptionNames);
    r.Generator.Seed = Number(1);
    r.Photons.Count = row.Photons;
    if (row.Runs == 0) {
      try {
        HeadlessRun run(r);
        ADD_FAILURE() << row.Photons << " was taken, as " << run.Photons().Count << " photons";
      } catch (const RunInputError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "--photons: at most 4611686018427387904 photons in one run, not " + QuoteForMessage(row.Photons));
      }
      continue;
    }
    EXPECT_EQ(HeadlessRun(r).Photons().Count, row.Runs) << row.Photons;
  }
  // The range's end too: from 2^64 - 2^53 on there are 2^53 photon indices,
  // and not one more.
  HeadlessRunRequest r = Request(kOptionNames);
  r.Photons.First = Text("18437736874454810624");
  r.Photons.Count = "9007199254740993";
  EXPECT_EQ(RefusalOf(r),
            "--first-photon 18437736874454810624 with --photons 9007199254740993 runs past the last photon index, "
            "18446744073709551615");
  r.Photons.Count = "9007199254740992";
  EXPECT_EQ(RefusalOf(r), "accepted");
}

// What the tool implies is named as implied, and a rule is shown whole.
TEST(CheckRunArguments, NamesAnImpliedCountAsImpliedAndShowsALongRuleWhole) {
  HeadlessRunRequest r = Request(kOptionNames);
  r.Until = "transmitted=0.01";
  r.Photons.Count = "1000000000";
  r.Photons.Implied = true;
  r.Photons.First = Text("18446744073709551000");
  EXPECT_EQ(RefusalOf(r),
            "--first-photon 18446744073709551000 runs past the last photon index, 18446744073709551615, with the "
            "1000000000 photons that --until runs at most without --photons; give --photons");
  r = Request(kOptionNames);
  r.Until = "energy_leaving_entrance_face_per_photon_keV=0.0.1";
  const std::string refusal = RefusalOf(r);
  EXPECT_NE(refusal.find(R"(not "energy_leaving_entrance_face_per_photon_keV=0.0.1")"), std::string::npos) << refusal;
  EXPECT_EQ(ShowUntilRule("energy_leaving_entrance_face_per_photon_keV=0.001"),
            "energy_leaving_entrance_face_per_photon_keV=0.001");
  // Text that floods or that a terminal would act on is still cut and escaped.
  const std::string flood = "transmitted=0." + std::string(200, '0') + "1";
  EXPECT_LT(ShowUntilRule(flood).size(), 120u);
  EXPECT_EQ(ShowUntilRule("transmitted=\x1b[2J"), R"("transmitted=\x1b[2J")");
}

// Whole rounds until the relative error is met: the primaries at 100 kV
// (about 1.2 %) reach 1.5 % after 363000 photons or so, in the second round.
TEST(HeadlessRun, RunsWholeRoundsUntilTheFigureIsPrecise) {
  HeadlessRunRequest r = Request();
  r.Generator.Seed = Number(5);
  r.Until = "transmitted=0.015";
  r.Photons.Count = "1e9";
  std::vector<RunOutcome> outcomes;
  for (unsigned threads : {1u, 4u}) {
    r.Generator.Threads = Number(threads);
    HeadlessRun run(r);
    outcomes.push_back(run.Run());
    EXPECT_TRUE(run.UntilMet());
    EXPECT_EQ(run.Photons(), (PhotonRange{0, 2 * kUntilRound})) << threads << " threads";
    EXPECT_EQ(run.PhotonText(), "524288");
  }
  ExpectSameOutcome(outcomes[0], outcomes[1]);
  EXPECT_LE(RelativeError(outcomes[0], "transmitted"), 0.015);
  // One round was not enough.
  r.Until.reset();
  r.Photons.Count = std::to_string(kUntilRound);
  EXPECT_GT(RelativeError(HeadlessRun(r).Run(), "transmitted"), 0.015);
  // The photons asked for run out first: the run stops there, unmet.
  r.Until = "transmitted=0.015";
  r.Photons.Count = "300000";
  HeadlessRun shorter(r);
  EXPECT_EQ(shorter.Run().Counters.Incident, 300000);
  EXPECT_FALSE(shorter.UntilMet());
}

TEST(HeadlessRun, ACancelledRunStopsAndRunsNoFurther) {
  for (unsigned threads : {1u, 2u}) {
    HeadlessRunRequest r = Request();
    r.Generator.Threads = Number(threads);
    r.Photons.Count = "1e15";
    const std::atomic<bool> cancel{true};
    HeadlessRun run(r);
    EXPECT_THROW(run.Run({nullptr, nullptr, &cancel}), RunCancelled) << threads << " threads";
  }
}

TEST(HeadlessSpectrum, GivesTheSpectrumOfTheSettingsUsed) {
  SpectrumRequest r;
  r.Data = DataSource{test::ShippedDataDirectory(), &test::ShippedTables()};
  r.Tube[0] = EntryReading::Of("80");
  const SpectrumOutcome s = HeadlessSpectrum(r);
  EXPECT_EQ(s.TopBin, 160);
  double sum = 0;
  for (int i = 2; i <= s.TopBin; ++i) sum += s.Bins[i];
  EXPECT_NEAR(sum, 1, 1e-12);
  EXPECT_EQ(s.Cdf[s.TopBin], 1);
  EXPECT_FALSE(s.Quality);
  r.Tube[0] = EntryReading::Of("4");
  EXPECT_THROW(HeadlessSpectrum(r), RunInputError);
  // Without an air table, the folder's is read first.
  r.Data.Directory = "/nonexistent";
  r.Quality = true;
  EXPECT_THROW(HeadlessSpectrum(r), DataFileError);
}

}  // namespace
}  // namespace quentra
