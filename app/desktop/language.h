#pragma once
// The languages of the windows. The layout's own texts are Japanese and are
// the source texts of the translations, so Japanese needs no translation
// file; English comes from one built into the program.
#include <QString>
#include <QStringList>

#include "run_state/display_words.h"

namespace quentra::desktop {

// The languages that --lang takes, the default first.
QStringList Languages();

// The language of the windows for a start without --lang, from the values
// of LC_ALL, LC_MESSAGES and LANG: the first of them that is set and not
// empty names the locale, as for any program's messages. Japanese for a
// Japanese locale, for the C or POSIX locale and for none; English for a
// locale of any other language, which the windows do not speak.
QString LanguageOfLocale(const QString& lcAll, const QString& lcMessages, const QString& lang);
// The same, from this process's environment.
QString LanguageOfEnvironment();

// What the desktop program's command line asks for. `error` is empty when
// the command line is good, else one line that says what is wrong.
struct CommandLine {
  enum class Answer { None, Help, Version };
  QString Language;
  // Options that are answered at once, without a window.
  Answer Answer = Answer::None;
  QString Error;
};
// `arguments` as main() receives them, the program's name first: read
// before the window toolkit starts, so that a wrong or answering command
// line needs no display. The toolkit's own options (-platform NAME,
// -style NAME, ...) are passed over, for the toolkit to take. Without
// --lang the windows take `localeLanguage`.
CommandLine ParseCommandLine(const QStringList& arguments, const QString& localeLanguage = Languages().front());

// What --help prints.
QString Usage();

// `text` with what a terminal would act on written as \xNN, and `quote`
// and the backslash after a backslash.
QString EscapedForTerminal(const QString& text, QChar quote = QChar());

// The one line said when the toolkit cannot reach the window system: the
// display it was given, from DISPLAY and WAYLAND_DISPLAY.
QString WindowSystemUnreachable();

// Puts the windows created from now on into `language`, one of Languages().
// False, and no change, when its translation cannot be loaded.
bool UseLanguage(const QString& language);

// The core's words in the current language.
DisplayWords TranslatedDisplayWords();

}  // namespace quentra::desktop
