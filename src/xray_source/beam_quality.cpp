#include "xray_source/beam_quality.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "physics_data/number_reader.h"

namespace quentra {
namespace {

constexpr int kMaxAirRows = 200;
constexpr double kRelativeThicknessTolerance = 1e-9;
constexpr int kMaxBisections = 100;  // 30 take a bracket [t, 2 t] below the tolerance

}  // namespace

AirTable LoadAirTable(const std::string& path) {
  NumberReader in(path);
  const double n = in.Next("the number of rows");
  if (n != std::floor(n)) throw in.Error("the number of rows, " + NumberReader::Num(n) + ", is not a whole number");
  if (n < 2) throw in.Error("the number of rows, " + NumberReader::Num(n) + ", is below 2");
  if (n > kMaxAirRows)
    throw in.Error("the number of rows, " + NumberReader::Num(n) + ", is above " + std::to_string(kMaxAirRows));
  const int rows = static_cast<int>(n);

  AirTable t;
  bool edgeSeen = false;
  for (int i = 0; i < rows; ++i) {
    const std::string row = " of row " + std::to_string(i + 1);
    const double keV = in.Next("the energy" + row, 3);
    const std::string energy = "energy " + NumberReader::Num(keV / 1000) + " MeV";
    if (!(keV > 0)) throw in.Error(energy + " is not above 0");
    const double before = i > 0 ? t.EnergyKeV.back() : 0;
    if (i > 0 && keV < before)
      throw in.Error(energy + " falls below the row before (" + NumberReader::Num(before / 1000) + " MeV)");
    if (i > 0 && keV == before) {
      // An edge pair needs a row on either side to interpolate towards.
      if (i == 1) throw in.Error(energy + " repeats the first row: an edge cannot open the table");
      if (i == rows - 1)
        throw in.Error(energy + " repeats the row before in the last row: an edge cannot close the table");
      if (edgeSeen) throw in.Error(energy + " repeats the row before: only one edge pair is allowed");
      edgeSeen = true;
    }
    const double mu = in.Next("mu/rho" + row);
    if (!(mu > 0)) throw in.Error("mu/rho " + NumberReader::Num(mu) + " is not above 0");
    const double muEn = in.Next("mu_en/rho" + row);
    if (!(muEn > 0)) throw in.Error("mu_en/rho " + NumberReader::Num(muEn) + " is not above 0");
    t.EnergyKeV.push_back(keV);
    t.MuEnOverRho.push_back(muEn);
  }
  in.ExpectEnd("mu_en/rho of row " + std::to_string(rows));
  return t;
}

double AirMuEn(const AirTable& air, double keV) {
  const auto& e = air.EnergyKeV;
  const auto& v = air.MuEnOverRho;
  const int n = static_cast<int>(std::min(e.size(), v.size()));
  if (n < 2) return std::numeric_limits<double>::quiet_NaN();
  // The last row at or below E: at an edge energy that is the upper row.
  int j = static_cast<int>(std::upper_bound(e.begin(), e.begin() + n, keV) - e.begin()) - 1;
  if (j >= 0 && e[j] == keV) return v[j];
  j = std::clamp(j, 0, n - 2);
  const double f = (std::log(keV) - std::log(e[j])) / (std::log(e[j + 1]) - std::log(e[j]));
  return std::exp(std::log(v[j]) + (std::log(v[j + 1]) - std::log(v[j])) * f);
}

namespace {

// Air kerma behind t mm of a metal, relative to the open beam.
double KermaRatio(const std::vector<double>& weights, double total, const std::array<double, 301>& mu, int n,
                  double mm) {
  double k = 0;
  for (int i = 2; i <= n; ++i) k += weights[i] * std::exp(-mu[i] * (mm / 10));
  return k / total;
}

// The thickness whose kerma ratio is `target`, to a relative 1e-9. The ratio
// falls with thickness, so a bracket [t, 2 t] found from 1 mm by doubling or
// halving holds it, and bisection narrows that bracket in proportion to the
// thickness: an unfiltered beam's copper layers of a few tenths of a micron
// come out as precisely as centimetres of aluminium.
double ThicknessFor(const std::vector<double>& weights, double total, const std::array<double, 301>& mu, int n,
                    double target) {
  const auto thinner = [&](double mm) { return KermaRatio(weights, total, mu, n, mm) > target; };
  double lo = 1, hi = 1;
  // Doubling or halving leaves the range of doubles within these steps.
  constexpr int kMaxSteps = 1100;
  int steps = 0;
  if (thinner(1.0)) {
    do {
      lo = hi;
      hi *= 2;
    } while (thinner(hi) && ++steps < kMaxSteps);
  } else {
    do {
      hi = lo;
      lo /= 2;
    } while (!thinner(lo) && ++steps < kMaxSteps);
  }
  if (steps >= kMaxSteps || !std::isfinite(hi)) return std::numeric_limits<double>::quiet_NaN();
  for (int i = 0; i < kMaxBisections && hi - lo > kRelativeThicknessTolerance * hi; ++i) {
    const double mid = 0.5 * (lo + hi);
    (thinner(mid) ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

}  // namespace

BeamQuality ComputeBeamQuality(const std::array<double, 301>& bins, int n, const PhysicsTables& tables,
                               const AirTable& air) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  n = std::min(n, 300);
  std::vector<double> weights(301, 0.0);
  double sumN = 0, sumNE = 0, sumW = 0, sumWE = 0;
  for (int i = 2; i <= n; ++i) {
    const double E = 0.5 * i;
    weights[i] = bins[i] * E * AirMuEn(air, E);
    sumN += bins[i];
    sumNE += bins[i] * E;
    sumW += weights[i];
    sumWE += weights[i] * E;
  }
  if (!(sumW > 0) || !std::isfinite(sumW) || !(sumN > 0)) return {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};

  BeamQuality q{};
  q.MeanEnergyNumber = sumNE / sumN;
  q.MeanEnergyKerma = sumWE / sumW;
  const double alHalf = ThicknessFor(weights, sumW, tables.MuAluminum, n, 0.5);
  const double alQuarter = ThicknessFor(weights, sumW, tables.MuAluminum, n, 0.25);
  const double cuHalf = ThicknessFor(weights, sumW, tables.MuCopper, n, 0.5);
  const double cuQuarter = ThicknessFor(weights, sumW, tables.MuCopper, n, 0.25);
  q.Hvl1Al = alHalf;
  q.Hvl2Al = alQuarter - alHalf;
  q.Hvl1Cu = cuHalf;
  q.Hvl2Cu = cuQuarter - cuHalf;
  q.HomogeneityAl = q.Hvl1Al / q.Hvl2Al;
  q.HomogeneityCu = q.Hvl1Cu / q.Hvl2Cu;
  return q;
}

namespace {

int QualityDecimals(double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude > 0) || !std::isfinite(magnitude)) return 4;
  // 4 significant digits: a rounding error of at most 0.05 %.
  return std::max(4, 3 - static_cast<int>(std::floor(std::log10(magnitude))));
}

}  // namespace

std::array<NamedFigure, 8> QualityFigures(const BeamQuality& q) {
  return {{
      {"mean_energy_number_keV", q.MeanEnergyNumber},
      {"mean_energy_kerma_keV", q.MeanEnergyKerma},
      {"hvl1_mm_al", q.Hvl1Al},
      {"hvl2_mm_al", q.Hvl2Al},
      {"homogeneity_al", q.HomogeneityAl},
      {"hvl1_mm_cu", q.Hvl1Cu},
      {"hvl2_mm_cu", q.Hvl2Cu},
      {"homogeneity_cu", q.HomogeneityCu},
  }};
}

std::string FormatBeamQuality(const BeamQuality& q) {
  std::string out;
  char buf[96];
  for (const NamedFigure& line : QualityFigures(q)) {
    std::snprintf(buf, sizeof buf, "%s: %.*f\n", line.Name, QualityDecimals(line.Value), line.Value);
    out += buf;
  }
  return out;
}

}  // namespace quentra
