#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <array>
#include <cstdio>
#include <string>

#include "cli/picture_output.h"
#include "image_surface/image_surface.h"
#include "image_surface/picture_layout.h"
#include "image_surface/picture_look.h"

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

  DrawingSurface& Picture(int n) override { return n == 1 ? left_ : n == 2 ? right_ : chart_; }

  std::string Png() override {
    QImage sheet(kMargin * 2 + kPairSide * 2 + kGap, kMargin * 2 + kPairSide + kGap + kChartHeight,
                 QImage::Format_RGB32);
    sheet.fill(desktop::kFormGrey);
    QPainter p(&sheet);
    p.drawImage(kMargin, kMargin, left_.Image());
    p.drawImage(kMargin + kPairSide + kGap, kMargin, right_.Image());
    p.drawImage(kMargin, kMargin + kPairSide + kGap, chart_.Image());
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !sheet.save(&buffer, "PNG")) return {};
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }

 private:
  // Images and fonts need a GUI application, but no screen: always the
  // offscreen platform, whatever QT_QPA_PLATFORM says. Setting up the
  // platform talks about the desktop session (a missing XDG_RUNTIME_DIR, for
  // one), which is nothing to a headless tool, so that talk is dropped; a
  // fatal error still gets through.
  static std::unique_ptr<QGuiApplication> MakeApplication() {
    if (QGuiApplication::instance()) return nullptr;
    static int argc = 3;
    static char name[] = "quentra-sim", option[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    qInstallMessageHandler(DropAllButFatal);
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    qInstallMessageHandler(WarningsAsErrors);
    return app;
  }

  static void DropAllButFatal(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) std::fprintf(stderr, "quentra-sim: %s\n", qPrintable(message));
  }

  // Once the platform is up, what Qt warns about concerns the picture (a
  // font that cannot be found, a painter that cannot paint), so it is shown
  // as the tool's own error line; debug and information lines are dropped.
  static void WarningsAsErrors(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
      std::fprintf(stderr, "quentra-sim: %s\n", qPrintable(message));
  }

  std::unique_ptr<QGuiApplication> app_;
  ImageSurface left_, right_, chart_;
};

}  // namespace

}  // namespace quentra::cli

// What the headless tool looks up when it loads this module.
extern "C" __attribute__((visibility("default"))) quentra::cli::PictureOutput* quentra_create_picture_output() {
  return new quentra::cli::QtPictureOutput();
}
