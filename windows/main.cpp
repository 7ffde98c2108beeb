// The desktop program: opens on the title window; everything else follows
// from its buttons.
#include <QApplication>

#include "windows/form1.h"
#include "windows/program_hooks.h"
#include "windows/window_art.h"
#include "windows/window_look.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Every way out goes through the windows' own exits; hiding the title
  // window or the geometry window must not end the program.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(quentra::desktop::ProgramIcon());
#ifdef QUENTRA_APP_ID
  // Lets the desktop match the window to the installed entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(QUENTRA_APP_ID));
#endif
  quentra::desktop::Form1 title(quentra::desktop::ProgramHooks::Desktop());
  quentra::desktop::CentreOnScreen(title);
  title.show();
  return QApplication::exec();
}
