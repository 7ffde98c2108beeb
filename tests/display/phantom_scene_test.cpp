// The empty stereo scene and the outline redraw, as drawing calls in
// picture units.
#include <gtest/gtest.h>

#include <cmath>

#include "display/phantom_scene.h"
#include "tests/support/recording_surface.h"
#include "tests/support/rig.h"

namespace quentra {
namespace {

// Draws the stereo scene and its outline redraw onto two recording surfaces, one per picture, and
// checks the recorded calls by position and order. The rig points the view at its own Left and
// Right surfaces and fixes the eye and scale values, and the projected corner constants hold for
// those values only. P, T and Ln build expected calls from the corners, and ExpectCalls matches
// them against a stretch of a recording. Because the tests index into the call list, a drawing
// step added, dropped or moved shifts what they compare.
struct SceneRig : test::Rig {
  SceneRig() {
    S.View.LeftPicture = &Left;
    S.View.RightPicture = &Right;
    S.View.EyeOffset = 5;
    S.View.ViewDistance = 100;
    // 10225 is 15 * 15 + 100 * 100, so both scales are the length of a slant with legs 15 and 100,
    // about 101.12.
    S.View.ViewScaleLeft = S.View.ViewScaleRight = std::sqrt(10225.0);
  }
  RecordingSurface Left, Right;
};

struct Expected {
  DrawCall::Kind Kind;
  double X1, Y1, X2, Y2;
  int Colour;
};

// Matches a consecutive run of calls starting at index from; calls after the run are not looked
// at, so a test that cares about the end must check the size itself.
void ExpectCalls(const std::vector<DrawCall>& calls, std::size_t from, const std::vector<Expected>& expected) {
  // Keeps the loop inside the recording. A failure here leaves only this helper, and the calling
  // test carries on.
  ASSERT_GE(calls.size(), from + expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const DrawCall& c = calls[from + i];
    const Expected& e = expected[i];
    EXPECT_EQ(c.Op, e.Kind) << "call " << from + i;
    // The expected corners are rounded to two decimals, hence the tolerance of 0.01.
    EXPECT_NEAR(c.X1, e.X1, 0.01) << "call " << from + i;
    EXPECT_NEAR(c.Y1, e.Y1, 0.01) << "call " << from + i;
    EXPECT_NEAR(c.X2, e.X2, 0.01) << "call " << from + i;
    EXPECT_NEAR(c.Y2, e.Y2, 0.01) << "call " << from + i;
    EXPECT_EQ(c.Colour, e.Colour) << "call " << from + i;
    EXPECT_EQ(c.Width, 2) << "call " << from + i;
  }
}

// Corners as projected; LineTo records its start as the current point.
constexpr double L_NTL[] = {-2316.02, 0}, L_NTR[] = {1181.48, 0}, L_NBR[] = {1150.49, 2300.98},
                 L_NBL[] = {-2257.56, 2257.56}, L_FTL[] = {-1732.58, 0}, L_FTR[] = {875.99, 0},
                 L_FBR[] = {863.13, 1726.26}, L_FBL[] = {-1707.69, 1707.69};
constexpr double R_NTL[] = {-1181.48, 0}, R_NTR[] = {2316.02, 0}, R_NBR[] = {2257.56, 2257.56},
                 R_NBL[] = {-1150.49, 2300.98}, R_FTL[] = {-875.99, 0}, R_FTR[] = {1732.58, 0},
                 R_FBR[] = {1707.69, 1707.69}, R_FBL[] = {-863.13, 1726.26};

// A point has no start, so its place is expected in the second coordinate pair and the first stays
// zero.
Expected P(const double* p) { return {DrawCall::Point, 0, 0, p[0], p[1], 11}; }
// The from corner has to be the end of the call before it, as a LineTo continues from there.
Expected T(const double* from, const double* to) { return {DrawCall::LineTo, from[0], from[1], to[0], to[1], 11}; }
Expected Ln(const double* a, const double* b, int colour = 11) {
  return {DrawCall::Line, a[0], a[1], b[0], b[1], colour};
}

TEST(PhantomScene, FifteenStepsInEachPicture) {
  SceneRig r;
  DrawPhantomScene(r.S.View);
  // The one step drawn in colour 15 instead of 11; RA and RB are LA and LB with x negated.
  constexpr double LA[] = {-504.33, -504.33}, LB[] = {-489.92, 2449.61};
  constexpr double RA[] = {504.33, -504.33}, RB[] = {489.92, 2449.61};
  // Call 0 clears, call 1 sets the pen width.
  ASSERT_EQ(r.Left.Calls[0].Op, DrawCall::Clear);
  ASSERT_EQ(r.Left.Calls[1].Op, DrawCall::PenWidth);
  ExpectCalls(r.Left.Calls, 2,
              {P(L_NTL), T(L_NTL, L_NTR), T(L_NTR, L_NBR), T(L_NBR, L_NBL), T(L_NBL, L_NTL), P(L_FTL), T(L_FTL, L_FTR),
               T(L_FTR, L_FBR), T(L_FBR, L_FBL), T(L_FBL, L_FTL), Ln(L_NBR, L_FBR), Ln(L_NBL, L_FBL), Ln(LA, LB, 15),
               Ln(L_NTL, L_NTR), Ln(L_NBR, L_NBL)});
  // In the right picture the last two steps are the far face's edges.
  ExpectCalls(r.Right.Calls, 2,
              {P(R_NTL), T(R_NTL, R_NTR), T(R_NTR, R_NBR), T(R_NBR, R_NBL), T(R_NBL, R_NTL), P(R_FTL), T(R_FTL, R_FTR),
               T(R_FTR, R_FBR), T(R_FBR, R_FBL), T(R_FBL, R_FTL), Ln(R_NBR, R_FBR), Ln(R_NBL, R_FBL), Ln(RA, RB, 15),
               Ln(R_FTL, R_FTR), Ln(R_FBR, R_FBL)});
}

TEST(PhantomScene, DepthRulerSitsInsideEachLeftEdge) {
  for (auto [which, rulerX] : {std::pair{0, -2950.0}, std::pair{1, -1950.0}}) {
    SceneRig r;
    DrawPhantomScene(r.S.View);
    const auto& calls = which == 0 ? r.Left.Calls : r.Right.Calls;
    // After the clear, the width and the fifteen steps: width 2, six lines, width 1, three labels.
    std::size_t i = 17;
    ASSERT_EQ(calls[i].Op, DrawCall::PenWidth);
    ASSERT_EQ(calls[i].Width, 2);
    ++i;
    const DrawCall& ruler = calls[i++];
    EXPECT_EQ(ruler.Op, DrawCall::Line);
    EXPECT_EQ(ruler.X1, rulerX);
    EXPECT_EQ(ruler.Y1, 0);
    EXPECT_EQ(ruler.X2, rulerX);
    EXPECT_EQ(ruler.Y2, 2000);
    EXPECT_EQ(ruler.Colour, 15);
    // Five ticks, at 0, 500, 1000, 1500 and 2000, each running 100 units to the right of the
    // ruler.
    for (int t = 0; t <= 2000; t += 500) {
      const DrawCall& tick = calls[i++];
      EXPECT_EQ(tick.X1, rulerX);
      EXPECT_EQ(tick.X2, rulerX + 100);
      EXPECT_EQ(tick.Y1, t);
      EXPECT_EQ(tick.Y2, t);
      EXPECT_EQ(tick.Colour, 15);
    }
    EXPECT_EQ(calls[i].Op, DrawCall::PenWidth);
    EXPECT_EQ(calls[i++].Width, 1);
    struct Label {
      const char* Text;
      // Labels belong to every second tick and sit 100 units above it in y: 1000 - 100 = 900 for
      // "10".
      double Y;
    } labels[] = {{"0", -100}, {"10", 900}, {"20cm", 1900}};
    for (const Label& label : labels) {
      EXPECT_EQ(calls[i].Op, DrawCall::MoveTo);
      ++i;
      const DrawCall& print = calls[i++];
      EXPECT_EQ(print.Op, DrawCall::Print);
      EXPECT_EQ(print.Text, label.Text);
      EXPECT_EQ(print.X1, rulerX + 150);
      EXPECT_EQ(print.Y1, label.Y);
    }
    // Nothing may be drawn after the last label.
    EXPECT_EQ(i, calls.size());
    EXPECT_EQ(which == 0 ? r.Left.penWidth() : r.Right.penWidth(), 1);
  }
}

TEST(PhantomScene, DepthRulerUnitIsTheRunStatesWord) {
  SceneRig r;
  // The unit is appended as it stands, to the last label only, so any space before it must be part
  // of the word.
  r.S.View.Words.DepthUnit = " unit";
  DrawPhantomScene(r.S.View);
  for (const RecordingSurface* p : {&r.Left, &r.Right}) {
    std::vector<std::string> texts;
    for (const DrawCall& c : p->Calls)
      if (c.Op == DrawCall::Print) texts.push_back(c.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"0", "10", "20 unit"}));
  }
}

TEST(PhantomScene, RunningTwiceGivesTheSameDrawing) {
  SceneRig r;
  DrawPhantomScene(r.S.View);
  const std::size_t once = r.Left.Calls.size();
  DrawPhantomScene(r.S.View);
  // Must hold before the loop below, which reads up to index 2 * once - 1.
  ASSERT_EQ(r.Left.Calls.size(), 2 * once);
  // The second drawing starts with its own clear, although the first one left the pen at width 1.
  EXPECT_EQ(r.Left.Calls[once].Op, DrawCall::Clear);
  for (std::size_t i = 0; i < once; ++i) {
    EXPECT_EQ(r.Left.Calls[i].Op, r.Left.Calls[once + i].Op);
    EXPECT_EQ(r.Left.Calls[i].X2, r.Left.Calls[once + i].X2);
    EXPECT_EQ(r.Left.Calls[i].Y2, r.Left.Calls[once + i].Y2);
  }
}

TEST(OutlineRedraw, NearFaceEdgesInBothPicturesAtWidthTwo) {
  SceneRig r;
  RedrawPhantomOutline(r.S.View);
  ASSERT_EQ(r.Left.Calls.size(), 4u);
  ASSERT_EQ(r.Right.Calls.size(), 4u);
  // Here both pictures get the near face's edges, unlike the full scene, whose right picture ends
  // on the far face. Index 1 skips the opening pen width.
  ExpectCalls(r.Left.Calls, 1, {Ln(L_NTL, L_NTR), Ln(L_NBR, L_NBL)});
  ExpectCalls(r.Right.Calls, 1, {Ln(R_NTL, R_NTR), Ln(R_NBR, R_NBL)});
  for (const auto* surface : {&r.Left, &r.Right}) {
    EXPECT_EQ(surface->Calls[0].Op, DrawCall::PenWidth);
    EXPECT_EQ(surface->Calls[3].Op, DrawCall::PenWidth);
    // The redraw leaves the pen at 2, where the full scene leaves it at 1.
    EXPECT_EQ(surface->penWidth(), 2);
  }
}

}  // namespace
}  // namespace quentra
