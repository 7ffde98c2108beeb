#include "desktop/messages.h"

#include <QCoreApplication>
#include <QStringList>
#include <cmath>

#include "physics_data/data_files.h"

namespace quentra::desktop {
namespace {

QString Translated(const char* text) { return QCoreApplication::translate("Messages", text); }

// The captions of the four tube entries and their units.
struct EntryWords {
  QString Caption;
  QString Unit;
};
EntryWords WordsFor(TubeEntry entry) {
  switch (entry) {
    case TubeEntry::Voltage: return {Translated(QT_TRANSLATE_NOOP("Messages", "Ｘ線管電圧")), "kV"};
    case TubeEntry::InherentFiltration: return {Translated(QT_TRANSLATE_NOOP("Messages", "固有ろ過")), "mm"};
    case TubeEntry::AluminumFilter: return {Translated(QT_TRANSLATE_NOOP("Messages", "Alフィルタ")), "mm"};
    case TubeEntry::CopperFilter: return {Translated(QT_TRANSLATE_NOOP("Messages", "Cuフィルタ")), "mm"};
  }
  return {};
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

// A folder as the data-file messages name it; the working directory says so.
QString FolderWords(const std::string& folder) {
  const QString shown = QString::fromStdString(ShownFolder(folder));
  return folder.empty() ? Translated(QT_TRANSLATE_NOOP("Messages", "作業フォルダ %1")).arg(shown) : shown;
}

}  // namespace

QString TubeRefusalMessage(const TubeRefusal& refusal) {
  const EntryWords words = WordsFor(refusal.Entry);
  const QString text = Shown(refusal.Text);
  const QString number = QString::number(refusal.Value);
  // How the text was read, where that is not plain to see.
  // A number beyond double range reads as infinite, which says nothing to
  // the user.
  // The text that is the number, or the number and its unit as shown, needs
  // no reading aloud.
  const QString typed = text.simplified();
  const bool plain = typed == number || typed == number + QLatin1Char(' ') + words.Unit;
  QString read;
  if (std::isinf(refusal.Value) && refusal.Value < 0)
    read = QCoreApplication::translate("Messages", "（大きすぎて数として扱えません）", "negative");
  else if (!std::isfinite(refusal.Value))
    read = Translated(QT_TRANSLATE_NOOP("Messages", "（大きすぎて数として扱えません）"));
  else if (!plain)
    read = Translated(QT_TRANSLATE_NOOP("Messages", "（%1 %2 と読み取りました）")).arg(number, words.Unit);
  const QString value = Translated(QT_TRANSLATE_NOOP("Messages", "「%1」の値「%2」%3")).arg(words.Caption, text, read);
  switch (refusal.Fault) {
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
          .arg(value, words.Caption);
  }
  return value;
}

QString DataFilesMissingMessage(const DataFolderSearch& search) {
  QString message = Translated(QT_TRANSLATE_NOOP(
      "Messages",
      "データファイルが見つからないため、シミュレーションを開始できません。\n"
      "ICRU.dat、Tungsten.dat、Aluminum.dat、Copper.dat のそろったフォルダを、次の順に探しました。\n"));
  for (const DataFolderLook& look : search.Looked) {
    const QString where = FolderWords(look.Folder);
    if (!look.Exists) {
      message += Translated(QT_TRANSLATE_NOOP("Messages", "\n・%1：フォルダがありません")).arg(where);
      continue;
    }
    QStringList missing;
    for (const std::string& name : look.Missing) missing << QString::fromStdString(name);
    message += Translated(QT_TRANSLATE_NOOP("Messages", "\n・%1：%2 がありません"))
                   .arg(where, missing.join(Translated(QT_TRANSLATE_NOOP("Messages", "、"))));
  }
  return message;
}

QString DataFileDamagedMessage(const std::string& folder, const DataFileError& error) {
  // The loader's account begins with the file's path; the message names the
  // file and the folder apart, so the rest is what is wrong where.
  const std::string detail = error.what();
  QString file;
  std::string rest = detail;
  for (const char* name : kDataFiles) {
    const std::string prefix = DataFilePath(folder, name) + ": ";
    if (detail.rfind(prefix, 0) == 0) {
      file = QString::fromLatin1(name);
      rest = std::string(name) + ": " + detail.substr(prefix.size());
      break;
    }
  }
  QString message =
      file.isEmpty()
          ? Translated(
                QT_TRANSLATE_NOOP(
                    "Messages",
                    "データファイルを読み込めないため、シミュレーションを開始できません。\n読み込んだフォルダ：%1"))
                .arg(FolderWords(folder))
          : Translated(
                QT_TRANSLATE_NOOP(
                    "Messages",
                    "データファイル %1 を読み込めないため、シミュレーションを開始できません。\n読み込んだフォルダ：%2"))
                .arg(file, FolderWords(folder));
  if (folder.empty())
    message += Translated(QT_TRANSLATE_NOOP("Messages",
                                            "\n（作業フォルダに4つのデータファイルがそろっているときは、"
                                            "インストールされたデータより先にそれを読み込みます。）"));
  // What is wrong, in plain words: the loader's account counts numbers and
  // rows, which mean something only to whoever wrote the file.
  QString plain;
  if (!file.isEmpty()) {
    const QString line = QString::number(error.line()), column = QString::number(error.column());
    using Fault = DataFileError::Fault;
    switch (error.fault()) {
      case Fault::NotANumber:
        plain = Translated(QT_TRANSLATE_NOOP("Messages", "%1 の %2 行目 %3 文字目が数として読めません。"))
                    .arg(file, line, column);
        break;
      case Fault::BadValue:
        plain = Translated(QT_TRANSLATE_NOOP("Messages", "%1 の %2 行目 %3 文字目の値は計算に使えません。"))
                    .arg(file, line, column);
        break;
      case Fault::EndsEarly:
        plain = Translated(QT_TRANSLATE_NOOP("Messages", "%1 が途中で終わっていて、数が足りません。")).arg(file);
        break;
      case Fault::TooLong:
        plain = Translated(QT_TRANSLATE_NOOP("Messages", "%1 はデータファイルとしては長すぎます。")).arg(file);
        break;
      case Fault::CannotOpen:
        plain = Translated(QT_TRANSLATE_NOOP("Messages", "%1 を開けません（ないか、読み取りが許されていません）。"))
                    .arg(file);
        break;
      case Fault::ReadFailed:
        plain = Translated(QT_TRANSLATE_NOOP("Messages", "%1 を読み取る途中でエラーが起きました。")).arg(file);
        break;
      case Fault::Other: break;
    }
  }
  if (!plain.isEmpty()) message += QStringLiteral("\n\n") + plain;
  return message + QStringLiteral("\n\n") +
         Translated(QT_TRANSLATE_NOOP("Messages", "詳細：%1")).arg(QString::fromStdString(rest));
}

QString SimulationStoppedMessage(const std::string& detail) {
  return Translated(QT_TRANSLATE_NOOP("Messages", "シミュレーションを続けられません。\n\n%1"))
      .arg(QString::fromStdString(detail));
}

}  // namespace quentra::desktop
