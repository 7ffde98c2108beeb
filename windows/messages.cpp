#include "windows/messages.h"

#include <QStringList>

namespace quentra::desktop {
namespace {

// The captions of the four tube entries and their units.
struct EntryWords {
  const char* caption;
  const char* unit;
};
EntryWords WordsFor(TubeEntry entry) {
  switch (entry) {
    case TubeEntry::Voltage: return {"Ｘ線管電圧", "kV"};
    case TubeEntry::InherentFiltration: return {"固有ろ過", "mm"};
    case TubeEntry::AluminumFilter: return {"Alフィルタ", "mm"};
    case TubeEntry::CopperFilter: return {"Cuフィルタ", "mm"};
  }
  return {"", ""};
}

// The text as typed, cut to a length that fits the message, with characters
// that cannot be shown replaced.
QString Shown(const std::string& text) {
  constexpr qsizetype kLongest = 24;
  QString shown = QString::fromStdString(text);
  for (QChar& c : shown)
    if (!c.isPrint()) c = QChar::ReplacementCharacter;
  if (shown.size() > kLongest) shown = shown.left(kLongest) + QStringLiteral("…");
  return shown;
}

}  // namespace

QString TubeRefusalMessage(const TubeRefusal& refusal) {
  const EntryWords words = WordsFor(refusal.entry);
  const QString caption = QString::fromUtf8(words.caption);
  const QString text = Shown(refusal.text);
  const QString number = QString::number(refusal.value);
  // How the text was read, where that is not plain to see.
  const QString read = text.trimmed() == number
                           ? QString()
                           : QStringLiteral("（%1 %2 と読み取りました）").arg(number, QString::fromUtf8(words.unit));
  const QString value = QStringLiteral("「%1」の値「%2」%3").arg(caption, text, read);
  switch (refusal.fault) {
    case TubeFault::NegativeFiltration:
      return QStringLiteral("%1は負の厚さです。\nろ過の厚さには 0 mm 以上の値を入力してください。").arg(value);
    case TubeFault::VoltageTooLow:
      return QStringLiteral(
                 "%1では 5 keV 以上の光子が発生しません。\n"
                 "管電圧には 5 kV 以上の値を入力してください（150 kV 以上は 149.5 kV で計算します）。")
          .arg(value);
    case TubeFault::FilteredOut:
      return QStringLiteral(
                 "%1ではろ過が厚すぎて、5 keV 以上の光子が透過しません。\n"
                 "%2をもっと薄くしてください。")
          .arg(value, caption);
  }
  return value;
}

QString DataFilesMissingMessage(const DataFolderSearch& search) {
  QString message = QStringLiteral(
      "データファイルが見つからないため、シミュレーションを開始できません。\n"
      "ICRU.dat、Tungsten.dat、Aluminum.dat、Copper.dat のそろったフォルダを、次の順に探しました。\n");
  for (const DataFolderLook& look : search.looked) {
    const QString folder = QString::fromStdString(ShownFolder(look.folder));
    const QString where = look.folder.empty() ? QStringLiteral("作業フォルダ %1").arg(folder) : folder;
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
