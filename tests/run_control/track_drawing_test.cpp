// Tracks as the desktop batch draws them into the two stereo pictures and
// the chart, and the same points as the headless tool writes them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "display/projection.h"
#include "display/track_drawing.h"
#include "run_control/run_control.h"
#include "tests/support/recording_surface.h"
#include "tests/support/rig.h"
#include "tests/support/run_batch.h"
#include "tests/support/sources.h"
#include "transport/headless_tracer.h"
#include "transport/photon_batch.h"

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
  // Every incident energy lands in one bin.
  void SpectrumAtBin(int bin) {
    for (int k = 1; k <= 300; ++k) s.SetUp.SpectrumCdf[k] = k < bin ? 0.0 : 1.0;
    s.SpectrumReady = 1;
  }
  void RunBatch(test::SequenceSource& source, const char* photons = "1") {
    panel.SetText(TextBox::Text6, photons);
    InteractiveTracer tracer(s.View, s.Counts);
    test::RunBatch(s, source, tracer);
  }
  std::vector<DrawCall> Lines(const RecordingSurface& p) const {
    std::vector<DrawCall> out;
    for (const DrawCall& c : p.calls)
      if (c.kind == DrawCall::LineTo) out.push_back(c);
    return out;
  }
  RecordingSurface left, right, chart;
};

constexpr double kFocusLeftX = -394.50, kFocusRightX = 394.50, kFocusY = -6312.03;

TEST(TrackDrawing, PhotonAbsorbedAtItsFirstPointDrawsOneLinePerPictureFromTheFocus) {
  DrawingRig r;
  r.SpectrumAtBin(100);
  // energy, entry point (5, -5), a flight of ln 2 / mu, r2 = 0: photoelectric.
  test::SequenceSource source{0.5, 0.25, 0.75, 0.5, 0.0};
  r.RunBatch(source);
  EXPECT_EQ(source.remaining(), 0u);
  EXPECT_EQ(r.s.Counts.Counters.Photoelectric, 1);

  for (auto [surface, focusX, picture] :
       {std::tuple{&r.left, kFocusLeftX, Picture::Left}, std::tuple{&r.right, kFocusRightX, Picture::Right}}) {
    const auto& calls = surface->calls;
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, DrawCall::PenWidth);  // the batch draws 2 pixels wide
    EXPECT_EQ(calls[0].penWidth, 2);
    EXPECT_EQ(calls[1].kind, DrawCall::Point);
    EXPECT_NEAR(calls[1].x2, focusX, 0.01);
    EXPECT_NEAR(calls[1].y2, kFocusY, 0.01);
    EXPECT_EQ(calls[1].colour, 12);
    const auto lines = r.Lines(*surface);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].x1, focusX, 0.01);
    EXPECT_EQ(lines[0].colour, 12);
    // The line ends on the projection of a point below (5, -5, 0) on the flight from the focus.
    const double mu = TissueCoefficients(r.s.SetUp.Tables, 50).total;
    const double s = std::log(2.0) / mu;
    const double cosT = 80 / std::sqrt(6450.0), sinT = std::sqrt(50.0) / std::sqrt(6450.0);
    const PicturePoint expected =
        ProjectPoint(r.s.View, 5 + s * sinT * std::sqrt(0.5), -5 - s * sinT * std::sqrt(0.5), s * cosT, picture);
    EXPECT_NEAR(lines[0].x2, expected.X, 1e-6);
    EXPECT_NEAR(lines[0].y2, expected.Y, 1e-6);
  }
  // The chart: the bar of bin 100, then the frame box for a history that ended inside.
  ASSERT_EQ(r.chart.calls.size(), 2u);
  EXPECT_EQ(r.chart.calls[0].kind, DrawCall::FilledBox);
  EXPECT_EQ(r.chart.calls[0].x2, 2500);
  EXPECT_EQ(r.chart.calls[1].kind, DrawCall::Box);
  EXPECT_EQ(r.chart.calls[1].y1, 99);
  EXPECT_EQ(r.panel.GetText(TextBox::Text13), "50.0 keV");
  EXPECT_EQ(r.panel.GetText(TextBox::Text14), "50.0 keV");
}

TEST(TrackDrawing, EnergyReadOutsWriteTheRunStatesUnit) {
  DrawingRig r;
  r.s.View.Words.EnergyUnit = "u";
  InteractiveTracer(r.s.View, r.s.Counts).ShowIncidentEnergy(7.5);
  EXPECT_EQ(r.panel.GetText(TextBox::Text13), "7.5 u");
  EXPECT_EQ(r.panel.GetText(TextBox::Text14), "7.5 u");
}

TEST(TrackDrawing, PrimaryThatCrossesWithoutInteractingEndsOnTheBoxBottom) {
  DrawingRig r;
  r.SpectrumAtBin(200);
  test::SequenceSource source{0.5, 0.25, 0.75, 1e-30, 0.5};  // a free path far beyond the phantom
  r.RunBatch(source);
  EXPECT_EQ(r.s.Counts.Counters.Transmitted, 1);
  EXPECT_EQ(r.s.Counts.Counters.Incident, 1);
  EXPECT_EQ(r.s.Counts.Counters.Photoelectric + r.s.Counts.Counters.Coherent + r.s.Counts.Counters.Incoherent, 0);
  const double cosT = 80 / std::sqrt(6450.0), sinT = std::sqrt(50.0) / std::sqrt(6450.0);
  const double t = 30 / cosT;
  const double xE = 5 + (t * sinT) * std::sqrt(0.5);
  EXPECT_LE(std::fabs(xE), 13.75);
  const double yE = -5 - (t * sinT) * std::sqrt(0.5);
  for (auto [surface, picture] : {std::pair{&r.left, Picture::Left}, std::pair{&r.right, Picture::Right}}) {
    const auto lines = r.Lines(*surface);
    ASSERT_EQ(lines.size(), 1u);
    const PicturePoint end = ProjectPoint(r.s.View, xE, yE, 30, picture);
    EXPECT_NEAR(lines[0].x2, end.X, 1e-6);
    EXPECT_NEAR(lines[0].y2, end.Y, 1e-6);
    EXPECT_EQ(lines[0].colour, 12);
  }
  // A photon that leaves ends without the chart's box redraw.
  for (const DrawCall& c : r.chart.calls) EXPECT_NE(c.kind, DrawCall::Box);
}

TEST(TrackDrawing, LinesTakeTheColourOfTheLatestScattering) {
  DrawingRig r;
  r.SpectrumAtBin(200);
  const Coefficients at100 = TissueCoefficients(r.s.SetUp.Tables, 100);
  const double afterCompton = 83.633392;  // the 90 degree Kahn example below
  const Coefficients atScattered = TissueCoefficients(r.s.SetUp.Tables, afterCompton);
  ASSERT_GT(1.0 - 1e-9, at100.pc);
  const double coherentR2 = 0.5 * (atScattered.pe + atScattered.pc);
  test::SequenceSource source{
      0.5,   0.25,       0.75,       // energy, entry
      0.5,   0.9999,                 // first flight; incoherent
      0.1,   0.5,        0.2,  0.0,  // Kahn attempt accepted at 90 degrees, S test passed
      0.0,                           // azimuth
      0.7,   coherentR2,             // second flight; coherent
      0.001, 0.0,                    // small momentum transfer, Thomson test passed
      0.25,                          // azimuth
      1e-30, 0.5,                    // a flight that leaves
  };
  r.RunBatch(source);
  EXPECT_EQ(source.remaining(), 0u);
  EXPECT_EQ(r.s.Counts.Counters.Incoherent, 1);
  EXPECT_EQ(r.s.Counts.Counters.Coherent, 1);
  EXPECT_EQ(r.s.Counts.Counters.Transmitted, 0);
  for (const auto* surface : {&r.left, &r.right}) {
    const auto lines = r.Lines(*surface);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].colour, 12);
    EXPECT_EQ(lines[1].colour, 14);
    EXPECT_EQ(lines[2].colour, 10);
    // Each line starts where the last one ended.
    EXPECT_EQ(lines[1].x1, lines[0].x2);
    EXPECT_EQ(lines[2].y1, lines[1].y2);
  }
}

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
TEST(TrackDrawing, PhotonResumedAfterAButtonGoesOnFromItsOwnLastPoint) {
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

TEST(TrackDrawing, OutlineRedrawnOnceAfterEveryBatchEvenWithoutPhotons) {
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

TEST(TrackDrawing, HeadlessTracksAreTheDrawnPoints) {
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

TEST(TrackDrawing, LoadStartClearResetDrawWhatTheWindowShows) {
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
