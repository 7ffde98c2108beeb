#include "headless/validation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "headless/headless_run.h"
#include "headless/headless_run_state.h"
#include "numerics/table_search.h"
#include "physics_data/data_files.h"
#include "run_setup/run_setup.h"
#include "run_state/run_state.h"
#include "run_state/scene_geometry.h"
#include "transport/headless_tracer.h"
#include "transport/interaction_physics.h"
#include "transport/photon_batch.h"
#include "transport/photon_draws.h"
#include "xray_source/beam_quality.h"
#include "xray_source/spectrum_model.h"

namespace quentra {
namespace {

constexpr const char* kValidationClock = "12:34:56";
// The fine generator's rows draw from fixed seeds, so that they give the
// same table every time (and on any number of threads).
constexpr std::uint64_t kFineTransmissionSeed = 20240;
constexpr std::uint64_t kFineAngleSeed = 20241;
// The program's own generator at the low voltages: one run warmed up by
// the validation's clock, of at most this many photons (it runs on one
// thread), so that its figures do not depend on the machine either.
constexpr std::uint64_t kProgramGeneratorPhotons = 4000000;
constexpr int kTransmissionPhotons = 400000;
constexpr int kFieldGrid = 200;          // midpoints per side of the field
constexpr double kMinExpectedCount = 5;  // chi-square bins are merged up to this

std::string Format(const char* format, ...) {
  char buf[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

struct Check {
  std::string Name, Reference, Program, Tolerance;
  bool Pass;
};

// The tube settings of a check as entries.
TubeReadings Tube(const char* kv, const char* inherent, const char* al, const char* cu) {
  return {EntryReading::Of(kv), EntryReading::Of(inherent), EntryReading::Of(al), EntryReading::Of(cu)};
}

}  // namespace

// ---- a) transmitted primaries against Beer-Lambert ----

// An unscattered photon goes straight from the focus through its entry
// point until it leaves the phantom: through the exit face after
// thickness / cos(theta) cm of tissue, or through a side first where the
// beam spreads past it (never in the desktop program's geometry: by z = 20
// the entry offsets have grown by 100/80, to at most 12.5 cm, inside the
// 15 cm sides). The field is sampled on a grid of kFieldGrid by kFieldGrid
// points.
double BeerLambertTransmission(const PhysicsSetUp& setup, const Geometry& geometry) {
  const double inf = std::numeric_limits<double>::infinity();
  const double fsd = geometry.FocusSurfaceDistance;
  std::vector<double> path(kFieldGrid * kFieldGrid);
  const double stepX = geometry.FieldWidth / kFieldGrid, stepY = geometry.FieldHeight / kFieldGrid;
  for (int a = 0; a < kFieldGrid; ++a)
    for (int b = 0; b < kFieldGrid; ++b) {
      const double x = -0.5 * geometry.FieldWidth + (a + 0.5) * stepX;
      const double y = -0.5 * geometry.FieldHeight + (b + 0.5) * stepY;
      const double focusDistance = std::sqrt(x * x + y * y + fsd * fsd);
      const double cosTheta = fsd / focusDistance;
      // Along the flight, x grows by x / focusDistance per cm, y likewise.
      const double toSideX =
          x != 0 ? (0.5 * geometry.PhantomWidth - std::fabs(x)) / (std::fabs(x) / focusDistance) : inf;
      const double toSideY =
          y != 0 ? (0.5 * geometry.PhantomHeight - std::fabs(y)) / (std::fabs(y) / focusDistance) : inf;
      path[a * kFieldGrid + b] = std::min({geometry.Thickness / cosTheta, toSideX, toSideY});
    }
  double weighted = 0, weight = 0;
  // Bins below 5 keV are drawn again, so the spectrum counts from bin 10.
  for (int k = 10; k <= setup.SpectrumTopBin; ++k) {
    const double p = setup.SpectrumBins[k];
    if (!(p > 0)) continue;
    const double mu = TissueCoefficients(setup.Tables, 0.5 * k).Total;
    double field = 0;
    for (double l : path) field += std::exp(-mu * l);
    weighted += p * field / static_cast<double>(path.size());
    weight += p;
  }
  return weighted / weight;
}

unsigned FineBatchThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 8u); }

Counts FineBatchCounts(const PhysicsSetUp& setup, std::uint64_t seed, std::uint64_t photons, unsigned threads) {
  RunOutcome outcome;
  RunPhotonRange(setup, seed, {0, photons}, std::max(threads, 1u), nullptr, outcome);
  return outcome.Counters;
}
FractionAgreement TransmissionAgreement(const Counts& c, double expected) {
  const double n = static_cast<double>(c.Incident);
  const double observed = n > 0 ? c.Transmitted / n : 0;
  const double se = n > 0 ? std::sqrt(observed * (1 - observed) / n) : 0;
  const double d = observed - expected;
  const double z = se > 0 ? d / se : (d == 0 ? 0 : std::copysign(HUGE_VAL, d));
  return {observed, se, expected, z, n > 0 && std::fabs(d) <= 4 * se};
}

std::uint64_t TransmissionRowPhotons(double expected) {
  if (!(expected > 0)) return 0;
  const double wanted = std::ceil(kLeastExpectedPrimaries / expected / 100000) * 100000;
  if (!(wanted <= static_cast<double>(kMostTransmissionRowPhotons))) return 0;
  return std::max(kTransmissionRowPhotons, static_cast<std::uint64_t>(wanted));
}

namespace {

Check TransmissionCheck(const std::string& dataDirectory, const char* kv, const char* inherent, const char* al,
                        const char* cu) {
  const std::string name = Format("transmitted primary fraction, %s kV, %s + %s mm Al, %s mm Cu", kv, inherent, al, cu);
  // A fixed clock, so that the validation draws the same numbers every time.
  HeadlessRunRequest request;
  request.Data.Directory = dataDirectory;
  request.Generator.Clock = kValidationClock;
  request.Photons.Count = std::to_string(kTransmissionPhotons);
  request.Tube = Tube(kv, inherent, al, cu);
  std::optional<HeadlessRun> run;
  try {
    run.emplace(request);
  } catch (const RunInputError&) {
    return {name, "-", "no usable spectrum", "-", false};
  }
  const Counts c = run->Run().Counters;
  const double n = static_cast<double>(c.Incident);
  const double observed = c.Transmitted / n;
  const double expected = BeerLambertTransmission(run->State().SetUp);
  const double tolerance = 4 * std::sqrt(n * expected * (1 - expected)) / n;
  return {name, Format("Beer–Lambert, program's μ over spectrum and field: %.6f", expected),
          Format("%.6f (%lld of %lld)", observed, static_cast<long long>(c.Transmitted),
                 static_cast<long long>(c.Incident)),
          Format("±%.6f (4σ binomial)", tolerance), std::fabs(observed - expected) <= tolerance};
}

// The tube settings of a transmission row.
struct TubeSetting {
  const char *Kv, *Inherent, *Al, *Cu;
};
// From 100 down to 25 kV, where Beer-Lambert lets through some 1e-2 down to
// 7e-6 of the primaries; no added aluminium below 100 kV.
constexpr TubeSetting kFineTransmissionSettings[] = {
    {"100", "2.5", "1", "0"}, {"50", "2.5", "0", "0"}, {"30", "2.5", "0", "0"}, {"25", "2.5", "0", "0"}};
// Where the program's own generator falls short.
constexpr TubeSetting kProgramShortfallSettings[] = {{"30", "2.5", "0", "0"}, {"25", "2.5", "0", "0"}};

std::string SettingName(const TubeSetting& s) {
  return Format("%s kV, %s + %s mm Al, %s mm Cu", s.Kv, s.Inherent, s.Al, s.Cu);
}

// The set-up of a setting, on tables read before; nothing when the tube
// settings are refused.
std::unique_ptr<HeadlessRun> SetUpOf(const PhysicsTables& tables, const std::string& dataDirectory,
                                     const TubeSetting& s) {
  HeadlessRunRequest request;
  request.Data = DataSource{dataDirectory, &tables};
  request.Generator.Clock = kValidationClock;
  request.Tube = Tube(s.Kv, s.Inherent, s.Al, s.Cu);
  try {
    return std::make_unique<HeadlessRun>(request);
  } catch (const RunInputError&) {
    return nullptr;
  }
}

std::string ObservedText(const FractionAgreement& a, const Counts& c) {
  return Format("%#.4g ± %.2g (%lld of %lld)", a.Observed, a.StandardError, static_cast<long long>(c.Transmitted),
                static_cast<long long>(c.Incident));
}

Check FineTransmissionCheck(const PhysicsTables& tables, const std::string& dataDirectory, const TubeSetting& s) {
  const std::string name = "transmitted primary fraction, fine generator, " + SettingName(s);
  const std::unique_ptr<HeadlessRun> run = SetUpOf(tables, dataDirectory, s);
  if (!run) return {name, "-", "no usable spectrum", "-", false};
  const PhysicsSetUp& setup = run->State().SetUp;
  const double expected = BeerLambertTransmission(setup);
  const std::string reference = Format("Beer–Lambert, program's μ over spectrum and field: %#.5g", expected);
  const std::string tolerance = "±4σ, σ binomial from the observed fraction";
  const std::uint64_t photons = TransmissionRowPhotons(expected);
  if (photons == 0)
    return {name, reference,
            Format("not run: fewer than %.0f primaries expected through in %llu photons", kLeastExpectedPrimaries,
                   static_cast<unsigned long long>(kMostTransmissionRowPhotons)),
            tolerance, false};
  const Counts c = FineBatchCounts(setup, kFineTransmissionSeed, photons, FineBatchThreads());
  const FractionAgreement a = TransmissionAgreement(c, expected);
  return {name, reference, Format("%s, z = %+.2f", ObservedText(a, c).c_str(), a.Z), tolerance, a.Agrees};
}

// The program's own generator on the photons of the fine row, as a seeded
// run on fixed streams: a line of the known differences.
std::string ProgramShortfall(const PhysicsTables& tables, const std::string& dataDirectory, const TubeSetting& s) {
  const std::unique_ptr<HeadlessRun> run = SetUpOf(tables, dataDirectory, s);
  if (!run) return SettingName(s) + ": no usable spectrum";
  const double expected = BeerLambertTransmission(run->State().SetUp);
  const std::uint64_t photons = std::min(TransmissionRowPhotons(expected), kProgramGeneratorPhotons);
  if (photons == 0) return SettingName(s) + ": too few primaries expected through to say";
  HeadlessRunRequest request;
  request.Data = DataSource{dataDirectory, &tables};
  request.Generator.Clock = kValidationClock;
  request.Tube = Tube(s.Kv, s.Inherent, s.Al, s.Cu);
  request.Photons.Count = std::to_string(photons);
  const RunOutcome outcome = HeadlessRun(request).Run();
  const FractionAgreement a = TransmissionAgreement(outcome.Counters, expected);
  return Format("%s: %s against Beer–Lambert %.4g, z = %+.1f (%.2f of it)", SettingName(s).c_str(),
                ObservedText(a, outcome.Counters).c_str(), expected, a.Z, a.Observed / expected);
}

// ---- b) scattering angles against the densities the tables imply ----

// Five-point Gauss-Legendre on [a, b]: ample for the smooth incoherent
// density on short pieces.
template <class F>
double Integrate(F&& f, double a, double b) {
  static constexpr double kNodes[] = {0.0, 0.5384693101056831, -0.5384693101056831, 0.9061798459386640,
                                      -0.9061798459386640};
  static constexpr double kWeights[] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665, 0.2369268850561891,
                                        0.2369268850561891};
  if (!(b > a)) return 0;
  const double half = 0.5 * (b - a), mid = 0.5 * (a + b);
  double sum = 0;
  for (int i = 0; i < 5; ++i) sum += kWeights[i] * f(mid + half * kNodes[i]);
  return sum * half;
}

// Integral of f over [a, b] in pieces split at the momentum grid points,
// where the tables' linear interpolation bends, each piece halved `split`
// times over.
template <class F>
double IntegrateOverGrid(const PhysicsTables& t, F&& f, double a, double b, int split) {
  std::vector<double> cuts{a};
  for (int k = 1; k <= 45; ++k)
    if (t.MomentumGrid[k] > a && t.MomentumGrid[k] < b) cuts.push_back(t.MomentumGrid[k]);
  if (kMomentumPlateau > a && kMomentumPlateau < b) cuts.push_back(kMomentumPlateau);
  cuts.push_back(b);
  double sum = 0;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const double h = (cuts[i + 1] - cuts[i]) / split;
    for (int j = 0; j < split; ++j) sum += Integrate(f, cuts[i] + j * h, cuts[i] + (j + 1) * h);
  }
  return sum;
}

// Bin j of cos(theta) spans [-1 + j w, -1 + (j + 1) w]; in momentum transfer
// x = (E / 12.4) sin(theta / 2) it spans [x(upper cos), x(lower cos)].
double MomentumAt(double E, double cosTheta) {
  return (E / kWavelengthConstant) * std::sqrt(std::max(0.0, (1 - cosTheta) / 2));
}

void Normalise(std::array<double, kAngleBins>& p) {
  double total = 0;
  for (double v : p) total += v;
  for (double& v : p) v /= total;
}

// The generator's values, rising: v / 16384.1 for v = 0..16383.
constexpr int kGeneratorValueCount = LaggedFibonacciGenerator::kModulus;
const double* const kGeneratorValue = detail::kGeneratorValues.Value;

// How many of the generator's values pass `test`, which holds for the low
// values and fails from some value on: the chance, in 16384ths, that one
// draw passes it.
template <class Test>
double ValuesPassing(Test&& test) {
  return static_cast<double>(std::partition_point(kGeneratorValue, kGeneratorValue + kGeneratorValueCount, test) -
                             kGeneratorValue);
}

}  // namespace

int AngleBin(double cosTheta) {
  return std::clamp(static_cast<int>((cosTheta + 1) / 2 * kAngleBins), 0, kAngleBins - 1);
}

// From the continuous density that Kahn's method and the S test together
// sample, Klein-Nishina thinned by S(x) / S_max. Unlike the coherent row,
// this one can ignore the generator's 16384 values: they move these bins far
// less than the counts' noise (the chi-square by under 0.2 at 200000 samples).
std::array<double, kAngleBins> IncoherentBinProbabilities(const PhysicsTables& t, double E) {
  const double xMax = E / kWavelengthConstant;
  const auto density = [&](double x) {
    const double h = x / xMax;
    const double c = 1 - 2 * h * h;
    const double P = 1 / (1 + (E / kElectronRestEnergy) * (1 - c));
    const double kleinNishina = P * P * (P + 1 / P - (1 - c * c));
    double s = 1;
    if (x < kMomentumPlateau) {
      const int k = SearchUp<FirstAbove>(t.MomentumGrid, 2, 45, x);
      const auto& g = t.MomentumGrid;
      const auto& S = t.IncoherentFunction;
      s = (S[k - 1] + (S[k] - S[k - 1]) * (x - g[k - 1]) / (g[k] - g[k - 1])) / t.IncoherentFunctionMax;
    }
    return kleinNishina * s * 4 * x / (xMax * xMax);  // d(cos theta) / dx
  };
  std::array<double, kAngleBins> p{};
  const double width = 2.0 / kAngleBins;
  for (int j = 0; j < kAngleBins; ++j)
    p[j] = IntegrateOverGrid(t, density, MomentumAt(E, -1 + (j + 1) * width), MomentumAt(E, -1 + j * width), 8);
  Normalise(p);
  return p;
}

// The exact distribution of the coherent sampler: its first number r can
// only be one of the generator's values, so u = r * F_max, and with it x,
// takes 16384 values, each weighted by how many of the generator's values
// pass the Thomson test as the second number. A continuous density would
// miss that: at 100 keV the backward bins hold one or two values of u each,
// and the row would pass or fail by the luck of the stream. The arithmetic
// is the sampler's, step for step, so that every x lands in the sampler's bin.
std::array<double, kAngleBins> CoherentBinProbabilities(const PhysicsTables& t, double E) {
  const auto& g = t.MomentumGrid;
  const auto& F = t.FormFactorCdf;
  std::array<double, kAngleBins> p{};
  for (int v = 0; v < kGeneratorValueCount; ++v) {
    const double u = kGeneratorValue[v] * t.FormFactorCdfMax;
    const int k = SearchUp<FirstAbove>(F, 2, 45, u);
    const double x = g[k - 1] + ((u - F[k - 1]) * (g[k] - g[k - 1])) / (F[k] - F[k - 1]);
    const double h = (x * kWavelengthConstant) / E;
    if (h > 1) continue;  // out of reach: the attempt starts over
    const double c = 1 - (2 * h) * h;
    const double limit = 1 + c * c;
    p[AngleBin(c > 1 ? 1.0 : c)] += ValuesPassing([&](double r) { return 2 * r <= limit; });
  }
  Normalise(p);
  return p;
}

// The sampler draws u = r F_max uniform on [0, F_max) and inverts the table
// linearly: u in [F[k-1], F[k]) (from 0 in the first interval, which extends
// below the first row) gives x in [x(F[k-1]), x[k]) with the constant density
// (F[k] - F[k-1]) / (x[k] - x[k-1]) / F_max. The Thomson test keeps x with
// chance (1 + c²) / 2, c = 1 - 2 (x / x_max)², and x beyond x_max starts the
// attempt over; the bins take what is left, normalised.
std::array<double, kAngleBins> CoherentDensityBinProbabilities(const PhysicsTables& t, double E) {
  const auto& g = t.MomentumGrid;
  const auto& F = t.FormFactorCdf;
  const double xMax = E / kWavelengthConstant;
  const auto thomson = [&](double x) {
    const double h = x / xMax;
    const double c = 1 - 2 * h * h;
    return (1 + c * c) / 2;
  };
  // Three-point Gauss-Legendre: exact for the Thomson factor, quartic in x.
  const auto thomsonIntegral = [&](double a, double b) {
    const double m = (a + b) / 2, h = (b - a) / 2, d = h * std::sqrt(0.6);
    return h * (5 * thomson(m - d) + 8 * thomson(m) + 5 * thomson(m + d)) / 9;
  };
  std::array<double, kAngleBins> p{};
  const double width = 2.0 / kAngleBins;
  for (int j = 0; j < kAngleBins; ++j) {
    const double xLow = MomentumAt(E, -1 + (j + 1) * width), xHigh = MomentumAt(E, -1 + j * width);
    for (int k = 2; k <= 45; ++k) {
      if (!(F[k] > F[k - 1])) continue;  // no u maps here
      const double slope = (F[k] - F[k - 1]) / (g[k] - g[k - 1]);
      const double start = k == 2 ? g[1] - F[1] / slope : g[k - 1];
      const double a = std::max(xLow, start), b = std::min(xHigh, g[k]);
      if (b > a) p[j] += slope * thomsonIntegral(a, b);
    }
  }
  Normalise(p);
  return p;
}

namespace {

// Upper tail of the chi-square distribution by the Wilson-Hilferty cube-root
// normal approximation: (X/k)^(1/3) is close to normal with mean
// 1 - 2/(9k) and variance 2/(9k); good to about 1e-3 in p for k >= 10, which
// is all a 0.001 threshold asks.
double ChiSquareSurvival(double chi2, int dof) {
  const double k = dof;
  const double v = 2 / (9 * k);
  const double z = (std::cbrt(chi2 / k) - (1 - v)) / std::sqrt(v);
  return 0.5 * std::erfc(z / std::sqrt(2.0));
}

}  // namespace

// Pearson's statistic, neighbouring bins merged until each expects at least
// five counts (forward-peaked coherent scattering leaves most bins nearly
// empty at 100 keV).
ChiSquare PearsonTest(const std::array<std::int64_t, kAngleBins>& counts, const std::array<double, kAngleBins>& p,
                      double total) {
  std::vector<double> expected, observed;
  double e = 0, o = 0;
  for (int j = 0; j < kAngleBins; ++j) {
    e += p[j] * total;
    o += static_cast<double>(counts[j]);
    if (e >= kMinExpectedCount) {
      expected.push_back(e);
      observed.push_back(o);
      e = o = 0;
    }
  }
  if (e > 0 || o > 0) {
    if (expected.empty()) {
      expected.push_back(e);
      observed.push_back(o);
    } else {
      expected.back() += e;
      observed.back() += o;
    }
  }
  double chi2 = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const double d = observed[i] - expected[i];
    chi2 += d * d / expected[i];
  }
  const int dof = static_cast<int>(expected.size()) - 1;
  return {chi2, dof, dof > 0 ? ChiSquareSurvival(chi2, dof) : 0.0};
}

std::array<std::int64_t, kAngleBins> SampleAngleHistogram(const PhysicsTables& t,
                                                          DrawSlots<LaggedFibonacciGenerator>& draw, bool incoherent,
                                                          double E, int samples) {
  std::array<std::int64_t, kAngleBins> counts{};
  for (int i = 0; i < samples; ++i) {
    const Scatter sc = incoherent ? SampleIncoherentScatter(t, draw, E) : SampleCoherentScatter(t, draw, E);
    ++counts[AngleBin(sc.CosTheta)];
  }
  return counts;
}

ChiSquare ScatterAngleTest(const PhysicsTables& t, DrawSlots<LaggedFibonacciGenerator>& draw, bool incoherent, double E,
                           int samples) {
  const auto counts = SampleAngleHistogram(t, draw, incoherent, E, samples);
  const auto p = incoherent ? IncoherentBinProbabilities(t, E) : CoherentBinProbabilities(t, E);
  return PearsonTest(counts, p, samples);
}

std::array<std::int64_t, kAngleBins> SampleFineAngleHistogram(const PhysicsTables& t, std::uint64_t seed,
                                                              bool incoherent, double E, int samples) {
  PhotonDraws draw(seed, 0);
  draw.StartPhoton();
  std::array<std::int64_t, kAngleBins> counts{};
  for (int i = 0; i < samples; ++i) {
    const Scatter sc = incoherent ? SampleIncoherentScatter(t, draw, E) : SampleCoherentScatter(t, draw, E);
    ++counts[AngleBin(sc.CosTheta)];
  }
  return counts;
}

ChiSquare FineScatterAngleTest(const PhysicsTables& t, std::uint64_t seed, bool incoherent, double E, int samples) {
  const auto counts = SampleFineAngleHistogram(t, seed, incoherent, E, samples);
  const auto p = incoherent ? IncoherentBinProbabilities(t, E) : CoherentDensityBinProbabilities(t, E);
  return PearsonTest(counts, p, samples);
}

namespace {

Check AngleCheck(RunState& s, bool incoherent, double E) {
  DrawSlots<LaggedFibonacciGenerator> draw(s.Generator.Rng, s.Generator.RandomDraws);
  const ChiSquare chi = ScatterAngleTest(s.SetUp.Tables, draw, incoherent, E, kAngleSamples);
  return {Format("%s scattering angle, %g keV, %d samples in %d cos θ bins", incoherent ? "incoherent" : "coherent", E,
                 kAngleSamples, kAngleBins),
          incoherent ? "Klein–Nishina × S(x)/S_max, program's S table (linear)"
                     : "Thomson × F²(x) by the program's linear inversion of its form-factor table, over the "
                       "generator's 16384 values",
          Format("χ² = %.1f, %d dof, p = %.3g", chi.Value, chi.Dof, chi.P), Format("p > %g", kMinPValue),
          chi.P > kMinPValue};
}

Check FineAngleCheck(const PhysicsTables& t, bool incoherent, double E) {
  const ChiSquare chi = FineScatterAngleTest(t, kFineAngleSeed, incoherent, E, kAngleSamples);
  return {Format("%s scattering angle, fine generator, %g keV, %d samples in %d cos θ bins",
                 incoherent ? "incoherent" : "coherent", E, kAngleSamples, kAngleBins),
          incoherent ? "Klein–Nishina × S(x)/S_max, program's S table (linear)"
                     : "Thomson × F²(x), the continuous density of the program's linear inversion of its "
                       "form-factor table",
          Format("χ² = %.1f, %d dof, p = %.3g", chi.Value, chi.Dof, chi.P), Format("p > %g", kMinPValue),
          chi.P > kMinPValue};
}

// ---- c) tissue attenuation against XCOM ----

Check TissueCheck(const RunState& s, double E, double reference) {
  const double program = TissueCoefficients(s.SetUp.Tables, E).Total / 1.00;  // density 1.00 g/cm^3
  const double relative = program / reference - 1;
  return {Format("tissue μ/ρ incl. coherent, %g keV", E),
          Format("NIST XCOM, ICRU four-component soft tissue: %.4f cm²/g", reference),
          Format("%.4f cm²/g (%+.2f %%)", program, 100 * relative), "±2 %", std::fabs(relative) <= 0.02};
}

// ---- d) mean energies against TG-195 ----

struct ReferenceSpectrum {
  const char* Kv;
  const char* Inherent;
  double MeanEnergy;
  double Hvl1Al;  // mm, the report's first half-value layer of the same spectrum
};
constexpr ReferenceSpectrum kTg195[] = {{"100", "2.708", 50.6, 3.95}, {"120", "2.861", 56.4, 5.01}};

// The RQR radiation qualities of IEC 61267 (the beams behind a patient's
// entrance, set up on a tube by adding aluminium until HVL1 is the
// quality's), with the homogeneity coefficient each then has.
struct RadiationQuality {
  const char* Name;
  double Kv, Hvl1Al, Homogeneity;
};
constexpr RadiationQuality kRqr[] = {
    {"RQR 2", 40, 1.42, 0.81},  {"RQR 3", 50, 1.78, 0.76},  {"RQR 4", 60, 2.19, 0.74},
    {"RQR 5", 70, 2.58, 0.71},  {"RQR 6", 80, 3.01, 0.69},  {"RQR 7", 90, 3.48, 0.68},
    {"RQR 8", 100, 3.97, 0.68}, {"RQR 9", 120, 5.00, 0.68}, {"RQR 10", 150, 6.57, 0.72},
};

Check MeanEnergyCheck(const std::string& dataDirectory, const AirTable& air, const ReferenceSpectrum& ref,
                      BeamQuality& quality) {
  const std::string name = Format("mean photon energy, %s kV, %s mm Al", ref.Kv, ref.Inherent);
  SpectrumRequest request;
  request.Data.Directory = dataDirectory;
  request.Tube = Tube(ref.Kv, ref.Inherent, "0", "0");
  request.Quality = true;
  request.Air = &air;
  try {
    quality = *HeadlessSpectrum(request).Quality;
  } catch (const RunInputError&) {
    return {name, "-", "no usable spectrum", "-", false};
  }
  const double d = quality.MeanEnergyNumber - ref.MeanEnergy;
  return {name, Format("AAPM TG-195: %.1f keV (11° target; ours 12°)", ref.MeanEnergy),
          Format("%.2f keV (%+.2f)", quality.MeanEnergyNumber, d), "±1.5 keV", std::fabs(d) <= 1.5};
}

const char* const kKnownDifferences[] = {
    "Target angle 12° against the 11° of the TG-195 spectra: the shorter path out of the anode leaves our beam "
    "slightly softer.",
    "Thick-target model: Thomson–Whiddington slowing down, no electron backscatter, self-absorption in the anode "
    "only along the cotangent path from the Thomson–Whiddington depth, and the tungsten K lines as a fixed share "
    "of the bremsstrahlung.",
    "Coherent scattering with independent-atom form factors (no molecular interference).",
    "Incoherent scattering without binding effects on the scattered energy (no Doppler broadening); binding "
    "enters only through S(x) in the angle.",
    "No fluorescence and no electron transport: photoelectric energy stays where it was absorbed.",
    "Photons below 5 keV are not followed and are counted as absorbed.",
    "The program's own generator (the window's, and runs with --clock) gives only 16384 distinct values "
    "(multiples of 1/16384.1): every draw is coarse, and spectrum bins holding less than about 1/16384 of the "
    "photons are drawn with the wrong weight or not at all. Other runs draw from the fine generator.",
};

void PrintTable(std::FILE* out, const std::vector<Check>& checks) {
  std::fputs("| check | reference (source) | program | tolerance | result |\n", out);
  std::fputs("|---|---|---|---|---|\n", out);
  for (const Check& c : checks)
    std::fprintf(out, "| %s | %s | %s | %s | %s |\n", c.Name.c_str(), c.Reference.c_str(), c.Program.c_str(),
                 c.Tolerance.c_str(), c.Pass ? "pass" : "fail");
}

}  // namespace

BeamQuality QualityThroughAluminium(const PhysicsTables& t, const AirTable& air, double kv, double totalAluminiumMm) {
  TubeSettings tube;
  tube.Voltage = kv >= kVoltageClamp ? kClampedVoltage : kv;
  tube.InherentFiltration = totalAluminiumMm * 0.1;  // cm, as the entries are read
  SpectrumArrays spectrum;
  const int n = ComputeSpectrumArrays(t, tube, spectrum);
  return ComputeBeamQuality(spectrum.Bins, n, t, air);
}

double TotalAluminiumForHvl1(const PhysicsTables& t, const AirTable& air, double kv, double hvl1MmAl) {
  const auto hvl1 = [&](double mm) { return QualityThroughAluminium(t, air, kv, mm).Hvl1Al; };
  double low = 0, high = kMostTotalAluminiumMm;
  // Written so that a NaN HVL1 (a beam without air kerma) reaches nothing.
  if (!(hvl1(low) <= hvl1MmAl && hvl1MmAl <= hvl1(high))) return std::numeric_limits<double>::quiet_NaN();
  while (high - low > 1e-6) {
    const double middle = 0.5 * (low + high);
    (hvl1(middle) < hvl1MmAl ? low : high) = middle;
  }
  return 0.5 * (low + high);
}

void PrintRadiationQualities(std::FILE* out, const PhysicsTables& tables, const AirTable& air) {
  std::fputs(
      "\nThe RQR qualities of IEC 61267, set up on the model's beam by its total aluminium filtration (150 kV "
      "computed as 149.5 kV; information, not checked):\n\n",
      out);
  std::fputs("| quality | IEC 61267: kV, HVL1, homogeneity | total Al for that HVL1 | homogeneity there |\n", out);
  std::fputs("|---|---|---|---|\n", out);
  for (const RadiationQuality& r : kRqr) {
    const double total = TotalAluminiumForHvl1(tables, air, r.Kv, r.Hvl1Al);
    const std::string reference = Format("%g kV, %.2f mm Al, %.2f", r.Kv, r.Hvl1Al, r.Homogeneity);
    if (!std::isfinite(total)) {
      std::fprintf(out, "| %s | %s | not reached within %g mm | - |\n", r.Name, reference.c_str(),
                   kMostTotalAluminiumMm);
      continue;
    }
    const double h = QualityThroughAluminium(tables, air, r.Kv, total).HomogeneityAl;
    std::fprintf(out, "| %s | %s | %.2f mm Al | %.3f (%+.3f) |\n", r.Name, reference.c_str(), total, h,
                 h - r.Homogeneity);
  }
}

int RunValidation(const std::string& dataDirectory, std::FILE* out) {
  // Both tables first, so that a broken data directory stops before any run.
  const AirTable air = LoadAirTable(DataFilePath(dataDirectory, kAirFile));
  HeadlessRunState angles(dataDirectory, kValidationClock);
  LoadWithoutWindow(angles.S);

  std::vector<Check> checks;
  checks.push_back(TransmissionCheck(dataDirectory, "100", "2.5", "1", "0"));
  checks.push_back(TransmissionCheck(dataDirectory, "60", "2.5", "0", "0"));
  checks.push_back(TransmissionCheck(dataDirectory, "149.5", "2.5", "1", "0.3"));
  const PhysicsTables& tables = angles.S.SetUp.Tables;
  for (const TubeSetting& s : kFineTransmissionSettings)
    checks.push_back(FineTransmissionCheck(tables, dataDirectory, s));
  for (double E : {30.0, 100.0}) checks.push_back(AngleCheck(angles.S, true, E));
  for (double E : {30.0, 100.0}) checks.push_back(AngleCheck(angles.S, false, E));
  for (bool incoherent : {true, false})
    for (double E : {30.0, 100.0}) checks.push_back(FineAngleCheck(tables, incoherent, E));
  checks.push_back(TissueCheck(angles.S, 20, 0.7616));
  checks.push_back(TissueCheck(angles.S, 50, 0.2223));
  checks.push_back(TissueCheck(angles.S, 100, 0.1688));
  std::vector<BeamQuality> qualities;
  for (const ReferenceSpectrum& ref : kTg195) {
    BeamQuality q{};
    checks.push_back(MeanEnergyCheck(dataDirectory, air, ref, q));
    qualities.push_back(q);
  }

  PrintTable(out, checks);
  std::fputs("\nBeam quality of the TG-195 settings (information, not checked):\n\n", out);
  for (std::size_t i = 0; i < qualities.size(); ++i) {
    const BeamQuality& q = qualities[i];
    std::fprintf(out,
                 "- %s kV, %s mm Al: mean energy %.2f keV (air-kerma weighted %.2f keV), HVL1 %.3f mm Al "
                 "against TG-195's %.2f mm Al (%+.1f %%), HVL2 %.3f mm Al, HVL1 %.4f mm Cu\n",
                 kTg195[i].Kv, kTg195[i].Inherent, q.MeanEnergyNumber, q.MeanEnergyKerma, q.Hvl1Al, kTg195[i].Hvl1Al,
                 100 * (q.Hvl1Al / kTg195[i].Hvl1Al - 1), q.Hvl2Al, q.Hvl1Cu);
  }
  PrintRadiationQualities(out, angles.S.SetUp.Tables, air);
  std::fputs("\nWhere the model is known to differ:\n\n", out);
  for (const char* line : kKnownDifferences) std::fprintf(out, "- %s\n", line);
  std::fprintf(
      out,
      "- The program's own generator caps every free path: its numbers are multiples of 1/16384.1 and a drawn 0 "
      "is drawn again, so no free path is "
      "longer than ln 16384.1 = 9.70 mean free paths. A primary crosses the 20 cm in one flight: where μ exceeds "
      "9.70 / 20 cm = 0.485 cm⁻¹ none gets through, and somewhat above that energy too few. At low voltages its "
      "primary fraction therefore falls short of Beer–Lambert, on the photons of the fine generator's rows above, "
      "at most %llu (clock %s; information, not checked):\n",
      static_cast<unsigned long long>(kProgramGeneratorPhotons), kValidationClock);
  for (const TubeSetting& s : kProgramShortfallSettings)
    std::fprintf(out, "  - %s\n", ProgramShortfall(tables, dataDirectory, s).c_str());

  for (const Check& c : checks)
    if (!c.Pass) return 1;
  return 0;
}

}  // namespace quentra
