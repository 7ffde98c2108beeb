#include "desktop/program_hooks.h"

#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

namespace quentra::desktop {

ProgramHooks ProgramHooks::Desktop() {
  ProgramHooks hooks;
  // Exit may be pressed deep inside nested batches, each waiting in its own
  // event pass; unwinding them would let them draw on. Nothing is saved, so
  // flushing the standard streams is all that is left to do.
  hooks.EndProgram = [](int status) {
    std::fflush(nullptr);
    std::_Exit(status);
  };
  hooks.Warn = [](QWidget* parent, const QString& message) {
    QMessageBox::warning(parent, QStringLiteral("Quentra"), message);
  };
  hooks.Fail = [](QWidget* parent, const QString& message) {
    QMessageBox::critical(parent, QStringLiteral("Quentra"), message);
  };
  return hooks;
}

}  // namespace quentra::desktop
