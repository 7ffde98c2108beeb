#pragma once
// A picture box: a drawing surface whose picture lives in an off-screen image
// of its client area. Every drawing call paints into that image at once and
// asks for a repaint of what it touched; painting the widget only copies the
// image. So the drawing is there before the window is first shown, survives
// being covered, and appears whenever the batch lets the window system run.
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <array>
#include <string_view>

#include "control/ports.h"

namespace quentra::desktop {

class PictureBox : public QWidget, public DrawingSurface {
  Q_OBJECT

 public:
  static constexpr int kBorder = 2;  // sunken, on every side

  // `outerSize` includes the border; the picture is 4 pixels smaller each way.
  PictureBox(const QSize& outerSize, const QColor& background, const QColor& textColour, const QFont& font,
             QWidget* parent = nullptr);
  ~PictureBox() override;

  void SetScale(double left, double top, double width, double height) override;
  void Clear() override;
  void SetPenWidth(int pixels) override;
  void SetPoint(double x, double y, int colour) override;
  void Line(double x1, double y1, double x2, double y2, int colour) override;
  void LineTo(double x, double y, int colour) override;
  void Box(double x1, double y1, double x2, double y2, int colour, bool filled) override;
  void MoveTo(double x, double y) override;
  void Print(std::string_view text) override;

  // Where a point in user coordinates falls, in client pixels (continuous:
  // the right and bottom edges map to the client width and height).
  QPointF ToClient(double x, double y) const;
  // The picture as drawn so far, client area only.
  const QImage& Picture() const { return image_; }
  QRect ClientRect() const { return {kBorder, kBorder, image_.width(), image_.height()}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPoint PixelAt(double x, double y) const;
  void UseColour(int colour);
  void Touched(const QRect& pixels);

  QImage image_;
  QPainter painter_;  // open on image_ for the box's whole life
  QColor background_;
  QColor textColour_;
  int textAscent_ = 0;
  int textHeight_ = 0;
  double left_ = 0, top_ = 0;
  double pixelsPerUnitX_ = 1, pixelsPerUnitY_ = 1;
  double currentX_ = 0, currentY_ = 0;
  int penWidth_ = 1;
  std::array<QPen, 16> pens_;
  std::array<QBrush, 16> brushes_;
};

}  // namespace quentra::desktop
