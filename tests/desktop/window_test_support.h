#pragma once
// Helpers for driving the real windows: hooks that record instead of ending
// the program, and a poller that acts from inside the event passes of a
// running batch.
#include <QAbstractButton>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "desktop/program_hooks.h"

namespace quentra::desktop::testing {

struct HookLog {
  std::vector<int> EndStatuses;
  QStringList Warnings;
  QStringList Failures;

  ProgramHooks Hooks() {
    ProgramHooks hooks;
    hooks.EndProgram = [this](int status) { EndStatuses.push_back(status); };
    hooks.Warn = [this](QWidget*, const QString& message) { Warnings << message; };
    hooks.Fail = [this](QWidget*, const QString& message) { Failures << message; };
    return hooks;
  }
};

// A zero-interval timer fires once in every pass of the event loop, so
// during a batch it runs at each of the batch's yields. `step` is called on
// every pass until it returns false.
class EveryPass {
 public:
  explicit EveryPass(std::function<bool()> step) : step_(std::move(step)) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      ++passes_;
      if (!step_()) timer_.stop();
    });
    timer_.start();
  }
  long passes() const { return passes_; }
  bool stopped() const { return !timer_.isActive(); }

 private:
  std::function<bool()> step_;
  QTimer timer_;
  long passes_ = 0;
};

// Runs `action` once, at the first pass where `when` holds.
class OnceWhen {
 public:
  OnceWhen(std::function<bool()> when, std::function<void()> action)
      : pass_([this, when = std::move(when), action = std::move(action)] {
          if (fired_) return false;
          if (!when()) return true;
          fired_ = true;
          action();
          return false;
        }) {}
  bool fired() const { return fired_; }

 private:
  bool fired_ = false;
  EveryPass pass_;
};

inline void Click(QAbstractButton* button) {
  QVERIFY(button);
  QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace quentra::desktop::testing
