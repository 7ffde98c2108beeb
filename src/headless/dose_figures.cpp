/*
 * Turns the sums of a dose tally into means with standard errors, and these into table rows, a
 * voxel grid and CSV text. Every figure with an error goes through BinMeanKeV, directly or by way
 * of CountMean; DepthDose, ExitImage and DoseGrid then scale it to doses or run totals and add
 * positions. The tally is only read. Too few photons give NaN, which passes through the scaling
 * unchanged and comes out as "undefined" in the CSV.
 */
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
  // The squares are in coarse units squared, so they take the conversion twice.
  const long double s = static_cast<long double>(b.Sum) * unit, q = static_cast<long double>(b.Squares) * unit * unit;
  const long double mean = s / n;
  // One photon has a mean but no spread to estimate an error from; the division by n - 1 below
  // would be by zero.
  if (photons < 2) return {static_cast<double>(mean), kNaN};
  // Rounding can push a difference that should be zero slightly below it, and the square root
  // would then give NaN.
  const long double variance = std::fmax(0.0L, (q - s * mean) / (n - 1));
  return {static_cast<double>(mean), static_cast<double>(std::sqrt(variance / n))};
}

BinMean CountMean(std::int64_t count, std::int64_t photons) {
  // A photon adds 0 or 1 here, and 1 squared is 1, so the count serves as both sums. This holds
  // only while no photon is counted twice. For 25 out of 100 the mean is 0.25 and the error
  // sqrt((25 - 6.25) / 99 / 100) = 0.0435.
  DoseTally::Bin b{static_cast<DoseTally::Units>(count), static_cast<DoseTally::Units>(count)};
  BinMean m = BinMeanKeV(b, photons);
  // The bin counted whole photons, not coarse units.
  m.Value *= ScatterTally::kCoarseUnitsPerKeV;
  m.Error *= ScatterTally::kCoarseUnitsPerKeV;
  return m;
}

std::vector<DepthDoseRow> DepthDose(const DoseTally& t) {
  std::vector<DepthDoseRow> rows;
  // Both axis indices are inclusive, hence the + 1: voxels 4 to 5 are two voxels wide.
  const double columnArea =
      (t.AxisHighX - t.AxisLowX + 1) * DoseTally::kVoxelCm * (t.AxisHighY - t.AxisLowY + 1) * DoseTally::kVoxelCm;
  for (int s = 0; s < t.Slabs; ++s) {
    const double thickness = t.SlabThickness(s);
    const BinMean e = BinMeanKeV(t.Slab[s], t.Incident);
    const BinMean f = BinMeanKeV(t.FirstSlab[s], t.Incident);
    const BinMean a = BinMeanKeV(t.AxisSlab[s], t.Incident);
    // Cubic centimetres times g/cm^3 give grams, and the division by 1000 gives kg.
    const double kg = columnArea * thickness * kTissueDensity / 1000;
    // J/kg is Gy, and 1e12 makes it pGy. One cubic centimetre weighs 0.001 kg here, so 1 keV in it
    // gives about 0.16 pGy.
    const double pGyPerKeV = kJoulePerKeV / kg * 1e12;
    // The centre uses the slab's own thickness, so it stays midway in a slab thinner than the
    // rest. Value and error take the same dose factor.
    rows.push_back({s * DoseTally::kSlabCm + thickness / 2, e.Value, e.Error, f.Value, f.Error, a.Value * pGyPerKeV,
                    a.Error * pGyPerKeV});
  }
  return rows;
}

std::vector<ExitPixelRow> ExitImage(const DoseTally& t) {
  std::vector<ExitPixelRow> rows;
  for (int iy = 0; iy < t.PixelsY; ++iy)
    for (int ix = 0; ix < t.PixelsX; ++ix) {
      const DoseTally::Pixel& p = t.PixelSums[static_cast<std::size_t>(iy) * t.PixelsX + ix];
      // A pixel reaches at most to the phantom's face: one that starts 0.3 cm before it, and is
      // cut short by it, has its centre 0.15 cm further on.
      const double x = t.PixelLowX(ix) + std::min(DoseTally::kPixelCm, t.Scene.PhantomWidth / 2 - t.PixelLowX(ix)) / 2;
      const double y = t.PixelLowY(iy) + std::min(DoseTally::kPixelCm, t.Scene.PhantomHeight / 2 - t.PixelLowY(iy)) / 2;
      // Totals over the run: the means per photon times the photons.
      const double n = static_cast<double>(t.Incident);
      const BinMean a = CountMean(p.Primary, t.Incident), b = CountMean(p.Scattered, t.Incident);
      const BinMean c = BinMeanKeV(p.PrimaryEnergy, t.Incident), d = BinMeanKeV(p.ScatteredEnergy, t.Incident);
      // The photon numbers go in as counted, not as mean times photons, which could be rounded;
      // only their errors need the mean's figures.
      rows.push_back({x, y, double(p.Primary), a.Error * n, double(p.Scattered), b.Error * n, c.Value * n, c.Error * n,
                      d.Value * n, d.Error * n});
    }
  return rows;
}

DoseGridFigures DoseGrid(const DoseTally& t) {
  DoseGridFigures g;
  const double size = DoseTally::kVoxelCm;
  std::vector<double> wx, wy, wz;
  // Appends one centre and one width per voxel, so both vectors must start empty. All voxels
  // before the last have full size, which makes low + i * size the lower edge. For instance, 2.5
  // cm in steps of 1 cm from 0 gives a last voxel 0.5 cm wide, centred at 2.25.
  auto axis = [&](int n, double low, double length, std::vector<double>& centres, std::vector<double>& widths) {
    for (int i = 0; i < n; ++i) {
      const double w = BinExtent(i, n, size, length);
      centres.push_back(low + i * size + w / 2);
      widths.push_back(w);
    }
  };
  const Geometry& geometry = t.Scene;
  // X and y are centred on the beam axis, while z starts at 0 on the entrance surface.
  axis(t.VoxelsX, -geometry.PhantomWidth / 2, geometry.PhantomWidth, g.XCm, wx);
  axis(t.VoxelsY, -geometry.PhantomHeight / 2, geometry.PhantomHeight, g.YCm, wy);
  axis(t.VoxelsZ, 0, geometry.Thickness, g.ZCm, wz);
  const std::size_t n = t.Voxel.size();
  g.EnergyKeV.reserve(n);
  g.EnergyError.reserve(n);
  g.DosePGy.reserve(n);
  g.DoseError.reserve(n);
  // The results are appended, so this nesting, with x innermost, is what puts each voxel at the
  // index promised for the arrays.
  for (int iz = 0; iz < t.VoxelsZ; ++iz)
    for (int iy = 0; iy < t.VoxelsY; ++iy)
      for (int ix = 0; ix < t.VoxelsX; ++ix) {
        const BinMean e = BinMeanKeV(t.Voxel[static_cast<std::size_t>(t.VoxelIndex(ix, iy, iz))], t.Incident);
        // The mass comes from the voxel's own widths, so the dose in a cut voxel is not
        // understated.
        const double kg = wx[ix] * wy[iy] * wz[iz] * kTissueDensity / 1000;
        const double pGyPerKeV = kJoulePerKeV / kg * 1e12;
        g.EnergyKeV.push_back(e.Value);
        g.EnergyError.push_back(e.Error);
        g.DosePGy.push_back(e.Value * pGyPerKeV);
        g.DoseError.push_back(e.Error * pGyPerKeV);
      }
  return g;
}

std::string DepthDoseCsv(const DoseTally& t) {
  std::string out =
      "depth_cm,energy_keV,energy_standard_error,first_interaction_keV,first_interaction_standard_error,"
      "axis_dose_pGy,axis_dose_standard_error\n";
  // The fields must follow the order of the column names above; nothing else ties them together.
  for (const DepthDoseRow& r : DepthDose(t))
    out += Number(r.DepthCm) + "," + Number(r.EnergyKeV) + "," + Number(r.EnergyError) + "," + Number(r.FirstKeV) +
           "," + Number(r.FirstError) + "," + Number(r.AxisDosePGy) + "," + Number(r.AxisDoseError) + "\n";
  return out;
}

std::string ExitImageCsv(const DoseTally& t) {
  std::string out =
      "x_cm,y_cm,primary,primary_standard_error,scattered,scattered_standard_error,primary_energy_keV,"
      "primary_energy_standard_error,scattered_energy_keV,scattered_energy_standard_error\n";
  for (const ExitPixelRow& r : ExitImage(t))
    out += Number(r.XCm) + "," + Number(r.YCm) + "," + Number(r.Primary) + "," + Number(r.PrimaryError) + "," +
           Number(r.Scattered) + "," + Number(r.ScatteredError) + "," + Number(r.PrimaryKeV) + "," +
           Number(r.PrimaryKeVError) + "," + Number(r.ScatteredKeV) + "," + Number(r.ScatteredKeVError) + "\n";
  return out;
}

}  // namespace quentra
