#pragma once
// A picture box: a drawing surface whose picture lives in an off-screen image
// of its client area. Every drawing call paints into that image at once and
// asks for a repaint of what it touched; painting the widget only copies the
// image. So the drawing is there before the window is first shown, survives
// being covered, and appears whenever the batch lets the window system run.
#include <QFont>
#include <QImage>
#include <QWidget>
#include <string_view>

#include "image_surface/image_surface.h"
#include "run_state/ports.h"

namespace quentra::desktop {

class PictureBox : public QWidget, public DrawingSurface {
  Q_OBJECT

 public:
  static constexpr int kBorder = 2;  // sunken, on every side

  // `outerSize` includes the border; the picture is 4 pixels smaller each way.
  PictureBox(const QSize& outerSize, const QColor& background, const QColor& textColour, const QFont& font,
             QWidget* parent = nullptr);

  void SetScale(double left, double top, double width, double height) override {
    surface_.SetScale(left, top, width, height);
  }
  void Clear() override { surface_.Clear(); }
  void SetPenWidth(int pixels) override { surface_.SetPenWidth(pixels); }
  void SetPoint(double x, double y, int colour) override { surface_.SetPoint(x, y, colour); }
  void Line(double x1, double y1, double x2, double y2, int colour) override { surface_.Line(x1, y1, x2, y2, colour); }
  void LineTo(double x, double y, int colour) override { surface_.LineTo(x, y, colour); }
  void Box(double x1, double y1, double x2, double y2, int colour, bool filled) override {
    surface_.Box(x1, y1, x2, y2, colour, filled);
  }
  void MoveTo(double x, double y) override { surface_.MoveTo(x, y); }
  SurfacePoint CurrentPoint() const override { return surface_.CurrentPoint(); }
  void Print(std::string_view text) override { surface_.Print(text); }

  // Where a point in user coordinates falls, in client pixels (continuous:
  // the right and bottom edges map to the client width and height).
  QPointF ToClient(double x, double y) const { return surface_.ToClient(x, y); }
  // The picture as drawn so far, client area only.
  const QImage& Picture() const { return surface_.Image(); }
  QRect ClientRect() const { return {kBorder, kBorder, Picture().width(), Picture().height()}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ImageSurface surface_;
};

}  // namespace quentra::desktop
