/*
 * Builds a tube spectrum in half-keV bins and judges whether photons can be drawn from it.
 * ComputeSpectrumArrays sums the continuum for each bin, adds the K lines, filters, then derives
 * the cumulative and plot arrays from the normalised bins. The bin count it returns tells
 * SpectrumIsUsable how far those arrays are filled. NegativeFiltration and WhyNoPhotons need only
 * the settings, and the latter the tables too, so neither depends on a computed spectrum.
 */
#include "xray_source/spectrum_model.h"

#include <cmath>
#include <utility>

#include "numerics/pi.h"
#include "numerics/portable_math.h"

#include "physics_data/random_generator.h"

namespace quentra {

double CharacteristicPercentage(double V) {
  // Nearly zero just above 70 kV, so the lines set in without a jump; 100 kV gives about 2.8.
  if (V > 70) return (std::sqrt(8.79856 * V - 595.149) - 4.55528) / 4.39928;
  return 0.0;
}

int SpectrumTopBin(double V) {
  const double bound = 2 * V;
  int n = 0;
  for (int i = 2; i <= bound; ++i) n = i;
  return n;
}

int ComputeSpectrumArrays(const PhysicsTables& tables, const TubeSettings& tube, SpectrumArrays& out) {
  const double V = tube.Voltage;
  const int n = SpectrumTopBin(V);
  if (n < 2) return 0;

  // Thomson-Whiddington coefficient of tungsten as a function of voltage.
  const double C = 141766 + 12157 * V - 111.046 * (V * V) + 0.552536 * (V * V * V) - 0.000970158 * (V * V * V * V);
  const double P = CharacteristicPercentage(V);
  const double cotTheta = 1 / math::Tan(12 * kPi / 180);

  auto& bins = out.Bins;
  for (int i = 2; i <= n; ++i) {
    const double E = 0.5 * i;
    double S = 0;
    double T = E;
    // Each pass adds the yield at one electron energy T, from E up to V in 0.5 keV steps. The top
    // bin of a 100 kV tube has E = T = V, hence a single term with d = 0.
    do {
      const double r = E / T;
      const double F = 0.503 - 0.94597 * r + 0.1553 * (r * r) + 1.1632 * (r * r * r) - 0.6818 * (r * r * r * r);
      // Depth of the electron at energy T times the cotangent: the photon's
      // path out through the tungsten.
      const double d = cotTheta * (V * V - T * T) / (C * 19.3);
      S = S + math::Exp(-tables.MuTungsten[i] * d) * F * (1 + T / 511);
      T = T + 0.5;
    } while (T <= V);
    bins[i] = S;
  }

  if (V > 70) {
    double sum = 0;
    for (int i = 2; i <= n; ++i) sum = sum + bins[i];
    // The four line shares below add up to 1, so the lines together bring P percent of the
    // unfiltered continuum. The sum must be taken before they are added. Above 70 kV n is at least
    // 140, so bin 138 is in range.
    const double A = 0.01 * P * sum;
    bins[119] = bins[119] + 0.5048 * A;  // K alpha 1, 59.5 keV
    bins[116] = bins[116] + 0.2908 * A;  // K alpha 2, 58.0 keV
    bins[134] = bins[134] + 0.162 * A;   // K beta 1, 67.0 keV
    bins[138] = bins[138] + 0.0424 * A;  // K beta 2, 69.0 keV
  }

  const double aluminum = tube.InherentFiltration + tube.AluminumFilter;
  for (int i = 2; i <= n; ++i) {
    const double E = 0.5 * i;
    // Dividing by E turns energy weight into photon number, for the K lines as well.
    bins[i] = bins[i] * math::Exp(-(aluminum * tables.MuAluminum[i])) *
              math::Exp(-(tube.CopperFilter * tables.MuCopper[i])) / E;
  }

  double sum = 0;
  for (int i = 2; i <= n; ++i) sum = sum + bins[i];
  // If filtration leaves a sum of zero, this gives NaN, which SpectrumIsUsable rejects.
  for (int i = 2; i <= n; ++i) bins[i] = bins[i] / sum;

  double c = 0;
  for (int i = 2; i <= n; ++i) {
    c = c + bins[i];
    out.Cdf[i] = c;
  }

  double m = 0;
  for (int i = 2; i <= n; ++i)
    if (bins[i] > m) m = bins[i];
  for (int i = 2; i <= n; ++i) out.Plot[i] = bins[i] / m;
  return n;
}

bool SpectrumIsUsable(const SpectrumArrays& spectrum, int n) {
  // Bin 10 is 5 keV; this also guarantees that Cdf[9] was written.
  if (n < 10) return false;
  double below = 0, above = 0;
  for (int i = 2; i <= n; ++i) {
    const double b = spectrum.Bins[i];
    if (!std::isfinite(b) || b < 0) return false;
    (i < 10 ? below : above) += b;
  }
  if (!(above > 0) || !std::isfinite(above + below)) return false;
  // The largest number the generator can give must still land at or above
  // bin 10, or the energy draw would repeat for ever.
  const double largestDraw = (LaggedFibonacciGenerator::kModulus - 1) / LaggedFibonacciGenerator::kScale;
  return spectrum.Cdf[9] < largestDraw;
}

std::optional<TubeEntry> NegativeFiltration(const TubeSettings& tube) {
  if (tube.InherentFiltration < 0) return TubeEntry::InherentFiltration;
  if (tube.AluminumFilter < 0) return TubeEntry::AluminumFilter;
  if (tube.CopperFilter < 0) return TubeEntry::CopperFilter;
  return std::nullopt;
}

NoPhotonsCause WhyNoPhotons(const PhysicsTables& tables, const TubeSettings& tube) {
  const int n = SpectrumTopBin(tube.Voltage);
  if (n < 10) return {TubeFault::VoltageTooLow, TubeEntry::Voltage};
  const std::pair<double, TubeEntry> filters[] = {
      {tube.InherentFiltration * tables.MuAluminum[n], TubeEntry::InherentFiltration},
      {tube.AluminumFilter * tables.MuAluminum[n], TubeEntry::AluminumFilter},
      {tube.CopperFilter * tables.MuCopper[n], TubeEntry::CopperFilter},
  };
  double most = 0;
  NoPhotonsCause cause{TubeFault::VoltageTooLow, TubeEntry::Voltage};
  for (const auto& [attenuation, entry] : filters) {
    // Strictly greater: on a tie the earlier filter is named, and with no attenuation the voltage
    // stays the cause.
    if (attenuation > most) {
      most = attenuation;
      cause = {TubeFault::FilteredOut, entry};
    }
  }
  return cause;
}

}  // namespace quentra
