// The desktop program: opens on the title window; everything else follows
// from its buttons.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "desktop/form1.h"
#include "desktop/language.h"
#include "desktop/program_hooks.h"
#include "desktop/window_art.h"
#include "desktop/window_look.h"
#include "run_state/data_folder.h"

int main(int argc, char** argv) {
  // The command line is read before the toolkit starts, so that a wrong one,
  // --help and --version need no display.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const quentra::desktop::CommandLine line =
      quentra::desktop::ParseCommandLine(arguments, quentra::desktop::LanguageOfEnvironment());
  if (!line.Error.isEmpty()) {
    std::fprintf(stderr, "quentra: %s\n", line.Error.toLocal8Bit().constData());
    return 2;
  }
  if (line.Answer == quentra::desktop::CommandLine::Answer::Help) {
    std::fputs(quentra::desktop::Usage().toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (line.Answer == quentra::desktop::CommandLine::Answer::Version) {
    std::printf("quentra %s\n", QUENTRA_VERSION);
    return 0;
  }

  // Without a display and with no platform named, the toolkit would abort
  // with a page of its own; one line says what is missing.
  bool platformNamed = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
  for (const QString& argument : arguments)
    platformNamed =
        platformNamed || argument == QStringLiteral("-platform") || argument == QStringLiteral("--platform");
  if (!platformNamed && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    std::fputs("quentra: no display to open the windows on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n", stderr);
    return 1;
  }

  // A display that is named but cannot be reached (or a platform that cannot
  // start) makes the toolkit give up with a page of text and an abort; one
  // line and status 1 say the same. Its own warnings, which name the
  // display, still come first.
  static const QtMessageHandler toolkitHandler = qInstallMessageHandler(nullptr);
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
      // Its warnings quote the display's name as it was given.
      const QStringList lines = message.split(QLatin1Char('\n'));
      QStringList shown;
      for (const QString& line : lines) shown << quentra::desktop::EscapedForTerminal(line);
      if (toolkitHandler) toolkitHandler(type, context, shown.join(QLatin1Char('\n')));
      return;
    }
    // The toolkit's own text blames the installation; what failed is the
    // connection to the window system.
    std::fprintf(stderr, "quentra: %s\n", quentra::desktop::WindowSystemUnreachable().toLocal8Bit().constData());
    std::_Exit(1);
  });
  QApplication app(argc, argv);
  qInstallMessageHandler(toolkitHandler);
  if (!quentra::desktop::UseLanguage(line.Language)) {
    std::fprintf(stderr, "quentra: the texts in \"%s\" cannot be loaded\n", line.Language.toLocal8Bit().constData());
    return 2;
  }

  // Every way out goes through the windows' own exits; hiding the title
  // window or the geometry window must not end the program.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(quentra::desktop::ProgramIcon());
#ifdef QUENTRA_APP_ID
  // Lets the desktop match the window to the installed entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(QUENTRA_APP_ID));
#endif
  // The data files: in the working directory, else installed beside the
  // program, else the build tree's copy.
  std::vector<std::string> dataFolders{""};
  for (const std::string& folder : quentra::FoldersBesideExecutable(
           QCoreApplication::applicationDirPath().toStdString(), {QUENTRA_DATA_INSTALLED, QUENTRA_DATA_BUILD}))
    dataFolders.push_back(folder);
  quentra::desktop::Form1 title(quentra::desktop::ProgramHooks::Desktop(), dataFolders);
  quentra::desktop::CentreOnScreen(title);
  title.show();
  return QApplication::exec();
}
