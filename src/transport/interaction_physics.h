#pragma once
// Photon interactions in ICRU soft tissue: log-log interpolated coefficients,
// exponential free paths, photoelectric absorption, incoherent scattering
// (Klein-Nishina by Kahn's rejection, thinned by the incoherent scattering
// function S(x)) and coherent scattering (squared form factor, thinned by the
// Thomson factor). Every uniform number goes into a named slot of the draw
// record, in a fixed order, so that the same generator state gives the same
// tracks.
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "numerics/expect.h"
#include "numerics/pi.h"
#include "numerics/portable_math.h"
#include "numerics/table_search.h"
#include "physics_data/generator_value_tables.h"
#include "physics_data/momentum_tables.h"
#include "physics_data/physics_tables.h"
#include "physics_data/random_generator.h"

namespace quentra {

inline constexpr double kElectronRestEnergy = 511.0;  // keV

inline Coefficients TissueCoefficients(const PhysicsTables& t, double E) {
  QUENTRA_EXPECT(E > 0);
  const auto& T = t.TissueTable;
  const auto& L = t.LogTissueTable;
  const auto& D = t.LogTissueStep;
  // The first row from 2 up whose energy is above E, no further than row N;
  // the energies rise strictly, so a binary search finds the same row, and
  // so does a walk from the first row of E's bucket.
  int k;
  if (t.TissueEnergiesRise && E >= 0 && E < static_cast<double>(t.TissueRowStart.size())) {
    k = WalkUp<FirstAbove>(T[4], t.TissueRowStart[static_cast<int>(E)], t.TissueRows, E);
  } else {
    k = SearchUp<FirstAbove>(T[4], 2, t.TissueRows, E);
  }
  const double f = (math::Log(E) - L[4][k - 1]) / D[4][k];
  double mu[4];
  for (int j = 1; j <= 3; ++j) mu[j] = math::Exp(L[j][k - 1] + D[j][k] * f);
  const double total = (mu[1] + mu[2]) + mu[3];
  return {mu[1], mu[2], mu[3], total, mu[3] / total, (mu[1] + mu[3]) / total};
}

// Fills the per-bin cache of the tables (bins 10..300, 5 to 150 keV).
void PrepareBinCoefficients(PhysicsTables& t);

struct FreePath {
  double Length;  // cm
  double R2;      // second number of the pair, which chooses the interaction
};

// A uniform number as the samplers expect it.
inline bool IsUniform(double r) { return r >= 0 && r < 1; }

template <class Draws>
FreePath SampleFreePath(Draws& draw, double mu) {
  QUENTRA_EXPECT(mu > 0);
  if constexpr (ValueTabledDraws<Draws>) {
    std::int32_t v1;
    double r2;
    do {
      v1 = draw.DrawIndex(1);
      r2 = draw.Draw(2);
    } while (v1 == 0);  // r1 = 0
    return {draw.Values().NegLog[v1] / mu, r2};
  }
  if constexpr (requires { draw.DrawPositive(1); }) {
    // A generator with a positive form never gives 0, so nothing is drawn
    // again and no path is capped; 1 gives a path of 0.
    const double r1 = draw.DrawPositive(1);
    const double r2 = draw.Draw(2);
    QUENTRA_EXPECT(r1 > 0 && r1 <= 1 && IsUniform(r2));
    return {(-math::Log(r1)) / mu, r2};
  }
  double r1, r2;
  do {
    r1 = draw.Draw(1);
    r2 = draw.Draw(2);
  } while (!(r1 > 0));
  QUENTRA_EXPECT(r1 < 1 && IsUniform(r2));
  return {(-math::Log(r1)) / mu, r2};
}

enum class Interaction { Photoelectric, Coherent, Incoherent };

inline Interaction ChooseInteraction(double r2, double pe, double pc) {
  QUENTRA_EXPECT(IsUniform(r2) && pe <= pc);
  if (r2 < pe) return Interaction::Photoelectric;
  if (r2 < pc) return Interaction::Coherent;
  return Interaction::Incoherent;
}

// What every Kahn attempt at one energy shares: a = 511 / E and the branch
// threshold t = (a + 2) / (9 a + 2), which equals (1 + 2 alpha) / (9 + 2 alpha).
struct KahnSetup {
  double A, T;
  explicit KahnSetup(double E) : A(kElectronRestEnergy / E), T((A + 2) / (9 * A + 2)) {}
};

// One Kahn attempt with three uniform numbers: the candidate xi = E / E', or
// nothing when the attempt is rejected. Either branch keeps xi within
// Compton's range [1, 1 + 2 / a], the upper end as that branch rounds it.
inline std::optional<double> KahnAttempt(const KahnSetup& k, double r1, double r2, double r3) {
  QUENTRA_EXPECT(IsUniform(r1) && IsUniform(r2) && IsUniform(r3));
  const double a = k.A;
  if (r1 > k.T) {
    const double xi = (a + 2) / (a + 2 * (1 - r2));
    QUENTRA_EXPECT(xi >= 1 && xi <= (a + 2) / a);
    const double c = (a - xi * a) + 1;
    if (r3 >= 0.5 * (c * c + 1 / xi)) return std::nullopt;
    return xi;
  }
  const double xi = 1 + (2 / a) * r2;
  QUENTRA_EXPECT(xi >= 1 && xi <= 1 + 2 / a);
  if (r3 >= 4 * ((1 / xi) - (1 / (xi * xi)))) return std::nullopt;
  return xi;
}
inline std::optional<double> KahnAttempt(double E, double r1, double r2, double r3) {
  return KahnAttempt(KahnSetup(E), r1, r2, r3);
}
inline double KahnThreshold(double E) { return KahnSetup(E).T; }

// The scattering angle for a candidate xi, in [0, Pi); `a` is 511 / E.
// (a * xi) / a stays as written: in floating point it is not always exactly
// xi, so writing xi would move some angles in the last bit, and with them
// the tracks.
inline double IncoherentAngleFor(double a, double xi) {
  double c = 1 - a * ((a * xi) / a - 1);
  if (c == 0) return kPi * 0.5;
  if (c > 1) c = 1;
  QUENTRA_EXPECT(c >= -1);
  double theta = math::Atan(std::sqrt(1 - c * c) / c);
  if (theta < 0) theta = theta + kPi;
  return theta;
}
inline double IncoherentAngle(double E, double xi) { return IncoherentAngleFor(kElectronRestEnergy / E, xi); }

struct Scatter {
  double Theta;  // rad (incoherent only)
  double CosTheta, SinTheta;
  double Energy;  // keV after the scattering
};

// One scattering draws again until an attempt is accepted, but not for ever.
// The load checks refuse tables on which either sampler would accept less
// than kLeastScatterAcceptance (1 %) of its attempts at some energy from 5 to
// 150 keV, so on any table that loads, a million rejections in a row have a
// chance below 0.99^1000000 < 1e-4364; on the shipped tables, whose worst case
// (coherent scattering at 5 keV) accepts 24.65 % of the attempts, below
// 1e-122000. The bound therefore never changes a draw of a data set that
// loads; it ends a run on tables that give no angle (made in memory, where
// no load check ran) with a message instead of spinning.
inline constexpr long kMaxScatterAttempts = 1000000;

// A scattering that found no accepted sample in kMaxScatterAttempts attempts.
class SamplingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws the SamplingError of a `kind` ("incoherent", "coherent") scattering
// at E keV.
[[noreturn]] void ThrowNoAcceptedSample(const char* kind, double E);

template <class Draws>
double IncoherentFunctionAt(const PhysicsTables& t, const Draws& draw, double q) {
  if constexpr (ValueTabledDraws<Draws>) return draw.Values().Incoherent.At(t, q);
  if constexpr (requires { draw.Incoherent(); }) {
    if (const IncoherentFunctionLookup* lookup = draw.Incoherent()) return lookup->At(t, q);
  }
  return InterpolateIncoherentFunction(t, q);
}

template <class Draws>
Scatter SampleIncoherentScatter(const PhysicsTables& t, Draws& draw, double E) {
  QUENTRA_EXPECT(E >= kLowestScatterEnergy);
  const KahnSetup kahn(E);
  for (long attempt = 0; attempt < kMaxScatterAttempts; ++attempt) {
    const double r1 = draw.Draw(1);
    const double r2 = draw.Draw(2);
    const double r3 = draw.Draw(3);
    const std::optional<double> xi = KahnAttempt(kahn, r1, r2, r3);
    if (!xi) continue;
    const double theta = IncoherentAngleFor(kahn.A, *xi);
    const double q = (math::Sin(theta * 0.5) * E) / kWavelengthConstant;
    if (q < kMomentumPlateau) {
      const double S = IncoherentFunctionAt(t, draw, q);
      const double r = draw.Draw(1);
      if (r > S / t.IncoherentFunctionMax) continue;
    }
    double sinTheta, c;
    math::SinCos(theta, sinTheta, c);
    QUENTRA_EXPECT(std::fabs(c) <= 1);
    return {theta, c, sinTheta, E / (1 + (E / kElectronRestEnergy) * (1 - c))};
  }
  ThrowNoAcceptedSample("incoherent", E);
}

// The coherent attempt's sin(theta / 2) = x(u) * 12.4 / E for a new form
// factor u = r * FormFactorCdfMax, which goes into slot 1.
template <class Draws>
double DrawCoherentHalfAngleSine(const PhysicsTables& t, Draws& draw, double E) {
  if constexpr (ValueTabledDraws<Draws>) {
    const std::int32_t v = draw.DrawIndex(1);
    draw.Store(1, LaggedFibonacciGenerator::Value(v) * t.FormFactorCdfMax);
    return draw.Values().CoherentMomentum124[v] / E;
  }
  const double r = draw.Draw(1);
  const double u = r * t.FormFactorCdfMax;
  draw.Store(1, u);
  double x;
  if constexpr (requires { draw.FormFactor(); }) {
    // Draws may bring a guide into the form-factor table, which finds the
    // same interval.
    if (const auto* guide = draw.FormFactor()) {
      x = InvertFormFactorCdfAt(t, guide->Find(t.FormFactorCdf, r), u);
      return (x * kWavelengthConstant) / E;
    }
  }
  x = InvertFormFactorCdf(t, u);
  return (x * kWavelengthConstant) / E;
}

template <class Draws>
Scatter SampleCoherentScatter(const PhysicsTables& t, Draws& draw, double E) {
  QUENTRA_EXPECT(E >= kLowestScatterEnergy);
  for (long attempt = 0; attempt < kMaxScatterAttempts; ++attempt) {
    const double h = DrawCoherentHalfAngleSine(t, draw, E);  // sin(theta / 2)
    if (h > 1) continue;                                     // out of reach at this energy
    const double c = 1 - (2 * h) * h;
    const double r = draw.Draw(1);
    if (2 * r > 1 + c * c) continue;
    const double cosTheta = c > 1 ? 1.0 : c;
    QUENTRA_EXPECT(cosTheta >= -1);
    return {0.0, cosTheta, std::sqrt(1 - cosTheta * cosTheta), E};
  }
  ThrowNoAcceptedSample("coherent", E);
}

// Flight direction as the photon carries it: polar angle from +z and azimuth
// from +x towards +y, each as sine and cosine.
struct Direction {
  double SinTheta, CosTheta, SinPhi, CosPhi;
};

// Turns `d` by the scattering angle (cos, sin) about an azimuth (cos, sin).
inline Direction TurnDirection(const Direction& d, double cosTheta, double sinTheta, double cosPsi, double sinPsi) {
  QUENTRA_EXPECT(std::fabs(d.CosTheta) <= 1 && std::fabs(cosTheta) <= 1 && std::fabs(cosPsi) <= 1);
  double cosNew = (d.CosTheta * cosTheta) + ((d.SinTheta * sinTheta) * cosPsi);
  // Rounding can carry the cosine a hair past either end.
  if (cosNew > 1) cosNew = 1;
  if (cosNew < -1) cosNew = -1;
  const double sinNew = std::sqrt(1 - cosNew * cosNew);
  if (sinNew == 0) return {sinNew, cosNew, 0.0, 1.0};
  const double S = (sinPsi * sinTheta) / sinNew;
  if (d.SinTheta == 0) return {sinNew, cosNew, sinPsi, -cosPsi};
  const double C = (cosTheta - d.CosTheta * cosNew) / (d.SinTheta * sinNew);
  return {sinNew, cosNew, d.SinPhi * C + d.CosPhi * S, d.CosPhi * C - d.SinPhi * S};
}

template <class Draws>
Direction RotateDirection(Draws& draw, const Direction& d, double cosTheta, double sinTheta) {
  QUENTRA_EXPECT(std::fabs(cosTheta) <= 1);
  if constexpr (ValueTabledDraws<Draws>) {
    const GeneratorValueTables::CosSin& psi = draw.Values().Azimuth[draw.DrawIndex(1)];
    return TurnDirection(d, cosTheta, sinTheta, psi.Cos, psi.Sin);
  }
  const double psi = (2 * kPi) * draw.Draw(1);
  double sinPsi, cosPsi;
  math::SinCos(psi, sinPsi, cosPsi);
  return TurnDirection(d, cosTheta, sinTheta, cosPsi, sinPsi);
}

}  // namespace quentra
