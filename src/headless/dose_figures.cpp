#include "headless/dose_figures.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace quentra {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A figure as text: "undefined" where it has no value, so that it is never
// read as a plain number.
std::string Number(double x) {
  if (!std::isfinite(x)) return "undefined";
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.9g", x);
  return buffer;
}

// The extent of bin i of n along an axis of `length` cm in `size` cm
// steps: the last one runs to the face, whether cut short or (by a sliver
// BinsOver leaves out) a little long.
double BinExtent(int i, int n, double size, double length) { return i + 1 < n ? size : length - (n - 1) * size; }

}  // namespace

BinMean BinMeanKeV(const DoseTally::Bin& b, std::int64_t photons) {
  if (photons < 1) return {kNaN, kNaN};
  const long double unit = 1.0L / ScatterTally::kCoarseUnitsPerKeV;
  const long double n = static_cast<long double>(photons);
  const long double s = static_cast<long double>(b.sum) * unit, q = static_cast<long double>(b.squares) * unit * unit;
  const long double mean = s / n;
  if (photons < 2) return {static_cast<double>(mean), kNaN};
  const long double variance = std::fmax(0.0L, (q - s * mean) / (n - 1));
  return {static_cast<double>(mean), static_cast<double>(std::sqrt(variance / n))};
}

BinMean CountMean(std::int64_t count, std::int64_t photons) {
  DoseTally::Bin b{static_cast<DoseTally::Units>(count), static_cast<DoseTally::Units>(count)};
  BinMean m = BinMeanKeV(b, photons);
  // The bin counted whole photons, not coarse units.
  m.value *= ScatterTally::kCoarseUnitsPerKeV;
  m.error *= ScatterTally::kCoarseUnitsPerKeV;
  return m;
}

std::vector<DepthDoseRow> DepthDose(const DoseTally& t) {
  std::vector<DepthDoseRow> rows;
  const double columnArea =
      (t.axisHighX - t.axisLowX + 1) * DoseTally::kVoxelCm * (t.axisHighY - t.axisLowY + 1) * DoseTally::kVoxelCm;
  for (int s = 0; s < t.slabs; ++s) {
    const double thickness = t.SlabThickness(s);
    const BinMean e = BinMeanKeV(t.slab[s], t.incident);
    const BinMean f = BinMeanKeV(t.firstSlab[s], t.incident);
    const BinMean a = BinMeanKeV(t.axisSlab[s], t.incident);
    const double kg = columnArea * thickness * kTissueDensity / 1000;
    const double pGyPerKeV = kJoulePerKeV / kg * 1e12;
    rows.push_back({s * DoseTally::kSlabCm + thickness / 2, e.value, e.error, f.value, f.error, a.value * pGyPerKeV,
                    a.error * pGyPerKeV});
  }
  return rows;
}

std::vector<ExitPixelRow> ExitImage(const DoseTally& t) {
  std::vector<ExitPixelRow> rows;
  for (int iy = 0; iy < t.pixelsY; ++iy)
    for (int ix = 0; ix < t.pixelsX; ++ix) {
      const DoseTally::Pixel& p = t.pixel[static_cast<std::size_t>(iy) * t.pixelsX + ix];
      const double x =
          t.PixelLowX(ix) + std::min(DoseTally::kPixelCm, t.geometry.phantomWidth / 2 - t.PixelLowX(ix)) / 2;
      const double y =
          t.PixelLowY(iy) + std::min(DoseTally::kPixelCm, t.geometry.phantomHeight / 2 - t.PixelLowY(iy)) / 2;
      // Totals over the run: the means per photon times the photons.
      const double n = static_cast<double>(t.incident);
      const BinMean a = CountMean(p.primary, t.incident), b = CountMean(p.scattered, t.incident);
      const BinMean c = BinMeanKeV(p.primaryEnergy, t.incident), d = BinMeanKeV(p.scatteredEnergy, t.incident);
      rows.push_back({x, y, double(p.primary), a.error * n, double(p.scattered), b.error * n, c.value * n, c.error * n,
                      d.value * n, d.error * n});
    }
  return rows;
}

DoseGridFigures DoseGrid(const DoseTally& t) {
  DoseGridFigures g;
  const double size = DoseTally::kVoxelCm;
  std::vector<double> wx, wy, wz;
  auto axis = [&](int n, double low, double length, std::vector<double>& centres, std::vector<double>& widths) {
    for (int i = 0; i < n; ++i) {
      const double w = BinExtent(i, n, size, length);
      centres.push_back(low + i * size + w / 2);
      widths.push_back(w);
    }
  };
  const Geometry& geometry = t.geometry;
  axis(t.voxelsX, -geometry.phantomWidth / 2, geometry.phantomWidth, g.xCm, wx);
  axis(t.voxelsY, -geometry.phantomHeight / 2, geometry.phantomHeight, g.yCm, wy);
  axis(t.voxelsZ, 0, geometry.thickness, g.zCm, wz);
  const std::size_t n = t.voxel.size();
  g.energyKeV.reserve(n);
  g.energyError.reserve(n);
  g.dosePGy.reserve(n);
  g.doseError.reserve(n);
  for (int iz = 0; iz < t.voxelsZ; ++iz)
    for (int iy = 0; iy < t.voxelsY; ++iy)
      for (int ix = 0; ix < t.voxelsX; ++ix) {
        const BinMean e = BinMeanKeV(t.voxel[static_cast<std::size_t>(t.VoxelIndex(ix, iy, iz))], t.incident);
        const double kg = wx[ix] * wy[iy] * wz[iz] * kTissueDensity / 1000;
        const double pGyPerKeV = kJoulePerKeV / kg * 1e12;
        g.energyKeV.push_back(e.value);
        g.energyError.push_back(e.error);
        g.dosePGy.push_back(e.value * pGyPerKeV);
        g.doseError.push_back(e.error * pGyPerKeV);
      }
  return g;
}

std::string DepthDoseCsv(const DoseTally& t) {
  std::string out =
      "depth_cm,energy_keV,energy_standard_error,first_interaction_keV,first_interaction_standard_error,"
      "axis_dose_pGy,axis_dose_standard_error\n";
  for (const DepthDoseRow& r : DepthDose(t))
    out += Number(r.depthCm) + "," + Number(r.energyKeV) + "," + Number(r.energyError) + "," + Number(r.firstKeV) +
           "," + Number(r.firstError) + "," + Number(r.axisDosePGy) + "," + Number(r.axisDoseError) + "\n";
  return out;
}

std::string ExitImageCsv(const DoseTally& t) {
  std::string out =
      "x_cm,y_cm,primary,primary_standard_error,scattered,scattered_standard_error,primary_energy_keV,"
      "primary_energy_standard_error,scattered_energy_keV,scattered_energy_standard_error\n";
  for (const ExitPixelRow& r : ExitImage(t))
    out += Number(r.xCm) + "," + Number(r.yCm) + "," + Number(r.primary) + "," + Number(r.primaryError) + "," +
           Number(r.scattered) + "," + Number(r.scatteredError) + "," + Number(r.primaryKeV) + "," +
           Number(r.primaryKeVError) + "," + Number(r.scatteredKeV) + "," + Number(r.scatteredKeVError) + "\n";
  return out;
}

}  // namespace quentra
