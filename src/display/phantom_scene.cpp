#include "display/phantom_scene.h"

#include <string>

#include "display/projection.h"
#include "run_state/scene_geometry.h"

namespace quentra {
namespace {

enum SceneColour { kPhantom = 11, kAxis = 15 };

using Corner = ScenePoint;
// near: y = +15 (towards the eyes); top: z = 0 (entrance); left: x = -15.
constexpr double kW = kPhantomHalfWidth, kD = kPhantomDepth;
constexpr Corner kNearTopLeft{-kW, kW, 0}, kNearTopRight{kW, kW, 0}, kNearBottomRight{kW, kW, kD},
    kNearBottomLeft{-kW, kW, kD}, kFarTopLeft{-kW, -kW, 0}, kFarTopRight{kW, -kW, 0}, kFarBottomRight{kW, -kW, kD},
    kFarBottomLeft{-kW, -kW, kD};
constexpr Corner kAxisTopEnd{0, 0, kAxisTop}, kAxisBottomEnd{0, 0, kAxisBottom};

class ScenePen {
 public:
  ScenePen(RunView& view, DrawingSurface& p, Picture picture) : view_(view), p_(p), picture_(picture) {}
  PicturePoint At(const Corner& c) const { return ProjectPoint(view_, c.X, c.Y, c.Z, picture_); }
  void Point(const Corner& c, int colour) {
    const PicturePoint q = At(c);
    p_.SetPoint(q.X, q.Y, colour);
  }
  void To(const Corner& c, int colour) {
    const PicturePoint q = At(c);
    p_.LineTo(q.X, q.Y, colour);
  }
  void Line(const Corner& a, const Corner& b, int colour) {
    const PicturePoint qa = At(a), qb = At(b);
    p_.Line(qa.X, qa.Y, qb.X, qb.Y, colour);
  }

 private:
  RunView& view_;
  DrawingSurface& p_;
  Picture picture_;
};

void DrawOutline(RunView& view, DrawingSurface& p, Picture picture) {
  ScenePen pen(view, p, picture);
  pen.Point(kNearTopLeft, kPhantom);
  pen.To(kNearTopRight, kPhantom);
  pen.To(kNearBottomRight, kPhantom);
  pen.To(kNearBottomLeft, kPhantom);
  pen.To(kNearTopLeft, kPhantom);
  pen.Point(kFarTopLeft, kPhantom);
  pen.To(kFarTopRight, kPhantom);
  pen.To(kFarBottomRight, kPhantom);
  pen.To(kFarBottomLeft, kPhantom);
  pen.To(kFarTopLeft, kPhantom);
  pen.Line(kNearBottomRight, kFarBottomRight, kPhantom);
  pen.Line(kNearBottomLeft, kFarBottomLeft, kPhantom);
  pen.Line(kAxisTopEnd, kAxisBottomEnd, kAxis);
  // Two edges go once more over the axis: the near face's in the left
  // picture, the far face's in the right one.
  if (picture == Picture::Left) {
    pen.Line(kNearTopLeft, kNearTopRight, kPhantom);
    pen.Line(kNearBottomRight, kNearBottomLeft, kPhantom);
  } else {
    pen.Line(kFarTopLeft, kFarTopRight, kPhantom);
    pen.Line(kFarBottomRight, kFarBottomLeft, kPhantom);
  }
}

// Laid out in picture units, 100 to the cm, its 0 on the entrance surface's
// line Y = 0; the same in both pictures relative to the left edge, so it
// takes no part in the depth effect.
void DrawDepthRuler(DrawingSurface& p, double rulerX, const std::string& unit) {
  p.SetPenWidth(2);
  p.Line(rulerX, 0, rulerX, 2000, kAxis);
  for (int t = 0; t <= 2000; t += 500) p.Line(rulerX, t, rulerX + 100, t, kAxis);
  p.SetPenWidth(1);
  const double textX = rulerX + 150;
  p.MoveTo(textX, -100);
  p.Print("0");
  p.MoveTo(textX, 900);
  p.Print("10");
  p.MoveTo(textX, 1900);
  p.Print("20" + unit);
}

}  // namespace

void DrawPhantomScene(RunView& view) {
  view.LeftPicture->Clear();
  view.RightPicture->Clear();
  view.LeftPicture->SetPenWidth(2);
  DrawOutline(view, *view.LeftPicture, Picture::Left);
  view.RightPicture->SetPenWidth(2);
  DrawOutline(view, *view.RightPicture, Picture::Right);
  DrawDepthRuler(*view.LeftPicture, -2950, view.Words.DepthUnit);
  DrawDepthRuler(*view.RightPicture, -1950, view.Words.DepthUnit);
}

void RedrawPhantomOutline(RunView& view) {
  for (const auto& [surface, picture] :
       {std::pair{view.LeftPicture, Picture::Left}, std::pair{view.RightPicture, Picture::Right}}) {
    ScenePen pen(view, *surface, picture);
    surface->SetPenWidth(2);
    pen.Line(kNearTopLeft, kNearTopRight, kPhantom);
    pen.Line(kNearBottomRight, kNearBottomLeft, kPhantom);
    surface->SetPenWidth(2);
  }
}

}  // namespace quentra
