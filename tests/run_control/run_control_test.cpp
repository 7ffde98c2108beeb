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
    s.View.PacingEnabled = false;
    Load(s);
  }
  std::string Text(TextBox box) const { return panel.GetText(box); }
  std::int64_t HistogramTotal() const {
    return std::accumulate(s.Counts.EnergyHistogram.begin(), s.Counts.EnergyHistogram.end(), std::int64_t{0});
  }
  std::array<std::int64_t, 5> Counters() const {
    const Counts& c = s.Counts.Counters;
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
  fresh.panel.SetText(TextBox::Text1, kv);
  EXPECT_TRUE(PrepareSpectrum(fresh.s));
  return fresh.s.SetUp.SpectrumCdf;
}

TEST(Load, DefaultsAndViewConstants) {
  LoadedRig r;
  const std::pair<TextBox, const char*> texts[] = {
      {TextBox::Text1, "100"}, {TextBox::Text2, "2.5"}, {TextBox::Text3, "1"}, {TextBox::Text4, "0"},
      {TextBox::Text5, "0"},   {TextBox::Text6, "1"},   {TextBox::Text7, "0"}, {TextBox::Text8, "0"},
      {TextBox::Text9, "0"},   {TextBox::Text10, "0"},  {TextBox::Text13, ""}, {TextBox::Text14, ""},
  };
  for (const auto& [box, text] : texts) EXPECT_EQ(r.Text(box), text) << static_cast<int>(box);
  EXPECT_EQ(r.panel.selectedSpeed, 3);
  EXPECT_EQ(r.s.View.TraceSpeed, 3);
  EXPECT_EQ(r.s.SpectrumReady, 0);
  for (TextBox box : kTubeEntries) EXPECT_TRUE(r.panel.IsEnabled(box));
  EXPECT_EQ(r.s.View.EyeOffset, 5);
  EXPECT_EQ(r.s.View.ViewDistance, 100);
  EXPECT_NEAR(r.s.View.ViewScaleLeft, 101.1187, 1e-4);
  EXPECT_NEAR(r.s.View.ViewScaleRight, 101.1187, 1e-4);
  EXPECT_GT(r.s.SetUp.Tables.TissueRows, 0);
  EXPECT_EQ(r.Counters(), (std::array<std::int64_t, 5>{}));
}

TEST(TraceDelay, EventPassesPerSpeed) {
  for (const auto& [speed, passes] : {std::pair{1, 3000L}, std::pair{2, 150000L}, std::pair{3, 300000L}}) {
    test::Rig r;
    SetTraceSpeed(r.s, speed);
    TraceDelay(r.s.View);
    EXPECT_EQ(r.host.yields, passes) << "speed " << speed;
  }
  test::Rig off;
  off.s.View.PacingEnabled = false;
  TraceDelay(off.s.View);
  EXPECT_EQ(off.host.yields, 0);
}

TEST(TraceDelay, SpeedChosenDuringThePauseAppliesToTheNext) {
  test::Rig r;
  SetTraceSpeed(r.s, 3);
  r.host.actions[10] = [&] { SetTraceSpeed(r.s, 1); };
  TraceDelay(r.s.View);
  EXPECT_EQ(r.host.yields, 300000);
  TraceDelay(r.s.View);
  EXPECT_EQ(r.host.yields, 303000);
}

TEST(Start, LocksTheTubeEntriesAndSendsText6Photons) {
  LoadedRig r;
  r.panel.SetText(TextBox::Text6, "3");
  Start(r.s);
  EXPECT_EQ(r.s.SpectrumReady, 1);
  for (TextBox box : kTubeEntries) EXPECT_FALSE(r.panel.IsEnabled(box));
  EXPECT_EQ(r.s.Counts.Counters.Incident, 3);
  EXPECT_EQ(r.Text(TextBox::Text5), "3");
  EXPECT_EQ(r.HistogramTotal(), 3);
  EXPECT_NE(r.Text(TextBox::Text13), "");
  EXPECT_TRUE(r.panel.refusals.empty());
}

TEST(Start, SpectrumIsComputedOnlyOnce) {
  LoadedRig r;
  r.panel.SetText(TextBox::Text6, "3");
  Start(r.s);
  const std::array<double, 301> first = r.s.SetUp.SpectrumCdf;
  r.panel.SetText(TextBox::Text1, "60");
  r.panel.SetText(TextBox::Text6, "4");
  Start(r.s);
  EXPECT_EQ(r.s.Counts.Counters.Incident, 7);
  EXPECT_EQ(r.Text(TextBox::Text5), "7");
  EXPECT_EQ(r.HistogramTotal(), 7);
  EXPECT_TRUE(r.s.SetUp.SpectrumCdf == first);
  EXPECT_TRUE(first == SpectrumCdfFor("100"));
}

TEST(Start, RefusedSettingsSendNothing) {
  for (const char* kv : {"abc", "0", "2", "4.5"}) {
    SCOPED_TRACE(kv);
    LoadedRig r;
    r.panel.SetText(TextBox::Text1, kv);
    r.panel.SetText(TextBox::Text6, "3");
    Start(r.s);
    EXPECT_EQ(r.s.Counts.Counters.Incident, 0);
    EXPECT_EQ(r.host.yields, 0);
    EXPECT_EQ(r.s.SpectrumReady, 0);
    for (TextBox box : kTubeEntries) EXPECT_TRUE(r.panel.IsEnabled(box));
    ASSERT_EQ(r.panel.refusals.size(), 1u);
    EXPECT_EQ(r.panel.refusals[0].fault, TubeFault::VoltageTooLow);
    EXPECT_EQ(r.panel.refusals[0].text, kv);
    EXPECT_TRUE(r.s.SetUp.SpectrumCdf == (std::array<double, 301>{}));
    // Once corrected, the next Start goes ahead.
    r.panel.SetText(TextBox::Text1, "100");
    Start(r.s);
    EXPECT_EQ(r.s.Counts.Counters.Incident, 3);
  }
}

TEST(DescribeRefusal, NamesTheEntryAndQuotesItsText) {
  const TubeRefusal negative{TubeFault::NegativeFiltration, TubeEntry::InherentFiltration, "-1", -1};
  EXPECT_EQ(DescribeRefusal(negative, "--inherent"), "--inherent: the filtration must not be negative, not \"-1\"");
  TubeRefusal odd = negative;
  odd.text = "-1\"\x1b[2J\\";
  EXPECT_EQ(DescribeRefusal(odd, "--al"), "--al: the filtration must not be negative, not \"-1\\\"\\x1b[2J\\\\\"");
  odd.text = "-" + std::string(60, '9');
  EXPECT_EQ(DescribeRefusal(odd, "--cu"),
            "--cu: the filtration must not be negative, not \"-" + std::string(39, '9') + "\"...");
  // Cut before a character of several bytes, not inside it.
  odd.text = "-" + std::string(38, '1') + "\xc2\xb5m";
  EXPECT_EQ(DescribeRefusal(odd, "--cu"),
            "--cu: the filtration must not be negative, not \"-" + std::string(38, '1') + "\"...");
}

TEST(Reset, StartsAfreshButKeepsTheUsersEntries) {
  LoadedRig r;
  r.panel.SetText(TextBox::Text1, "120");
  r.panel.SetText(TextBox::Text6, "5");
  r.panel.SelectSpeedOption(1);
  SetTraceSpeed(r.s, 1);
  Start(r.s);
  ASSERT_EQ(r.s.Counts.Counters.Incident, 5);
  ASSERT_NE(r.Text(TextBox::Text13), "");

  Reset(r.s);
  EXPECT_EQ(r.Text(TextBox::Text1), "120");
  EXPECT_EQ(r.Text(TextBox::Text6), "5");
  for (TextBox box : kTubeEntries) EXPECT_TRUE(r.panel.IsEnabled(box));
  for (TextBox box : kCounterBoxes) EXPECT_EQ(r.Text(box), "0") << static_cast<int>(box);
  EXPECT_EQ(r.Text(TextBox::Text13), "");
  EXPECT_EQ(r.Text(TextBox::Text14), "");
  EXPECT_EQ(r.panel.selectedSpeed, 3);
  EXPECT_EQ(r.s.View.TraceSpeed, 3);
  EXPECT_EQ(r.s.SpectrumReady, 0);
  EXPECT_EQ(r.Counters(), (std::array<std::int64_t, 5>{}));
  EXPECT_EQ(r.HistogramTotal(), 0);

  // The next Start takes the entries as they now stand.
  r.panel.SetText(TextBox::Text1, "60");
  r.panel.SetText(TextBox::Text6, "2");
  Start(r.s);
  EXPECT_TRUE(SameCdfUpTo(r.s.SetUp.SpectrumCdf, SpectrumCdfFor("60"), 120));
  EXPECT_FALSE(SameCdfUpTo(r.s.SetUp.SpectrumCdf, SpectrumCdfFor("120"), 120));
  EXPECT_EQ(r.s.Counts.Counters.Incident, 2);
}

TEST(Clear, WipesThePicturesOnly) {
  LoadedRig r;
  r.panel.SetText(TextBox::Text6, "3");
  SetTraceSpeed(r.s, 2);
  Start(r.s);
  Start(r.s);
  const auto counters = r.Counters();
  const auto histogram = r.s.Counts.EnergyHistogram;
  Clear(r.s);
  EXPECT_EQ(r.Counters(), counters);
  EXPECT_TRUE(r.s.Counts.EnergyHistogram == histogram);
  EXPECT_EQ(r.s.SpectrumReady, 1);
  EXPECT_EQ(r.s.View.TraceSpeed, 2);
  EXPECT_EQ(r.Text(TextBox::Text5), "6");
  EXPECT_EQ(r.Text(TextBox::Text13), "");
  EXPECT_EQ(r.Text(TextBox::Text14), "");
  Start(r.s);
  EXPECT_EQ(r.s.Counts.Counters.Incident, 9);
}

// Buttons pressed during a batch: the first event pass of a batch comes
// right after the first photon's energy is shown.

TEST(DuringABatch, ResetZeroesAndTheBatchCountsOnFromZero) {
  LoadedRig r;
  r.panel.SetText(TextBox::Text6, "5");
  std::array<double, 301> cdf{};
  std::array<std::int64_t, 5> atReset{};
  r.host.actions[1] = [&] {
    ASSERT_EQ(r.s.Counts.Counters.Incident, 1);
    cdf = r.s.SetUp.SpectrumCdf;
    Reset(r.s);
    atReset = r.Counters();
    r.panel.SetText(TextBox::Text1, "40");
  };
  Start(r.s);
  EXPECT_EQ(atReset, (std::array<std::int64_t, 5>{}));
  EXPECT_EQ(r.s.Counts.Counters.Incident, 4);
  EXPECT_EQ(r.Text(TextBox::Text5), "4");
  // Still drawing from the spectrum it started with; the next Start takes 40 kV.
  EXPECT_TRUE(r.s.SetUp.SpectrumCdf == cdf);
  EXPECT_EQ(r.s.SpectrumReady, 0);
  for (TextBox box : kTubeEntries) EXPECT_TRUE(r.panel.IsEnabled(box));
  Start(r.s);
  EXPECT_TRUE(SameCdfUpTo(r.s.SetUp.SpectrumCdf, SpectrumCdfFor("40"), 80));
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
    r.panel.SetText(TextBox::Text6, std::to_string(kOuter));
    std::array<std::int64_t, 301> afterNested{};
    // The second event pass comes after the first photon's energy is counted.
    r.host.actions[2] = [&] {
      ASSERT_EQ(r.s.Counts.Counters.Incident, 1);
      ASSERT_EQ(r.HistogramTotal(), 1);
      Reset(r.s);
      r.panel.SetText(TextBox::Text1, "30");
      if (!startAfterReset) return;
      r.panel.SetText(TextBox::Text6, std::to_string(kNested));
      Start(r.s);
      afterNested = r.s.Counts.EnergyHistogram;
    };
    Start(r.s);

    // The outer batch's remaining photons, by energy bin.
    std::int64_t remaining = 0;
    int highest = 0;
    for (int k = 0; k <= 300; ++k) {
      const std::int64_t count = r.s.Counts.EnergyHistogram[k] - afterNested[k];
      ASSERT_GE(count, 0) << "bin " << k;
      remaining += count;
      if (count > 0) highest = k;
    }
    EXPECT_EQ(remaining, kOuter - 1);
    if (startAfterReset) {
      EXPECT_EQ(std::accumulate(afterNested.begin(), afterNested.end(), std::int64_t{0}), kNested);
      EXPECT_LE(highest, kTop30kV);
      EXPECT_EQ(r.s.SetUp.SpectrumTopBin, kTop30kV);
      EXPECT_TRUE(SameCdfUpTo(r.s.SetUp.SpectrumCdf, SpectrumCdfFor("30"), kTop30kV));
      EXPECT_EQ(r.s.SpectrumReady, 1);
      for (TextBox box : kTubeEntries) EXPECT_FALSE(r.panel.IsEnabled(box));
      EXPECT_EQ(r.s.Counts.Counters.Incident, kNested + kOuter - 1);
    } else {
      EXPECT_GT(highest, kTop30kV);
      EXPECT_EQ(r.s.SpectrumReady, 0);
      EXPECT_EQ(r.s.Counts.Counters.Incident, kOuter - 1);
    }
  }
}

// The same drawing, call for call; the pen width in force is left out, as a
// batch has set its own before the scene is redrawn.
bool SameDrawing(const std::vector<DrawCall>& a, std::size_t from, const std::vector<DrawCall>& b) {
  if (a.size() < from + b.size()) return false;
  return std::equal(b.begin(), b.end(), a.begin() + static_cast<std::ptrdiff_t>(from),
                    [](const DrawCall& x, const DrawCall& y) {
                      return x.kind == y.kind && x.x1 == y.x1 && x.y1 == y.y1 && x.x2 == y.x2 && x.y2 == y.y2 &&
                             x.colour == y.colour && x.text == y.text;
                    });
}

// Tracks start with a point at the projected focus in the primary colour.
std::size_t TrackStarts(const std::vector<DrawCall>& calls, std::size_t from, std::size_t to) {
  return static_cast<std::size_t>(
      std::count_if(calls.begin() + static_cast<std::ptrdiff_t>(from), calls.begin() + static_cast<std::ptrdiff_t>(to),
                    [](const DrawCall& c) { return c.kind == DrawCall::Point && c.colour == 12; }));
}

// Clear pressed during a batch: the tracks drawn so far go, the empty scene
// is drawn again, counters and histogram stay; the batch then draws its
// remaining photons over the fresh scene.
TEST(DuringABatch, ClearWipesTheTracksAndTheBatchDrawsOn) {
  constexpr int kPhotons = 8;
  LoadedRig r;
  RecordingSurface emptyLeft, emptyRight;
  r.s.View.LeftPicture = &emptyLeft;
  r.s.View.RightPicture = &emptyRight;
  DrawPhantomScene(r.s.View);
  RecordingSurface left, right, chart;
  r.s.View.LeftPicture = &left;
  r.s.View.RightPicture = &right;
  r.s.View.ChartPicture = &chart;
  r.panel.SetText(TextBox::Text6, std::to_string(kPhotons));

  std::int64_t atClear = 0;
  std::size_t clearedLeft = 0, clearedRight = 0, afterClearLeft = 0;
  r.host.actions[6] = [&] {
    atClear = r.s.Counts.Counters.Incident;
    ASSERT_GT(atClear, 1);
    ASSERT_LT(atClear, kPhotons);
    const auto counters = r.Counters();
    const auto histogram = r.s.Counts.EnergyHistogram;
    const std::string incident = r.Text(TextBox::Text5);
    const std::size_t chartCalls = chart.calls.size();
    clearedLeft = left.calls.size();
    clearedRight = right.calls.size();
    Clear(r.s);
    afterClearLeft = left.calls.size();
    EXPECT_EQ(r.Counters(), counters);
    EXPECT_TRUE(r.s.Counts.EnergyHistogram == histogram);
    EXPECT_EQ(r.Text(TextBox::Text5), incident);
    EXPECT_EQ(r.Text(TextBox::Text13), "");
    EXPECT_EQ(r.Text(TextBox::Text14), "");
    EXPECT_EQ(chart.calls.size(), chartCalls);
    EXPECT_EQ(r.s.SpectrumReady, 1);
  };
  Start(r.s);
  ASSERT_GT(atClear, 0);

  // Wiped, then the empty scene as Load drew it, in both pictures.
  for (auto [picture, empty, cleared] :
       {std::tuple{&left, &emptyLeft, clearedLeft}, std::tuple{&right, &emptyRight, clearedRight}}) {
    ASSERT_LT(cleared, picture->calls.size());
    EXPECT_EQ(picture->calls[cleared].kind, DrawCall::Clear);
    EXPECT_TRUE(SameDrawing(picture->calls, cleared + 1, empty->calls));
  }
  EXPECT_EQ(afterClearLeft, clearedLeft + 1 + emptyLeft.calls.size());
  // Every photon's track begins once: those before the Clear in the wiped
  // drawing, the rest over the fresh scene.
  EXPECT_EQ(TrackStarts(left.calls, 0, clearedLeft), static_cast<std::size_t>(atClear));
  EXPECT_EQ(TrackStarts(left.calls, afterClearLeft, left.calls.size()), static_cast<std::size_t>(kPhotons - atClear));
  EXPECT_EQ(r.s.Counts.Counters.Incident, kPhotons);
  EXPECT_EQ(r.HistogramTotal(), kPhotons);
  EXPECT_EQ(r.Text(TextBox::Text5), std::to_string(kPhotons));
}

TEST(DuringABatch, StartRunsANestedBatchWhole) {
  LoadedRig r;
  r.panel.SetText(TextBox::Text6, "3");
  std::int64_t afterInner = -1;
  r.host.actions[1] = [&] {
    r.panel.SetText(TextBox::Text6, "2");
    Start(r.s);
    afterInner = r.s.Counts.Counters.Incident;
  };
  Start(r.s);
  EXPECT_EQ(afterInner, 3);  // the outer's first photon and the inner two
  EXPECT_EQ(r.s.Counts.Counters.Incident, 5);
  EXPECT_EQ(r.HistogramTotal(), 5);
  EXPECT_EQ(r.Text(TextBox::Text5), "5");
}

// Presses Start in every event pass of every batch until one press has come
// at the depth bound.
class StartOnEveryPass : public Host {
 public:
  explicit StartOnEveryPass(RunState& s) : s_(s) {}
  void Yield() override {
    if (done) return;
    deepest = std::max(deepest, s_.BatchDepth);
    done = s_.BatchDepth >= kMaxBatchDepth;
    ++presses;
    Start(s_);
  }
  void EndProgram() override {}
  int deepest = 0;
  int presses = 0;
  bool done = false;

 private:
  RunState& s_;
};

TEST(DuringABatch, StartsNestUpToTheBoundAndNoFurther) {
  LoadedRig r;
  r.panel.SetText(TextBox::Text6, "1");
  StartOnEveryPass presser(r.s);
  r.s.View.host = &presser;
  Start(r.s);
  EXPECT_EQ(presser.deepest, kMaxBatchDepth);
  // The last press, at the bound, was ignored: one photon for each batch.
  EXPECT_EQ(presser.presses, kMaxBatchDepth);
  EXPECT_EQ(r.s.Counts.Counters.Incident, kMaxBatchDepth);
  EXPECT_EQ(r.HistogramTotal(), kMaxBatchDepth);
  EXPECT_EQ(r.s.BatchDepth, 0);

  // Unwound, a Start nests again from the top.
  presser.done = false;
  presser.deepest = 0;
  Start(r.s);
  EXPECT_EQ(presser.deepest, kMaxBatchDepth);
  EXPECT_EQ(r.s.Counts.Counters.Incident, 2 * kMaxBatchDepth);
}

TEST(DuringABatch, ExitEndsTheProgram) {
  LoadedRig r;
  r.panel.SetText(TextBox::Text6, "5");
  r.host.actions[1] = [&] { Exit(r.s); };
  EXPECT_THROW(Start(r.s), test::ProgramEnded);
  EXPECT_EQ(r.host.ends, 1);
  EXPECT_EQ(r.s.Counts.Counters.Incident, 1);
}

}  // namespace
}  // namespace quentra
