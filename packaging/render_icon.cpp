// Build-time tool: writes the program's icon as a square PNG of the given
// size, for the desktop's icon theme. The icon is shapes on an image, which
// need neither a display nor an application object.
#include <QImage>
#include <QSaveFile>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "desktop/window_art.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SIZE OUTPUT.png\n", argv[0]);
    return 2;
  }
  char* end = nullptr;
  const long size = std::strtol(argv[1], &end, 10);
  if (end == argv[1] || *end != '\0' || size < 16 || size > 1024) {
    std::fprintf(stderr, "%s: size \"%s\" is not a whole number of pixels from 16 to 1024\n", argv[0], argv[1]);
    return 2;
  }
  const QString output = QString::fromLocal8Bit(argv[2]);
  const QImage icon = quentra::desktop::ProgramIconImage(static_cast<int>(size));
  // Whole or not at all: a stopped build leaves no half-written icon that
  // looks up to date.
  QSaveFile file(output);
  if (!file.open(QIODevice::WriteOnly) || !icon.save(&file, "PNG") || !file.commit()) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 1;
  }
  return 0;
}
