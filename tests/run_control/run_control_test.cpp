// The main window's operations on a rig with the shipped data: Load, Start,
// Reset, Clear, Exit, the trace speed, and buttons pressed during a batch.
#include "run_control/run_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "display/phantom_scene.h"
#include "run_state/trace_pacing.h"
#include "tests/support/recording_surface.h"
#include "tests/support/rig.h"

namespace quentra {
namespace {

constexpr TextBox kTubeEntries[] = {TextBox::Text1, TextBox::Text2, TextBox::Text3, TextBox::Text4};
constexpr TextBox kCounterBoxes[] = {TextBox::Text5, TextBox::Text7, TextBox::Text8, TextBox::Text9, TextBox::Text10};

// Loaded, with pacing off so that only the batch's own event passes count.
struct LoadedRig : test::Rig {
  LoadedRig() {
    S.View.PacingEnabled = false;
    Load(S);
  }
  std::string Text(TextBox box) const { return Panel.GetText(box); }
  std::int64_t HistogramTotal() const {
    return std::accumulate(S.Counts.EnergyHistogram.begin(), S.Counts.EnergyHistogram.end(), std::int64_t{0});
  }
  std::array<std::int64_t, 5> Counters() const {
    const Counts& c = S.Counts.Counters;
    return {c.Incident, c.Photoelectric, c.Coherent, c.Incoherent, c.Transmitted};
  }
};

// The bins a voltage reaches; those above keep whatever an earlier
// spectrum left there and are never drawn.
bool SameCdfUpTo(const std::array<double, 301>& a, const std::array<double, 301>& b, int n) {
  return std::equal(a.begin(), a.begin() + n + 1, b.begin());
}

std::array<double, 301> SpectrumCdfFor(const char* kv) {
  LoadedRig fresh;
  fresh.Panel.SetText(TextBox::Text1, kv);
  EXPECT_TRUE(PrepareSpectrum(fresh.S));
  return fresh.S.SetUp.SpectrumCdf;
}

TEST(Load, DefaultsAndViewConstants) {
  LoadedRig r;
  const std::pair<TextBox, const char*> texts[] = {
      {TextBox::Text1, "100"}, {TextBox::Text2, "2.5"}, {TextBox::Text3, "1"}, {TextBox::Text4, "0"},
      {TextBox::Text5, "0"},   {TextBox::Text6, "1"},   {TextBox::Text7, "0"}, {TextBox::Text8, "0"},
      {TextBox::Text9, "0"},   {TextBox::Text10, "0"},  {TextBox::Text13, ""}, {TextBox::Text14, ""},
  };
  for (const auto& [box, text] : texts) EXPECT_EQ(r.Text(box), text) << static_cast<int>(box);
  EXPECT_EQ(r.Panel.SelectedSpeed, 3);
  EXPECT_EQ(r.S.View.TraceSpeed, 3);
  EXPECT_EQ(r.S.SpectrumReady, 0);
  for (TextBox box : kTubeEntries) EXPECT_TRUE(r.Panel.IsEnabled(box));
  EXPECT_EQ(r.S.View.EyeOffset, 5);
  EXPECT_EQ(r.S.View.ViewDistance, 100);
  EXPECT_NEAR(r.S.View.ViewScaleLeft, 101.1187, 1e-4);
  EXPECT_NEAR(r.S.View.ViewScaleRight, 101.1187, 1e-4);
  EXPECT_GT(r.S.SetUp.Tables.TissueRows, 0);
  EXPECT_EQ(r.Counters(), (std::array<std::int64_t, 5>{}));
}

TEST(TraceDelay, EventPassesPerSpeed) {
  for (const auto& [speed, passes] : {std::pair{1, 3000L}, std::pair{2, 150000L}, std::pair{3, 300000L}}) {
    test::Rig r;
    SetTraceSpeed(r.S, speed);
    TraceDelay(r.S.View);
    EXPECT_EQ(r.Host.Yields, passes) << "speed " << speed;
  }
  test::Rig off;
  off.S.View.PacingEnabled = false;
  TraceDelay(off.S.View);
  EXPECT_EQ(off.Host.Yields, 0);
}

TEST(TraceDelay, SpeedChosenDuringThePauseAppliesToTheNext) {
  test::Rig r;
  SetTraceSpeed(r.S, 3);
  r.Host.Actions[10] = [&] { SetTraceSpeed(r.S, 1); };
  TraceDelay(r.S.View);
  EXPECT_EQ(r.Host.Yields, 300000);
  TraceDelay(r.S.View);
  EXPECT_EQ(r.Host.Yields, 303000);
}

TEST(Start, LocksTheTubeEntriesAndSendsText6Photons) {
  LoadedRig r;
  r.Panel.SetText(TextBox::Text6, "3");
  Start(r.S);
  EXPECT_EQ(r.S.SpectrumReady, 1);
  for (TextBox box : kTubeEntries) EXPECT_FALSE(r.Panel.IsEnabled(box));
  EXPECT_EQ(r.S.Counts.Counters.Incident, 3);
  EXPECT_EQ(r.Text(TextBox::Text5), "3");
  EXPECT_EQ(r.HistogramTotal(), 3);
  EXPECT_NE(r.Text(TextBox::Text13), "");
  EXPECT_TRUE(r.Panel.Refusals.empty());
}

TEST(Start, SpectrumIsComputedOnlyOnce) {
  LoadedRig r;
  r.Panel.SetText(TextBox::Text6, "3");
  Start(r.S);
  const std::array<double, 301> first = r.S.SetUp.SpectrumCdf;
  r.Panel.SetText(TextBox::Text1, "60");
  r.Panel.SetText(TextBox::Text6, "4");
  Start(r.S);
  EXPECT_EQ(r.S.Counts.Counters.Incident, 7);
  EXPECT_EQ(r.Text(TextBox::Text5), "7");
  EXPECT_EQ(r.HistogramTotal(), 7);
  EXPECT_TRUE(r.S.SetUp.SpectrumCdf == first);
  EXPECT_TRUE(first == SpectrumCdfFor("100"));
}

TEST(Start, RefusedSettingsSendNothing) {
  for (const char* kv : {"abc", "0", "2", "4.5"}) {
    SCOPED_TRACE(kv);
    LoadedRig r;
    r.Panel.SetText(TextBox::Text1, kv);
    r.Panel.SetText(TextBox::Text6, "3");
    Start(r.S);
    EXPECT_EQ(r.S.Counts.Counters.Incident, 0);
    EXPECT_EQ(r.Host.Yields, 0);
    EXPECT_EQ(r.S.SpectrumReady, 0);
    for (TextBox box : kTubeEntries) EXPECT_TRUE(r.Panel.IsEnabled(box));
    ASSERT_EQ(r.Panel.Refusals.size(), 1u);
    EXPECT_EQ(r.Panel.Refusals[0].Fault, TubeFault::VoltageTooLow);
    EXPECT_EQ(r.Panel.Refusals[0].Text, kv);
    EXPECT_TRUE(r.S.SetUp.SpectrumCdf == (std::array<double, 301>{}));
    // Once corrected, the next Start goes ahead.
    r.Panel.SetText(TextBox::Text1, "100");
    Start(r.S);
    EXPECT_EQ(r.S.Counts.Counters.Incident, 3);
  }
}

TEST(DescribeRefusal, NamesTheEntryAndQuotesItsText) {
  const TubeRefusal negative{TubeFault::NegativeFiltration, TubeEntry::InherentFiltration, "-1", -1};
  EXPECT_EQ(DescribeRefusal(negative, "--inherent"), "--inherent: the filtration must not be negative, not \"-1\"");
  TubeRefusal odd = negative;
  odd.Text = "-1\"\x1b[2J\\";
  EXPECT_EQ(DescribeRefusal(odd, "--al"), "--al: the filtration must not be negative, not \"-1\\\"\\x1b[2J\\\\\"");
  odd.Text = "-" + std::string(60, '9');
  EXPECT_EQ(DescribeRefusal(odd, "--cu"),
            "--cu: the filtration must not be negative, not \"-" + std::string(39, '9') + "\"...");
  // Cut before a character of several bytes, not inside it.
  odd.Text = "-" + std::string(38, '1') + "\xc2\xb5m";
  EXPECT_EQ(DescribeRefusal(odd, "--cu"),
            "--cu: the filtration must not be negative, not \"-" + std::string(38, '1') + "\"...");
}

TEST(Reset, StartsAfreshButKeepsTheUsersEntries) {
  LoadedRig r;
  r.Panel.SetText(TextBox::Text1, "120");
  r.Panel.SetText(TextBox::Text6, "5");
  r.Panel.SelectSpeedOption(1);
  SetTraceSpeed(r.S, 1);
  Start(r.S);
  ASSERT_EQ(r.S.Counts.Counters.Incident, 5);
  ASSERT_NE(r.Text(TextBox::Text13), "");

  Reset(r.S);
  EXPECT_EQ(r.Text(TextBox::Text1), "120");
  EXPECT_EQ(r.Text(TextBox::Text6), "5");
  for (TextBox box : kTubeEntries) EXPECT_TRUE(r.Panel.IsEnabled(box));
  for (TextBox box : kCounterBoxes) EXPECT_EQ(r.Text(box), "0") << static_cast<int>(box);
  EXPECT_EQ(r.Text(TextBox::Text13), "");
  EXPECT_EQ(r.Text(TextBox::Text14), "");
  EXPECT_EQ(r.Panel.SelectedSpeed, 3);
  EXPECT_EQ(r.S.View.TraceSpeed, 3);
  EXPECT_EQ(r.S.SpectrumReady, 0);
  EXPECT_EQ(r.Counters(), (std::array<std::int64_t, 5>{}));
  EXPECT_EQ(r.HistogramTotal(), 0);

  // The next Start takes the entries as they now stand.
  r.Panel.SetText(TextBox::Text1, "60");
  r.Panel.SetText(TextBox::Text6, "2");
  Start(r.S);
  EXPECT_TRUE(SameCdfUpTo(r.S.SetUp.SpectrumCdf, SpectrumCdfFor("60"), 120));
  EXPECT_FALSE(SameCdfUpTo(r.S.SetUp.SpectrumCdf, SpectrumCdfFor("120"), 120));
  EXPECT_EQ(r.S.Counts.Counters.Incident, 2);
}

TEST(Clear, WipesThePicturesOnly) {
  LoadedRig r;
  r.Panel.SetText(TextBox::Text6, "3");
  SetTraceSpeed(r.S, 2);
  Start(r.S);
  Start(r.S);
  const auto counters = r.Counters();
  const auto histogram = r.S.Counts.EnergyHistogram;
  Clear(r.S);
  EXPECT_EQ(r.Counters(), counters);
  EXPECT_TRUE(r.S.Counts.EnergyHistogram == histogram);
  EXPECT_EQ(r.S.SpectrumReady, 1);
  EXPECT_EQ(r.S.View.TraceSpeed, 2);
  EXPECT_EQ(r.Text(TextBox::Text5), "6");
  EXPECT_EQ(r.Text(TextBox::Text13), "");
  EXPECT_EQ(r.Text(TextBox::Text14), "");
  Start(r.S);
  EXPECT_EQ(r.S.Counts.Counters.Incident, 9);
}

// Buttons pressed during a batch: the first event pass of a batch comes
// right after the first photon's energy is shown.

TEST(DuringABatch, ResetZeroesAndTheBatchCountsOnFromZero) {
  LoadedRig r;
  r.Panel.SetText(TextBox::Text6, "5");
  std::array<double, 301> cdf{};
  std::array<std::int64_t, 5> atReset{};
  r.Host.Actions[1] = [&] {
    ASSERT_EQ(r.S.Counts.Counters.Incident, 1);
    cdf = r.S.SetUp.SpectrumCdf;
    Reset(r.S);
    atReset = r.Counters();
    r.Panel.SetText(TextBox::Text1, "40");
  };
  Start(r.S);
  EXPECT_EQ(atReset, (std::array<std::int64_t, 5>{}));
  EXPECT_EQ(r.S.Counts.Counters.Incident, 4);
  EXPECT_EQ(r.Text(TextBox::Text5), "4");
  // Still drawing from the spectrum it started with; the next Start takes 40 kV.
  EXPECT_TRUE(r.S.SetUp.SpectrumCdf == cdf);
  EXPECT_EQ(r.S.SpectrumReady, 0);
  for (TextBox box : kTubeEntries) EXPECT_TRUE(r.Panel.IsEnabled(box));
  Start(r.S);
  EXPECT_TRUE(SameCdfUpTo(r.S.SetUp.SpectrumCdf, SpectrumCdfFor("40"), 80));
}

// Reset, a new voltage and Start, all pressed in one event pass of a batch:
// the nested Start computes the spectrum anew, and the outer batch, when it
// resumes, draws its remaining photons from that spectrum too. Without the
// Start the same photons still come from the old spectrum and reach above
// the new top bin, so the bound below tells the two apart.
TEST(DuringABatch, ResetThenStartAtANewVoltageSwitchesTheOuterBatch) {
  constexpr int kOuter = 40, kNested = 3, kTop30kV = 60;
  for (const bool startAfterReset : {true, false}) {
    SCOPED_TRACE(startAfterReset ? "Reset, 30 kV, Start" : "Reset, 30 kV");
    LoadedRig r;
    r.Panel.SetText(TextBox::Text6, std::to_string(kOuter));
    std::array<std::int64_t, 301> afterNested{};
    // The second event pass comes after the first photon's energy is counted.
    r.Host.Actions[2] = [&] {
      ASSERT_EQ(r.S.Counts.Counters.Incident, 1);
      ASSERT_EQ(r.HistogramTotal(), 1);
      Reset(r.S);
      r.Panel.SetText(TextBox::Text1, "30");
      if (!startAfterReset) return;
      r.Panel.SetText(TextBox::Text6, std::to_string(kNested));
      Start(r.S);
      afterNested = r.S.Counts.EnergyHistogram;
    };
    Start(r.S);

    // The outer batch's remaining photons, by energy bin.
    std::int64_t remaining = 0;
    int highest = 0;
    for (int k = 0; k <= 300; ++k) {
      const std::int64_t count = r.S.Counts.EnergyHistogram[k] - afterNested[k];
      ASSERT_GE(count, 0) << "bin " << k;
      remaining += count;
      if (count > 0) highest = k;
    }
    EXPECT_EQ(remaining, kOuter - 1);
    if (startAfterReset) {
      EXPECT_EQ(std::accumulate(afterNested.begin(), afterNested.end(), std::int64_t{0}), kNested);
      EXPECT_LE(highest, kTop30kV);
      EXPECT_EQ(r.S.SetUp.SpectrumTopBin, kTop30kV);
      EXPECT_TRUE(SameCdfUpTo(r.S.SetUp.SpectrumCdf, SpectrumCdfFor("30"), kTop30kV));
      EXPECT_EQ(r.S.SpectrumReady, 1);
      for (TextBox box : kTubeEntries) EXPECT_FALSE(r.Panel.IsEnabled(box));
      EXPECT_EQ(r.S.Counts.Counters.Incident, kNested + kOuter - 1);
    } else {
      EXPECT_GT(highest, kTop30kV);
      EXPECT_EQ(r.S.SpectrumReady, 0);
      EXPECT_EQ(r.S.Counts.Counters.Incident, kOuter - 1);
    }
  }
}

// The same drawing, call for call; the pen width in force is left out, as a
// batch has set its own before the scene is redrawn.
bool SameDrawing(const std::vector<DrawCall>& a, std::size_t from, const std::vector<DrawCall>& b) {
  if (a.size() < from + b.size()) return false;
  return std::equal(b.begin(), b.end(), a.begin() + static_cast<std::ptrdiff_t>(from),
                    [](const DrawCall& x, const DrawCall& y) {
                      return x.Op == y.Op && x.X1 == y.X1 && x.Y1 == y.Y1 && x.X2 == y.X2 && x.Y2 == y.Y2 &&
                             x.Colour == y.Colour && x.Text == y.Text;
                    });
}

// Tracks start with a point at the projected focus in the primary colour.
std::size_t TrackStarts(const std::vector<DrawCall>& calls, std::size_t from, std::size_t to) {
  return static_cast<std::size_t>(
      std::count_if(calls.begin() + static_cast<std::ptrdiff_t>(from), calls.begin() + static_cast<std::ptrdiff_t>(to),
                    [](const DrawCall& c) { return c.Op == DrawCall::Point && c.Colour == 12; }));
}

// Clear pressed during a batch: the tracks drawn so far go, the empty scene
// is drawn again, counters and histogram stay; the batch then draws its
// remaining photons over the fresh scene.
TEST(DuringABatch, ClearWipesTheTracksAndTheBatchDrawsOn) {
  constexpr int kPhotons = 8;
  LoadedRig r;
  RecordingSurface emptyLeft, emptyRight;
  r.S.View.LeftPicture = &emptyLeft;
  r.S.View.RightPicture = &emptyRight;
  DrawPhantomScene(r.S.View);
  RecordingSurface left, right, chart;
  r.S.View.LeftPicture = &left;
  r.S.View.RightPicture = &right;
  r.S.View.ChartPicture = &chart;
  r.Panel.SetText(TextBox::Text6, std::to_string(kPhotons));

  std::int64_t atClear = 0;
  std::size_t clearedLeft = 0, clearedRight = 0, afterClearLeft = 0;
  r.Host.Actions[6] = [&] {
    atClear = r.S.Counts.Counters.Incident;
    ASSERT_GT(atClear, 1);
    ASSERT_LT(atClear, kPhotons);
    const auto counters = r.Counters();
    const auto histogram = r.S.Counts.EnergyHistogram;
    const std::string incident = r.Text(TextBox::Text5);
    const std::size_t chartCalls = chart.Calls.size();
    clearedLeft = left.Calls.size();
    clearedRight = right.Calls.size();
    Clear(r.S);
    afterClearLeft = left.Calls.size();
    EXPECT_EQ(r.Counters(), counters);
    EXPECT_TRUE(r.S.Counts.EnergyHistogram == histogram);
    EXPECT_EQ(r.Text(TextBox::Text5), incident);
    EXPECT_EQ(r.Text(TextBox::Text13), "");
    EXPECT_EQ(r.Text(TextBox::Text14), "");
    EXPECT_EQ(chart.Calls.size(), chartCalls);
    EXPECT_EQ(r.S.SpectrumReady, 1);
  };
  Start(r.S);
  ASSERT_GT(atClear, 0);

  // Wiped, then the empty scene as Load drew it, in both pictures.
  for (auto [picture, empty, cleared] :
       {std::tuple{&left, &emptyLeft, clearedLeft}, std::tuple{&right, &emptyRight, clearedRight}}) {
    ASSERT_LT(cleared, picture->Calls.size());
    EXPECT_EQ(picture->Calls[cleared].Op, DrawCall::Clear);
    EXPECT_TRUE(SameDrawing(picture->Calls, cleared + 1, empty->Calls));
  }
  EXPECT_EQ(afterClearLeft, clearedLeft + 1 + emptyLeft.Calls.size());
  // Every photon's track begins once: those before the Clear in the wiped
  // drawing, the rest over the fresh scene.
  EXPECT_EQ(TrackStarts(left.Calls, 0, clearedLeft), static_cast<std::size_t>(atClear));
  EXPECT_EQ(TrackStarts(left.Calls, afterClearLeft, left.Calls.size()), static_cast<std::size_t>(kPhotons - atClear));
  EXPECT_EQ(r.S.Counts.Counters.Incident, kPhotons);
  EXPECT_EQ(r.HistogramTotal(), kPhotons);
  EXPECT_EQ(r.Text(TextBox::Text5), std::to_string(kPhotons));
}

TEST(DuringABatch, StartRunsANestedBatchWhole) {
  LoadedRig r;
  r.Panel.SetText(TextBox::Text6, "3");
  std::int64_t afterInner = -1;
  r.Host.Actions[1] = [&] {
    r.Panel.SetText(TextBox::Text6, "2");
    Start(r.S);
    afterInner = r.S.Counts.Counters.Incident;
  };
  Start(r.S);
  EXPECT_EQ(afterInner, 3);  // the outer's first photon and the inner two
  EXPECT_EQ(r.S.Counts.Counters.Incident, 5);
  EXPECT_EQ(r.HistogramTotal(), 5);
  EXPECT_EQ(r.Text(TextBox::Text5), "5");
}

// Presses Start in every event pass of every batch until one press has come
// at the depth bound.
class StartOnEveryPass : public Host {
 public:
  explicit StartOnEveryPass(RunState& s) : s_(s) {}
  void Yield() override {
    if (Done) return;
    Deepest = std::max(Deepest, s_.BatchDepth);
    Done = s_.BatchDepth >= kMaxBatchDepth;
    ++Presses;
    Start(s_);
  }
  void EndProgram() override {}
  int Deepest = 0;
  int Presses = 0;
  bool Done = false;

 private:
  RunState& s_;
};

TEST(DuringABatch, StartsNestUpToTheBoundAndNoFurther) {
  LoadedRig r;
  r.Panel.SetText(TextBox::Text6, "1");
  StartOnEveryPass presser(r.S);
  r.S.View.HostPort = &presser;
  Start(r.S);
  EXPECT_EQ(presser.Deepest, kMaxBatchDepth);
  // The last press, at the bound, was ignored: one photon for each batch.
  EXPECT_EQ(presser.Presses, kMaxBatchDepth);
  EXPECT_EQ(r.S.Counts.Counters.Incident, kMaxBatchDepth);
  EXPECT_EQ(r.HistogramTotal(), kMaxBatchDepth);
  EXPECT_EQ(r.S.BatchDepth, 0);

  // Unwound, a Start nests again from the top.
  presser.Done = false;
  presser.Deepest = 0;
  Start(r.S);
  EXPECT_EQ(presser.Deepest, kMaxBatchDepth);
  EXPECT_EQ(r.S.Counts.Counters.Incident, 2 * kMaxBatchDepth);
}

TEST(DuringABatch, ExitEndsTheProgram) {
  LoadedRig r;
  r.Panel.SetText(TextBox::Text6, "5");
  r.Host.Actions[1] = [&] { Exit(r.S); };
  EXPECT_THROW(Start(r.S), test::ProgramEnded);
  EXPECT_EQ(r.Host.Ends, 1);
  EXPECT_EQ(r.S.Counts.Counters.Incident, 1);
}

}  // namespace
}  // namespace quentra
