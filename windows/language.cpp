/*
 * Turns the `--lang` option into a language code and installs the matching translator in the
 * application, where later lookups find it. Languages() serves both steps: parsing accepts only
 * its entries, and its first entry needs no translator. The chart's words are looked up when asked
 * for, so call UseLanguage first.
 */
#include "windows/language.h"

#include <QCoreApplication>
#include <QTranslator>
#include <memory>

namespace quentra::desktop {
namespace {

std::unique_ptr<QTranslator>& Installed() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

std::string Words(const char* source) { return QCoreApplication::translate("Chart", source).toStdString(); }

}  // namespace

QStringList Languages() { return {QStringLiteral("ja"), QStringLiteral("en")}; }

CommandLine ParseCommandLine(const QStringList& arguments) {
  CommandLine line;
  const QString known = Languages().join(QStringLiteral(", "));
  // Index 0 is the program's name. When --lang is repeated, the last value wins.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    QString value;
    if (argument == QStringLiteral("--lang")) {
      if (i + 1 == arguments.size()) {
        line.error = QStringLiteral("--lang needs a language (%1)").arg(known);
        return line;
      }
      value = arguments[++i];
    } else if (argument.startsWith(QStringLiteral("--lang="))) {
      // The prefix is 7 characters long, so "--lang=en" leaves "en". A bare "--lang=" leaves an
      // empty value, which the list check below refuses.
      value = argument.mid(7);
    } else {
      line.error = QStringLiteral("unknown option \"%1\"; the program takes --lang LANGUAGE (%2)").arg(argument, known);
      return line;
    }
    if (!Languages().contains(value)) {
      line.error = QStringLiteral("unknown language \"%1\" for --lang; it takes %2").arg(value, known);
      return line;
    }
    line.language = value;
  }
  return line;
}

bool UseLanguage(const QString& language) {
  std::unique_ptr<QTranslator> translator;
  if (language != Languages().front()) {
    translator = std::make_unique<QTranslator>();
    if (!Languages().contains(language) ||
        !translator->load(QStringLiteral(":/translations/quentra_%1.qm").arg(language)))
      return false;
  }
  // Loading is already done, so a failed load leaves the old translator in place. Qt keeps only a
  // plain pointer, so the old one is taken out before the assignment deletes it.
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
