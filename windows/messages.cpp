/*
 * Builds the texts shown when tube settings are refused or the data files are not found. The tube
 * message is put together from the inside out: caption, typed text and the number read form one
 * phrase, which then goes into the sentence for the fault. The data file message grows by one line
 * per folder looked in.
 */
#include "windows/messages.h"

#include <QStringList>
#include <QCoreApplication>

namespace quentra::desktop {
namespace {

// Looks the text up at each call, so it follows the translator installed at that moment; without a
// translation the source text itself comes back.
QString Translated(const char* text) { return QCoreApplication::translate("Messages", text); }

// The captions of the four tube entries and their units.
struct EntryWords {
  QString caption;
  QString unit;
};
EntryWords WordsFor(TubeEntry entry) {
  switch (entry) {
    case TubeEntry::Voltage:
      return {Translated(QT_TRANSLATE_NOOP("Messages", "Ｘ線管電圧")), "kV"};
    case TubeEntry::InherentFiltration:
      return {Translated(QT_TRANSLATE_NOOP("Messages", "固有ろ過")), "mm"};
    case TubeEntry::AluminumFilter:
      return {Translated(QT_TRANSLATE_NOOP("Messages", "Alフィルタ")), "mm"};
    case TubeEntry::CopperFilter:
      return {Translated(QT_TRANSLATE_NOOP("Messages", "Cuフィルタ")), "mm"};
  }
  // Reached only by a value outside the four entries; caption and unit are then empty.
  return {};
}

// The text as typed, cut to a length that fits the message, with characters
// that cannot be shown replaced.
QString Shown(const std::string& text) {
  constexpr qsizetype kLongest = 24;
  QString shown = QString::fromStdString(text);
  // Replaces control characters such as tabs and line breaks, so typed text cannot break up the
  // message.
  for (QChar& c : shown)
    if (!c.isPrint()) c = QChar::ReplacementCharacter;
  if (shown.size() > kLongest) shown = shown.left(kLongest) + QStringLiteral("…");
  return shown;
}

}  // namespace

QString TubeRefusalMessage(const TubeRefusal& refusal) {
  const EntryWords words = WordsFor(refusal.entry);
  const QString text = Shown(refusal.text);
  // Compared with the typed text to decide whether to add how it was read. With the value 3, "3"
  // adds nothing, while "3.0" differs from "3" and adds the note with "3 kV". A text that was cut
  // ends in "…" and so gets the note too.
  const QString number = QString::number(refusal.value);
  // How the text was read, where that is not plain to see.
  const QString read =
      text.trimmed() == number
          ? QString()
          : Translated(QT_TRANSLATE_NOOP("Messages", "（%1 %2 と読み取りました）")).arg(number, words.unit);
  // One arg() call fills all three places in a single pass, so a "%3" typed by the user stays as
  // typed.
  const QString value = Translated(QT_TRANSLATE_NOOP("Messages", "「%1」の値「%2」%3")).arg(words.caption, text, read);
  switch (refusal.fault) {
    case TubeFault::NegativeFiltration:
      return Translated(
                 QT_TRANSLATE_NOOP("Messages", "%1は負の厚さです。\nろ過の厚さには 0 mm 以上の値を入力してください。"))
          .arg(value);
    case TubeFault::VoltageTooLow:
      return Translated(QT_TRANSLATE_NOOP("Messages",
                                          "%1では 5 keV 以上の光子が発生しません。\n"
                                          "管電圧には 5 kV 以上の値を入力してください（150 kV 以上は 149.5 kV "
                                          "で計算します）。"))
          .arg(value);
    case TubeFault::FilteredOut:
      return Translated(QT_TRANSLATE_NOOP("Messages",
                                          "%1ではろ過が厚すぎて、5 keV 以上の光子が透過しません。\n"
                                          "%2をもっと薄くしてください。"))
          .arg(value, words.caption);
  }
  // For a fault outside the three cases, the phrase about the value stands alone.
  return value;
}

QString DataFilesMissingMessage(const DataFolderSearch& search) {
  QString message = QStringLiteral(
      "データファイルが見つからないため、シミュレーションを開始できません。\n"
      "ICRU.dat、Tungsten.dat、Aluminum.dat、Copper.dat のそろったフォルダを、次の順に探しました。\n");
  for (const DataFolderLook& look : search.looked) {
    const QString folder = QString::fromStdString(ShownFolder(look.folder));
    // An empty path stands for the working directory, so the line says so.
    const QString where = look.folder.empty() ? QStringLiteral("作業フォルダ %1").arg(folder) : folder;
    // A folder that does not exist gets its own wording and no list of files.
    if (!look.exists) {
      message += QStringLiteral("\n・%1：フォルダがありません").arg(where);
      continue;
    }
    QStringList missing;
    for (const std::string& name : look.missing) missing << QString::fromStdString(name);
    message += QStringLiteral("\n・%1：%2 がありません").arg(where, missing.join(QStringLiteral("、")));
  }
  return message;
}

}  // namespace quentra::desktop
