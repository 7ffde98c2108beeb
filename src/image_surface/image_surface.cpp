/*
 * Draws points, lines, boxes and text given in user coordinates onto an off-screen image, through
 * one painter that stays open between calls. Each drawing call converts its coordinates to whole
 * pixels with PixelAt, sets a pen, paints, and reports the affected rectangle through Touched. The
 * current point is kept in user units, so a SetScale between calls changes where LineTo and Print
 * start on the image.
 */
#include "image_surface/image_surface.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

#include "image_surface/picture_look.h"

namespace quentra {
namespace {

// Far enough outside any picture to be clipped, near enough that the
// rasteriser's integer arithmetic never overflows.
constexpr double kFarOutside = 1 << 20;

// The negated comparisons also catch NaN, which fails both and returns the lower limit instead of
// reaching an undefined cast. Floor keeps pixels equally wide across zero: -0.5 gives -1, where a
// plain cast would give 0.
int ToPixel(double position) {
  if (!(position > -kFarOutside)) return static_cast<int>(-kFarOutside);
  if (!(position < kFarOutside)) return static_cast<int>(kFarOutside);
  return static_cast<int>(std::floor(position));
}

}  // namespace

ImageSurface::ImageSurface(const QSize& size, const QColor& background, const QColor& textColour, const QFont& font)
    : image_(size, QImage::Format_RGB32), background_(background), textColour_(textColour) {
  image_.fill(background_);
  painter_.begin(&image_);
  painter_.setFont(font);
  const QFontMetrics metrics(font, &image_);
  textAscent_ = metrics.ascent();
  textHeight_ = metrics.height();
  for (int i = 0; i < 16; ++i) brushes_[i] = QBrush(PaletteColour(i));
  // Zero is a width SetPenWidth never stores, so the call below cannot return early and does fill
  // pens_.
  penWidth_ = 0;
  SetPenWidth(1);
}

ImageSurface::~ImageSurface() { painter_.end(); }

void ImageSurface::SetScale(double left, double top, double width, double height) {
  left_ = left;
  top_ = top;
  // A zero extent keeps the previous factor rather than dividing by zero. With 5000 units across
  // 500 pixels the factor is 0.1, so for left = -3000, x = -500 lands at pixel 250.
  if (width != 0) pixelsPerUnitX_ = image_.width() / width;
  if (height != 0) pixelsPerUnitY_ = image_.height() / height;
}

QPointF ImageSurface::ToClient(double x, double y) const {
  return {(x - left_) * pixelsPerUnitX_, (y - top_) * pixelsPerUnitY_};
}

// The pixel that contains the point.
QPoint ImageSurface::PixelAt(double x, double y) const {
  const QPointF p = ToClient(x, y);
  return {ToPixel(p.x()), ToPixel(p.y())};
}

void ImageSurface::UseColour(int colour) {
  const std::size_t i = static_cast<std::size_t>(colour) & 15;
  painter_.setPen(pens_[i]);
}

void ImageSurface::Touched(const QRect& pixels) {
  if (!OnTouched) return;
  // The margin covers the pen's thickness and square caps, 4 pixels a side for width 3. Drawing
  // wholly off the image reports nothing.
  const QRect onImage =
      pixels.adjusted(-penWidth_ - 1, -penWidth_ - 1, penWidth_ + 1, penWidth_ + 1).intersected(image_.rect());
  if (!onImage.isEmpty()) OnTouched(onImage);
}

void ImageSurface::Clear() {
  painter_.fillRect(image_.rect(), background_);
  // This is the user origin, which need not be the image's top-left corner.
  currentX_ = currentY_ = 0;
  if (OnTouched) OnTouched(image_.rect());
}

void ImageSurface::SetPenWidth(int pixels) {
  pixels = std::max(1, pixels);
  if (pixels == penWidth_) return;
  penWidth_ = pixels;
  for (int i = 0; i < 16; ++i) pens_[i] = QPen(PaletteColour(i), pixels, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

void ImageSurface::SetPoint(double x, double y, int colour) {
  const QPoint p = PixelAt(x, y);
  UseColour(colour);
  painter_.drawPoint(p);
  currentX_ = x;
  currentY_ = y;
  Touched(QRect(p, p));
}

void ImageSurface::Line(double x1, double y1, double x2, double y2, int colour) {
  const QPoint a = PixelAt(x1, y1);
  const QPoint b = PixelAt(x2, y2);
  UseColour(colour);
  painter_.drawLine(a, b);
  // Stored unrounded, so a chain of LineTo calls gathers no pixel rounding error.
  currentX_ = x2;
  currentY_ = y2;
  Touched(QRect(a, b).normalized());
}

void ImageSurface::LineTo(double x, double y, int colour) { Line(currentX_, currentY_, x, y, colour); }

void ImageSurface::Box(double x1, double y1, double x2, double y2, int colour, bool filled) {
  const QRect r = QRect(PixelAt(x1, y1), PixelAt(x2, y2)).normalized();
  UseColour(colour);
  painter_.setBrush(filled ? brushes_[static_cast<std::size_t>(colour) & 15] : QBrush());
  // Both corners belong to the box, as they do to a line between them.
  painter_.drawRect(QRectF(r.topLeft(), QSizeF(r.width() - 1, r.height() - 1)));
  painter_.setBrush(QBrush());
  currentX_ = x2;
  currentY_ = y2;
  Touched(r);
}

void ImageSurface::MoveTo(double x, double y) {
  currentX_ = x;
  currentY_ = y;
}

void ImageSurface::Print(std::string_view text) {
  const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const QPoint at = PixelAt(currentX_, currentY_);
  painter_.setPen(textColour_);
  // drawText places the baseline, hence the added ascent. The current point stays put, so a second
  // Print without a MoveTo starts at the same spot.
  painter_.drawText(QPoint(at.x(), at.y() + textAscent_), s);
  const int width = painter_.fontMetrics().horizontalAdvance(s);
  Touched(QRect(at.x() - 2, at.y(), width + 4, textHeight_));
}

}  // namespace quentra
