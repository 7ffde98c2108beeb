#pragma once
// The ways in which the windows leave the ordinary flow of events: ending
// the program, and the two kinds of message box. Passed in, so that tests
// can watch them instead of the program dying or waiting for a click.
#include <functional>

#include <QString>

class QWidget;

namespace quentra::desktop {

struct ProgramHooks {
  // Ends the program with this exit status. In the desktop program it does
  // not return, whatever the depth of nested batches.
  std::function<void(int status)> EndProgram;
  // An operation was refused; the program goes on.
  std::function<void(QWidget* parent, const QString& message)> Warn;
  // Start-up failed; the caller ends the program next.
  std::function<void(QWidget* parent, const QString& message)> Fail;

  // Real message boxes, and an immediate exit.
  static ProgramHooks Desktop();
};

}  // namespace quentra::desktop
