#pragma once
// Pictures that the program draws for itself: the window icon, the note
// sheet of the counters panel, and the set-up diagram of the geometry window.
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QRectF>
#include <QString>
#include <vector>

namespace quentra::desktop {

// A grey pyramid on black, 32 x 32 in the windows; the desktop's menus get
// it drawn larger (size x size).
QImage ProgramIconImage(int size = 32);
QIcon ProgramIcon();

// 32 x 32: a written sheet with a folded corner on the window grey.
QImage NoteSheetImage();

// The set-up in an oblique view, black on white, 554 x 295 pixels: phantom,
// beam, field and the two eye points with their distances.
QImage GeometryDiagram();
inline constexpr int kDiagramWidth = 554;   // 8316 twips
inline constexpr int kDiagramHeight = 295;  // 4425 twips

// A text of the diagram, in the current language: drawn in `box` with
// `alignment`, at the box's top.
struct DiagramLabel {
  QString Text;
  QFont Font;
  QRectF Box;
  Qt::Alignment Alignment;
};
std::vector<DiagramLabel> GeometryDiagramLabels();

}  // namespace quentra::desktop
