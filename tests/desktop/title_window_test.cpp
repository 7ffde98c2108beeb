// The title window's ways on: OK to the loaded main window, Geometry to the
// single geometry window, Cancel and a failed Load out of the program.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "desktop/form1.h"
#include "desktop/form2.h"
#include "desktop/form3.h"
#include "desktop/picture_box.h"
#include "desktop/window_look.h"
#include "tests/desktop/window_test_support.h"

using quentra::desktop::CentreOnScreen;
using quentra::desktop::Form1;
using quentra::desktop::Form2;
using quentra::desktop::Form3;
using namespace quentra::desktop::testing;

namespace {

QList<QWidget*> VisibleWindowsNamed(const QString& name) {
  QList<QWidget*> found;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == name && w->isVisible()) found << w;
  return found;
}

// Notes what the main window holds at the moment it is first shown.
class FirstShowOfMainWindow : public QObject {
 public:
  bool Seen = false;
  QString Text1;
  bool ChartDrawn = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!Seen && event->type() == QEvent::Show && watched->objectName() == "Form2") {
      auto* form = static_cast<Form2*>(watched);
      Seen = true;
      Text1 = form->findChild<QLineEdit*>("Text1")->text();
      const QImage& chart = form->Picture(3).Picture();
      QImage blank(chart.size(), chart.format());
      blank.fill(chart.pixel(0, 0));
      ChartDrawn = chart != blank;
    }
    return false;
  }
};

}  // namespace

class TitleWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() {
    for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
  }

  void okShowsTheLoadedMainWindowAndHidesTheTitle() {
    HookLog log;
    Form1 title(log.Hooks());
    title.show();
    FirstShowOfMainWindow watch;
    qApp->installEventFilter(&watch);
    Click(title.findChild<QPushButton*>("Command2"));
    qApp->removeEventFilter(&watch);

    Form2* main = title.MainWindow();
    QVERIFY(main);
    QVERIFY(main->isVisible());
    QVERIFY(!title.isVisible());
    QVERIFY2(watch.Seen && watch.Text1 == "100" && watch.ChartDrawn, "Load ran before the window appeared");
    QCOMPARE(main->focusWidget(), main->findChild<QWidget*>("Command1"));
    QVERIFY(log.EndStatuses.empty());
    QVERIFY(log.Failures.isEmpty());
  }

  // The title window, placed as the program starts it, and the main window
  // that OK opens both stand in the middle of the screen's free area, up to
  // the frame, which is not known before a window is first shown.
  void titleAndMainWindowOpenCentred() {
    HookLog log;
    Form1 title(log.Hooks());
    CentreOnScreen(title);
    title.show();
    const QRect free = title.screen()->availableGeometry();
    const auto offCentre = [&](const QWidget& w) {
      const QRect frame = w.frameGeometry();
      const int margins = (frame.width() - w.width()) / 2 + (frame.height() - w.height()) / 2;
      return (frame.center() - free.center()).manhattanLength() - margins;
    };
    QVERIFY2(offCentre(title) <= 1, qPrintable(QStringLiteral("title window at %1, %2").arg(title.x()).arg(title.y())));
    Click(title.findChild<QPushButton*>("Command2"));
    Form2* main = title.MainWindow();
    QVERIFY(main && main->isVisible());
    QVERIFY2(offCentre(*main) <= 1, qPrintable(QStringLiteral("main window at %1, %2").arg(main->x()).arg(main->y())));
  }

  void geometryWindowIsOneWindowAtItsPlace() {
    HookLog log;
    Form1 title(log.Hooks());
    title.show();
    auto* geometry = title.findChild<QPushButton*>("Command1");
    Click(geometry);
    Click(geometry);
    QCOMPARE(VisibleWindowsNamed("Form3").size(), 1);
    Form3* form3 = title.GeometryWindow();
    QVERIFY(form3);
    // Client area at 150, 495 twips from the screen's corner; 12915 x 6405.
    QCOMPARE(form3->geometry(), QRect(10, 33, 861, 427));

    Click(title.findChild<QPushButton*>("Command2"));
    QVERIFY2(form3->isVisible(), "the geometry window stays open beside the main window");
    Click(form3->findChild<QPushButton*>("Command1"));
    QVERIFY(!form3->isVisible());
    QVERIFY(log.EndStatuses.empty());
  }

  // The title stands on the layout's centre line (its box's middle, 329.5
  // pixels from the left), however wide the font makes it.
  void titleIsCentred() {
    HookLog log;
    Form1 title(log.Hooks());
    title.show();
    QVERIFY(QTest::qWaitForWindowExposed(&title));
    const QImage shot = title.grab().toImage();
    int left = shot.width(), right = -1;
    // Rows of the title, above the yellow band; its yellow ink only.
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (c.red() > 160 && c.green() > 160 && c.blue() < 100) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    QVERIFY2(right > left, "the title is drawn");
    const double middle = (left + right + 1) / 2.0;
    QVERIFY2(std::abs(middle - 329.5) <= 1.5, qPrintable(QStringLiteral("title centred at %1").arg(middle)));
  }

  // Once the main window is there, the geometry window is its transient, so
  // that window managers keep it on top (the stacking itself is checked
  // under a real X server).
  void geometryWindowBelongsToTheMainWindow() {
    HookLog log;
    Form1 title(log.Hooks());
    title.show();
    Click(title.findChild<QPushButton*>("Command1"));
    Click(title.findChild<QPushButton*>("Command2"));
    Form3* form3 = title.GeometryWindow();
    QVERIFY(form3 && form3->isVisible());
    QVERIFY(title.MainWindow());
    QCOMPARE(form3->windowHandle()->transientParent(), title.MainWindow()->windowHandle());
    QCOMPARE(form3->geometry(), QRect(10, 33, 861, 427));
  }

  // The window manager's close request does what the window's own button
  // does: the window is hidden, not closed, and Geometry shows it again.
  void closeRequestHidesTheGeometryWindow() {
    HookLog log;
    Form1 title(log.Hooks());
    title.show();
    auto* geometry = title.findChild<QPushButton*>("Command1");
    Click(geometry);
    Form3* form3 = title.GeometryWindow();
    QWindow* window = form3->windowHandle();
    QVERIFY(window);
    // As the window system delivers the request.
    QVERIFY2(!window->close(), "the request is refused");
    QVERIFY(!form3->isVisible());
    QVERIFY2(window->handle(), "the native window stays");
    Click(geometry);
    QVERIFY(form3->isVisible());
    QCOMPARE(form3->windowHandle(), window);
    QCOMPARE(form3->geometry(), QRect(10, 33, 861, 427));
    QVERIFY(log.EndStatuses.empty());
  }

  // Minimised (the window manager's button, here its request), the window is
  // still "visible"; Geometry must bring it back, not only raise it.
  void geometryRestoresTheMinimisedGeometryWindow() {
    HookLog log;
    Form1 title(log.Hooks());
    title.show();
    auto* geometry = title.findChild<QPushButton*>("Command1");
    Click(geometry);
    Form3* form3 = title.GeometryWindow();
    form3->windowHandle()->setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(form3->isMinimized());
    Click(geometry);
    QVERIFY(!form3->isMinimized());
    QVERIFY(form3->isVisible());
    QCOMPARE(form3->geometry(), QRect(10, 33, 861, 427));
  }

  void cancelAndCloseEndTheProgram_data() {
    QTest::addColumn<bool>("viaTitleBar");
    QTest::newRow("Cancel") << false;
    QTest::newRow("title-bar close button") << true;
  }
  void cancelAndCloseEndTheProgram() {
    QFETCH(bool, viaTitleBar);
    HookLog log;
    Form1 title(log.Hooks());
    title.show();
    Click(title.findChild<QPushButton*>("Command1"));  // with the geometry window open
    if (viaTitleBar) title.close();
    else Click(title.findChild<QPushButton*>("Command3"));
    QCOMPARE(log.EndStatuses, std::vector<int>{0});
  }

  void missingDataFileEndsTheProgramWithAnError() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char* name : {"ICRU.dat", "Tungsten.dat", "Aluminum.dat"})
      QVERIFY(QFile::copy(QDir(QUENTRA_DATA_DIR).filePath(name), dir.filePath(name)));
    HookLog log;
    Form1 title(log.Hooks(), dir.path().toStdString());
    title.show();
    Click(title.findChild<QPushButton*>("Command2"));

    QCOMPARE(log.Failures.size(), 1);
    QVERIFY2(log.Failures.front().contains("Copper.dat"), qPrintable(log.Failures.front()));
    QCOMPARE(log.EndStatuses, std::vector<int>{1});
    QVERIFY(VisibleWindowsNamed("Form2").isEmpty());
  }

  // Given folders to look in, OK loads from the first that holds all four
  // files; when none does, the message names each, in order, with what it
  // lacks.
  void okLooksForTheDataInTurn() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("partial") && QDir(dir.path()).mkpath("full"));
    for (const char* name : {"ICRU.dat", "Tungsten.dat", "Aluminum.dat", "Copper.dat"})
      QVERIFY(QFile::copy(QDir(QUENTRA_DATA_DIR).filePath(name), dir.filePath(QString("full/") + name)));
    QVERIFY(QFile::copy(QDir(QUENTRA_DATA_DIR).filePath("ICRU.dat"), dir.filePath("partial/ICRU.dat")));
    const std::string nowhere = dir.filePath("nowhere").toStdString();
    const std::string partial = dir.filePath("partial").toStdString();
    const std::string full = dir.filePath("full").toStdString();

    HookLog found;
    Form1 title(found.Hooks(), std::vector<std::string>{nowhere, partial, full});
    title.show();
    Click(title.findChild<QPushButton*>("Command2"));
    QVERIFY2(found.Failures.isEmpty(), qPrintable(found.Failures.join("\n")));
    QVERIFY(title.MainWindow());
    QCOMPARE(title.MainWindow()->State().SetUp.DataDirectory, full);
    title.MainWindow()->hide();

    HookLog missing;
    Form1 lost(missing.Hooks(), std::vector<std::string>{nowhere, partial});
    lost.show();
    Click(lost.findChild<QPushButton*>("Command2"));
    QCOMPARE(missing.Failures.size(), 1);
    const QString message = missing.Failures.front();
    const qsizetype first = message.indexOf(QString::fromStdString(nowhere));
    const qsizetype second = message.indexOf(QString::fromStdString(partial) + QStringLiteral("："));
    QVERIFY2(first >= 0 && second > first, qPrintable(message));
    QVERIFY2(message.mid(second).contains("Tungsten.dat、Aluminum.dat、Copper.dat"), qPrintable(message));
    QVERIFY2(!message.mid(second).contains("ICRU.dat"), qPrintable(message));
    QCOMPARE(missing.EndStatuses, std::vector<int>{1});
    QVERIFY(!lost.MainWindow());
  }
};

QTEST_MAIN(TitleWindowTest)
#include "title_window_test.moc"
