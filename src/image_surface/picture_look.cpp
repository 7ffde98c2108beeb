/*
 * Supplies the fonts and palette colours for drawing; both font functions hand an ordered list of
 * families to FontOf, which fixes the size in pixels.
 */
#include "image_surface/picture_look.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace quentra {
namespace {

QFont FontOf(const QStringList& families, double points) {
  QFont font;
  font.setFamilies(families);
  // 9 points become 9 * 96 / 72 = 12 pixels. The lower bound of 1 matters because Qt rejects a
  // pixel size of zero or less.
  font.setPixelSize(std::max(1, qRound(points * 96.0 / 72.0)));
  return font;
}

}  // namespace

QFont SerifFont(double points) { return FontOf({"Times New Roman", "Liberation Serif", "Nimbus Roman"}, points); }

QFont JapaneseFont(double points) {
  return FontOf({"Meiryo", QStringLiteral("メイリオ"), "Noto Sans CJK JP", "Droid Sans Fallback"}, points);
}

QColor PaletteColour(int index) {
  // Red, green, blue of the PC's 16 colours in their usual order.
  static const std::array<QColor, 16> kPalette = {
      QColor(0, 0, 0),       QColor(0, 0, 128),   QColor(0, 128, 0),   QColor(0, 128, 128),
      QColor(128, 0, 0),     QColor(128, 0, 128), QColor(128, 128, 0), QColor(192, 192, 192),
      QColor(128, 128, 128), QColor(0, 0, 255),   QColor(0, 255, 0),   QColor(0, 255, 255),
      QColor(255, 0, 0),     QColor(255, 0, 255), QColor(255, 255, 0), QColor(255, 255, 255),
  };
  // Masking after the unsigned conversion keeps negative indices in range too: -1 reads entry 15,
  // and 17 reads entry 1.
  return kPalette[static_cast<std::size_t>(index) & 15];
}

}  // namespace quentra
