/*
 * Yields a null picture output, leaving no surfaces to draw on.
 */
#include "cli/picture_output.h"

namespace quentra::cli {

std::unique_ptr<PictureOutput> CreatePictureOutput() { return nullptr; }

}  // namespace quentra::cli
