#pragma once
// The stereo pair and the spectrum chart of a headless run, drawn through
// the same surfaces as the main window's picture boxes and saved as one PNG.
#include <memory>
#include <string>

#include "run_state/ports.h"

namespace quentra::cli {

class PictureOutput {
 public:
  virtual ~PictureOutput() = default;
  // Picture1, Picture2 or Picture3 (n = 1..3), with their user coordinates set.
  virtual DrawingSurface& Picture(int n) = 0;
  // The picture as PNG bytes, for the output file; empty when it cannot be
  // encoded.
  virtual std::string Png() = 0;
};

// Nothing, with the reason in `why`, when this build has no window toolkit
// or its picture module cannot be loaded.
std::unique_ptr<PictureOutput> CreatePictureOutput(std::string& why);

}  // namespace quentra::cli
