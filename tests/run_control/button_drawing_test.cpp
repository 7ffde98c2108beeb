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
    s.View.LeftPicture = &left;
    s.View.RightPicture = &right;
    s.View.ChartPicture = &chart;
    s.View.PacingEnabled = false;
    Load(s);
    for (auto* p : {&left, &right, &chart}) p->calls.clear();
  }
  std::vector<DrawCall> Lines(const RecordingSurface& p) const {
    std::vector<DrawCall> out;
    for (const DrawCall& c : p.calls)
      if (c.kind == DrawCall::LineTo) out.push_back(c);
    return out;
  }
  RecordingSurface left, right, chart;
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
  void Tag() { depths.resize(calls.size(), depth_); }
  std::vector<int> depths;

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
  for (std::size_t i = 0; i < p.depths.size(); ++i) {
    const DrawCall& c = p.calls[i];
    const int depth = p.depths[i];
    if (c.kind == DrawCall::Point && c.colour == 12) {
      last[depth] = {c.x2, c.y2};
    } else if ((c.kind == DrawCall::Line || c.kind == DrawCall::LineTo) && IsTrackColour(c.colour)) {
      const auto it = last.find(depth);
      if (it == last.end()) {
        ADD_FAILURE() << where << ": a track line at depth " << depth << " before any focus point";
        return lines;
      }
      EXPECT_EQ(c.x1, it->second.first) << where << ", call " << i;
      EXPECT_EQ(c.y1, it->second.second) << where << ", call " << i;
      it->second = {c.x2, c.y2};
      ++lines;
    }
  }
  return lines;
}

struct ResumeRig : test::Rig {
  ResumeRig() : left(s.BatchDepth), right(s.BatchDepth) {
    s.View.LeftPicture = &left;
    s.View.RightPicture = &right;
    s.View.ChartPicture = &chart;
    s.View.PacingEnabled = false;
    Load(s);
    panel.SetText(TextBox::Text6, "4");
  }
  DepthRecordingSurface left, right;
  RecordingSurface chart;
};

// A button pressed in any of the batch's event passes: the photon in flight
// then goes on from its own last point in both pictures, never from where
// the Clear, the Reset or the nested batch left the pen.
TEST(ButtonDrawing, PhotonResumedAfterAButtonGoesOnFromItsOwnLastPoint) {
  long passes = 0;
  {
    ResumeRig plain;
    Start(plain.s);
    passes = plain.host.yields;
    // Undisturbed, every line runs on from the current point.
    for (const auto* p : {&plain.left, &plain.right})
      for (const DrawCall& c : p->calls) {
        if (IsTrackColour(c.colour)) {
          EXPECT_NE(c.kind, DrawCall::Line);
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
      r.host.actions[pass] = [&, press = press] {
        pressed = true;
        press(r.s);
      };
      Start(r.s);
      ASSERT_TRUE(pressed);
      const std::string where = std::string(name) + " in pass " + std::to_string(pass);
      const int leftLines = ExpectUnbrokenTracks(r.left, where + ", left");
      EXPECT_EQ(ExpectUnbrokenTracks(r.right, where + ", right"), leftLines);
      EXPECT_GT(leftLines, 0) << where;
    }
}

TEST(ButtonDrawing, OutlineRedrawnOnceAfterEveryBatchEvenWithoutPhotons) {
  for (const char* photons : {"0", "3"}) {
    DrawingRig r;
    Start(r.s);  // computes the spectrum from the defaults
    r.left.calls.clear();
    r.panel.SetText(TextBox::Text6, photons);
    Start(r.s);
    int redraws = 0;
    const auto& calls = r.left.calls;
    for (std::size_t i = 0; i + 1 < calls.size(); ++i)
      if (calls[i].kind == DrawCall::Line && calls[i].colour == 11 && calls[i + 1].kind == DrawCall::Line &&
          calls[i + 1].colour == 11)
        ++redraws;
    EXPECT_EQ(redraws, 1) << photons << " photons";
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls.back().kind, DrawCall::PenWidth);  // the redraw is the batch's last drawing
  }
}

TEST(ButtonDrawing, HeadlessTracksAreTheDrawnPoints) {
  DrawingRig desktop;
  test::Rig headless;
  headless.s.View.PacingEnabled = false;
  Load(headless.s);
  desktop.panel.SetText(TextBox::Text6, "40");
  headless.panel.SetText(TextBox::Text6, "40");
  Start(desktop.s);

  struct Collect : ExitLineSink {
    void Point(std::int64_t, TrackPointKind kind, double x, double y, double z, int colour) override {
      points.push_back({kind, x, y, z, colour});
    }
    struct P {
      TrackPointKind kind;
      double x, y, z;
      int colour;
    };
    std::vector<P> points;
  } sink;
  HeadlessTracer tracer(&sink);
  StartWith(headless.s, [&] { test::RunBatch(headless.s, headless.s.Generator.Rng, tracer); });

  // Every focus is a Point call and every step or exit a LineTo, in order.
  std::vector<DrawCall> drawn;
  for (const DrawCall& c : desktop.left.calls)
    if (c.kind == DrawCall::Point || c.kind == DrawCall::LineTo) drawn.push_back(c);
  ASSERT_EQ(drawn.size(), sink.points.size());
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const auto& p = sink.points[i];
    const PicturePoint q = ProjectPoint(desktop.s.View, p.x, p.y, p.z, Picture::Left);
    EXPECT_EQ(drawn[i].kind, p.kind == TrackPointKind::Focus ? DrawCall::Point : DrawCall::LineTo);
    EXPECT_EQ(drawn[i].x2, q.X) << i;
    EXPECT_EQ(drawn[i].y2, q.Y) << i;
    EXPECT_EQ(drawn[i].colour, p.colour) << i;
  }
}

TEST(ButtonDrawing, LoadStartClearResetDrawWhatTheWindowShows) {
  DrawingRig r;
  r.panel.SetText(TextBox::Text6, "5");
  Start(r.s);
  EXPECT_EQ(r.s.Counts.Counters.Incident, 5);
  ASSERT_FALSE(r.Lines(r.left).empty());
  ASSERT_FALSE(r.panel.GetText(TextBox::Text13).empty());

  r.left.calls.clear();
  r.chart.calls.clear();
  Clear(r.s);
  EXPECT_EQ(r.left.calls.front().kind, DrawCall::Clear);
  EXPECT_TRUE(r.chart.calls.empty());  // Clear leaves the chart alone
  EXPECT_EQ(r.panel.GetText(TextBox::Text13), "");
  EXPECT_EQ(r.s.Counts.Counters.Incident, 5);

  r.chart.calls.clear();
  Reset(r.s);
  EXPECT_EQ(r.chart.calls.front().kind, DrawCall::Clear);
  EXPECT_EQ(r.s.Counts.Counters.Incident, 0);
  EXPECT_EQ(r.panel.GetText(TextBox::Text5), "0");
}

}  // namespace
}  // namespace quentra
