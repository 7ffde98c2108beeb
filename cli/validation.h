#pragma once
// quentra-sim validate: the simulation against independent references
// (Beer-Lambert transmission, the angular densities the tables imply,
// published attenuation coefficients and reference spectra).
#include <cstdio>
#include <string>

namespace quentra::cli {

// Runs every check with the data files of `dataDirectory` (empty: the
// working directory; Air.dat is read from there too) and prints a Markdown
// table, then where the model is known to differ. Returns 0 when every
// check passes, 1 otherwise. A missing or broken data file throws
// DataFileError before any check runs.
int RunValidation(const std::string& dataDirectory, std::FILE* out);

}  // namespace quentra::cli
