// The main window on real data: what Load leaves, what Start locks and Reset
// opens, and the operations that run nested inside a running batch.
#include <sys/resource.h>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "desktop/form2.h"
#include "desktop/picture_box.h"
#include "run_control/run_control.h"
#include "run_state/null_ports.h"
#include "tests/desktop/window_test_support.h"

using quentra::desktop::Form2;
using namespace quentra::desktop::testing;

namespace {

// The space bar tapped on and on while the Start button has the focus: each
// release clicks Start, and the next press and release already wait in the
// event queue, so every click runs its batch inside an event pass of the
// batch before. Notes where the stack stands at each depth of nesting.
class SpaceBarOnStart : public QObject {
 public:
  SpaceBarOnStart(Form2& form, std::function<bool()> more) : form_(form), more_(std::move(more)) {
    form_.StartButton().installEventFilter(this);
  }
  void Tap() {
    QWidget* button = &form_.StartButton();
    QCoreApplication::postEvent(button, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
    QCoreApplication::postEvent(button, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " "));
  }
  int Releases = 0;
  std::map<int, const char*> StackAtDepth;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
      ++Releases;
      const char marker = 0;
      StackAtDepth.emplace(form_.State().BatchDepth, &marker);
      if (more_()) Tap();
    }
    return false;
  }

 private:
  Form2& form_;
  std::function<bool()> more_;
};

// Clicks a control of the layout in the middle of where the window shows
// it, through whatever widget is there (the scaled view, when scaled).
void ClickShown(Form2& form, const char* name) {
  QWidget* control = form.Control(name);
  QVERIFY2(control, name);
  const QPoint middle = form.WhereShown(*control).center();
  QWidget* under = form.childAt(middle);
  QVERIFY2(under, name);
  QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&form, middle));
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  HookLog log_;
  // A fixed time of day: the generator's warm-up, and so every batch, is
  // the same on every run.
  quentra::FixedClock clock_{"12:34:56"};
  std::unique_ptr<Form2> form_;
  QImage sceneLeft_, sceneRight_;  // the two stereo pictures right after Load

  quentra::RunState& S() { return form_->State(); }
  QLineEdit* Text(int n) { return form_->findChild<QLineEdit*>(QStringLiteral("Text%1").arg(n)); }
  QAbstractButton* Control(const char* name) { return form_->findChild<QAbstractButton*>(name); }
  QImage Left() { return form_->Picture(1).Picture().copy(); }

  // A batch at the fast speed, so that tests stay short.
  void FastStart(const QString& photons) {
    Click(Control("Option1"));
    Text(6)->setText(photons);
    Click(Control("Command1"));
  }

 private slots:
  void init() {
    log_ = {};
    form_ = std::make_unique<Form2>(log_.Hooks());
    S().View.ClockPort = &clock_;
    QVERIFY(form_->LoadSimulation());
    sceneLeft_ = Left();
    sceneRight_ = form_->Picture(2).Picture().copy();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }
  void cleanup() { form_.reset(); }

  void loadFillsTheEntriesAndDrawsTheEmptyPictures() {
    const char* const expected[] = {"100", "2.5", "1", "0", "0", "1", "0", "0", "0", "0"};
    for (int n = 1; n <= 10; ++n) QCOMPARE(Text(n)->text(), QString(expected[n - 1]));
    QVERIFY(Text(13)->text().isEmpty());
    QVERIFY(Text(14)->text().isEmpty());
    QVERIFY(qobject_cast<QRadioButton*>(Control("Option3"))->isChecked());
    QCOMPARE(S().View.TraceSpeed, 3);
    for (int n = 1; n <= 4; ++n) QVERIFY(Text(n)->isEnabled());
    for (int n = 1; n <= 3; ++n) {
      const QImage& picture = form_->Picture(n).Picture();
      QImage blank(picture.size(), picture.format());
      blank.fill(picture.pixel(0, 0));
      QVERIFY2(picture != blank, "Load drew into every picture");
    }
  }

  void startLocksTheTubeEntriesUntilReset() {
    Text(1)->setText("90");
    Text(3)->setText("2");
    FastStart("3");
    QCOMPARE(S().Counts.Counters.Incident, 3);
    QCOMPARE(Text(5)->text(), QString("3"));
    QCOMPARE(S().SpectrumReady, 1);
    for (int n = 1; n <= 4; ++n) QVERIFY(!Text(n)->isEnabled());
    QVERIFY(Text(6)->isEnabled());

    Click(Control("Command3"));
    for (int n = 1; n <= 4; ++n) QVERIFY(Text(n)->isEnabled());
    QCOMPARE(Text(1)->text(), QString("90"));  // the user's settings stay
    QCOMPARE(Text(3)->text(), QString("2"));
    QCOMPARE(Text(6)->text(), QString("3"));
    for (int n : {5, 7, 8, 9, 10}) QCOMPARE(Text(n)->text(), QString("0"));
    QVERIFY(Text(13)->text().isEmpty());
    QCOMPARE(S().Counts.Counters.Incident, 0);
    QCOMPARE(S().SpectrumReady, 0);
    QVERIFY(qobject_cast<QRadioButton*>(Control("Option3"))->isChecked());
    QCOMPARE(S().View.TraceSpeed, 3);
  }

  void startsAccumulateAndClearWipesOnlyTheTracks() {
    FastStart("2");
    FastStart("3");
    QCOMPARE(S().Counts.Counters.Incident, 5);
    QCOMPARE(Text(5)->text(), QString("5"));
    QVERIFY(Left() != sceneLeft_);
    QVERIFY(!Text(13)->text().isEmpty());

    QStringList counters;
    for (int n : {5, 7, 8, 9, 10}) counters << Text(n)->text();
    const auto histogram = S().Counts.EnergyHistogram;
    const QImage chart = form_->Picture(3).Picture().copy();
    Click(Control("Command4"));
    QCOMPARE(Left(), sceneLeft_);
    QCOMPARE(form_->Picture(2).Picture(), sceneRight_);
    QCOMPARE(form_->Picture(3).Picture(), chart);
    QStringList after;
    for (int n : {5, 7, 8, 9, 10}) after << Text(n)->text();
    QCOMPARE(after, counters);
    QVERIFY(S().Counts.EnergyHistogram == histogram);
    QVERIFY(Text(13)->text().isEmpty() && Text(14)->text().isEmpty());
    QCOMPARE(S().SpectrumReady, 1);

    FastStart("1");
    QCOMPARE(S().Counts.Counters.Incident, 6);
  }

  // Text6 is read as a number and not rounded: anything below 1 sends none.
  void photonsPerStart_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("photons");
    QTest::newRow("zero") << "0" << qint64(0);
    QTest::newRow("fraction is cut") << "2.7" << qint64(2);
    QTest::newRow("letters") << "abc" << qint64(0);
    QTest::newRow("full width, as a Japanese input method types it") << "１２" << qint64(12);
  }
  void photonsPerStart() {
    QFETCH(QString, text);
    QFETCH(qint64, photons);
    FastStart(text);
    QCOMPARE(S().Counts.Counters.Incident, photons);
    QCOMPARE(Text(5)->text(), QString::number(photons));
    QCOMPARE(S().SpectrumReady, 1);
  }

  void tubeVoltageIsCappedOnStart() {
    Text(1)->setText("180");
    FastStart("1");
    QCOMPARE(Text(1)->text(), QString("149.5"));
    QCOMPARE(S().Counts.Counters.Incident, 1);
  }

  // A refusal says, in the window's language, which entry holds what and
  // what the entry takes, and puts the cursor into that entry.
  void unusableSettingsAreRefusedByEntry_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("says");
    QTest::newRow("voltage below 5 kV") << 1 << "4" << QStringList{"「Ｘ線管電圧」", "「4」", "5 kV 以上"};
    QTest::newRow("voltage below 5 kV, full width")
        << 1 << "４" << QStringList{"「Ｘ線管電圧」", "「４」", "4 kV と読み取りました", "5 kV 以上"};
    QTest::newRow("voltage not a number")
        << 1 << "abc" << QStringList{"「Ｘ線管電圧」", "「abc」", "0 kV と読み取りました", "5 kV 以上"};
    QTest::newRow("negative inherent filtration")
        << 2 << "-1" << QStringList{"「固有ろ過」", "「-1」", "負の厚さ", "0 mm 以上"};
    QTest::newRow("negative aluminium filter")
        << 3 << "-1.01" << QStringList{"「Alフィルタ」", "「-1.01」", "0 mm 以上"};
    QTest::newRow("negative copper filter, written otherwise")
        << 4 << "-0.50mm" << QStringList{"「Cuフィルタ」", "「-0.50mm」", "-0.5 mm と読み取りました", "0 mm 以上"};
    QTest::newRow("negative copper filter, the number and its unit")
        << 4 << " -0.5 mm" << QStringList{"「Cuフィルタ」", "「 -0.5 mm」は負の厚さ", "0 mm 以上"};
    QTest::newRow("copper too thick") << 4 << "10000"
                                      << QStringList{"「Cuフィルタ」", "「10000」", "透過しません",
                                                     "Cuフィルタをもっと薄く"};
  }
  void unusableSettingsAreRefusedByEntry() {
    QFETCH(int, entry);
    QFETCH(QString, text);
    QFETCH(QStringList, says);
    Text(entry)->setText(text);
    FastStart("3");
    QCOMPARE(log_.Warnings.size(), 1);
    const QString message = log_.Warnings.front();
    for (const QString& part : says) QVERIFY2(message.contains(part), qPrintable(message + " lacks " + part));
    QVERIFY2(!message.contains(QString::fromUtf8(quentra::kNoPhotonsMessage)), qPrintable(message));
    QCOMPARE(S().Counts.Counters.Incident, 0);
    QCOMPARE(S().SpectrumReady, 0);
    for (int n = 1; n <= 4; ++n) QVERIFY(Text(n)->isEnabled());
    QCOMPARE(Text(entry)->text(), text);
    QCOMPARE(form_->focusWidget(), Text(entry));
  }

  // A Japanese input method commits digits, point and blanks full width:
  // they read as their ASCII forms, so "１" in the Al filter gives the chart
  // of 1 mm, not that of no filter.
  void fullWidthEntriesReadAsAscii_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("ascii");
    QTest::newRow("Al filter") << 3 << "１"
                               << "1";
    QTest::newRow("voltage") << 1 << "８０"
                             << "80";
    QTest::newRow("inherent filtration, point, blank and unit") << 2 << "３．５　ｍｍ"
                                                                << "3.5";
  }
  void fullWidthEntriesReadAsAscii() {
    QFETCH(int, entry);
    QFETCH(QString, typed);
    QFETCH(QString, ascii);
    // The chart that Start draws from the entry's text, typed as the input
    // method hands it over, after a Reset.
    const auto chartOf = [&](const QString& text) {
      Click(Control("Command3"));
      Text(entry)->clear();
      Text(entry)->setFocus();
      QInputMethodEvent commit;
      commit.setCommitString(text);
      QCoreApplication::sendEvent(Text(entry), &commit);
      FastStart("0");
      return form_->Picture(3).Picture().copy();
    };
    const QImage typedChart = chartOf(typed);
    QCOMPARE(Text(entry)->text(), typed);
    QCOMPARE(log_.Warnings.size(), 0);
    QCOMPARE(S().SpectrumReady, 1);
    QVERIFY2(typedChart == chartOf(ascii), "the chart of the ASCII text");
    QVERIFY2(typedChart != chartOf("0"), "the chart depends on the entry");
  }

  // A text longer than its box shows its beginning once it is locked, and
  // when the program writes it.
  void longTextsShowTheirStart() {
    Text(1)->setText(" 1 00 kV");
    Text(1)->end(false);  // as after typing
    FastStart("1");
    QVERIFY(!Text(1)->isEnabled());
    QCOMPARE(S().Counts.Counters.Incident, 1);
    QVERIFY2(Text(1)->fontMetrics().horizontalAdvance(Text(1)->text()) > Text(1)->contentsRect().width() - 4,
             "the text is longer than its box");
    QCOMPARE(Text(1)->cursorPosition(), 0);
    form_->SetText(quentra::desktop::TextBox::Text5, "123456789012345678");
    QCOMPARE(Text(5)->cursorPosition(), 0);
  }

  // All of Reset happens at once; the batch then carries on counting from
  // zero into fresh pictures.
  void resetDuringABatch() {
    bool resetSeen = false;
    OnceWhen reset([&] { return S().Counts.Counters.Incident == 1; },
                   [&] {
                     Click(Control("Command3"));
                     resetSeen = S().Counts.Counters.Incident == 0 && S().SpectrumReady == 0 && Text(1)->isEnabled() &&
                                 S().View.TraceSpeed == 3 &&
                                 qobject_cast<QRadioButton*>(Control("Option3"))->isChecked() && Left() == sceneLeft_;
                     Click(Control("Option1"));  // back to fast, to keep the test short
                   });
    FastStart("3");
    QVERIFY(reset.fired());
    QVERIFY(resetSeen);
    QCOMPARE(S().Counts.Counters.Incident, 2);
    QCOMPARE(Text(5)->text(), QString("2"));
    QCOMPARE(S().SpectrumReady, 0);
    QVERIFY(Text(1)->isEnabled());
  }

  // A second Start runs its own whole batch, reading Text6 anew, before the
  // first one resumes.
  void startDuringABatchNestsASecondBatch() {
    qint64 afterNested = -1;
    OnceWhen again([&] { return S().Counts.Counters.Incident == 1; },
                   [&] {
                     Text(6)->setText("3");
                     Click(Control("Command1"));
                     afterNested = S().Counts.Counters.Incident;
                   });
    FastStart("2");
    QVERIFY(again.fired());
    QCOMPARE(afterNested, 1 + 3);
    QCOMPARE(S().Counts.Counters.Incident, 2 + 3);
  }

  // Nested Starts stop at a depth that the stack of the window thread
  // holds with room to spare; one more Start is ignored.
  void startsNestOnlyToTheirBound() {
    Click(Control("Option1"));
    Text(6)->setText("1");
    form_->activateWindow();
    form_->StartButton().setFocus();
    int deepest = 0;
    // Taps go on until one lands at the bound.
    SpaceBarOnStart keys(*form_, [&] {
      deepest = std::max(deepest, S().BatchDepth);
      return deepest < quentra::kMaxBatchDepth;
    });
    keys.Tap();
    QTRY_COMPARE_WITH_TIMEOUT(S().BatchDepth == 0 && keys.Releases > 0, true, 60000);
    QCOMPARE(deepest, quentra::kMaxBatchDepth);
    QCOMPARE(keys.Releases, quentra::kMaxBatchDepth + 1);
    QCOMPARE(S().Counts.Counters.Incident, qint64(quentra::kMaxBatchDepth));

    const long perLevel =
        (keys.StackAtDepth.at(1) - keys.StackAtDepth.at(quentra::kMaxBatchDepth)) / (quentra::kMaxBatchDepth - 1);
    rlimit stack{};
    QVERIFY(getrlimit(RLIMIT_STACK, &stack) == 0);
    const long limit = stack.rlim_cur == RLIM_INFINITY ? 8L << 20 : long(stack.rlim_cur);
    qInfo("stack per nested batch: %ld bytes; %d levels take %ld of %ld KiB", perLevel, quentra::kMaxBatchDepth,
          perLevel * quentra::kMaxBatchDepth / 1024, limit / 1024);
    QVERIFY2(perLevel * quentra::kMaxBatchDepth < limit / 4, "the deepest nesting fits well inside the stack");
  }

  // Tables that give no scattering angle (every x moved 13 up: out of reach
  // of coherent scattering, S below 0 under x = 10), as no data file can
  // load them: the first scattering reports and ends the program with status
  // 1, from the Start handler, instead of freezing the window.
  void aScatteringWithoutAngleEndsTheProgram() {
    for (int i = 1; i <= 45; ++i) S().SetUp.Tables.MomentumGrid[i] += 13;
    FastStart("5");
    QCOMPARE(log_.Failures.size(), 1);
    QVERIFY2(log_.Failures.front().contains("found no accepted sample in 1000000 attempts"),
             qPrintable(log_.Failures.front()));
    QCOMPARE(log_.EndStatuses, std::vector<int>{1});
  }

  void clearDuringABatch() {
    bool wiped = false;
    OnceWhen clear([&] { return S().Counts.Counters.Incident == 1 && !Text(14)->text().isEmpty(); },
                   [&] {
                     Click(Control("Command4"));
                     wiped = Left() == sceneLeft_ && Text(14)->text().isEmpty();
                   });
    FastStart("2");
    QVERIFY(clear.fired());
    QVERIFY(wiped);
    QCOMPARE(S().Counts.Counters.Incident, 2);
    QVERIFY2(Left() != sceneLeft_, "the batch kept drawing");
  }

  // A speed chosen during a pause leaves that pause as it began and paces
  // the next one. Counted in event passes, not time: a fast pause is 3000
  // of them, a medium one 150000.
  void speedChosenDuringAPauseAppliesToTheNext() {
    enum Phase { Waiting, InFirstPause, Later } phase = Waiting;
    long switchedAt = 0, firstPauseEnd = 0;
    EveryPass watch([&] {
      if (phase == Waiting && S().Counts.Counters.Incident == 1) {
        Click(Control("Option2"));
        phase = InFirstPause;
        switchedAt = watch.passes();
      } else if (phase == InFirstPause && !Text(13)->text().isEmpty()) {
        phase = Later;  // the first pause is over: the energy is shown
        firstPauseEnd = watch.passes();
      }
      return true;
    });
    FastStart("1");
    QCOMPARE(S().View.TraceSpeed, 2);
    QVERIFY(qobject_cast<QRadioButton*>(Control("Option2"))->isChecked());
    QCOMPARE(phase, Later);
    // From the switch to the energy read-out: what was left of the fast
    // pause, and the pass in which the read-out is first seen.
    QVERIFY2(firstPauseEnd - switchedAt <= 3000, "the running pause kept its length");
    QVERIFY2(watch.passes() - firstPauseEnd > 100000, "the next pause ran at the medium speed");
  }

  void exitAndCloseEndTheProgramMidBatch_data() {
    QTest::addColumn<bool>("viaTitleBar");
    QTest::newRow("Exit button") << false;
    QTest::newRow("title-bar close button") << true;
  }
  void exitAndCloseEndTheProgramMidBatch() {
    QFETCH(bool, viaTitleBar);
    OnceWhen end([&] { return S().Counts.Counters.Incident == 1; },
                 [&] {
                   if (viaTitleBar) form_->close();
                   else Click(Control("Command2"));
                 });
    FastStart("2");
    QVERIFY(end.fired());
    QCOMPARE(log_.EndStatuses, std::vector<int>{0});
  }

  // With too little room for it on the screen, the whole layout is shown
  // scaled down alike both ways; with room enough it keeps its size. Either
  // way every button lies in the window and works where it is shown, and
  // the stereo pictures stay square.
  void fitsTheRoomItIsGiven_data() {
    QTest::addColumn<QSize>("room");
    QTest::addColumn<bool>("scaled");
    QTest::newRow("room to spare") << QSize(1278, 980) << false;
    QTest::newRow("just the layout") << QSize(1010, 739) << false;
    QTest::newRow("1024 x 768 under a title bar and a panel") << QSize(1022, 710) << true;
    QTest::newRow("too narrow only") << QSize(1000, 900) << true;
    QTest::newRow("800 x 600") << QSize(798, 579) << true;
    QTest::newRow("640 x 480") << QSize(638, 459) << true;
  }
  void fitsTheRoomItIsGiven() {
    QFETCH(QSize, room);
    QFETCH(bool, scaled);
    Form2 form(log_.Hooks());
    form.State().View.ClockPort = &clock_;
    QVERIFY(form.LoadSimulation());
    const double scale = form.FitInto(room);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.width() <= room.width() && form.height() <= room.height());
    if (scaled) {
      QVERIFY(scale < 1);
      QVERIFY(std::abs(form.width() - 1010 * scale) < 1 && std::abs(form.height() - 739 * scale) < 1);
      QVERIFY2(form.width() >= room.width() - 1 || form.height() >= room.height() - 1, "as large as fits");
    } else {
      QCOMPARE(scale, 1.0);
      QCOMPARE(form.size(), QSize(1010, 739));
    }
    for (const char* name : {"Command1", "Command2", "Command3", "Command4"})
      QVERIFY2(form.rect().contains(form.WhereShown(*form.Control(name))), name);
    for (const char* name : {"Picture1", "Picture2"}) {
      const QRect shown = form.WhereShown(*form.Control(name));
      QVERIFY2(std::abs(shown.width() - shown.height()) <= 1, name);
    }
    ClickShown(form, "Option1");
    QCOMPARE(form.State().View.TraceSpeed, 1);
    ClickShown(form, "Command1");
    QCOMPARE(form.State().Counts.Counters.Incident, 1);
    QCOMPARE(qobject_cast<QLineEdit*>(form.Control("Text5"))->text(), QString("1"));
    ClickShown(form, "Command4");  // Clear
    QVERIFY(qobject_cast<QLineEdit*>(form.Control("Text13"))->text().isEmpty());
    ClickShown(form, "Command2");  // Exit
    QCOMPARE(log_.EndStatuses, std::vector<int>{0});
  }

  void everyLayoutControlIsThereByName() {
    QCOMPARE(form_->size(), QSize(1010, 739));
    QStringList names{"Picture1", "Picture2", "Picture3", "Picture4", "Frame1", "Label1_0", "Label1_1", "Label2_1"};
    for (int n = 1; n <= 4; ++n) names << QStringLiteral("Command%1").arg(n);
    for (int n = 1; n <= 14; ++n)
      if (n != 11 && n != 12) names << QStringLiteral("Text%1").arg(n);
    for (int n = 1; n <= 3; ++n) names << QStringLiteral("Option%1").arg(n);
    for (int n = 3; n <= 33; ++n) names << QStringLiteral("Label%1").arg(n);
    for (int n = 1; n <= 8; ++n) names << QStringLiteral("Line%1").arg(n);
    names.removeAll("Label1");
    names.removeAll("Label2");
    for (const QString& name : names) QVERIFY2(form_->findChild<QWidget*>(name), qPrintable(name));
  }

  // Positions are in the client area of their container: the window, the
  // frame of the speed options, or the picture an energy read-out sits in.
  void controlsStandWhereTheLayoutPutsThem_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("inWindow");
    QTest::newRow("Picture2") << "Picture2" << QRect(432, 0, 417, 417);
    QTest::newRow("Picture3") << "Picture3" << QRect(8, 448, 417, 249);
    QTest::newRow("Text14 in Picture1") << "Text14" << QRect(8 + 2 + 136, 0 + 2 + 8, 129, 30);
    QTest::newRow("Text13 in Picture2") << "Text13" << QRect(432 + 2 + 144, 0 + 2 + 8, 129, 30);
    QTest::newRow("Option2 in Frame1") << "Option2" << QRect(720 + 88, 650 + 16, 57, 17);
    QTest::newRow("Command2") << "Command2" << QRect(912, 700, 89, 33);
    QTest::newRow("Text10") << "Text10" << QRect(888, 136, 73, 21);
    QTest::newRow("Line7 white right edge") << "Line7" << QRect(1000, 48, 2, 370);
  }
  void controlsStandWhereTheLayoutPutsThem() {
    QFETCH(QString, name);
    QFETCH(QRect, inWindow);
    auto* w = form_->findChild<QWidget*>(name);
    QVERIFY(w);
    QCOMPARE(QRect(w->mapTo(form_.get(), QPoint(0, 0)), w->size()), inWindow);
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
