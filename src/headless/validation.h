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
#include "run_state/counts.h"
#include "run_state/scene_geometry.h"
#include "xray_source/beam_quality.h"

namespace quentra {
struct PhysicsSetUp;
}

namespace quentra {

// Runs every check with the data files of `dataDirectory` (empty: the
// working directory; Air.dat is read from there too) and prints a Markdown
// table, then where the model is known to differ. Returns 0 when every
// check passes, 1 otherwise. A missing or broken data file throws
// DataFileError before any check runs.
int RunValidation(const std::string& dataDirectory, std::FILE* out);

// The primary fraction Beer-Lambert expects through the phantom of the
// geometry (the desktop program's by default): the program's attenuation
// over the set-up's spectrum (from 5 keV) and a grid of the field's entry
// points, each path running until the straight line leaves the phantom.
// Open to tests of other batches.
double BeerLambertTransmission(const PhysicsSetUp& setup, const Geometry& geometry = {});

// ---- the fine generator's transmission rows, open to tests ----

// The threads the fine batches run on: the machine's, at most 8, at least 1.
unsigned FineBatchThreads();

// The counts of photons 0 .. photons - 1 of the fine generator at `seed` on
// the set-up, split into `threads` ranges of consecutive photons, one thread
// each. Photon i's history depends on the seed and i alone, so the counts
// are the same on any number of threads. A thread that cannot be started
// leaves its range to the calling thread; a failing history rethrows here.
Counts FineBatchCounts(const PhysicsSetUp& setup, std::uint64_t seed, std::uint64_t photons, unsigned threads);

// A run's primary fraction Transmitted / Incident against an expected one,
// with the binomial standard error of the observed fraction from the run's
// own counts. It agrees when the two lie within 4 standard errors; with no
// photon through (or every one) the error is 0, and only an equal
// expectation agrees.
struct FractionAgreement {
  double Observed, StandardError, Expected, Z;
  bool Agrees;
};
FractionAgreement TransmissionAgreement(const Counts& counts, double expected);

// The photons a transmission row sends: enough that Beer-Lambert expects at
// least kLeastExpectedPrimaries through, at least kTransmissionRowPhotons,
// rounded up to a multiple of 100000; 0 when that would be more than
// kMostTransmissionRowPhotons (the row then cannot mean anything).
inline constexpr double kLeastExpectedPrimaries = 400;
inline constexpr std::uint64_t kTransmissionRowPhotons = 400000;
inline constexpr std::uint64_t kMostTransmissionRowPhotons = 200000000;
std::uint64_t TransmissionRowPhotons(double expected);

// ---- the scattering-angle rows, open to tests ----

inline constexpr int kAngleSamples = 200000;
inline constexpr int kAngleBins = 40;  // in cos theta, from -1 to 1
inline constexpr double kMinPValue = 0.001;

struct ChiSquare {
  double Value;
  int Dof;
  double P;
};

// The cos theta bin of an angle, bin j spanning [-1 + j w, -1 + (j + 1) w].
int AngleBin(double cosTheta);

// The chance of each cos theta bin for one scattering at E keV. Incoherent:
// from the Klein-Nishina density thinned by S(x) / S_max. Coherent: exactly
// as the sampler gives it when each number it draws is one of the
// generator's 16384 values, all equally likely and independent.
std::array<double, kAngleBins> IncoherentBinProbabilities(const PhysicsTables& t, double E);
std::array<double, kAngleBins> CoherentBinProbabilities(const PhysicsTables& t, double E);

// The coherent bins as the sampler gives them when its numbers are
// continuous (the fine generator's 53 bits): the Thomson factor times the
// density in x that linear inversion of the cumulative form-factor table
// gives, which is constant within each grid interval.
std::array<double, kAngleBins> CoherentDensityBinProbabilities(const PhysicsTables& t, double E);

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

// The same on the fine generator: `samples` angles from the numbers of its
// photon index 0 at `seed`.
std::array<std::int64_t, kAngleBins> SampleFineAngleHistogram(const PhysicsTables& t, std::uint64_t seed,
                                                              bool incoherent, double E, int samples);

// The fine row's test: the histogram against the continuous densities
// (IncoherentBinProbabilities, CoherentDensityBinProbabilities).
ChiSquare FineScatterAngleTest(const PhysicsTables& t, std::uint64_t seed, bool incoherent, double E, int samples);

// ---- beam quality against published figures, open to tests ----

// The narrow-beam quality of the model's spectrum at `kv` (150 and above
// run at 149.5) through `totalAluminiumMm` of aluminium and nothing else.
BeamQuality QualityThroughAluminium(const PhysicsTables& t, const AirTable& air, double kv, double totalAluminiumMm);

// The total aluminium, mm, that gives the model's beam at `kv` the first
// half-value layer `hvl1MmAl`, as a standard radiation quality is set up:
// aluminium is added until HVL1 reaches the quality's. Aluminium only
// hardens the beam, so the answer is found by bisection between 0 and
// kMostTotalAluminiumMm, to 1e-6 mm; NaN when that range does not reach
// the target.
inline constexpr double kMostTotalAluminiumMm = 20;
double TotalAluminiumForHvl1(const PhysicsTables& t, const AirTable& air, double kv, double hvl1MmAl);

// The RQR qualities of IEC 61267 as a Markdown table: each one's published
// voltage, HVL1 and homogeneity coefficient, the total aluminium that
// gives the model's beam that HVL1, and the homogeneity it then has.
void PrintRadiationQualities(std::FILE* out, const PhysicsTables& t, const AirTable& air);

}  // namespace quentra
