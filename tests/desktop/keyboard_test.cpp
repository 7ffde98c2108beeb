// The three windows from the keyboard: Return and Enter press every push
// button as the space bar does, the title window starts on OK, and Escape
// puts the set-up diagram away.
#include <QApplication>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "desktop/form1.h"
#include "desktop/form2.h"
#include "desktop/form3.h"
#include "run_state/null_ports.h"
#include "tests/desktop/window_test_support.h"

using quentra::desktop::Form1;
using quentra::desktop::Form2;
using quentra::desktop::Form3;
using namespace quentra::desktop::testing;

namespace {

// One of each window, with hooks that record instead of ending the program.
struct Windows {
  HookLog Log;
  quentra::FixedClock Clock{"12:34:56"};
  Form1 Title{Log.Hooks()};
  Form2 Main{Log.Hooks()};
  Form3 Geometry;

  Windows() {
    Main.State().View.ClockPort = &Clock;
    if (!Main.LoadSimulation()) qFatal("the main window's Load failed");
    // A Start sends no photons, so that it is over at once.
    Main.findChild<QLineEdit*>("Text6")->setText("0");
  }
  QWidget* Named(const QString& name) {
    if (name == "Form1") return &Title;
    if (name == "Form2") return &Main;
    return &Geometry;
  }
};

// Shows the window, makes it the active one and gives `button` the focus.
bool FocusOn(QWidget& window, QWidget& button) {
  window.show();
  window.activateWindow();
  if (!QTest::qWaitForWindowActive(&window)) return false;
  button.setFocus(Qt::TabFocusReason);
  return QApplication::focusWidget() == &button;
}

}  // namespace

class KeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() {
    for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
  }

  // Every push button of the three windows, found in the windows, with each
  // key; the space bar's rows show what the others must do.
  void keysPressTheFocusedButtonAsTheSpaceBarDoes_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    Windows windows;
    int buttons = 0;
    for (const char* window : {"Form1", "Form2", "Form3"})
      for (const QPushButton* button : windows.Named(window)->findChildren<QPushButton*>()) {
        ++buttons;
        const QString row = QStringLiteral("%1 %2 (%3) ").arg(window, button->objectName(), button->text());
        const QString name = button->objectName();
        QTest::newRow(qPrintable(row + "space")) << window << name << int(Qt::Key_Space) << int(Qt::NoModifier);
        QTest::newRow(qPrintable(row + "Return")) << window << name << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow(qPrintable(row + "keypad Enter"))
            << window << name << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
      }
    // Geometry, OK, Cancel; Start, Clear, Reset, Exit; the diagram's close.
    QCOMPARE(buttons, 8);
  }
  void keysPressTheFocusedButtonAsTheSpaceBarDoes() {
    QFETCH(QString, window);
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Windows windows;
    QWidget* w = windows.Named(window);
    auto* b = w->findChild<QPushButton*>(button);
    QVERIFY(b);
    QVERIFY(FocusOn(*w, *b));
    QSignalSpy clicked(b, &QAbstractButton::clicked);
    const auto mods = Qt::KeyboardModifiers(modifiers);
    // Held, the button is down and has not clicked; let go, it clicks once.
    QTest::keyPress(b, Qt::Key(key), mods);
    QVERIFY(b->isDown());
    QCOMPARE(clicked.count(), 0);
    QTest::keyRelease(b, Qt::Key(key), mods);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(!b->isDown());
  }

  // With a modifier, Return is not the button's: it clicks nothing.
  void shiftReturnClicksNothing() {
    Windows windows;
    auto* b = windows.Main.findChild<QPushButton*>("Command4");
    QVERIFY(FocusOn(windows.Main, *b));
    QSignalSpy clicked(b, &QAbstractButton::clicked);
    QTest::keyClick(b, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(clicked.count(), 0);
  }

  void titleWindowStartsOnOk() {
    HookLog log;
    Form1 title(log.Hooks());
    title.show();
    title.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&title));
    QCOMPARE(QApplication::focusWidget(), title.findChild<QWidget*>("Command2"));
  }

  void escapeHidesTheGeometryWindow() {
    HookLog log;
    Form1 title(log.Hooks());
    title.show();
    Click(title.findChild<QPushButton*>("Command1"));
    Form3* geometry = title.GeometryWindow();
    QVERIFY(geometry && geometry->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(geometry));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : geometry, Qt::Key_Escape);
    QVERIFY(!geometry->isVisible());
    QVERIFY(log.EndStatuses.empty());
    Click(title.findChild<QPushButton*>("Command1"));  // and Geometry shows it again
    QVERIFY(geometry->isVisible());
  }

  // Tab and Shift+Tab go round the main window's controls, scaled to fit a
  // small screen or not, and never leave the focus on none of them.
  void tabGoesRoundTheMainWindowScaledOrNot() {
    auto round = [](bool scaled, bool forward) {
      Windows windows;
      if (scaled) windows.Main.FitInto(QSize(798, 579));
      QWidget* start = windows.Main.Control("Command1");
      // Scaled, the window's focus is its view's, which hands the keys on
      // to the control that has the focus inside the layout.
      auto focused = [&] {
        QWidget* focus = QApplication::focusWidget();
        if (focus && !qobject_cast<QGraphicsView*>(focus)) return focus;
        return focus ? start->window()->focusWidget() : nullptr;
      };
      windows.Main.show();
      windows.Main.activateWindow();
      if (!QTest::qWaitForWindowActive(&windows.Main)) return QStringList{"(not active)"};
      start->setFocus(Qt::TabFocusReason);
      if (focused() != start) return QStringList{"(no focus on Start)"};
      QStringList seen;
      for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        QWidget* focus = focused();
        seen << (focus ? focus->objectName() : QStringLiteral("(none)"));
      }
      return seen;
    };
    for (const bool forward : {true, false}) {
      const QStringList unscaled = round(false, forward), scaled = round(true, forward);
      QVERIFY2(!unscaled.contains("(none)") && unscaled.contains("Text1") && unscaled.contains("Command2"),
               qPrintable(unscaled.join(' ')));
      QCOMPARE(scaled, unscaled);
    }
  }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
