#pragma once
// The dose tally's figures per incident photon, each with its standard
// error from the exact per-photon sums: the depth-dose curve, the dose on
// the central axis, and the exit image; and their CSV text.
#include <string>
#include <vector>

#include "transport/dose_tally.h"

namespace quentra {

// ICRU soft tissue's density (data/README.md), g/cm^3.
inline constexpr double kTissueDensity = 1.00;
// J per keV.
inline constexpr double kJoulePerKeV = 1.602176634e-16;

struct DepthDoseRow {
  double DepthCm;                     // the slab's centre
  double EnergyKeV, EnergyError;      // imparted in the slab, per incident photon
  double FirstKeV, FirstError;        // by photons' first interactions alone
  double AxisDosePGy, AxisDoseError;  // absorbed dose in the central-axis column, pGy per photon
};

struct ExitPixelRow {
  double XCm, YCm;  // the pixel's centre on the exit face
  // Over the whole run: photons, and the energy they carry.
  double Primary, PrimaryError, Scattered, ScatteredError;
  double PrimaryKeV, PrimaryKeVError, ScatteredKeV, ScatteredKeVError;
};

// The whole phantom's voxels, per incident photon: the energy imparted in
// each and its absorbed dose over the voxel's own volume (the last voxel
// along an axis may be cut short by the phantom's face). Arrays index
// (iz * y.size() + iy) * x.size() + ix, as DoseTally::voxel.
struct DoseGridFigures {
  std::vector<double> XCm, YCm, ZCm;  // the voxels' centres
  std::vector<double> EnergyKeV, EnergyError;
  std::vector<double> DosePGy, DoseError;
};

// The mean per photon of a bin's per-photon sums (coarse units, as keV) and
// its standard error with the sample variance; NaN for what too few photons
// cannot give.
struct BinMean {
  double Value, Error;
};
BinMean BinMeanKeV(const DoseTally::Bin& b, std::int64_t photons);
BinMean CountMean(std::int64_t count, std::int64_t photons);

std::vector<DepthDoseRow> DepthDose(const DoseTally& t);
std::vector<ExitPixelRow> ExitImage(const DoseTally& t);  // row by row in y, x within
DoseGridFigures DoseGrid(const DoseTally& t);

std::string DepthDoseCsv(const DoseTally& t);
std::string ExitImageCsv(const DoseTally& t);

}  // namespace quentra
