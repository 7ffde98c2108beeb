// The one entry of the runs and spectra without a window: its argument
// rules in each caller's names, the clock and seeding rules, and what it
// reports for a record.
#include "headless/headless_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "physics_data/message_text.h"
#include "tests/support/shipped_data.h"

namespace quentra {
namespace {

// Names in the form of command-line options, to tell them from the keywords.
constexpr ArgumentNames kOptions{"--seed",          "--threads",      "--first-stream",
                                 "--clock",         "--photons",      {"--kv", "--inherent", "--al", "--cu"},
                                 "--tracks writes", "--picture draws"};

HeadlessRunRequest Request(const ArgumentNames& names = kKeywordNames) {
  HeadlessRunRequest r;
  r.data = DataSource{test::ShippedDataDirectory(), &test::ShippedTables()};
  r.names = &names;
  r.photons = "50";
  return r;
}

WholeArgument Text(const std::string& text) { return WholeArgument::FromText(text); }
WholeArgument Number(std::uint64_t n) { return WholeArgument::FromNumber(n); }

std::string RefusalOf(const HeadlessRunRequest& r) {
  try {
    CheckRunArguments(r);
  } catch (const ArgumentError& e) {
    return e.what();
  }
  return "accepted";
}

// One rule, worded in the names of whoever asks: a text is quoted as given,
// a number shown as it is.
TEST(CheckRunArguments, EachRuleIsWordedInTheCallersNames) {
  struct Row {
    std::function<void(HeadlessRunRequest&)> set;
    const char* withOptions;
    const char* withKeywords;
  };
  const Row rows[] = {
      {[](auto& r) { r.seed = Text("-1"); }, R"(--seed wants a whole number from 0 to 18446744073709551615, not "-1")",
       R"(seed wants a whole number from 0 to 18446744073709551615, not "-1")"},
      {[](auto& r) { r.threads = Text("0"); }, R"(--threads wants a whole number from 1 to 1024, not "0")",
       R"(threads wants a whole number from 1 to 1024, not "0")"},
      {[](auto& r) { r.threads = Number(1025); }, "--threads wants a whole number from 1 to 1024, not 1025",
       "threads wants a whole number from 1 to 1024, not 1025"},
      {[](auto& r) { r.threads = Text("2"); }, "--threads needs --seed: each thread runs its own seeded stream",
       "threads needs seed: each thread runs its own seeded stream"},
      // Given at all, a first stream needs a seed, before its value counts.
      {[](auto& r) { r.firstStream = Text("x"); }, "--first-stream needs --seed: streams are streams of a seed",
       "first_stream needs seed: streams are streams of a seed"},
      {[](auto& r) {
         r.seed = Number(1);
         r.firstStream = Text("4294967296");
       },
       R"(--first-stream wants a whole number from 0 to 4294967295, not "4294967296")",
       R"(first_stream wants a whole number from 0 to 4294967295, not "4294967296")"},
      {[](auto& r) {
         r.seed = Number(1);
         r.threads = Number(7);
         r.firstStream = Text("04294967290");
       },
       "--first-stream 04294967290 with --threads 7 runs past the last stream, 4294967295",
       "first_stream 04294967290 with threads 7 runs past the last stream, 4294967295"},
      {[](auto& r) {
         r.seed = Number(1);
         r.threads = Number(2);
         r.tracks = true;
       },
       "--tracks writes one stream; leave out --threads", "tracks are recorded for one stream; leave out threads"},
      {[](auto& r) {
         r.seed = Number(1);
         r.threads = Number(2);
         r.picture = true;
       },
       "--picture draws one stream; leave out --threads", "a picture is drawn of one stream; leave out threads"},
      {[](auto& r) { r.clock = "24:00:00"; }, R"(--clock wants hh:mm:ss, not "24:00:00")",
       R"(clock wants hh:mm:ss, not "24:00:00")"},
      {[](auto& r) { r.clock = ""; }, R"(--clock wants hh:mm:ss, not "")", R"(clock wants hh:mm:ss, not "")"},
      // The seed is checked first, the clock last.
      {[](auto& r) {
         r.seed = Text("");
         r.clock = "x";
         r.threads = Text("0");
       },
       R"(--seed wants a whole number from 0 to 18446744073709551615, not "")",
       R"(seed wants a whole number from 0 to 18446744073709551615, not "")"},
      {[](auto& r) {
         r.seed = Text("18446744073709551615");
         r.threads = Number(1024);
         r.firstStream = Number(4294967295u - 1023);
         r.clock = "23:59:60";
       },
       "accepted", "accepted"},
  };
  for (const Row& row : rows) {
    HeadlessRunRequest withOptions = Request(kOptions), withKeywords = Request();
    row.set(withOptions);
    row.set(withKeywords);
    EXPECT_EQ(RefusalOf(withOptions), row.withOptions);
    EXPECT_EQ(RefusalOf(withKeywords), row.withKeywords);
  }
}

TEST(HeadlessRun, RefusesANegativeCountAndRefusedTubeSettingsNamingTheArgument) {
  HeadlessRunRequest r = Request(kOptions);
  r.photons = "-1e3 photons";
  try {
    HeadlessRun run(r);
    ADD_FAILURE() << "a negative count was run";
  } catch (const RunInputError& e) {
    EXPECT_STREQ(e.what(), R"(--photons: the count must not be negative, not "-1e3 photons")");
    EXPECT_FALSE(e.refusal);
  }
  r = Request(kOptions);
  r.tube[static_cast<int>(TubeEntry::CopperFilter)] = EntryReading::Of("-1");
  try {
    HeadlessRun run(r);
    ADD_FAILURE() << "a negative filter was run";
  } catch (const RunInputError& e) {
    EXPECT_STREQ(e.what(), R"(--cu: the filtration must not be negative, not "-1")");
    ASSERT_TRUE(e.refusal);
    EXPECT_EQ(e.refusal->entry, TubeEntry::CopperFilter);
  }
}

// The clock of the warm-up: the one asked for, 00:00:00 for a seeded run,
// else the local time, read once and kept for the record.
TEST(HeadlessRun, KeepsTheClockItWarmedUpFrom) {
  HeadlessRunRequest r = Request();
  r.clock = "12:34:56";
  EXPECT_EQ(HeadlessRun(r).Clock(), "12:34:56");
  r.clock.reset();
  r.seed = Number(3);
  EXPECT_EQ(HeadlessRun(r).Clock(), "00:00:00");
  r.seed.reset();
  const HeadlessRun local(r);
  EXPECT_EQ(CheckedClock(local.Clock(), "clock", ""), local.Clock());
  EXPECT_EQ(local.Clock().size(), 8u);
}

// What a record keeps of the settings: the clamped voltage as the entry
// shows it, the photons as given and per stream.
TEST(HeadlessRun, ReportsTheSettingsUsed) {
  HeadlessRunRequest r = Request();
  r.tube[static_cast<int>(TubeEntry::Voltage)] = EntryReading::Of("150 kV");
  r.photons = "11.7";
  r.seed = Number(1);
  r.threads = Number(3);
  const HeadlessRun run(r);
  EXPECT_EQ(run.Settings()[0].text, "149.5");
  EXPECT_EQ(run.Settings()[0].value, 149.5);
  EXPECT_EQ(run.Settings()[3].text, "0");
  EXPECT_EQ(run.PhotonText(), "11.7");
  EXPECT_EQ(run.PhotonsPerStream(), (std::vector<std::int64_t>{4, 4, 3}));
  r.photons = "12";
  EXPECT_EQ(HeadlessRun(r).PhotonsPerStream(), (std::vector<std::int64_t>{4}));
  // Tables read before leave no bytes to digest; a folder read here does.
  EXPECT_EQ(run.DataFiles(), nullptr);
  r.data.tables = nullptr;
  EXPECT_NE(HeadlessRun(r).DataFiles(), nullptr);
}

TEST(HeadlessRun, ACancelledStreamStopsAndRunsNoFurther) {
  for (unsigned threads : {1u, 2u}) {
    HeadlessRunRequest r = Request();
    r.seed = Number(1);
    r.threads = Number(threads);
    r.photons = "1e15";
    const std::atomic<bool> cancel{true};
    HeadlessRun run(r);
    EXPECT_THROW(run.Run({nullptr, nullptr, &cancel}), RunCancelled) << threads << " threads";
  }
}

TEST(HeadlessSpectrum, GivesTheSpectrumOfTheSettingsUsed) {
  SpectrumRequest r;
  r.data = DataSource{test::ShippedDataDirectory(), &test::ShippedTables()};
  r.tube[0] = EntryReading::Of("80");
  const SpectrumOutcome s = HeadlessSpectrum(r);
  EXPECT_EQ(s.topBin, 160);
  double sum = 0;
  for (int i = 2; i <= s.topBin; ++i) sum += s.bins[i];
  EXPECT_NEAR(sum, 1, 1e-12);
  EXPECT_EQ(s.cdf[s.topBin], 1);
  EXPECT_FALSE(s.quality);
  r.tube[0] = EntryReading::Of("4");
  EXPECT_THROW(HeadlessSpectrum(r), RunInputError);
  // Without an air table, the folder's is read first.
  r.data.directory = "/nonexistent";
  r.quality = true;
  EXPECT_THROW(HeadlessSpectrum(r), DataFileError);
}

}  // namespace
}  // namespace quentra
