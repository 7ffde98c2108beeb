#include "desktop/form3.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include "desktop/window_art.h"
#include "desktop/window_look.h"

namespace quentra::desktop {
namespace {

QString Translated(const char* text) { return QCoreApplication::translate("Form3", text); }

}  // namespace

Form3::Form3(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), diagram_(GeometryDiagram()) {
  setObjectName("Form3");
  setWindowTitle(Translated(QT_TRANSLATE_NOOP("Form3", "Geometry")));
  setFixedSize(TwipsToPixels(12915), TwipsToPixels(6405));
  setAttribute(Qt::WA_OpaquePaintEvent);

  const QFont title = JapaneseFont(27.75);
  PlaceLabel(new QLabel(Translated(QT_TRANSLATE_NOOP("Form3", "幾何学的配置")), this), "Label1",
             TwipRect(480, 240, 3330, 825), title, Qt::black, Qt::AlignLeft);
  PlaceLabel(new QLabel(Translated(QT_TRANSLATE_NOOP("Form3", "模式図")), this), "Label2",
             TwipRect(1200, 960, 1665, 825), title, Qt::black, Qt::AlignLeft);

  auto* close = new ClassicButton(Translated(QT_TRANSLATE_NOOP("Form3", "閉じる")), kButtonYellow, this);
  close->setObjectName("Command1");
  close->setFont(JapaneseFont(14.25));
  close->setGeometry(TwipRect(11280, 5760, 1215, 495));
  connect(close, &QPushButton::clicked, this, &QWidget::hide);
  ReturnPressesButtons(*this);
  // Escape puts the diagram away, as its button does.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::hide);
}

void Form3::ShowAtHome() {
  if (!isVisible()) {
    // The client area's top-left corner stands 150, 495 twips from the
    // screen's; setGeometry places the client area, not the frame.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint screenOrigin = screen ? screen->geometry().topLeft() : QPoint();
    // Placed once: hidden and shown again, it comes back where it was.
    if (!placed_) {
      setGeometry(QRect(screenOrigin + QPoint(TwipsToPixels(150), TwipsToPixels(495)), size()));
      placed_ = true;
    }
    show();
  }
  // Minimised from the window manager it is still "visible": bring it back.
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  raise();
  activateWindow();
}

void Form3::StayAbove(QWidget& owner) {
  // Native windows now, so that the relation can be set before either is shown.
  winId();
  owner.winId();
  windowHandle()->setTransientParent(owner.windowHandle());
  if (!isVisible()) return;
  // The window manager learns of the owner when the window is mapped.
  hide();
  show();
  raise();
}

void Form3::closeEvent(QCloseEvent* event) {
  event->ignore();
  hide();
}

void Form3::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.drawImage(0, 0, diagram_);
}

}  // namespace quentra::desktop
