// The drawing model of the picture boxes, on real widgets: where user
// coordinates land, the current point, pen widths, text, persistence.
#include <QTest>
#include <memory>

#include "desktop/picture_box.h"
#include "desktop/window_look.h"
#include "image_surface/picture_layout.h"

using quentra::UserScale;
using quentra::desktop::PictureBox;

namespace {

const QColor kGround(64, 64, 64);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kYellow = qRgb(255, 255, 0);

// The stereo pictures' outer size: 6255 twips.
constexpr int kStereoOuter = 417;

std::unique_ptr<PictureBox> MakeBox(const UserScale& scale, QSize outer = {kStereoOuter, kStereoOuter}) {
  auto box = std::make_unique<PictureBox>(outer, kGround, Qt::white, quentra::SerifFont(14.25));
  quentra::ApplyScale(*box, scale);
  return box;
}

QRgb PixelAtUser(const PictureBox& box, double x, double y) {
  const QPointF p = box.ToClient(x, y);
  return box.Picture().pixel(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
}

int CountColour(const QImage& image, QRgb colour, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += image.pixel(x, y) == colour;
  return n;
}

}  // namespace

class PictureBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void userCoordinatesSpanTheClientArea_data() {
    QTest::addColumn<int>("picture");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<QPointF>("client");
    // Client areas: 413 x 413 for the stereo pair, 413 x 245 for the chart.
    QTest::newRow("left view, top-left corner") << 1 << -3000.0 << -1500.0 << QPointF(0, 0);
    QTest::newRow("left view, bottom-right corner") << 1 << 2000.0 << 3500.0 << QPointF(413, 413);
    QTest::newRow("right view, origin") << 2 << 0.0 << 0.0 << QPointF(413 * 2000.0 / 5000, 413 * 1500.0 / 5000);
    QTest::newRow("chart, bottom-right corner") << 3 << 6000.0 << 2500.0 << QPointF(413, 245);
  }
  void userCoordinatesSpanTheClientArea() {
    QFETCH(int, picture);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QPointF, client);
    const UserScale scales[] = {{}, quentra::kPicture1Scale, quentra::kPicture2Scale, quentra::kPicture3Scale};
    const QSize outer = picture == 3 ? QSize(417, 249) : QSize(kStereoOuter, kStereoOuter);
    auto box = MakeBox(scales[picture], outer);
    QCOMPARE(box->Picture().size(), outer - QSize(4, 4));
    const QPointF p = box->ToClient(x, y);
    QVERIFY2(std::abs(p.x() - client.x()) < 1e-9 && std::abs(p.y() - client.y()) < 1e-9,
             qPrintable(QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y())));
  }

  // A point lights the pixel that contains it: the top-left corner is the
  // first pixel; the bottom-right corner is just outside the last one.
  void pointLightsThePixelContainingIt() {
    auto box = MakeBox(quentra::kPicture1Scale);
    box->SetPoint(-3000, -1500, 15);
    box->SetPoint(1999.99, 3499.99, 14);
    box->SetPoint(2000, 3500, 12);
    const QImage& image = box->Picture();
    QCOMPARE(image.pixel(0, 0), kWhite);
    QCOMPARE(image.pixel(412, 412), kYellow);
    QCOMPARE(CountColour(image, kWhite, image.rect()), 1);
    QCOMPARE(CountColour(image, kYellow, image.rect()), 1);
    QCOMPARE(CountColour(image, kRed, image.rect()), 0);
  }

  void clearWipesAndPutsTheCurrentPointAtTheOrigin() {
    auto box = MakeBox(quentra::kPicture1Scale);
    box->Line(-2500, 3000, 1500, 3000, 12);
    box->MoveTo(1000, 1000);
    box->Clear();
    QCOMPARE(CountColour(box->Picture(), kRed, box->Picture().rect()), 0);
    QCOMPARE(CountColour(box->Picture(), kGround.rgb(), box->Picture().rect()),
             box->Picture().width() * box->Picture().height());

    box->LineTo(-3000, 0, 15);  // from (0, 0) to the left edge
    QCOMPARE(PixelAtUser(*box, 0, 0), kWhite);
    QCOMPARE(PixelAtUser(*box, -2000, 0), kWhite);
    QCOMPARE(PixelAtUser(*box, 200, 0), kGround.rgb());
    QCOMPARE(PixelAtUser(*box, 1000, 1000), kGround.rgb());
  }

  // Each verb leaves the current point where the next LineTo starts.
  void currentPointAfterEachVerb_data() {
    QTest::addColumn<int>("verb");
    QTest::newRow("point") << 0;
    QTest::newRow("line") << 1;
    QTest::newRow("outline box") << 2;
    QTest::newRow("filled box") << 3;
    QTest::newRow("move") << 4;
  }
  void currentPointAfterEachVerb() {
    QFETCH(int, verb);
    auto box = MakeBox(quentra::kPicture1Scale);
    const double px = 500, py = 2000;
    switch (verb) {
      case 0: box->SetPoint(px, py, 12); break;
      case 1: box->Line(-1000, 1000, px, py, 12); break;
      case 2: box->Box(-1000, 1000, px, py, 12, false); break;
      case 3: box->Box(-1000, 1000, px, py, 12, true); break;
      default: box->MoveTo(px, py); break;
    }
    box->LineTo(px, 3000, 14);  // straight down from the current point
    QCOMPARE(PixelAtUser(*box, px, 2500), kYellow);
    QCOMPARE(PixelAtUser(*box, px, 2900), kYellow);
  }

  void penWidthIsInPixels_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("1 pixel") << 1;
    QTest::newRow("2 pixels") << 2;
  }
  void penWidthIsInPixels() {
    QFETCH(int, width);
    auto box = MakeBox(quentra::kPicture1Scale);
    box->SetPenWidth(width);
    box->Line(-2500, 1000, 1500, 1000, 15);
    const int column = static_cast<int>(box->ToClient(0, 0).x());
    QCOMPARE(CountColour(box->Picture(), kWhite, QRect(column, 0, 1, box->Picture().height())), width);
    // The width stays until set again.
    box->Line(-2500, 2000, 1500, 2000, 15);
    QCOMPARE(CountColour(box->Picture(), kWhite, QRect(column, 0, 1, box->Picture().height())), 2 * width);
  }

  void boxesIncludeBothCorners() {
    auto box = MakeBox({0, 0, 413, 413});  // one unit per pixel
    box->Box(10, 20, 30, 40, 12, false);
    box->Box(100, 200, 110, 205, 14, true);
    const QImage& image = box->Picture();
    QCOMPARE(image.pixel(10, 20), kRed);
    QCOMPARE(image.pixel(30, 40), kRed);
    QCOMPARE(image.pixel(20, 20), kRed);
    QCOMPARE(image.pixel(20, 30), kGround.rgb());  // outline only
    QCOMPARE(image.pixel(31, 40), kGround.rgb());
    QCOMPARE(CountColour(image, kYellow, image.rect()), 11 * 6);
  }

  // Text sits below and right of the current point, in the box's text
  // colour, and leaves what it does not cover as it was.
  void printDrawsTextAtTheCurrentPointWithoutBackground() {
    auto box = MakeBox({0, 0, 413, 413});
    box->Box(50, 50, 250, 150, 12, true);
    box->MoveTo(100, 80);
    box->Print("Hg 20cm");
    const QImage& image = box->Picture();
    const int height = QFontMetrics(box->font()).height();
    const QRect textArea(100, 80, 150, height);
    const int white = CountColour(image, kWhite, textArea);
    QVERIFY2(white > 20, "the text is drawn in the text colour");
    QCOMPARE(CountColour(image, kWhite, image.rect()), white);  // nothing above or left of the point
    QVERIFY2(CountColour(image, kRed, textArea) > textArea.width() * textArea.height() / 2,
             "no background box behind the text");
  }

  // The picture is kept off screen: drawing made while the box was never
  // shown is there when it appears, and a hide and show changes nothing.
  void drawingPersistsAcrossShowAndHide() {
    auto box = MakeBox(quentra::kPicture1Scale);
    box->SetPenWidth(2);
    box->Line(-2500, -1000, 1500, 3000, 11);
    const QImage drawn = box->Picture().copy();
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QImage shown = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.copy(box->ClientRect()), drawn);
    QCOMPARE(shown.pixel(0, 0), qRgb(128, 128, 128));  // the sunken border
    box->hide();
    box->show();
    shown = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.copy(box->ClientRect()), drawn);
  }
};

QTEST_MAIN(PictureBoxTest)
#include "picture_box_test.moc"
