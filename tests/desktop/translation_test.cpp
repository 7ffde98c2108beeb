// The windows in each language: every caption fits its control at the
// layout's sizes with the fonts in use, a control grown for its caption runs
// into nothing, the English windows keep no Japanese text, and the command
// line chooses the language.
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "desktop/form1.h"
#include "desktop/form2.h"
#include "desktop/form3.h"
#include "desktop/language.h"
#include "desktop/messages.h"
#include "desktop/window_art.h"
#include "desktop/window_look.h"
#include "tests/desktop/window_test_support.h"

using namespace quentra::desktop;
using namespace quentra::desktop::testing;

namespace {

// The three windows, built in the language in use.
struct Windows {
  HookLog Log;
  std::unique_ptr<Form1> Title;
  std::unique_ptr<Form2> Main;
  std::unique_ptr<Form3> Geometry;
  Windows()
      : Title(std::make_unique<Form1>(Log.Hooks())),
        Main(std::make_unique<Form2>(Log.Hooks())),
        Geometry(std::make_unique<Form3>()) {}
  std::vector<QWidget*> All() const { return {Title.get(), Main.get(), Geometry.get()}; }
};

QString Where(const QWidget* w) { return w->window()->objectName() + "." + w->objectName(); }

// Room for the text inside a control, or an empty rectangle for controls
// that show no caption.
QRect TextRoom(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text().isEmpty() ? QRect() : label->contentsRect();
  if (auto* radio = qobject_cast<QRadioButton*>(w)) {
    QStyleOptionButton option;
    option.initFrom(radio);
    option.text = radio->text();
    return radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
  }
  // The classic buttons lose two pixels of bevel and one of focus outline.
  if (dynamic_cast<ClassicButton*>(w)) return w->rect().adjusted(3, 3, -3, -3);
  if (auto* button = qobject_cast<QPushButton*>(w)) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
  }
  return {};
}

QString Caption(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
  return {};
}

// Where a label's glyphs stand, in the window's coordinates; other controls
// take their whole rectangle.
QRect Ink(QWidget* w) {
  const QRect inWindow(w->mapTo(w->window(), QPoint()), w->size());
  auto* label = qobject_cast<QLabel*>(w);
  if (!label || label->text().isEmpty()) return inWindow;
  const QFontMetrics fm(label->font());
  const QRect room = label->contentsRect();
  const int advance = fm.horizontalAdvance(label->text());
  int x = room.left();
  if (label->alignment() & Qt::AlignRight) x = room.right() + 1 - advance;
  if (label->alignment() & Qt::AlignHCenter) x = room.left() + (room.width() - advance) / 2;
  const QRect glyphs = fm.tightBoundingRect(label->text());
  return glyphs.translated(x, room.top() + fm.ascent()).translated(inWindow.topLeft());
}

// Width and height of a caption. The height is that of the glyphs: the line
// boxes of the CJK fonts are taller than the layout's controls, in Japanese
// as much as in English, while the glyphs fit.
QSize Need(const QFont& font, const QString& caption) {
  const QFontMetrics fm(font);
  const QStringList lines = caption.split('\n');
  int width = 0, glyphs = 0;
  for (const QString& line : lines) {
    width = std::max(width, fm.horizontalAdvance(line));
    glyphs = std::max(glyphs, fm.tightBoundingRect(line).height());
  }
  return {width, static_cast<int>(lines.size() - 1) * fm.lineSpacing() + glyphs};
}

bool HasJapanese(const QString& text) {
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 0x3000 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF)) return true;
  }
  return false;
}

// The pairs of things on the windows that overlap, in `language`.
QStringList Overlaps(const QString& language) {
  if (!UseLanguage(language)) return {"no " + language};
  Windows windows;
  QStringList overlaps;
  for (QWidget* window : windows.All()) {
    struct Thing {
      QString Name;
      QRect Ink;
      QWidget* Widget;
    };
    std::vector<Thing> things;
    for (QWidget* w : window->findChildren<QWidget*>()) {
      const bool shown = !TextRoom(w).isEmpty() || qobject_cast<QLineEdit*>(w) ||
                         w->objectName().startsWith("Picture") || w->objectName().startsWith("Line") ||
                         w->objectName() == "Frame1";
      if (shown && !w->objectName().isEmpty()) things.push_back({w->objectName(), Ink(w), w});
    }
    if (window == windows.Geometry.get())
      for (const DiagramLabel& label : GeometryDiagramLabels()) {
        const QRectF box =
            QFontMetricsF(label.Font).boundingRect(label.Box, label.Alignment | Qt::AlignTop, label.Text);
        things.push_back({"the diagram's text at " + QString::number(label.Box.left()), box.toAlignedRect(), nullptr});
      }
    for (std::size_t i = 0; i < things.size(); ++i)
      for (std::size_t j = i + 1; j < things.size(); ++j) {
        const Thing &a = things[i], &b = things[j];
        // A control inside a picture box or the frame lies on it by design.
        if (a.Widget && b.Widget && (a.Widget->isAncestorOf(b.Widget) || b.Widget->isAncestorOf(a.Widget))) continue;
        if (a.Ink.intersects(b.Ink)) overlaps << window->objectName() + ": " + a.Name + " and " + b.Name;
      }
  }
  return overlaps;
}

// A data file as it is shipped.
QByteArray ReadData(const char* name) {
  QFile in(QDir(QUENTRA_DATA_DIR).filePath(name));
  return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// A data folder whose Copper.dat is damaged at its first number.
struct DamagedData {
  QTemporaryDir Dir;
  DamagedData() {
    for (const char* name : {"ICRU.dat", "Tungsten.dat", "Aluminum.dat"})
      QFile::copy(QDir(QUENTRA_DATA_DIR).filePath(name), Dir.filePath(name));
    QFile copper(Dir.filePath("Copper.dat"));
    if (copper.open(QIODevice::WriteOnly)) copper.write("x 1 2 3\n");
  }
};

// The one message that OK on the title window gives, looking in `folders`.
QString OkFailure(const std::vector<std::string>& folders) {
  HookLog log;
  Form1 title(log.Hooks(), folders);
  title.show();
  QTest::mouseClick(title.findChild<QPushButton*>("Command2"), Qt::LeftButton);
  return log.Failures.size() == 1 ? log.Failures.front() : "not one failure: " + log.Failures.join('|');
}

// Every message box of the windows, in the language in use: the refusals
// of the tube entries, a damaged and a missing data file as OK reports
// them, and a batch that cannot go on.
QStringList EveryMessage() {
  QStringList messages;
  for (auto fault :
       {quentra::TubeFault::NegativeFiltration, quentra::TubeFault::VoltageTooLow, quentra::TubeFault::FilteredOut})
    for (auto entry : {quentra::TubeEntry::Voltage, quentra::TubeEntry::InherentFiltration,
                       quentra::TubeEntry::AluminumFilter, quentra::TubeEntry::CopperFilter})
      messages << TubeRefusalMessage({fault, entry, "-1 mm", -1});
  DamagedData damaged;
  messages << OkFailure({damaged.Dir.path().toStdString()});
  QFile::remove(damaged.Dir.filePath("ICRU.dat"));
  messages << OkFailure({damaged.Dir.filePath("nowhere").toStdString(), damaged.Dir.path().toStdString()});
  messages << SimulationStoppedMessage("incoherent scattering found no accepted sample in 1000000 attempts");
  return messages;
}

void LanguageRows() {
  QTest::addColumn<QString>("language");
  for (const QString& language : Languages()) QTest::newRow(language.toLatin1().constData()) << language;
}

}  // namespace

class TranslationTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { QVERIFY(UseLanguage("ja")); }

  void captionsFitTheirControls_data() { LanguageRows(); }
  void captionsFitTheirControls() {
    QFETCH(QString, language);
    QVERIFY(UseLanguage(language));
    Windows windows;
    QStringList clipped;
    int measured = 0;
    for (QWidget* window : windows.All()) {
      for (QWidget* w : window->findChildren<QWidget*>()) {
        const QRect room = TextRoom(w);
        if (room.isEmpty()) continue;
        ++measured;
        const QSize need = Need(w->font(), Caption(w));
        if (need.width() > room.width() || need.height() > room.height())
          clipped << QStringLiteral("%1 \"%2\" needs %3 x %4 pixels, has %5 x %6")
                         .arg(Where(w), Caption(w))
                         .arg(need.width())
                         .arg(need.height())
                         .arg(room.width())
                         .arg(room.height());
        if (!w->parentWidget()->rect().contains(w->geometry()))
          clipped
              << QStringLiteral("%1 \"%2\" runs out of %3").arg(Where(w), Caption(w), w->parentWidget()->objectName());
      }
    }
    // The set-up diagram's texts stay on its picture.
    const QRect picture(0, 0, kDiagramWidth, kDiagramHeight);
    for (const DiagramLabel& label : GeometryDiagramLabels()) {
      const QRect box =
          QFontMetricsF(label.Font).boundingRect(label.Box, label.Alignment | Qt::AlignTop, label.Text).toAlignedRect();
      if (!picture.contains(box))
        clipped << QStringLiteral("the diagram's \"%1\" runs off its picture: x %2 to %3, y %4 to %5")
                       .arg(label.Text)
                       .arg(box.left())
                       .arg(box.right())
                       .arg(box.top())
                       .arg(box.bottom());
    }
    QVERIFY(measured >= 50);  // every caption of the three windows
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join('\n')));
  }

  // A label's glyphs, a button or an entry running into another one, into a
  // panel's edge or into a text of the set-up diagram, where they do not
  // already touch in the layout's own language.
  void grownControlsRunIntoNothing_data() {
    QTest::addColumn<QString>("language");
    for (const QString& language : Languages().mid(1)) QTest::newRow(language.toLatin1().constData()) << language;
  }
  void grownControlsRunIntoNothing() {
    QFETCH(QString, language);
    const QStringList layout = Overlaps(Languages().front());
    QStringList more;
    for (const QString& pair : Overlaps(language))
      if (!layout.contains(pair)) more << pair;
    QVERIFY2(more.isEmpty(), qPrintable(more.join('\n')));
  }

  void englishKeepsNoJapanese() {
    QVERIFY(UseLanguage("en"));
    Windows windows;
    QStringList left;
    for (QWidget* window : windows.All()) {
      if (HasJapanese(window->windowTitle())) left << window->objectName() + " title";
      for (QWidget* w : window->findChildren<QWidget*>())
        if (HasJapanese(Caption(w))) left << Where(w) + " \"" + Caption(w) + "\"";
    }
    for (const DiagramLabel& label : GeometryDiagramLabels())
      if (HasJapanese(label.Text)) left << "diagram \"" + label.Text + "\"";
    QVERIFY2(left.isEmpty(), qPrintable(left.join('\n')));
  }

  // Every message box speaks the windows' language: Japanese ones hold
  // Japanese, English ones none.
  void everyMessageInTheWindowsLanguage_data() { LanguageRows(); }
  void everyMessageInTheWindowsLanguage() {
    QFETCH(QString, language);
    QVERIFY(UseLanguage(language));
    const QStringList messages = EveryMessage();
    QVERIFY(messages.size() >= 14);
    QStringList wrong;
    for (const QString& message : messages)
      if (HasJapanese(message) != (language == Languages().front())) wrong << message;
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("\n----\n")));
  }

  // A damaged data file's message names the file, the folder it was read
  // from (also when that is the working directory, which is read first),
  // and where in the file the fault lies.
  void dataFileMessageNamesTheFolder_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("workingDirectory");
    for (const QString& language : Languages()) {
      QTest::newRow(qPrintable(language + ", a given folder")) << language << false;
      QTest::newRow(qPrintable(language + ", the working directory")) << language << true;
    }
  }
  void dataFileMessageNamesTheFolder() {
    QFETCH(QString, language);
    QFETCH(bool, workingDirectory);
    QVERIFY(UseLanguage(language));
    DamagedData damaged;
    const QString folder = QDir(damaged.Dir.path()).canonicalPath();
    const QString before = QDir::currentPath();
    if (workingDirectory) QVERIFY(QDir::setCurrent(folder));
    const QString message = OkFailure({workingDirectory ? std::string() : folder.toStdString()});
    QVERIFY(QDir::setCurrent(before));
    QVERIFY2(
        message.contains(folder) && message.contains("Copper.dat") && message.contains("line 1, column 1 (number 1)"),
        qPrintable(message));
    const QString workingWords = language == "ja" ? "作業フォルダ" : "working directory";
    QVERIFY2(message.contains(workingWords) == workingDirectory, qPrintable(message));
  }

  // A damaged data file is told in the windows' language: the file, the
  // folder, and what is wrong where in plain words (line and column), with
  // the loader's own English account kept as the last line, for whoever
  // mends the file. In Japanese nothing but that line and the names is
  // English.
  void dataFileFaultInPlainWords_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");  // empty: the file cut after its first line
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("core");  // a piece of the loader's account
    QByteArray icru = ReadData("ICRU.dat");
    QList<QByteArray> lines = icru.split('\n');
    lines[2] = "0.006, abc, 1.2, 2.2";
    icru = lines.join('\n');
    QByteArray aluminum = ReadData("Aluminum.dat");
    aluminum.replace("0.5, 1.82058455E+04", "0.5, -1.82058455E+04");
    const QByteArray cut = ReadData("Copper.dat").left(40);
    const QByteArray tooLong = ReadData("Copper.dat") + QByteArray(1 << 20, ' ');
    struct Case {
      const char* Name;
      const char* File;
      QByteArray Content;
      const char* Ja;
      const char* En;
      const char* Core;
    };
    const Case cases[] = {
        {"a letter in a number", "ICRU.dat", icru, "ICRU.dat の 3 行目 8 文字目が数として読めません",
         "ICRU.dat cannot be read at line 3, column 8", "line 3, column 8 (number 8): the byte 'a'"},
        {"a value that cannot be used", "Aluminum.dat", aluminum,
         "Aluminum.dat の 1 行目 6 文字目の値は計算に使えません",
         "Aluminum.dat holds a value that cannot be used at line 1, column 6", "line 1, column 6 (number 2)"},
        {"the file ends early", "Copper.dat", cut, "Copper.dat が途中で終わっていて、数が足りません",
         "Copper.dat ends before all its numbers", "the file ends after"},
        {"far too long", "Copper.dat", tooLong, "Copper.dat はデータファイルとしては長すぎます",
         "Copper.dat is far too long to be a data file", "longer than any data file"},
    };
    for (const QString& language : Languages())
      for (const Case& c : cases)
        QTest::newRow(qPrintable(language + ", " + c.Name))
            << language << c.File << c.Content << QString::fromUtf8(language == "ja" ? c.Ja : c.En) << c.Core;
  }
  void dataFileFaultInPlainWords() {
    QFETCH(QString, language);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, plain);
    QFETCH(QString, core);
    QVERIFY(UseLanguage(language));
    QTemporaryDir dir;
    for (const char* name : {"ICRU.dat", "Tungsten.dat", "Aluminum.dat", "Copper.dat"}) {
      QFile out(dir.filePath(name));
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write(name == file ? content : ReadData(name));
    }
    const QString folder = QDir(dir.path()).canonicalPath();
    const QString message = OkFailure({folder.toStdString()});
    QVERIFY2(message.contains(plain) && message.contains(folder), qPrintable(message));
    const QString details = message.section('\n', -1);
    const QString detailsWord = language == "ja" ? "詳細：" : "Details: ";
    QVERIFY2(details.startsWith(detailsWord + file + ": ") && details.contains(core), qPrintable(message));
    if (language == "ja") {
      QString rest = message.section('\n', 0, -2);
      rest.remove(folder).remove(file);
      QVERIFY2(!rest.contains(QRegularExpression("[A-Za-z]{2,}")), qPrintable(message));
    }
  }

  // The counting words after the counters have no English: they show blank.
  void englishUnitsAndReadOuts() {
    QVERIFY(UseLanguage("en"));
    Windows windows;
    for (const char* name : {"Label16", "Label32", "Label25", "Label26", "Label27", "Label20"})
      QCOMPARE(windows.Main->findChild<QLabel*>(name)->text(), QStringLiteral(" "));
    QCOMPARE(TubeRefusalMessage({quentra::TubeFault::VoltageTooLow, quentra::TubeEntry::Voltage, "4kV", 4}),
             QStringLiteral("With “4kV” in “Tube voltage” (read as 4\u00a0kV), the tube emits no photons of 5\u00a0keV "
                            "or more.\nEnter a tube voltage of 5\u00a0kV or more (150\u00a0kV and above are computed "
                            "as 149.5\u00a0kV)."));
  }

  // The legend and the counters call each kind of photon and interaction by
  // the same word.
  void englishLegendMatchesTheCounters() {
    QVERIFY(UseLanguage("en"));
    Windows windows;
    const auto text = [&](const char* name) { return windows.Main->findChild<QLabel*>(name)->text().trimmed(); };
    QCOMPARE(text("Label31"), QStringLiteral("Transmitted primary"));
    QVERIFY2(text("Label31").endsWith(text("Label15").toLower()), qPrintable(text("Label15")));
    QCOMPARE(text("Label17"), text("Label24"));  // incoherent
    QCOMPARE(text("Label18"), text("Label22"));  // coherent
  }

  // The English refusals of the tube entries: no infinite number shown, the
  // filtration named as what stops the photons, and no number parted from
  // its unit at a line break.
  void englishRefusals_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<double>("value");
    const double inf = std::numeric_limits<double>::infinity();
    for (auto [fault, name] : {std::pair{quentra::TubeFault::NegativeFiltration, "negative"},
                               std::pair{quentra::TubeFault::VoltageTooLow, "too low"},
                               std::pair{quentra::TubeFault::FilteredOut, "filtered out"}})
      for (double value : {-1.0, 4.0, inf, -inf, std::nan("")})
        QTest::newRow(qPrintable(QString("%1, %2").arg(name).arg(value))) << int(fault) << value;
  }
  void englishRefusals() {
    QFETCH(int, fault);
    QFETCH(double, value);
    QVERIFY(UseLanguage("en"));
    const QRegularExpression brokenUnit(QStringLiteral("\\d (keV|kV|mm)\\b"));
    for (auto entry : {quentra::TubeEntry::Voltage, quentra::TubeEntry::InherentFiltration,
                       quentra::TubeEntry::AluminumFilter, quentra::TubeEntry::CopperFilter}) {
      const QString message = TubeRefusalMessage({quentra::TubeFault(fault), entry, "1e400", value});
      QVERIFY2(!message.contains("inf") && !message.contains("nan"), qPrintable(message));
      QVERIFY2(!brokenUnit.match(message).hasMatch(), qPrintable(message));
      if (quentra::TubeFault(fault) == quentra::TubeFault::FilteredOut)
        QVERIFY2(message.contains("no photons of 5\u00a0keV or more get through the filtration"), qPrintable(message));
    }
  }

  // What the English refusals say of the value typed: a negative number
  // beyond range is not called merely too large, and "read as" comes only
  // where it tells more than the text itself.
  void englishRefusalReadsTheValue_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("start");
    const double inf = std::numeric_limits<double>::infinity();
    using F = quentra::TubeFault;
    using E = quentra::TubeEntry;
    QTest::newRow("negative beyond range")
        << int(F::NegativeFiltration) << int(E::InherentFiltration) << "-1e999" << -inf
        << "“-1e999” in “Inherent filtration” (a negative number too large to use) is";
    QTest::newRow("positive beyond range") << int(F::FilteredOut) << int(E::CopperFilter) << "1e400" << inf
                                           << "With “1e400” in “Cu filter” (a number too large to use), no";
    QTest::newRow("number and unit") << int(F::VoltageTooLow) << int(E::Voltage) << "-5 kV" << -5.0
                                     << "With “-5 kV” in “Tube voltage”, the tube";
    QTest::newRow("number and unit, blanks around")
        << int(F::NegativeFiltration) << int(E::AluminumFilter) << " -2 mm " << -2.0 << "“ -2 mm ” in “Al filter” is";
    QTest::newRow("the number alone") << int(F::VoltageTooLow) << int(E::Voltage) << "3" << 3.0
                                      << "With “3” in “Tube voltage”, the tube";
    QTest::newRow("unit without a blank") << int(F::VoltageTooLow) << int(E::Voltage) << "4kV" << 4.0
                                          << "With “4kV” in “Tube voltage” (read as 4\u00a0kV), the tube";
    QTest::newRow("written otherwise") << int(F::NegativeFiltration) << int(E::CopperFilter) << "-0.50 mm" << -0.5
                                       << "“-0.50 mm” in “Cu filter” (read as -0.5\u00a0mm) is";
  }
  void englishRefusalReadsTheValue() {
    QFETCH(int, fault);
    QFETCH(int, entry);
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(QString, start);
    QVERIFY(UseLanguage("en"));
    const QString message =
        TubeRefusalMessage({quentra::TubeFault(fault), quentra::TubeEntry(entry), text.toStdString(), value});
    QVERIFY2(message.startsWith(start), qPrintable(message));
  }

  // Sizes are written with a blank between number and unit in every English
  // caption, the set-up diagram's included; the chart's axis title is one
  // phrase over three lines.
  void englishSpacesItsUnits() {
    QVERIFY(UseLanguage("en"));
    Windows windows;
    QStringList texts;
    for (QWidget* window : windows.All())
      for (QWidget* w : window->findChildren<QWidget*>()) texts << Caption(w);
    for (const DiagramLabel& label : GeometryDiagramLabels()) texts << label.Text;
    const QRegularExpression joined(QStringLiteral("\\d(cm|mm|kV|keV)\\b"));
    QStringList wrong;
    for (const QString& text : texts)
      if (joined.match(text).hasMatch()) wrong << text;
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    const quentra::DisplayWords words = TranslatedDisplayWords();
    QCOMPARE(QString::fromStdString(words.CountAxisLine1 + " / " + words.CountAxisLine2 + " / " + words.CountAxisLine3),
             QStringLiteral("Relative / photon / number"));
  }

  // The same through the window: a copper filter beyond double range.
  void aHugeFilterIsNotShownAsInfinite() {
    QVERIFY(UseLanguage("en"));
    HookLog log;
    Form2 main(log.Hooks());
    main.State().SetUp.DataDirectory = QUENTRA_DATA_DIR;
    QVERIFY(main.LoadSimulation());
    main.findChild<QLineEdit*>("Text4")->setText("1e400");
    QTest::mouseClick(&main.StartButton(), Qt::LeftButton);
    QCOMPARE(log.Warnings.size(), 1);
    QVERIFY2(log.Warnings.front().startsWith("With “1e400” in “Cu filter” (a number too large to use), no photons"),
             qPrintable(log.Warnings.front()));
  }

  // The windows' copies of the core's words are the core's own texts, so that
  // the desktop program and the headless tool print the same in Japanese.
  void japaneseCoreWordsAreTheCoresDefaults() {
    QVERIFY(UseLanguage("ja"));
    const quentra::DisplayWords core, windows = TranslatedDisplayWords();
    QCOMPARE(windows.EnergyAxis, core.EnergyAxis);
    QCOMPARE(windows.CountAxisLine1, core.CountAxisLine1);
    QCOMPARE(windows.CountAxisLine2, core.CountAxisLine2);
    QCOMPARE(windows.CountAxisLine3, core.CountAxisLine3);
    QCOMPARE(windows.DepthUnit, core.DepthUnit);
    QCOMPARE(windows.EnergyUnit, core.EnergyUnit);
  }

  void languageChangesTheCaptions() {
    QVERIFY(UseLanguage("en"));
    QCOMPARE(Form3().findChild<QPushButton*>("Command1")->text(), QStringLiteral("Close"));
    QVERIFY(UseLanguage("ja"));
    QCOMPARE(Form3().findChild<QPushButton*>("Command1")->text(), QStringLiteral("閉じる"));
    QVERIFY(!UseLanguage("xx"));
  }

  // Without --lang the windows follow the locale, as LC_ALL, LC_MESSAGES
  // and LANG name it, the first one set winning.
  void languageOfLocale_data() {
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QString>("lcMessages");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("language");
    QTest::newRow("no locale") << ""
                               << ""
                               << ""
                               << "ja";
    QTest::newRow("C") << ""
                       << ""
                       << "C"
                       << "ja";
    QTest::newRow("POSIX") << "POSIX"
                           << ""
                           << ""
                           << "ja";
    QTest::newRow("C.UTF-8") << ""
                             << ""
                             << "C.UTF-8"
                             << "ja";
    QTest::newRow("Japanese") << ""
                              << ""
                              << "ja_JP.UTF-8"
                              << "ja";
    QTest::newRow("Japanese, EUC") << ""
                                   << ""
                                   << "ja_JP.eucJP"
                                   << "ja";
    QTest::newRow("Japanese, the alias") << ""
                                         << ""
                                         << "japanese"
                                         << "ja";
    QTest::newRow("English") << ""
                             << ""
                             << "en_US.UTF-8"
                             << "en";
    QTest::newRow("English, language only") << ""
                                            << ""
                                            << "en"
                                            << "en";
    QTest::newRow("German") << ""
                            << ""
                            << "de_DE.UTF-8"
                            << "en";
    QTest::newRow("French with a modifier") << ""
                                            << ""
                                            << "fr_FR@euro"
                                            << "en";
    QTest::newRow("LC_MESSAGES before LANG") << ""
                                             << "en_GB.UTF-8"
                                             << "ja_JP.UTF-8"
                                             << "en";
    QTest::newRow("LC_ALL before both") << "ja_JP.UTF-8"
                                        << "en_US.UTF-8"
                                        << "en_US.UTF-8"
                                        << "ja";
    QTest::newRow("LC_ALL=C before an English LANG") << "C"
                                                     << ""
                                                     << "en_US.UTF-8"
                                                     << "ja";
    QTest::newRow("an English LC_ALL before a Japanese LANG") << "en_US.UTF-8"
                                                              << ""
                                                              << "ja_JP.UTF-8"
                                                              << "en";
  }
  void languageOfLocale() {
    QFETCH(QString, lcAll);
    QFETCH(QString, lcMessages);
    QFETCH(QString, lang);
    QFETCH(QString, language);
    QCOMPARE(LanguageOfLocale(lcAll, lcMessages, lang), language);
  }

  void commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("locale");    // the locale's language
    QTest::addColumn<QString>("language");  // empty: refused
    QTest::newRow("nothing: Japanese") << QStringList{} << "ja"
                                       << "ja";
    QTest::newRow("nothing: the locale's English") << QStringList{} << "en"
                                                   << "en";
    QTest::newRow("--lang en") << QStringList{"--lang", "en"} << "ja"
                               << "en";
    QTest::newRow("--lang ja before the locale") << QStringList{"--lang", "ja"} << "en"
                                                 << "ja";
    QTest::newRow("--lang=ja") << QStringList{"--lang=ja"} << "en"
                               << "ja";
    QTest::newRow("the last one counts") << QStringList{"--lang", "en", "--lang", "ja"} << "ja"
                                         << "ja";
    QTest::newRow("the toolkit's options passed over")
        << QStringList{"-platform", "offscreen", "--lang", "en", "--style=fusion", "-reverse"} << "ja"
        << "en";
    QTest::newRow("a toolkit option with two dashes") << QStringList{"--platform", "xcb"} << "en"
                                                      << "en";
    QTest::newRow("unknown language") << QStringList{"--lang", "de"} << "ja"
                                      << "";
    QTest::newRow("language missing") << QStringList{"--lang"} << "ja"
                                      << "";
    QTest::newRow("empty language") << QStringList{"--lang="} << "ja"
                                    << "";
    QTest::newRow("unknown option") << QStringList{"--fast"} << "ja"
                                    << "";
    QTest::newRow("stray word") << QStringList{"en"} << "ja"
                                << "";
    QTest::newRow("a toolkit option without its value") << QStringList{"-platform"} << "ja"
                                                        << "";
    QTest::newRow("control bytes quoted") << QStringList{"--\x1b[2J\n\a"} << "ja"
                                          << "";
  }
  void commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, locale);
    QFETCH(QString, language);
    const CommandLine line = ParseCommandLine(QStringList{"quentra"} + arguments, locale);
    QCOMPARE(line.Answer, CommandLine::Answer::None);
    if (language.isEmpty()) {
      QVERIFY(!line.Error.isEmpty());
      for (QChar c : line.Error) QVERIFY2(c.isPrint(), qPrintable(line.Error));
    } else {
      QCOMPARE(line.Error, QString());
      QCOMPARE(line.Language, language);
    }
  }

  // The program itself, without a display: answers and refusals come before
  // the toolkit, which would abort there.
  void commandLineWithoutDisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");  // what stdout starts with
    QTest::addColumn<int>("errLines");
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "" << 1;
    QTest::newRow("unknown language") << QStringList{"--lang", "fr"} << 2 << "" << 1;
    QTest::newRow("language missing") << QStringList{"--lang"} << 2 << "" << 1;
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: quentra" << 0;
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "quentra " << 0;
    QTest::newRow("no option, no display") << QStringList{} << 1 << "" << 1;
    QTest::newRow("a language, no display") << QStringList{"--lang", "en"} << 1 << "" << 1;
    QTest::newRow("a toolkit option without its value") << QStringList{"-platform"} << 2 << "" << 1;
  }
  // A display that is named but cannot be reached: one line that names it,
  // escaped, after the toolkit's own warnings, and status 1, not an abort.
  void unreachableDisplay() {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", ":9999\x1b[2J");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "");
    program.setProcessEnvironment(env);
    program.start(QUENTRA_PROGRAM, QStringList{});
    QVERIFY(program.waitForFinished(20000));
    const QString stdErr = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 1, qPrintable(stdErr));
    const QStringList ours = stdErr.split('\n').filter(QRegularExpression("^quentra: "));
    QCOMPARE(ours.size(), 1);
    QVERIFY2(ours[0].contains("DISPLAY \":9999\\x1b[2J\""), qPrintable(ours[0]));
    QVERIFY(!stdErr.contains(QChar(0x1b)));
  }

  void commandLineWithoutDisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(int, errLines);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "");
    program.setProcessEnvironment(env);
    program.start(QUENTRA_PROGRAM, arguments);
    QVERIFY(program.waitForFinished(20000));
    const QString stdOut = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString stdErr = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == status, qPrintable(QString::number(program.exitCode()) + ": " + stdErr));
    QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), qPrintable(stdOut));
    QCOMPARE(stdErr.count('\n'), errLines);
    if (errLines > 0) QVERIFY2(stdErr.startsWith("quentra: "), qPrintable(stdErr));
  }
};

QTEST_MAIN(TranslationTest)
#include "translation_test.moc"
