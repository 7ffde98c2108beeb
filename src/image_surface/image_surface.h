#pragma once
// A drawing surface on an image: user coordinates mapped onto the image,
// the current point, pen widths in pixels, the 16-colour palette, text with
// its top-left corner at the current point. The picture boxes of the main
// window draw through it, and so does the headless tool's picture output.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <array>
#include <functional>
#include <string_view>

#include "run_state/ports.h"

namespace quentra {

class ImageSurface : public DrawingSurface {
 public:
  ImageSurface(const QSize& size, const QColor& background, const QColor& textColour, const QFont& font);
  ~ImageSurface() override;
  ImageSurface(const ImageSurface&) = delete;
  ImageSurface& operator=(const ImageSurface&) = delete;

  void SetScale(double left, double top, double width, double height) override;
  void Clear() override;
  void SetPenWidth(int pixels) override;
  void SetPoint(double x, double y, int colour) override;
  void Line(double x1, double y1, double x2, double y2, int colour) override;
  void LineTo(double x, double y, int colour) override;
  void Box(double x1, double y1, double x2, double y2, int colour, bool filled) override;
  void MoveTo(double x, double y) override;
  SurfacePoint CurrentPoint() const override { return {currentX_, currentY_}; }
  void Print(std::string_view text) override;

  // Where a point in user coordinates falls, in pixels (continuous: the
  // right and bottom edges map to the image's width and height).
  QPointF ToClient(double x, double y) const;
  const QImage& Image() const { return image_; }
  int PenWidth() const { return penWidth_; }

  // Called with the pixels that a drawing call may have changed (the whole
  // image for a clear), so that a window can repaint just those.
  std::function<void(const QRect&)> OnTouched;

 private:
  QPoint PixelAt(double x, double y) const;
  void UseColour(int colour);
  void Touched(const QRect& pixels);

  QImage image_;
  QPainter painter_;  // open on image_ for the surface's whole life
  QColor background_;
  QColor textColour_;
  int textAscent_ = 0;
  int textHeight_ = 0;
  double left_ = 0, top_ = 0;
  double pixelsPerUnitX_ = 1, pixelsPerUnitY_ = 1;
  double currentX_ = 0, currentY_ = 0;
  int penWidth_ = 0;
  std::array<QPen, 16> pens_;
  std::array<QBrush, 16> brushes_;
};

}  // namespace quentra
