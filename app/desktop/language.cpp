/*
 * Chooses the language of the windows and switches the application to it, and words the plain
 * English messages meant for a terminal. The locale's language is the starting value that the
 * command line can override, and the result goes to UseLanguage, which swaps the one translator
 * held here. Words are looked up at the moment of the call, so the language has to be in use
 * before texts are fetched. Parsing prints nothing and ends nothing: it hands back a language, an
 * answer to give or an error text.
 */
#include "desktop/language.h"

#include <QCoreApplication>
#include <QTranslator>
#include <memory>
#include <string_view>

#include "physics_data/message_text.h"

namespace quentra::desktop {

// The text is escaped byte by byte, so one "é", two bytes in UTF-8, comes out as two \xNN groups.
QString EscapedForTerminal(const QString& text, QChar quote) {
  // The core's escaping, on the text's UTF-8 bytes: what is not printable
  // ASCII shows as \xNN, C1 controls and surrogates included.
  const QByteArray bytes = text.toUtf8();
  // Without a quote to escape, the backslash stands in (escaped anyway).
  const char escaped = quote.isNull() ? '\\' : quote.toLatin1();
  return QString::fromStdString(
      EscapeForMessage(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), escaped, false));
}

namespace {

// Owns the translator in use; null means that the source texts are shown as they stand. It is
// handed out by reference so that UseLanguage can replace it.
std::unique_ptr<QTranslator>& Installed() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

// The context "Chart" must match the one in the QT_TRANSLATE_NOOP marks, or the lookup finds no
// translation and gives the source text back.
std::string Words(const char* source) { return QCoreApplication::translate("Chart", source).toStdString(); }

// The window toolkit's own command-line options, which it takes out of the
// arguments itself once it starts; it takes each with one dash or two.
enum class ToolkitOption { None, Flag, WithValue };
ToolkitOption OfToolkit(const QString& argument) {
  static const QStringList withValue{"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                                     "geometry", "qwindowicon", "icon", "qwindowtitle", "title", "session", "style",
                                     "stylesheet", "qmljsdebugger",
                                     // of the X11 platform
                                     "display", "name", "visual"};
  static const QStringList flags{"reverse", "testability", "widgetcount", "qdebug", "qdevel", "nograb", "dograb"};
  // These carry their value in the same argument, so they count as flags: there is no following
  // argument to skip.
  static const QStringList joined{"style=", "stylesheet=", "qmljsdebugger="};
  if (!argument.startsWith(QLatin1Char('-')) || argument == QStringLiteral("--")) return ToolkitOption::None;
  const QString name = argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
  if (withValue.contains(name)) return ToolkitOption::WithValue;
  if (flags.contains(name)) return ToolkitOption::Flag;
  for (const QString& prefix : joined)
    if (name.startsWith(prefix)) return ToolkitOption::Flag;
  return ToolkitOption::None;
}

// An argument in double quotes for a one-line message: cut short, and with
// what a terminal would act on written as \xNN.
QString Quoted(const QString& text) {
  // The cut comes before the escaping, so no \xNN is split; the escaped result can therefore be
  // longer than 40 characters.
  constexpr qsizetype kLongest = 40;
  QString out = QLatin1Char('"') + EscapedForTerminal(text.left(kLongest), QLatin1Char('"')) + QLatin1Char('"');
  if (text.size() > kLongest) out += QStringLiteral("...");
  return out;
}

}  // namespace

// The order matters: the first entry is the default and the one language that UseLanguage serves
// without a translation file.
QStringList Languages() { return {QStringLiteral("ja"), QStringLiteral("en")}; }

// The first non-empty value decides alone, even if its language is not offered: de_DE in `lcAll`
// with ja_JP in `lang` gives "en".
QString LanguageOfLocale(const QString& lcAll, const QString& lcMessages, const QString& lang) {
  QString locale;
  for (const QString& value : {lcAll, lcMessages, lang})
    if (!value.isEmpty()) {
      locale = value;
      break;
    }
  // language[_territory][.codeset][@modifier]
  const QString name = locale.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
  const QString language = name.section(QLatin1Char('_'), 0, 0).toLower();
  // The codeset is already cut off, so C.UTF-8 counts as C and gives Japanese.
  if (name.isEmpty() || name == QStringLiteral("C") || name == QStringLiteral("POSIX")) return Languages().front();
  // "japanese" is the C library's alias of ja_JP.eucJP.
  if (language == QStringLiteral("japanese")) return QStringLiteral("ja");
  if (Languages().contains(language)) return language;
  return QStringLiteral("en");
}

QString LanguageOfEnvironment() {
  const auto get = [](const char* name) { return qEnvironmentVariable(name); };
  return LanguageOfLocale(get("LC_ALL"), get("LC_MESSAGES"), get("LANG"));
}

// Stops at the first error or answer: "--help --bogus" gives the help, "--bogus --help" the error.
// Of several --lang options the last one holds.
CommandLine ParseCommandLine(const QStringList& arguments, const QString& localeLanguage) {
  CommandLine line;
  line.Language = localeLanguage;
  const QString known = Languages().join(QStringLiteral(", "));
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    const ToolkitOption toolkit = OfToolkit(argument);
    if (toolkit == ToolkitOption::Flag) continue;
    if (toolkit == ToolkitOption::WithValue) {
      if (i + 1 == arguments.size()) {
        line.Error = QStringLiteral("option %1 needs a value").arg(Quoted(argument));
        return line;
      }
      // Steps over the value so that it is not read as an option itself, as "offscreen" in
      // "-platform offscreen".
      ++i;
      continue;
    }
    if (argument == QStringLiteral("--help")) {
      line.Answer = CommandLine::Answer::Help;
      return line;
    }
    if (argument == QStringLiteral("--version")) {
      line.Answer = CommandLine::Answer::Version;
      return line;
    }
    QString value;
    if (argument == QStringLiteral("--lang")) {
      if (i + 1 == arguments.size()) {
        line.Error = QStringLiteral("--lang needs a language (%1)").arg(known);
        return line;
      }
      value = arguments[++i];
    } else if (argument.startsWith(QStringLiteral("--lang="))) {
      // 7 is the length of "--lang="; with nothing after it the value is empty and is refused
      // below as an unknown language.
      value = argument.mid(7);
    } else {
      // Both texts go in through one arg call, so a "%2" typed by the user is not taken for a
      // placeholder.
      line.Error = QStringLiteral("unknown option %1; quentra takes --lang LANGUAGE (%2), --help and --version")
                       .arg(Quoted(argument), known);
      return line;
    }
    // The match is exact, unlike the locale's, which is lowercased first: "JA" is refused here.
    if (!Languages().contains(value)) {
      line.Error = QStringLiteral("unknown language %1 for --lang; it takes %2").arg(Quoted(value), known);
      return line;
    }
    line.Language = value;
  }
  return line;
}

QString WindowSystemUnreachable() {
  auto shown = [](const char* name) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QStringLiteral("not set") : Quoted(value);
  };
  return QStringLiteral("no window can be opened: the window system cannot be reached (DISPLAY %1, WAYLAND_DISPLAY %2)")
      .arg(shown("DISPLAY"), shown("WAYLAND_DISPLAY"));
}

QString Usage() {
  return QStringLiteral(
      "Usage: quentra [--lang ja|en]\n"
      "Opens the title window of the X-ray photon simulation.\n"
      "  --lang LANGUAGE  the language of the windows: ja (Japanese) or en (English);\n"
      "                   without it, the locale's (LC_ALL, LC_MESSAGES, LANG):\n"
      "                   Japanese for a Japanese, C or POSIX locale or none,\n"
      "                   English for any other\n"
      "  --help           prints this and exits\n"
      "  --version        prints the version and exits\n"
      "The toolkit's own options, such as -platform NAME, are taken too.\n");
}

// The new translation is loaded before the old one is touched, so on false the language in use
// stays as it was. Texts already fetched do not change.
bool UseLanguage(const QString& language) {
  std::unique_ptr<QTranslator> translator;
  if (language != Languages().front()) {
    translator = std::make_unique<QTranslator>();
    if (!Languages().contains(language) ||
        !translator->load(QStringLiteral(":/translations/quentra_%1.qm").arg(language)))
      return false;
  }
  // The old translator leaves the application before the assignment below destroys it.
  if (Installed()) QCoreApplication::removeTranslator(Installed().get());
  Installed() = std::move(translator);
  if (Installed()) QCoreApplication::installTranslator(Installed().get());
  return true;
}

DisplayWords TranslatedDisplayWords() {
  DisplayWords w;
  w.EnergyAxis = Words(QT_TRANSLATE_NOOP("Chart", "Photon energy in keV"));
  w.CountAxisLine1 = Words(QT_TRANSLATE_NOOP("Chart", "Relative"));
  w.CountAxisLine2 = Words(QT_TRANSLATE_NOOP("Chart", "Photon"));
  w.CountAxisLine3 = Words(QT_TRANSLATE_NOOP("Chart", "number"));
  w.DepthUnit = Words(QT_TRANSLATE_NOOP("Chart", "cm"));
  w.EnergyUnit = Words(QT_TRANSLATE_NOOP("Chart", "keV"));
  return w;
}

}  // namespace quentra::desktop
