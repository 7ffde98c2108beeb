#pragma once
// The stereo pair and the spectrum chart of a headless run, drawn through
// the same surfaces as the main window's picture boxes and saved as one PNG.
#include <memory>
#include <string>

#include "control/ports.h"

namespace quentra::cli {

class PictureOutput {
 public:
  virtual ~PictureOutput() = default;
  // Picture1, Picture2 or Picture3 (n = 1..3), with their user coordinates set.
  virtual DrawingSurface& Picture(int n) = 0;
  // Writes the PNG; false when the file cannot be written.
  virtual bool Save(const std::string& path) = 0;
};

// Nothing, with the reason in `why`, when this build has no window toolkit
// or its picture module cannot be loaded.
std::unique_ptr<PictureOutput> CreatePictureOutput(std::string& why);

}  // namespace quentra::cli
