#include "physics_data/data_files.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "numerics/portable_math.h"
#include "numerics/table_search.h"
#include "physics_data/momentum_tables.h"
#include "physics_data/number_reader.h"
#include "physics_data/random_generator.h"

namespace quentra {
namespace {

// Where each number of the 45 momentum rows stands in ICRU.dat.
struct MomentumPositions {
  std::array<NumberReader::Position, 46> X, FormFactor, S;
};

// How far a metal row's energy may lie from its bin's, relative: room for
// energies computed or printed in single precision, and a thousandth of the
// 0.5 keV between neighbouring bins even at 150 keV.
constexpr double kBinEnergyTolerance = 1e-6;

std::string Percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g %%", 100 * share);
  return text;
}

// Tables that load must let both scattering samplers accept at every energy
// from 5 keV (no photon below it is followed) to 150 keV: each draws until an
// attempt is accepted. The checks below bound the chance of acceptance from
// below and refuse tables on which that bound is under 1 %.
//
// Coherent: an attempt turns u = r * Fmax into x by inverting the table, goes
// on only if h = 12.4 x / E <= 1, and then passes the Thomson test
// 2 r' <= 1 + c^2 at least whenever 2 r' <= 1, for 8193 of the 16384 values
// v / 16384.1 of the generator. h <= 1 is hardest to meet at 5 keV, as h falls
// with E; so the share of the generator's values of r whose x lies within
// reach at 5 keV, times 8193/16384, bounds the acceptance at every energy.
// Every x must also be 0 or more: below the first row the table is extended
// along its first interval, and a negative x (or the infinity of a flat first
// interval) would give cos theta below -1 and no sine.
//
// Incoherent: a Kahn attempt is accepted with a candidate angle of 90 degrees
// or more with a chance of at least kKahnBackscatterShare; such an angle has
// q = E sin(theta/2) / 12.4 of at least 0.7071 E / 12.4 >= 0.2851, where the S
// test passes with chance S(q) / Smax (always from q = 10 on). So the least
// of S / Smax from q = 0.2851 to 10, times kKahnBackscatterShare, bounds the
// acceptance at every energy; S is linear between grid points, so the least
// value lies at a grid point or at an end.
void CheckScatteringReach(const PhysicsTables& t, const MomentumPositions& at, const NumberReader& in) {
  constexpr double kLeastThomsonShare = 8193.0 / 16384;  // of the generator's values
  const auto& x = t.MomentumGrid;
  const auto& S = t.IncoherentFunction;

  const double reach = kLowestScatterEnergy / kWavelengthConstant;  // h = 1 at 5 keV
  long reached = 0;
  for (int v = 0; v < LaggedFibonacciGenerator::kModulus; ++v) {
    const double u = LaggedFibonacciGenerator::Value(v) * t.FormFactorCdfMax;
    const double xu = InvertFormFactorCdf(t, u);
    if (!(xu >= 0))
      throw in.Error(x[1] < 0 ? at.X[1] : at.FormFactor[1],
                     "the form-factor table gives x = " + NumberReader::Num(xu) + " at u = " + NumberReader::Num(u) +
                         " (below its first row it is extended along the first interval): a momentum transfer "
                         "below 0 gives coherent scattering no angle");
    if (!((xu * kWavelengthConstant) / kLowestScatterEnergy > 1)) ++reached;
  }
  const double share = reached / double(LaggedFibonacciGenerator::kModulus);
  if (share * kLeastThomsonShare < kLeastScatterAcceptance) {
    const int k = SearchUp<FirstAbove>(x, 1, 45, reach);  // the first row beyond reach
    if (k == 1)
      throw in.Error(at.X[1], "the momentum grid starts at x = " + NumberReader::Num(x[1]) + ", beyond " +
                                  NumberReader::Num(reach) +
                                  ", the largest momentum transfer at 5 keV: coherent scattering at 5 keV would "
                                  "hardly ever find an angle");
    throw in.Error(at.FormFactor[k], "the form-factor table holds " + Percent(share) + " of its last value " +
                                         NumberReader::Num(t.FormFactorCdfMax) +
                                         " up to x = " + NumberReader::Num(reach) +
                                         ", the largest momentum transfer at 5 keV, where at least " +
                                         Percent(kLeastScatterAcceptance / kLeastThomsonShare) +
                                         " is needed: coherent scattering at 5 keV would hardly ever find an angle");
  }

  // The least S from q = 0.2851 up to (not including) 10, and the row to
  // blame: the row itself at a grid point, else the lower of the two that the
  // interpolation reads.
  const double low = kLowestScatterEnergy * 0.7071 / kWavelengthConstant;
  double least = 0, leastAt = 0;
  int blame = 0;
  auto consider = [&](double q, double value, int row) {
    if (blame == 0 || value < least) least = value, leastAt = q, blame = row;
  };
  auto interpolated = [&](double q) {
    const int k = SearchUp<FirstAbove>(x, 2, 45, q);
    consider(q, InterpolateIncoherentFunction(t, q), S[k] < S[k - 1] ? k : k - 1);
  };
  interpolated(low);
  for (int i = 1; i <= 45; ++i)
    if (x[i] > low && x[i] < kMomentumPlateau) consider(x[i], S[i], i);
  interpolated(kMomentumPlateau);
  if (kKahnBackscatterShare * (least / t.IncoherentFunctionMax) < kLeastScatterAcceptance)
    throw in.Error(at.S[blame], "S(x) falls to " + NumberReader::Num(least) + " at x = " + NumberReader::Num(leastAt) +
                                    ", " + Percent(least / t.IncoherentFunctionMax) + " of the last S(x) " +
                                    NumberReader::Num(t.IncoherentFunctionMax) + ", where at least " +
                                    Percent(kLeastScatterAcceptance / kKahnBackscatterShare) +
                                    " is needed from x = " + NumberReader::Num(low) +
                                    " to 10: incoherent scattering at 5 keV and above would hardly ever pass the "
                                    "S test");
}

}  // namespace

std::string DataFilePath(const std::string& directory, const char* name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

void PhysicsTables::ComputeLogTable() {
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= TissueRows; ++i) LogTissueTable[j][i] = math::Log(TissueTable[j][i]);
  for (int j = 1; j <= 4; ++j)
    for (int i = 2; i < static_cast<int>(LogTissueStep[j].size()); ++i)
      LogTissueStep[j][i] = LogTissueTable[j][i] - LogTissueTable[j][i - 1];
  const auto& E = TissueTable[4];
  TissueEnergiesRise = true;
  for (int i = 3; i < TissueRows; ++i) TissueEnergiesRise = TissueEnergiesRise && E[i - 1] <= E[i];
  for (int b = 0; b < static_cast<int>(TissueRowStart.size()); ++b)
    TissueRowStart[b] = static_cast<std::uint8_t>(WalkUp<FirstAbove>(E, 2, TissueRows, static_cast<double>(b)));
}

void LoadTissueFile(const std::string& path, PhysicsTables& tables, std::string* bytes) {
  NumberReader in(path);
  PhysicsTables t = tables;
  for (auto& column : t.TissueTable) column.fill(0.0);
  t.MomentumGrid.fill(0.0);
  t.FormFactorCdf.fill(0.0);
  t.IncoherentFunction.fill(0.0);

  const double n = in.Next("the number of energy rows");
  if (n != std::floor(n))
    throw in.Error("the number of energy rows, " + NumberReader::Num(n) + ", is not a whole number");
  if (n > 37) throw in.Error("the number of energy rows, " + NumberReader::Num(n) + ", is above 37");
  if (n < 2) throw in.Error("the number of energy rows, " + NumberReader::Num(n) + ", is below 2");
  const int rows = static_cast<int>(n);
  in.Next("the second header number");

  const char* names[] = {"", "coherent coefficient", "incoherent coefficient", "photoelectric coefficient"};
  NumberReader::Position lastEnergy;
  for (int i = 1; i <= rows; ++i) {
    const std::string row = " of energy row " + std::to_string(i);
    const double mev = in.Next(("the energy" + row).c_str());
    lastEnergy = in.Last();
    t.TissueTable[4][i] = mev;
    t.TissueTable[4][i] = 1000 * t.TissueTable[4][i];
    if (!(mev > 0)) throw in.Error("energy " + NumberReader::Num(mev) + " MeV is not above 0");
    if (i > 1 && !(t.TissueTable[4][i] > t.TissueTable[4][i - 1]))
      throw in.Error("energy " + NumberReader::Num(mev) + " MeV does not rise above the row before (" +
                     NumberReader::Num(t.TissueTable[4][i - 1] / 1000) + " MeV)");
    for (int j = 1; j <= 3; ++j) {
      t.TissueTable[j][i] = in.Next((std::string("the ") + names[j] + row).c_str());
      if (!(t.TissueTable[j][i] > 0))
        throw in.Error(std::string(names[j]) + " " + NumberReader::Num(t.TissueTable[j][i]) + " is not above 0");
    }
  }
  if (!(t.TissueTable[4][rows] > 149.5))
    throw in.Error(lastEnergy, "the last energy, " + NumberReader::Num(t.TissueTable[4][rows]) +
                                   " keV, is not above 149.5 keV, the highest photon energy");

  MomentumPositions at;
  for (int i = 1; i <= 45; ++i) {
    const std::string row = " of momentum row " + std::to_string(i);
    t.MomentumGrid[i] = in.Next(("x" + row).c_str());
    at.X[i] = in.Last();
    if (i > 1 && !(t.MomentumGrid[i] > t.MomentumGrid[i - 1]))
      throw in.Error("x = " + NumberReader::Num(t.MomentumGrid[i]) + " does not rise above the row before (" +
                     NumberReader::Num(t.MomentumGrid[i - 1]) + ")");
    if (i == 45 && !(t.MomentumGrid[i] >= 10))
      throw in.Error("the last x, " + NumberReader::Num(t.MomentumGrid[i]) + ", is below 10");
    t.FormFactorCdf[i] = in.Next(("the form-factor value" + row).c_str());
    at.FormFactor[i] = in.Last();
    if (i > 1 && t.FormFactorCdf[i] < t.FormFactorCdf[i - 1])
      throw in.Error("the form-factor table falls, from " + NumberReader::Num(t.FormFactorCdf[i - 1]) + " to " +
                     NumberReader::Num(t.FormFactorCdf[i]));
    if (i == 45 && !(t.FormFactorCdf[i] > 0)) throw in.Error("the last form-factor value is not above 0");
    t.IncoherentFunction[i] = in.Next(("S(x)" + row).c_str());
    at.S[i] = in.Last();
    if (i == 45 && !(t.IncoherentFunction[i] > 0)) throw in.Error("the last S(x) is not above 0");
    // The S test interpolates between the rows around q, for q below 10:
    // rows 1 and 2 always, and every row that follows one below 10.
    if ((i <= 2 || t.MomentumGrid[i - 1] < kMomentumPlateau) && !(t.IncoherentFunction[i] >= 0))
      throw in.Error("S(x) " + NumberReader::Num(t.IncoherentFunction[i]) +
                     " is below 0, where the S test of incoherent scattering reads it");
  }
  in.ExpectEnd("S(x) of momentum row 45");
  t.TissueRows = rows;
  t.IncoherentFunctionMax = t.IncoherentFunction[45];
  t.FormFactorCdfMax = t.FormFactorCdf[45];
  CheckScatteringReach(t, at, in);
  t.ComputeLogTable();
  if (bytes) *bytes = in.AllBytes();
  tables = t;
}

void LoadMetalFile(const std::string& path, std::array<double, 301>& mu, std::string* bytes) {
  NumberReader in(path);
  std::array<double, 301> values{};
  for (int i = 1; i <= 300; ++i) {
    const std::string row = " of row " + std::to_string(i);
    // The energy is not stored, as row i stands for bin i, but it must be
    // that bin's: rows out of place, or in other units, would put every
    // coefficient at another energy.
    // It is judged once the pair is read, so that a file cut short in an
    // energy is told as cut short.
    const double energy = in.Next(("the energy" + row).c_str());
    const NumberReader::Position energyAt = in.Last();
    values[i] = in.Next(("the attenuation coefficient" + row).c_str());
    const double bin = 0.5 * i;
    if (!(std::fabs(energy - bin) <= kBinEnergyTolerance * bin))
      throw in.Error(energyAt, "the energy " + NumberReader::Num(energy) + " keV is not " + NumberReader::Num(bin) +
                                   " keV, the energy of row " + std::to_string(i) +
                                   " (the rows run from 0.5 keV to 150 keV in steps of 0.5 keV)");
    if (!(values[i] > 0)) throw in.Error("attenuation coefficient " + NumberReader::Num(values[i]) + " is not above 0");
  }
  in.ExpectEnd("the attenuation coefficient of row 300");
  if (bytes) *bytes = in.AllBytes();
  mu = values;
}

PhysicsTables LoadPhysicsTables(const std::string& directory, LoadedDataFiles* loaded) {
  PhysicsTables tables;
  LoadedDataFiles files;
  for (std::size_t i = 0; i < files.size(); ++i) files[i].Name = kDataFiles[i];
  auto bytes = [&](int i) { return loaded ? &files[i].Bytes : nullptr; };
  LoadTissueFile(DataFilePath(directory, kTissueFile), tables, bytes(0));
  LoadMetalFile(DataFilePath(directory, kTungstenFile), tables.MuTungsten, bytes(1));
  LoadMetalFile(DataFilePath(directory, kAluminumFile), tables.MuAluminum, bytes(2));
  LoadMetalFile(DataFilePath(directory, kCopperFile), tables.MuCopper, bytes(3));
  if (loaded) *loaded = std::move(files);
  return tables;
}

}  // namespace quentra
