#pragma once
// The stereo pair and the spectrum chart of a headless run, drawn through
// the same surfaces as the main window's picture boxes and saved as one PNG.
#include <memory>
#include <string>
#include <vector>

#include "run_state/ports.h"

namespace quentra::cli {

// A map of values over a grid of square cells, for a picture with a colour
// bar and a scale bar: cell (column, row) at values[row * columns + column],
// row 0 at the bottom. A value that is not finite is drawn as no value. The
// map spans widthCm by heightCm, so that the last column and the last row
// may be cut short (0: whole cells); it is drawn to scale.
struct MapPicture {
  int Columns = 0, Rows = 0;
  std::vector<double> Values;
  double CellCm = 1;
  double WidthCm = 0, HeightCm = 0;
  std::string Title;  // above the map
  std::string Unit;   // beside the colour bar
};

class PictureOutput {
 public:
  virtual ~PictureOutput() = default;
  // Picture1, Picture2 or Picture3 (n = 1..3), with their user coordinates set.
  virtual DrawingSurface& Picture(int n) = 0;
  // The picture as PNG bytes, for the output file; empty when it cannot be
  // encoded.
  virtual std::string Png() = 0;
  // A map as PNG bytes; empty when it cannot be encoded.
  virtual std::string MapPng(const MapPicture& map) = 0;
};

// Nothing, with the reason in `why`, when this build has no window toolkit
// or its picture module cannot be loaded.
std::unique_ptr<PictureOutput> CreatePictureOutput(std::string& why);

}  // namespace quentra::cli
