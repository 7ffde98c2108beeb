#pragma once
// A drawing surface that only logs its calls, with their arguments, and
// keeps the current point and pen width as a picture box does. For tests.
#include <sstream>
#include <string>
#include <vector>

#include "run_state/ports.h"

namespace quentra {

struct DrawCall {
  enum Kind { Scale, Clear, PenWidth, Point, Line, LineTo, Box, FilledBox, MoveTo, Print } Op;
  // Line/Box: (x1, y1) to (x2, y2); LineTo: from the current point (x1, y1)
  // to (x2, y2); Point/MoveTo: (x2, y2).
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  int Colour = -1;
  int Width = 0;  // the pen width in force for this call
  std::string Text;
};

class RecordingSurface : public DrawingSurface {
 public:
  void SetScale(double left, double top, double width, double height) override {
    Calls.push_back({DrawCall::Scale, left, top, width, height, -1, pen_, {}});
  }
  void Clear() override {
    Calls.push_back({DrawCall::Clear, 0, 0, 0, 0, -1, pen_, {}});
    cx_ = cy_ = 0;
  }
  void SetPenWidth(int pixels) override {
    pen_ = pixels;
    Calls.push_back({DrawCall::PenWidth, 0, 0, 0, 0, -1, pen_, {}});
  }
  void SetPoint(double x, double y, int colour) override {
    Calls.push_back({DrawCall::Point, 0, 0, x, y, colour, pen_, {}});
    cx_ = x;
    cy_ = y;
  }
  void Line(double x1, double y1, double x2, double y2, int colour) override {
    Calls.push_back({DrawCall::Line, x1, y1, x2, y2, colour, pen_, {}});
    cx_ = x2;
    cy_ = y2;
  }
  void LineTo(double x, double y, int colour) override {
    Calls.push_back({DrawCall::LineTo, cx_, cy_, x, y, colour, pen_, {}});
    cx_ = x;
    cy_ = y;
  }
  void Box(double x1, double y1, double x2, double y2, int colour, bool filled) override {
    Calls.push_back({filled ? DrawCall::FilledBox : DrawCall::Box, x1, y1, x2, y2, colour, pen_, {}});
    cx_ = x2;
    cy_ = y2;
  }
  void MoveTo(double x, double y) override {
    Calls.push_back({DrawCall::MoveTo, 0, 0, x, y, -1, pen_, {}});
    cx_ = x;
    cy_ = y;
  }
  SurfacePoint CurrentPoint() const override { return {cx_, cy_}; }
  void Print(std::string_view text) override {
    Calls.push_back({DrawCall::Print, cx_, cy_, cx_, cy_, -1, pen_, std::string(text)});
  }

  std::vector<DrawCall> Calls;
  int penWidth() const { return pen_; }
  double currentX() const { return cx_; }
  double currentY() const { return cy_; }

 private:
  int pen_ = 1;
  double cx_ = 0, cy_ = 0;
};

}  // namespace quentra
