#pragma once
// What a picture needs to look like the main window's: the fonts with their
// fallbacks, the classic 16-colour palette and the form's grey. Shared by the
// windows and by the headless tool's picture output, which needs no widgets.
#include <QColor>
#include <QFont>

namespace quentra {

// Fonts are sized in pixels (points at 96 dpi), so that text keeps fitting
// the pixel layout whatever dpi the screen reports.
QFont SerifFont(double points);     // "Times New Roman", else a metric twin
QFont JapaneseFont(double points);  // "メイリオ", else a CJK font with kana

// The classic 16-colour palette by index; other indices wrap into 0..15.
QColor PaletteColour(int index);

inline const QColor kFormGrey(192, 192, 192);

}  // namespace quentra
