#pragma once
// Stand-ins for the window that keep nothing: the headless runs stand on
// them, and so do the tests of every layer from the run state up.
#include <string>
#include <string_view>
#include <utility>

#include "run_state/ports.h"

namespace quentra {

// Keeps nothing: the panel of the headless runs, whose settings reach the
// core as numbers.
class NullPanel : public Panel {
 public:
  TubeReadings ReadTubeEntries() const override { return {}; }
  void SetTubeEntry(TubeEntry, const std::string&) override {}
  void EnableTubeEntries(bool) override {}
  double ReadPhotonsPerStart() const override { return 0; }
  void SetPhotonsPerStart(const std::string&) override {}
  void ShowCount(Counter, std::int64_t) override {}
  void ShowEnergy(const std::string&) override {}
  void SelectSpeedOption(int) override {}
  void RefuseTubeSettings(const TubeRefusal&) override {}
};

class NullHost : public Host {
 public:
  void Yield() override {}
  void EndProgram() override {}
};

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

}  // namespace quentra
