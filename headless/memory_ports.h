/*
 * Implements the core's window ports in two ways. MemoryPanel stores what is written to it in
 * public members, which a caller can fill before a run and inspect after it. The Null classes drop
 * what they are given and answer reads with empty values, and FixedClock repeats one text.
 */
#pragma once
// In-memory stand-ins for the window: the headless tool runs on them, and
// so do the tests.
#include <map>
#include <string>
#include <vector>

#include "run_state/ports.h"

namespace quentra {

class MemoryPanel : public Panel {
 public:
  // Looks up with find, so reading a box that was never set gives empty text and adds no entry to
  // the map.
  std::string GetText(TextBox box) const override {
    const auto it = texts.find(box);
    return it == texts.end() ? std::string() : it->second;
  }
  void SetText(TextBox box, const std::string& text) override { texts[box] = text; }
  // The parameter hides the map of the same name, hence `this->`.
  void SetEnabled(TextBox box, bool enabled) override { this->enabled[box] = enabled; }
  void SelectSpeedOption(int speed) override { selectedSpeed = speed; }
  void RefuseTubeSettings(const TubeRefusal& refusal) override { refusals.push_back(refusal); }
  // A box that was never switched counts as enabled; only an earlier SetEnabled(box, false) makes
  // this false.
  bool IsEnabled(TextBox box) const {
    const auto it = enabled.find(box);
    return it == enabled.end() || it->second;
  }

  std::map<TextBox, std::string> texts;
  std::map<TextBox, bool> enabled;
  int selectedSpeed = 0;
  // Grows by one per refusal, in call order, repeats included.
  std::vector<TubeRefusal> refusals;
};

// Keeps nothing: the panel of the headless runs, whose settings reach the
// core as numbers.
class NullPanel : public Panel {
 public:
  std::string GetText(TextBox) const override { return {}; }
  void SetText(TextBox, const std::string&) override {}
  void SetEnabled(TextBox, bool) override {}
  void SelectSpeedOption(int) override {}
  void RefuseTubeSettings(const TubeRefusal&) override {}
};

class NullHost : public Host {
 public:
  void Yield() override {}
  // Returns to its caller, so the code after the call still runs.
  void EndProgram() override {}
};

class FixedClock : public Clock {
 public:
  explicit FixedClock(std::string time) : time_(std::move(time)) {}
  // Time never advances: two readings are equal, however far apart.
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
