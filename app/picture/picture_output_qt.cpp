#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "cli/picture_output.h"
#include "image_surface/image_surface.h"
#include "image_surface/picture_layout.h"
#include "image_surface/picture_look.h"

namespace quentra::picture {
namespace {

using cli::MapPicture;
using cli::PictureOutput;

// Client areas of the main window's picture boxes, in pixels.
constexpr int kPairSide = 413;
constexpr int kChartHeight = 245;
constexpr int kMargin = 8;
constexpr int kGap = 12;

class QtPictureOutput : public PictureOutput {
 public:
  QtPictureOutput()
      : app_(MakeApplication()),
        left_(QSize(kPairSide, kPairSide), QColor(64, 64, 64), Qt::white, SerifFont(14.25)),
        right_(QSize(kPairSide, kPairSide), QColor(64, 64, 64), Qt::white, SerifFont(14.25)),
        chart_(QSize(kPairSide, kChartHeight), kFormGrey, Qt::black, SerifFont(14.25)) {
    ApplyScale(left_, kPicture1Scale);
    ApplyScale(right_, kPicture2Scale);
    ApplyScale(chart_, kPicture3Scale);
  }

  std::string MapPng(const MapPicture& map) override;

  DrawingSurface& Picture(int n) override { return n == 1 ? left_ : n == 2 ? right_ : chart_; }

  std::string Png() override {
    QImage sheet(kMargin * 2 + kPairSide * 2 + kGap, kMargin * 2 + kPairSide + kGap + kChartHeight,
                 QImage::Format_RGB32);
    sheet.fill(kFormGrey);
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

// A dark-to-light ramp through blue, red and yellow, whose lightness rises
// all the way, so that the map reads in grey too.
QColor Ramp(double t) {
  static constexpr std::array<std::array<double, 3>, 5> kStops{
      {{0, 0, 4}, {60, 15, 110}, {185, 55, 85}, {250, 150, 15}, {252, 255, 164}}};
  t = std::clamp(t, 0.0, 1.0) * (kStops.size() - 1);
  const auto i = std::min(static_cast<std::size_t>(t), kStops.size() - 2);
  const double f = t - static_cast<double>(i);
  auto mix = [&](int c) { return static_cast<int>(std::lround(kStops[i][c] + (kStops[i + 1][c] - kStops[i][c]) * f)); };
  return QColor(mix(0), mix(1), mix(2));
}

QString Label(double x) { return QString::number(x, 'g', 3); }

}  // namespace

std::string QtPictureOutput::MapPng(const MapPicture& map) {
  if (map.Columns <= 0 || map.Rows <= 0 || map.Values.size() != static_cast<std::size_t>(map.Columns) * map.Rows)
    return {};
  // To scale: whole cells of the same whole number of screen pixels, the
  // map's longer side near 480 pixels (a cell at least one pixel), and the
  // last column and row as wide as the part of a cell they stand for.
  const double widthCm = map.WidthCm > 0 ? map.WidthCm : map.Columns * map.CellCm;
  const double heightCm = map.HeightCm > 0 ? map.HeightCm : map.Rows * map.CellCm;
  const int cell = static_cast<int>(std::clamp(std::floor(480 * map.CellCm / std::max(widthCm, heightCm)), 1.0, 1e6));
  const double pixelsPerCm = cell / map.CellCm;
  // The screen pixels from the map's edge to the start of cell i of n; the
  // last cell is never narrower than a pixel.
  auto edge = [&](int i, int n, double sideCm) {
    if (i < n) return i * cell;
    const double last = sideCm - (n - 1) * map.CellCm;
    return (n - 1) * cell + std::max(1, static_cast<int>(std::lround(last * pixelsPerCm)));
  };
  const int width = edge(map.Columns, map.Columns, widthCm), height = edge(map.Rows, map.Rows, heightCm);
  constexpr int kTop = 40, kLeft = 20, kBar = 20, kBarGap = 20, kLabels = 110, kBottom = 60;
  const int sheetWidth = kLeft + width + kBarGap + kBar + kLabels;
  QImage sheet(sheetWidth, kTop + height + kBottom, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  double low = INFINITY, high = -INFINITY;
  for (double v : map.Values)
    if (std::isfinite(v)) {
      low = std::min(low, v);
      high = std::max(high, v);
    }
  const bool any = low <= high;
  const double span = any && high > low ? high - low : 1;
  QPainter p(&sheet);
  p.setFont(SerifFont(12));
  p.setPen(Qt::black);
  // Over the whole sheet: a narrow map would cut the title off.
  p.drawText(QRect(0, 0, sheetWidth, kTop), Qt::AlignCenter, QString::fromStdString(map.Title));
  for (int r = 0; r < map.Rows; ++r)
    for (int c = 0; c < map.Columns; ++c) {
      const double v = map.Values[static_cast<std::size_t>(r) * map.Columns + c];
      const int left = edge(c, map.Columns, widthCm), right = edge(c + 1, map.Columns, widthCm);
      const int bottom = edge(r, map.Rows, heightCm), top = edge(r + 1, map.Rows, heightCm);
      // Row 0 at the bottom, as y rises.
      const QRect where(kLeft + left, kTop + height - top, right - left, top - bottom);
      p.fillRect(where, std::isfinite(v) ? Ramp((v - low) / span) : kFormGrey);
    }
  p.drawRect(kLeft - 1, kTop - 1, width + 1, height + 1);
  // The colour bar, low at the bottom, with its ends and the unit.
  const int barLeft = kLeft + width + kBarGap;
  for (int y = 0; y < height; ++y) p.fillRect(barLeft, kTop + y, kBar, 1, Ramp(1 - (y + 0.5) / height));
  p.drawRect(barLeft - 1, kTop - 1, kBar + 1, height + 1);
  const int textLeft = barLeft + kBar + 6;
  if (any) {
    p.drawText(QRect(textLeft, kTop - 8, kLabels, 20), Qt::AlignLeft | Qt::AlignVCenter, Label(high));
    p.drawText(QRect(textLeft, kTop + height - 12, kLabels, 20), Qt::AlignLeft | Qt::AlignVCenter, Label(low));
  }
  p.drawText(QRect(textLeft, kTop + height / 2 - 30, kLabels, 60), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
             QString::fromStdString(map.Unit));
  // The scale bar: the longest of 1, 2 or 5 times a power of ten cm within a
  // third of the map's width (of 120 pixels for a narrower map, the bar
  // then reaching past it on the sheet), on the map's own scale.
  const double room = std::max(width, 120) / 3.0;
  static constexpr double kBars[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1,
                                     2,     5,     10,    20,   50,   100,  200, 500, 1000};
  double barCm = kBars[0];
  for (double c : kBars)
    if (c * pixelsPerCm <= room) barCm = c;
  const int barPixels = static_cast<int>(std::lround(barCm * pixelsPerCm));
  const int y = kTop + height + 20;
  p.fillRect(kLeft, y, barPixels, 4, Qt::black);
  p.drawText(QRect(kLeft, y + 6, barPixels + 60, 24), Qt::AlignLeft | Qt::AlignTop, Label(barCm) + " cm");
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !sheet.save(&buffer, "PNG")) return {};
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace quentra::picture

// What the headless tool looks up when it loads this module.
extern "C" __attribute__((visibility("default"))) quentra::cli::PictureOutput* quentra_create_picture_output() {
  return new quentra::picture::QtPictureOutput();
}
