#pragma once
// In-memory stand-ins for the window's clock and pictures, on the run
// state's ports alone, so that a test of any layer from the run state up can
// wire a run state without the headless layer (whose own stand-ins these
// mirror). The panel's stand-in is memory_panel.h.
#include <string>
#include <string_view>
#include <utility>

#include "run_state/ports.h"

namespace quentra::test {

class FixedClock : public Clock {
 public:
  explicit FixedClock(std::string time) : time_(std::move(time)) {}
  std::string TimeOfDay() override { return time_; }

 private:
  std::string time_;
};

// Draws nothing and keeps no current point.
class NullSurface : public DrawingSurface {
 public:
  void SetScale(double, double, double, double) override {}
  void Clear() override {}
  void SetPenWidth(int) override {}
  void SetPoint(double, double, int) override {}
  void Line(double, double, double, double, int) override {}
  void LineTo(double, double, int) override {}
  void Box(double, double, double, double, int, bool) override {}
  void MoveTo(double, double) override {}
  SurfacePoint CurrentPoint() const override { return {}; }
  void Print(std::string_view) override {}
};

}  // namespace quentra::test
