#pragma once
// quentra-sim validate: the simulation against independent references
// (Beer-Lambert transmission, the angular densities the tables imply,
// published attenuation coefficients and reference spectra).
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "physics_data/physics_tables.h"
#include "physics_data/random_generator.h"

namespace quentra {
struct PhysicsSetUp;
}

namespace quentra::cli {

// Runs every check with the data files of `dataDirectory` (empty: the
// working directory; Air.dat is read from there too) and prints a Markdown
// table, then where the model is known to differ. Returns 0 when every
// check passes, 1 otherwise. A missing or broken data file throws
// DataFileError before any check runs.
int RunValidation(const std::string& dataDirectory, std::FILE* out);

// The primary fraction Beer-Lambert expects through the phantom: the
// program's attenuation over the set-up's spectrum (from 5 keV) and a grid of
// the field's entry points. Open to tests of other batches.
double BeerLambertTransmission(const PhysicsSetUp& setup);

// ---- the scattering-angle rows, open to tests ----

inline constexpr int kAngleSamples = 200000;
inline constexpr int kAngleBins = 40;  // in cos theta, from -1 to 1
inline constexpr double kMinPValue = 0.001;

struct ChiSquare {
  double value;
  int dof;
  double p;
};

// The cos theta bin of an angle, bin j spanning [-1 + j w, -1 + (j + 1) w].
int AngleBin(double cosTheta);

// The chance of each cos theta bin for one scattering at E keV. Incoherent:
// from the Klein-Nishina density thinned by S(x) / S_max. Coherent: exactly
// as the sampler gives it when each number it draws is one of the
// generator's 16384 values, all equally likely and independent.
std::array<double, kAngleBins> IncoherentBinProbabilities(const PhysicsTables& t, double E);
std::array<double, kAngleBins> CoherentBinProbabilities(const PhysicsTables& t, double E);

// Pearson's chi-square of `counts` against `p` times `total`.
ChiSquare PearsonTest(const std::array<std::int64_t, kAngleBins>& counts, const std::array<double, kAngleBins>& p,
                      double total);

// Draws `samples` scattering angles at E keV and counts them in cos theta bins.
std::array<std::int64_t, kAngleBins> SampleAngleHistogram(const PhysicsTables& t,
                                                          DrawSlots<LaggedFibonacciGenerator>& draw, bool incoherent,
                                                          double E, int samples);

// One row's test: the histogram of `samples` angles against the bin
// probabilities above.
ChiSquare ScatterAngleTest(const PhysicsTables& t, DrawSlots<LaggedFibonacciGenerator>& draw, bool incoherent, double E,
                           int samples);

}  // namespace quentra::cli
