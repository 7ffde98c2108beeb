// Tracks as Start, Clear and Reset leave them in the two stereo pictures and
// the chart, a batch interrupted by a button included, and the same points
// as the headless tool writes them.
#include "run_control/run_control.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "display/projection.h"
#include "display/track_drawing.h"
#include "tests/support/recording_surface.h"
#include "tests/support/rig.h"
#include "tests/support/run_batch.h"
#include "transport/headless_tracer.h"

namespace quentra {
namespace {

struct DrawingRig : test::Rig {
  DrawingRig() {
    S.View.LeftPicture = &Left;
    S.View.RightPicture = &Right;
    S.View.ChartPicture = &Chart;
    S.View.PacingEnabled = false;
    Load(S);
    for (auto* p : {&Left, &Right, &Chart}) p->Calls.clear();
  }
  std::vector<DrawCall> Lines(const RecordingSurface& p) const {
    std::vector<DrawCall> out;
    for (const DrawCall& c : p.Calls)
      if (c.Op == DrawCall::LineTo) out.push_back(c);
    return out;
  }
  RecordingSurface Left, Right, Chart;
};

// Records, beside every call, the batch depth at which it was made, so that
// the tracks of a nested batch can be told from those of the batch it
// interrupted.
struct DepthRecordingSurface : RecordingSurface {
  explicit DepthRecordingSurface(const int& depth) : depth_(depth) {}
  void SetPoint(double x, double y, int colour) override {
    RecordingSurface::SetPoint(x, y, colour);
    Tag();
  }
  void Line(double x1, double y1, double x2, double y2, int colour) override {
    RecordingSurface::Line(x1, y1, x2, y2, colour);
    Tag();
  }
  void LineTo(double x, double y, int colour) override {
    RecordingSurface::LineTo(x, y, colour);
    Tag();
  }
  // Calls made since the last tag were made at the same depth.
  void Tag() { Depths.resize(Calls.size(), depth_); }
  std::vector<int> Depths;

 private:
  const int& depth_;
};

bool IsTrackColour(int colour) { return colour == 12 || colour == 14 || colour == 10; }

// Follows the tracks of every batch depth through the calls: each begins at
// a focus point, and each line of it must start where the track's previous
// line ended, whatever was drawn in between. Gives the number of track lines.
int ExpectUnbrokenTracks(const DepthRecordingSurface& p, const std::string& where) {
  std::map<int, std::pair<double, double>> last;  // by batch depth
  int lines = 0;
  for (std::size_t i = 0; i < p.Depths.size(); ++i) {
    const DrawCall& c = p.Calls[i];
    const int depth = p.Depths[i];
    if (c.Op == DrawCall::Point && c.Colour == 12) {
      last[depth] = {c.X2, c.Y2};
    } else if ((c.Op == DrawCall::Line || c.Op == DrawCall::LineTo) && IsTrackColour(c.Colour)) {
      const auto it = last.find(depth);
      if (it == last.end()) {
        ADD_FAILURE() << where << ": a track line at depth " << depth << " before any focus point";
        return lines;
      }
      EXPECT_EQ(c.X1, it->second.first) << where << ", call " << i;
      EXPECT_EQ(c.Y1, it->second.second) << where << ", call " << i;
      it->second = {c.X2, c.Y2};
      ++lines;
    }
  }
  return lines;
}

struct ResumeRig : test::Rig {
  ResumeRig() : Left(S.BatchDepth), Right(S.BatchDepth) {
    S.View.LeftPicture = &Left;
    S.View.RightPicture = &Right;
    S.View.ChartPicture = &Chart;
    S.View.PacingEnabled = false;
    Load(S);
    Panel.SetText(TextBox::Text6, "4");
  }
  DepthRecordingSurface Left, Right;
  RecordingSurface Chart;
};

// A button pressed in any of the batch's event passes: the photon in flight
// then goes on from its own last point in both pictures, never from where
// the Clear, the Reset or the nested batch left the pen.
TEST(ButtonDrawing, PhotonResumedAfterAButtonGoesOnFromItsOwnLastPoint) {
  long passes = 0;
  {
    ResumeRig plain;
    Start(plain.S);
    passes = plain.Host.Yields;
    // Undisturbed, every line runs on from the current point.
    for (const auto* p : {&plain.Left, &plain.Right})
      for (const DrawCall& c : p->Calls) {
        if (IsTrackColour(c.Colour)) {
          EXPECT_NE(c.Op, DrawCall::Line);
        }
      }
  }
  ASSERT_GT(passes, 10);

  const std::pair<const char*, void (*)(RunState&)> buttons[] = {
      {"Clear", [](RunState& s) { Clear(s); }},
      {"Reset", [](RunState& s) { Reset(s); }},
      {"Start", [](RunState& s) { Start(s); }},
      {"Reset and Start",
       [](RunState& s) {
         Reset(s);
         Start(s);
       }},
  };
  for (const auto& [name, press] : buttons)
    for (long pass = 1; pass <= passes; ++pass) {
      ResumeRig r;
      bool pressed = false;
      r.Host.Actions[pass] = [&, press = press] {
        pressed = true;
        press(r.S);
      };
      Start(r.S);
      ASSERT_TRUE(pressed);
      const std::string where = std::string(name) + " in pass " + std::to_string(pass);
      const int leftLines = ExpectUnbrokenTracks(r.Left, where + ", left");
      EXPECT_EQ(ExpectUnbrokenTracks(r.Right, where + ", right"), leftLines);
      EXPECT_GT(leftLines, 0) << where;
    }
}

TEST(ButtonDrawing, OutlineRedrawnOnceAfterEveryBatchEvenWithoutPhotons) {
  for (const char* photons : {"0", "3"}) {
    DrawingRig r;
    Start(r.S);  // computes the spectrum from the defaults
    r.Left.Calls.clear();
    r.Panel.SetText(TextBox::Text6, photons);
    Start(r.S);
    int redraws = 0;
    const auto& calls = r.Left.Calls;
    for (std::size_t i = 0; i + 1 < calls.size(); ++i)
      if (calls[i].Op == DrawCall::Line && calls[i].Colour == 11 && calls[i + 1].Op == DrawCall::Line &&
          calls[i + 1].Colour == 11)
        ++redraws;
    EXPECT_EQ(redraws, 1) << photons << " photons";
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls.back().Op, DrawCall::PenWidth);  // the redraw is the batch's last drawing
  }
}

TEST(ButtonDrawing, HeadlessTracksAreTheDrawnPoints) {
  DrawingRig desktop;
  test::Rig headless;
  headless.S.View.PacingEnabled = false;
  Load(headless.S);
  desktop.Panel.SetText(TextBox::Text6, "40");
  headless.Panel.SetText(TextBox::Text6, "40");
  Start(desktop.S);

  struct Collect : ExitLineSink {
    void Point(std::int64_t, TrackPointKind kind, double x, double y, double z, int colour) override {
      Points.push_back({kind, x, y, z, colour});
    }
    struct P {
      TrackPointKind Kind;
      double X, Y, Z;
      int Colour;
    };
    std::vector<P> Points;
  } sink;
  HeadlessTracer tracer(&sink);
  StartWith(headless.S, [&] { test::RunBatch(headless.S, headless.S.Generator.Rng, tracer); });

  // Every focus is a Point call and every step or exit a LineTo, in order.
  std::vector<DrawCall> drawn;
  for (const DrawCall& c : desktop.Left.Calls)
    if (c.Op == DrawCall::Point || c.Op == DrawCall::LineTo) drawn.push_back(c);
  ASSERT_EQ(drawn.size(), sink.Points.size());
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const auto& p = sink.Points[i];
    const PicturePoint q = ProjectPoint(desktop.S.View, p.X, p.Y, p.Z, Picture::Left);
    EXPECT_EQ(drawn[i].Op, p.Kind == TrackPointKind::Focus ? DrawCall::Point : DrawCall::LineTo);
    EXPECT_EQ(drawn[i].X2, q.X) << i;
    EXPECT_EQ(drawn[i].Y2, q.Y) << i;
    EXPECT_EQ(drawn[i].Colour, p.Colour) << i;
  }
}

TEST(ButtonDrawing, LoadStartClearResetDrawWhatTheWindowShows) {
  DrawingRig r;
  r.Panel.SetText(TextBox::Text6, "5");
  Start(r.S);
  EXPECT_EQ(r.S.Counts.Counters.Incident, 5);
  ASSERT_FALSE(r.Lines(r.Left).empty());
  ASSERT_FALSE(r.Panel.GetText(TextBox::Text13).empty());

  r.Left.Calls.clear();
  r.Chart.Calls.clear();
  Clear(r.S);
  EXPECT_EQ(r.Left.Calls.front().Op, DrawCall::Clear);
  EXPECT_TRUE(r.Chart.Calls.empty());  // Clear leaves the chart alone
  EXPECT_EQ(r.Panel.GetText(TextBox::Text13), "");
  EXPECT_EQ(r.S.Counts.Counters.Incident, 5);

  r.Chart.Calls.clear();
  Reset(r.S);
  EXPECT_EQ(r.Chart.Calls.front().Op, DrawCall::Clear);
  EXPECT_EQ(r.S.Counts.Counters.Incident, 0);
  EXPECT_EQ(r.Panel.GetText(TextBox::Text5), "0");
}

}  // namespace
}  // namespace quentra
