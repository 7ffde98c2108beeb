#include "desktop/window_art.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <cmath>

#include "desktop/window_look.h"

namespace quentra::desktop {
namespace {

void Arrowhead(QPainter& p, QPointF from, QPointF tip, double length = 8, double halfWidth = 3) {
  const QPointF d = tip - from;
  const double n = std::hypot(d.x(), d.y());
  if (n == 0) return;
  const QPointF u = d / n;
  const QPointF v(-u.y(), u.x());
  const QPointF base = tip - u * length;
  p.save();
  p.setBrush(p.pen().color());
  p.drawPolygon(QPolygonF{tip, base + v * halfWidth, base - v * halfWidth});
  p.restore();
}

void Arrow(QPainter& p, QPointF from, QPointF tip) {
  p.drawLine(from, tip);
  Arrowhead(p, from, tip);
}

void DoubleArrow(QPainter& p, QPointF a, QPointF b) {
  p.drawLine(a, b);
  Arrowhead(p, b, a, 7, 2.5);
  Arrowhead(p, a, b, 7, 2.5);
}

// A small eye seen from the side of the drawing: an almond with its pupil.
void Eye(QPainter& p, QPointF centre) {
  QPainterPath lids;
  lids.moveTo(centre + QPointF(-9, 0));
  lids.quadTo(centre + QPointF(0, -8), centre + QPointF(9, 0));
  lids.quadTo(centre + QPointF(0, 8), centre + QPointF(-9, 0));
  p.save();
  p.setBrush(Qt::white);
  p.drawPath(lids);
  p.setBrush(Qt::black);
  p.drawEllipse(centre, 2.6, 2.6);
  p.restore();
}

// The oblique view: x to the right, depth (away from the viewer) up and to
// the right at 45 degrees and foreshortened, height upwards. Scene cm.
struct Oblique {
  QPointF Origin;  // the middle of the phantom's top face
  double Scale;    // pixels per cm across and up
  double Depth;    // pixels per cm along the receding diagonal
  QPointF operator()(double x, double y, double z) const {
    const double d = Depth * y / std::sqrt(2.0);
    return {Origin.x() + Scale * x + d, Origin.y() - Scale * z - d};
  }
};

// Where the texts stand; the drawing's leader lines start at some of them.
const QPointF kFocus(362, 24);
const QPointF kLeftEye(112, 230), kRightEye(158, 230);
const QPointF kFieldLabel(468, 112);
const QPointF kPhantomLabel(462, 198);
constexpr double kDimensionX = 287;  // the focus-surface distance's arrow
constexpr double kDimensionY = 266;  // the eye separation's arrow

QString Translated(const char* text) { return QCoreApplication::translate("Diagram", text); }

}  // namespace

std::vector<DiagramLabel> GeometryDiagramLabels() {
  // Names in the Japanese face, sizes in the serif face.
  const QFont japanese = JapaneseFont(11.25);
  const QFont serif = SerifFont(11.25);
  const auto at = [](QPointF topLeft, Qt::Alignment align) {
    return align & Qt::AlignRight ? QRectF(topLeft - QPointF(200, 0), QSizeF(200, 30))
                                  : QRectF(topLeft, QSizeF(200, 30));
  };
  const auto name = [&](QPointF topLeft, const char* text) {
    return DiagramLabel{Translated(text), japanese, at(topLeft, Qt::AlignLeft), Qt::AlignLeft};
  };
  // A size that has grown in translation past the picture's right edge is
  // moved back onto it.
  const auto size = [&](QPointF topLeft, const char* text, Qt::Alignment align = Qt::AlignLeft) {
    DiagramLabel label{Translated(text), serif, at(topLeft, align), align};
    const double over =
        QFontMetricsF(serif).boundingRect(label.Box, align | Qt::AlignTop, label.Text).right() - (kDiagramWidth - 2);
    if (over > 0) label.Box.translate(-std::ceil(over), 0);
    return label;
  };
  return {
      name(kFocus + QPointF(10, -16), QT_TRANSLATE_NOOP("Diagram", "X線")),
      size(QPointF(kDimensionX - 4, 76), QT_TRANSLATE_NOOP("Diagram", "FSD = 80cm"), Qt::AlignRight),
      size(kFieldLabel, QT_TRANSLATE_NOOP("Diagram", "20×20cm")),
      name(kPhantomLabel, QT_TRANSLATE_NOOP("Diagram", "ファントム")),
      size(kPhantomLabel + QPointF(0, 22), QT_TRANSLATE_NOOP("Diagram", "30×30×20cm")),
      name(kLeftEye + QPointF(-8, 7), QT_TRANSLATE_NOOP("Diagram", "左")),
      name(kRightEye + QPointF(-8, 7), QT_TRANSLATE_NOOP("Diagram", "右")),
      size(QPointF((kLeftEye.x() + kRightEye.x()) / 2 - 16, kDimensionY + 5), QT_TRANSLATE_NOOP("Diagram", "10cm")),
      size(QPointF(180, 184), QT_TRANSLATE_NOOP("Diagram", "100cm")),
      name(QPointF(46, 220), QT_TRANSLATE_NOOP("Diagram", "視点")),
  };
}

QImage ProgramIconImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Drawn on the 32-pixel grid and scaled, so that the installed icons are
  // the window's icon, only sharper.
  if (size != 32) p.scale(size / 32.0, size / 32.0);
  p.setPen(Qt::NoPen);
  const QPointF apex(16, 3), left(2, 25), front(18, 30), right(30, 23);
  p.setBrush(QColor(200, 200, 200));
  p.drawPolygon(QPolygonF{apex, left, front});
  p.setBrush(QColor(120, 120, 120));
  p.drawPolygon(QPolygonF{apex, front, right});
  // The ridge kept inside the pyramid's outline, so that drawn large it does
  // not stick out above the apex or below the front corner.
  QPainterPath outline;
  outline.addPolygon(QPolygonF{apex, left, front, right});
  p.setClipPath(outline);
  p.setPen(QPen(QColor(230, 230, 230), 1));
  p.drawLine(apex, front);
  return image;
}

QIcon ProgramIcon() { return QIcon(QPixmap::fromImage(ProgramIconImage())); }

QImage NoteSheetImage() {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(kFormGrey);
  QPainter p(&image);
  const QPolygon sheet{QPoint(6, 2), QPoint(21, 2), QPoint(27, 8), QPoint(27, 29), QPoint(6, 29)};
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(128, 128, 128));
  p.drawPolygon(sheet.translated(2, 2));  // its shadow
  p.setBrush(Qt::white);
  p.setPen(Qt::black);
  p.drawPolygon(sheet);
  p.setBrush(QColor(192, 192, 192));
  p.drawPolygon(QPolygon{QPoint(21, 2), QPoint(21, 8), QPoint(27, 8)});
  p.setPen(QColor(255, 0, 0));
  p.drawLine(10, 4, 10, 27);
  p.setPen(QColor(0, 0, 192));
  for (int y = 11; y <= 26; y += 3) p.drawLine(12, y, y < 12 ? 19 : 24, y);
  return image;
}

QImage GeometryDiagram() {
  QImage image(kDiagramWidth, kDiagramHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QPen solid(Qt::black, 1.2);
  QPen dashed(Qt::black, 1.0, Qt::DashLine);
  const QPen thin(Qt::black, 0.8);
  p.setPen(solid);

  // The phantom: 30 x 30 cm across, 20 cm high, its top face at height 0.
  const Oblique at{QPointF(362, 146), 4.5, 3.1};
  const auto corner = [&](int sx, int sy, int sz) { return at(15.0 * sx, 15.0 * sy, sz ? -20.0 : 0.0); };
  // Top face and the two faces turned to the viewer.
  p.drawPolygon(QPolygonF{corner(-1, -1, 0), corner(1, -1, 0), corner(1, 1, 0), corner(-1, 1, 0)});
  p.drawLine(corner(-1, -1, 0), corner(-1, -1, 1));
  p.drawLine(corner(1, -1, 0), corner(1, -1, 1));
  p.drawLine(corner(1, 1, 0), corner(1, 1, 1));
  p.drawLine(corner(-1, -1, 1), corner(1, -1, 1));
  p.drawLine(corner(1, -1, 1), corner(1, 1, 1));
  // The three edges behind the box meet in its far lower left corner.
  p.setPen(dashed);
  p.drawLine(corner(-1, 1, 1), corner(-1, 1, 0));
  p.drawLine(corner(-1, 1, 1), corner(1, 1, 1));
  p.drawLine(corner(-1, 1, 1), corner(-1, -1, 1));

  // The beam: from the focus straight down onto the middle of the top face,
  // opened to the 20 x 20 cm field there.
  const QPointF centre = at(0, 0, 0);
  const QPointF focus = kFocus;
  const QPointF field[4] = {at(-10, -10, 0), at(10, -10, 0), at(10, 10, 0), at(-10, 10, 0)};
  p.setPen(solid);
  p.drawPolygon(field, 4);
  p.setPen(thin);
  for (const QPointF& c : field) p.drawLine(focus, c);
  p.setPen(solid);
  Arrow(p, focus, centre);
  p.setBrush(Qt::black);
  p.drawEllipse(focus, 3.0, 3.0);
  p.setBrush(Qt::NoBrush);

  // The focus-surface distance, measured beside the beam down to the level
  // of the top face.
  const double dimX = kDimensionX;
  const QPointF topLevel(294, centre.y());  // on the top face's left edge
  p.setPen(thin);
  p.drawLine(focus + QPointF(-6, 0), QPointF(dimX - 5, focus.y()));
  p.drawLine(topLevel + QPointF(-2, 0), QPointF(dimX - 5, topLevel.y()));
  DoubleArrow(p, QPointF(dimX, focus.y()), QPointF(dimX, topLevel.y()));

  // The viewpoint, left of and in front of the box: the two eyes 10 cm apart,
  // their lines of sight meeting on the phantom.
  const QPointF leftEye = kLeftEye, rightEye = kRightEye;
  const QPointF target = at(-10, -15, -2);
  p.setPen(solid);
  for (const QPointF& eye : {leftEye, rightEye}) {
    const QPointF d = target - eye;
    Arrow(p, eye + d * (12.0 / std::hypot(d.x(), d.y())), target);
  }
  Eye(p, leftEye);
  Eye(p, rightEye);
  p.setPen(thin);
  const double dimY = kDimensionY;
  p.drawLine(QPointF(leftEye.x(), dimY - 4), QPointF(leftEye.x(), dimY + 4));
  p.drawLine(QPointF(rightEye.x(), dimY - 4), QPointF(rightEye.x(), dimY + 4));
  DoubleArrow(p, QPointF(leftEye.x(), dimY), QPointF(rightEye.x(), dimY));

  // The lines from the field's edge and from the phantom's label to what
  // they name.
  const QPointF fieldEdge = (field[1] + field[2]) / 2;
  p.setPen(thin);
  p.drawLine(fieldEdge, kFieldLabel + QPointF(-2, 10));
  p.drawLine(kPhantomLabel + QPointF(-3, 10), at(15, -5, -12));
  p.setPen(Qt::black);
  for (const DiagramLabel& label : GeometryDiagramLabels()) {
    p.setFont(label.Font);
    p.drawText(label.Box, label.Alignment | Qt::AlignTop, label.Text);
  }
  return image;
}

}  // namespace quentra::desktop
