#pragma once
// The look shared by the three windows: the twip layout unit, the classic
// 3-D bevels, and the few control classes that
// draw themselves in that style.
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>

#include "image_surface/picture_look.h"

class QPainter;

namespace quentra::desktop {

// Layouts are given in twips; at 96 dpi 15 of them make a pixel.
constexpr int TwipsToPixels(int twips) { return (twips + 7) / 15; }
inline QRect TwipRect(int left, int top, int width, int height) {
  return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

inline const QColor kButtonYellow(255, 255, 128);

// An opaque ground of `colour` for a window or control: the background its
// children and its own text stand on.
void SetGround(QWidget* w, const QColor& colour);

// Moves a top-level window into the middle of its screen's free area, frame
// included; `frame` stands in for the frame of a window not yet shown. A
// window larger than the free area keeps its title bar on the screen.
void CentreOnScreen(QWidget& window, const QMargins& frame = {});

// The frame that the window manager puts round a shown window (none before
// it is shown, or without a window manager).
QMargins FrameMargins(const QWidget& window);

// The room that a window's client area has on the screen of `onScreen`:
// the screen's free area less `frame`.
QSize ClientRoom(const QWidget& onScreen, const QMargins& frame);

// The uniform scale at which a window of `size` fits into `room`: 1 where it
// fits as it is, never more.
double FitScale(const QSize& size, const QSize& room);

// Return, and Enter on the keypad, press and release every push button of
// `window` as the space bar does: held, the button is down; let go, it clicks.
void ReturnPressesButtons(QWidget& window);

// Two-pixel bevels of the classic look, drawn just inside `outer`.
void DrawSunkenBevel(QPainter& p, const QRect& outer);
void DrawRaisedBevel(QPainter& p, const QRect& outer);

// A push button in the graphical style: a flat face of its own colour under
// a raised bevel, sunken while pressed.
class ClassicButton : public QPushButton {
 public:
  ClassicButton(const QString& caption, const QColor& face, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor face_;
};

// A single-line text box with the sunken two-pixel border, text centred.
// Disabled, it keeps its white ground and greys its text.
class SunkenLineEdit : public QLineEdit {
 public:
  SunkenLineEdit(const QColor& textColour, const QFont& font, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A label with an opaque ground inside a sunken two-pixel border.
class BorderedLabel : public QLabel {
 public:
  BorderedLabel(const QString& text, const QColor& ground, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A plain label at a twip position. It keeps the given size unless its
// text needs more, the way a self-sizing label grows: then it widens around
// `grow` (left edge, centre or right edge kept; by default as the text is
// aligned) and grows downwards.
QLabel* PlaceLabel(QLabel* label, const char* name, const QRect& rect, const QFont& font, const QColor& colour,
                   Qt::Alignment alignment, Qt::Alignment grow = {});

}  // namespace quentra::desktop
