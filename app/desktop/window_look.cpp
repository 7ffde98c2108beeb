/*
 * Paints the bevels, buttons, text boxes and labels of the classic look, and works out where a
 * window goes on its screen and how far it must shrink. Both bevels are two nested one-pixel
 * rings, and the control classes draw them over or in place of Qt's own painting, so their
 * contents keep two pixels clear of the edge. For placing, the frame's margins are taken off the
 * screen's free area, and the room left gives the scale. A separate event filter turns Return and
 * Enter into the space bar for a window's buttons.
 */
#include "desktop/window_look.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <array>

namespace quentra::desktop {
namespace {

const QColor kShadow(128, 128, 128);
const QColor kDarkShadow(0, 0, 0);
const QColor kHighlight(255, 255, 255);
const QColor kLight(192, 192, 192);

// One bevel ring: top and left in `topLeft`, bottom and right in `bottomRight`.
void Ring(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
  // The top and left strips stop one pixel short, so the top right and bottom left corners take
  // the `bottomRight` colour.
  p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
  p.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
  p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
  p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
}

}  // namespace

void SetGround(QWidget* w, const QColor& colour) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, colour);
  w->setPalette(pal);
  // A child widget does not fill itself with its Window colour unless this is on.
  w->setAutoFillBackground(true);
}

namespace {
// Null when there is no screen at all, so callers test the result.
const QScreen* ScreenOf(const QWidget& window) {
  return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}
}  // namespace

void CentreOnScreen(QWidget& window, const QMargins& frameMargins) {
  const QScreen* screen = ScreenOf(window);
  if (!screen) return;
  QSize outer = window.frameGeometry().size().expandedTo(window.size());
  // Equal sizes mean that no frame is known yet, so the caller's margins stand in: 400 x 300 with
  // margins 4, 30, 4, 4 counts as 408 x 334.
  if (outer == window.size()) outer = outer.grownBy(frameMargins);
  const QRect free = screen->availableGeometry();
  QRect frame(QPoint(), outer);
  frame.moveCenter(free.center());
  // Only left and top are held inside. A frame 1200 high on a free area of 1000 would start about
  // 100 above it; it is moved down to the area's top and runs off the bottom instead.
  frame.moveTopLeft(QPoint(std::max(frame.left(), free.left()), std::max(frame.top(), free.top())));
  // For a top-level window move() places the frame's corner, not the client area's.
  window.move(frame.topLeft());
}

QMargins FrameMargins(const QWidget& window) {
  const QRect outer = window.frameGeometry(), inner = window.geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

QSize ClientRoom(const QWidget& onScreen, const QMargins& frame) {
  const QScreen* screen = ScreenOf(onScreen);
  // An invalid size counts as empty, so FitScale answers 1 for it.
  if (!screen) return {};
  return screen->availableGeometry().size().shrunkBy(frame);
}

double FitScale(const QSize& size, const QSize& room) {
  if (size.isEmpty() || room.isEmpty()) return 1;
  const double across = static_cast<double>(room.width()) / size.width();
  const double down = static_cast<double>(room.height()) / size.height();
  // The tighter direction decides: 1000 x 800 in a room of 800 x 720 gives 0.8 across and 0.9
  // down, hence 0.8.
  return std::min({1.0, across, down});
}

namespace {

// Hands Return and Enter on to the button as the space bar.
class ReturnAsSpace : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    // Enter on the keypad carries the keypad modifier, which must not count; with Ctrl, Shift or
    // Alt held the key goes through unchanged.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier) return false;
    QKeyEvent space(key->type(), Qt::Key_Space, modifiers, QStringLiteral(" "), key->isAutoRepeat());
    // This event passes through the same filter again, but its key is Space, so it is let through
    // and there is no endless loop.
    QCoreApplication::sendEvent(watched, &space);
    // Qt offers an unaccepted key to the parent widget, so the button's answer to the space is
    // carried over to the original event.
    event->setAccepted(space.isAccepted());
    return true;
  }
};

}  // namespace

void ReturnPressesButtons(QWidget& window) {
  // The window owns the filter. Only buttons that exist at this call get it; those added later do
  // not.
  auto* filter = new ReturnAsSpace(&window);
  for (QPushButton* button : window.findChildren<QPushButton*>()) button->installEventFilter(filter);
}

void DrawSunkenBevel(QPainter& p, const QRect& outer) {
  Ring(p, outer, kShadow, kHighlight);
  Ring(p, outer.adjusted(1, 1, -1, -1), kDarkShadow, kLight);
}

void DrawRaisedBevel(QPainter& p, const QRect& outer) {
  Ring(p, outer, kLight, kDarkShadow);
  Ring(p, outer.adjusted(1, 1, -1, -1), kHighlight, kShadow);
}

ClassicButton::ClassicButton(const QString& caption, const QColor& face, QWidget* parent)
    : QPushButton(caption, parent), face_(face) {
  // Inside a dialog Qt makes push buttons auto-default, which would give Return a second way to
  // click them.
  setAutoDefault(false);
}

void ClassicButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect r = rect();
  p.fillRect(r, face_);
  // The button with the focus wears a black outline, as default buttons do.
  if (hasFocus()) {
    p.setPen(Qt::black);
    // A one-pixel pen covers one pixel more than the rectangle's width and height, hence the -1 on
    // the right and bottom.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    // Everything drawn after this moves inside the outline, so the bevel stays whole.
    r.adjust(1, 1, -1, -1);
  }
  const bool down = isDown();
  if (down) {
    p.setPen(kShadow);
    p.drawRect(r.adjusted(0, 0, -1, -1));
  } else {
    DrawRaisedBevel(p, r);
  }
  QRect textRect = r.adjusted(2, 2, -2, -2);
  // The caption shifts with the press, down and to the right.
  if (down) textRect.translate(1, 1);
  p.setFont(font());
  p.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : kShadow);
  p.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, text());
  if (hasFocus()) {
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(3, 3, -4, -4));
  }
}

SunkenLineEdit::SunkenLineEdit(const QColor& textColour, const QFont& font, QWidget* parent) : QLineEdit(parent) {
  setFrame(false);
  setTextMargins(2, 2, 2, 2);
  setAlignment(Qt::AlignCenter);
  setFont(font);
  QPalette pal = palette();
  // Each group is set by itself, since the disabled group would otherwise keep its own ground
  // colour.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    pal.setColor(group, QPalette::Base, Qt::white);
    pal.setColor(group, QPalette::Window, Qt::white);
    pal.setColor(group, QPalette::Text, group == QPalette::Disabled ? kShadow : textColour);
  }
  setPalette(pal);
}

void SunkenLineEdit::paintEvent(QPaintEvent* event) {
  // The base class paints first; the other way round its ground would cover the bevel.
  QLineEdit::paintEvent(event);
  QPainter p(this);
  DrawSunkenBevel(p, rect());
}

BorderedLabel::BorderedLabel(const QString& text, const QColor& ground, QWidget* parent) : QLabel(text, parent) {
  SetGround(this, ground);
  // Keeps the text off the bevel, and makes the size hint allow for it.
  setContentsMargins(2, 2, 2, 2);
}

void BorderedLabel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  QPainter p(this);
  DrawSunkenBevel(p, rect());
}

QLabel* PlaceLabel(QLabel* label, const char* name, const QRect& rect, const QFont& font, const QColor& colour,
                   Qt::Alignment alignment, Qt::Alignment grow) {
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, colour);
  label->setPalette(pal);
  label->setAlignment(alignment | Qt::AlignTop);
  // Right alignment would otherwise swallow trailing blanks of the caption.
  if (alignment & Qt::AlignRight) {
    const QString text = label->text();
    qsizetype blanks = 0;
    while (blanks < text.size() && text[text.size() - 1 - blanks] == u' ') ++blanks;
    if (blanks > 0) {
      QMargins margins = label->contentsMargins();
      // The blanks become a right margin of the same width, so the text ends where it would with
      // them drawn.
      margins.setRight(margins.right() + QFontMetrics(font).horizontalAdvance(QString(blanks, u' ')));
      label->setContentsMargins(margins);
    }
  }
  // Asked for only now, because the font and the margins set above both change it.
  const QSize need = label->sizeHint();
  QRect r = rect;
  if (!(grow & Qt::AlignHorizontal_Mask)) grow = alignment;
  if (need.width() > r.width()) {
    const int more = need.width() - r.width();
    if (grow & Qt::AlignRight) {
      r.adjust(-more, 0, 0, 0);
    } else if (grow & Qt::AlignHCenter) {
      // An odd excess puts the spare pixel on the right: 7 more pixels go 3 to the left and 4 to
      // the right.
      r.adjust(-more / 2, 0, more - more / 2, 0);
    } else {
      r.setWidth(need.width());
    }
  }
  if (need.height() > r.height()) r.setHeight(need.height());
  label->setGeometry(r);
  return label;
}

}  // namespace quentra::desktop
