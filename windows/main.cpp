// The desktop program: opens on the title window; everything else follows
// from its buttons.
#include <QApplication>
#include <cstdio>

#include "windows/form1.h"
#include "windows/language.h"
#include "windows/program_hooks.h"
#include "windows/window_art.h"
#include "windows/window_look.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);

  // The command line: what is left after the window system took its own
  // options. A wrong one is refused before any window opens; options that
  // answer and end the program at once are handled before this.
  const quentra::desktop::CommandLine line = quentra::desktop::ParseCommandLine(QCoreApplication::arguments());
  if (!line.error.isEmpty()) {
    std::fprintf(stderr, "quentra: %s\n", line.error.toLocal8Bit().constData());
    return 2;
  }
  if (!quentra::desktop::UseLanguage(line.language)) {
    std::fprintf(stderr, "quentra: the texts in \"%s\" cannot be loaded\n", line.language.toLocal8Bit().constData());
    return 2;
  }

  // Every way out goes through the windows' own exits; hiding the title
  // window or the geometry window must not end the program.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(quentra::desktop::ProgramIcon());
  quentra::desktop::Form1 title(quentra::desktop::ProgramHooks::Desktop());
  quentra::desktop::CentreOnScreen(title);
  title.show();
  return QApplication::exec();
}
