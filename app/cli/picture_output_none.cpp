/*
 * Answers a request for picture output with null and a reason, for builds without Qt.
 */
#include "cli/picture_output.h"

namespace quentra::cli {

std::unique_ptr<PictureOutput> CreatePictureOutput(std::string& why) {
  why = "this build of quentra-sim has no picture output (built without Qt)";
  return nullptr;
}

}  // namespace quentra::cli
