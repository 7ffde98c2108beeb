#pragma once
// The languages of the windows. The layout's own texts are Japanese and are
// the source texts of the translations, so Japanese needs no translation
// file; English comes from one built into the program.
#include <QString>
#include <QStringList>

#include "control/display_words.h"

namespace quentra::desktop {

// The languages that --lang takes, the default first.
QStringList Languages();

// What the desktop program's command line asks for. `error` is empty when
// the command line is good, else one line that says what is wrong.
struct CommandLine {
  QString language = QStringLiteral("ja");
  QString error;
};
// `arguments` as QCoreApplication::arguments() gives them, after the window
// system's own options were taken out: the program's name first.
CommandLine ParseCommandLine(const QStringList& arguments);

// Puts the windows created from now on into `language`, one of Languages().
// False, and no change, when its translation cannot be loaded.
bool UseLanguage(const QString& language);

// The core's words in the current language.
DisplayWords TranslatedDisplayWords();

}  // namespace quentra::desktop
