/*
 * Keeps the stereo pair and the chart as three in-memory surfaces and composes them on one sheet,
 * the pair side by side above the chart. Callers draw through the references that Picture hands
 * out, so the sheet shows whatever the surfaces hold when it is composed. A Qt application has to
 * exist before the first surface is made.
 */
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <array>
#include <cstdlib>
#include <stdexcept>

#include "cli/picture_output.h"
#include "control/picture_layout.h"
#include "windows/image_surface.h"
#include "windows/window_look.h"

namespace quentra::cli {
namespace {

using desktop::ImageSurface;

// Client areas of the main window's picture boxes, in pixels.
constexpr int kPairSide = 413;
constexpr int kChartHeight = 245;
constexpr int kMargin = 8;
constexpr int kGap = 12;

class QtPictureOutput : public PictureOutput {
 public:
  QtPictureOutput()
      : app_(MakeApplication()),
        left_(QSize(kPairSide, kPairSide), QColor(64, 64, 64), Qt::white, desktop::SerifFont(14.25)),
        right_(QSize(kPairSide, kPairSide), QColor(64, 64, 64), Qt::white, desktop::SerifFont(14.25)),
        chart_(QSize(kPairSide, kChartHeight), desktop::kFormGrey, Qt::black, desktop::SerifFont(14.25)) {
    ApplyScale(left_, kPicture1Scale);
    ApplyScale(right_, kPicture2Scale);
    ApplyScale(chart_, kPicture3Scale);
  }

  // Any n other than 1 or 2 gives the chart; the range is not checked.
  DrawingSurface& Picture(int n) override { return n == 1 ? left_ : n == 2 ? right_ : chart_; }

  void Save(const std::string& path) override {
    // 854 by 686 pixels: 16 + 826 + 12 across, 16 + 413 + 12 + 245 down.
    QImage sheet(kMargin * 2 + kPairSide * 2 + kGap, kMargin * 2 + kPairSide + kGap + kChartHeight,
                 QImage::Format_RGB32);
    // A new QImage is uninitialised, and the images leave the margins, the gaps and the space
    // right of the chart uncovered.
    sheet.fill(desktop::kFormGrey);
    QPainter p(&sheet);
    p.drawImage(kMargin, kMargin, left_.Image());
    p.drawImage(kMargin + kPairSide + kGap, kMargin, right_.Image());
    p.drawImage(kMargin, kMargin + kPairSide + kGap, chart_.Image());
    p.end();
    if (!sheet.save(QString::fromStdString(path), "PNG")) throw std::runtime_error(path + ": cannot be written");
  }

 private:
  // Images and fonts need a GUI application, but no screen.
  static std::unique_ptr<QGuiApplication> MakeApplication() {
    if (QGuiApplication::instance()) return nullptr;
    // Set before the application is constructed, which reads it; a platform the user chose stays.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Static because QGuiApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "quentra-sim";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
  }

  // Declared before the surfaces, so it is built first and destroyed last; null when another
  // owner's application is in use.
  std::unique_ptr<QGuiApplication> app_;
  ImageSurface left_, right_, chart_;
};

}  // namespace

std::unique_ptr<PictureOutput> CreatePictureOutput() { return std::make_unique<QtPictureOutput>(); }

}  // namespace quentra::cli
