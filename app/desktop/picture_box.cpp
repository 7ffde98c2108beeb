/*
 * Joins an off-screen drawing surface to a bordered widget, shifting between image and widget
 * coordinates when repaints are requested and served.
 */
#include "desktop/picture_box.h"

#include <QPaintEvent>
#include <QPainter>

#include "desktop/window_look.h"

namespace quentra::desktop {

PictureBox::PictureBox(const QSize& outerSize, const QColor& background, const QColor& textColour, const QFont& font,
                       QWidget* parent)
    : QWidget(parent), surface_(outerSize - QSize(2 * kBorder, 2 * kBorder), background, textColour, font) {
  setFixedSize(outerSize);
  setFont(font);
  // Qt then skips erasing the background, so paintEvent must cover the exposed pixels itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  surface_.OnTouched = [this](const QRect& pixels) { update(pixels.translated(kBorder, kBorder)); };
}

void PictureBox::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const QImage& image = surface_.Image();
  for (const QRect& r : event->region()) {
    // An exposed 10x10 at (0,0) becomes (-2,-2), is clipped to 8x8 at (0,0), and lands at (2,2).
    const QRect onImage = r.translated(-kBorder, -kBorder).intersected(image.rect());
    if (!onImage.isEmpty()) p.drawImage(onImage.topLeft() + QPoint(kBorder, kBorder), image, onImage);
  }
  if (!ClientRect().contains(event->rect())) DrawSunkenBevel(p, rect());
}

}  // namespace quentra::desktop
