/*
 * Reads the tissue file and the three metal files into the physics tables, checking the numbers as
 * they arrive. Each loader fills a local copy and assigns it to the caller's table after the last
 * check, so a refusal leaves the caller's values as they were. Error points at the number read
 * last, so a check has to come before the next read. Rows and columns count from 1, and element 0
 * is not filled from the file.
 */
#include "physics_data/data_files.h"

#include <cmath>
#include <sstream>

#include "numerics/portable_math.h"
#include "physics_data/number_reader.h"

namespace quentra {

// "data" and "data/" both give "data/ICRU.dat".
std::string DataFilePath(const std::string& directory, const char* name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// Needs TissueRows set and the entries of those rows above 0, as a logarithm has no value
// otherwise. Column 4 is the energy in keV.
void PhysicsTables::ComputeLogTable() {
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= TissueRows; ++i) LogTissueTable[j][i] = math::Log(TissueTable[j][i]);
}

void LoadTissueFile(const std::string& path, PhysicsTables& tables) {
  NumberReader in(path);
  // The copy carries the metal tables through unchanged. The tissue columns are cleared, so a file
  // with fewer rows leaves none of an earlier load behind.
  PhysicsTables t = tables;
  for (auto& column : t.TissueTable) column.fill(0.0);
  t.MomentumGrid.fill(0.0);
  t.FormFactorCdf.fill(0.0);
  t.IncoherentFunction.fill(0.0);

  const double n = in.Next("the number of energy rows");
  // Tested before the cast below, which would silently turn 12.5 into 12.
  if (n != std::floor(n)) throw in.Error("the number of energy rows, " + NumberReader::Num(n) + ", is not a whole number");
  if (n > 37) throw in.Error("the number of energy rows, " + NumberReader::Num(n) + ", is above 37");
  if (n < 2) throw in.Error("the number of energy rows, " + NumberReader::Num(n) + ", is below 2");
  const int rows = static_cast<int>(n);
  // Not used, but it must be read, or every later number would land one place off.
  in.Next("the second header number");

  const char* names[] = {"", "coherent coefficient", "incoherent coefficient", "photoelectric coefficient"};
  for (int i = 1; i <= rows; ++i) {
    const std::string row = " of energy row " + std::to_string(i);
    const double mev = in.Next(("the energy" + row).c_str());
    // The file gives MeV and the table holds keV: 0.01 becomes 10.
    t.TissueTable[4][i] = mev;
    t.TissueTable[4][i] = 1000 * t.TissueTable[4][i];
    if (!(mev > 0)) throw in.Error("energy " + NumberReader::Num(mev) + " MeV is not above 0");
    // Equal energies are refused too, as they would make an interval of zero width.
    if (i > 1 && !(t.TissueTable[4][i] > t.TissueTable[4][i - 1]))
      throw in.Error("energy " + NumberReader::Num(mev) + " MeV does not rise above the row before (" +
                     NumberReader::Num(t.TissueTable[4][i - 1] / 1000) + " MeV)");
    for (int j = 1; j <= 3; ++j) {
      t.TissueTable[j][i] = in.Next((std::string("the ") + names[j] + row).c_str());
      if (!(t.TissueTable[j][i] > 0))
        throw in.Error(std::string(names[j]) + " " + NumberReader::Num(t.TissueTable[j][i]) + " is not above 0");
    }
  }
  // The highest photon energy needs a row above it to close its interval: 150 passes, 149.5 does
  // not.
  if (!(t.TissueTable[4][rows] > 149.5))
    throw in.Error("the last energy, " + NumberReader::Num(t.TissueTable[4][rows]) +
                   " keV, is not above 149.5 keV, the highest photon energy");

  for (int i = 1; i <= 45; ++i) {
    const std::string row = " of momentum row " + std::to_string(i);
    t.MomentumGrid[i] = in.Next(("x" + row).c_str());
    if (i > 1 && !(t.MomentumGrid[i] > t.MomentumGrid[i - 1]))
      throw in.Error("x = " + NumberReader::Num(t.MomentumGrid[i]) + " does not rise above the row before (" +
                     NumberReader::Num(t.MomentumGrid[i - 1]) + ")");
    // S(x) is interpolated for x below the plateau at 10, so the grid must reach that far.
    if (i == 45 && !(t.MomentumGrid[i] >= 10))
      throw in.Error("the last x, " + NumberReader::Num(t.MomentumGrid[i]) + ", is below 10");
    t.FormFactorCdf[i] = in.Next(("the form-factor value" + row).c_str());
    // Equal neighbours pass here: a cumulative table may stay level but not fall.
    if (i > 1 && t.FormFactorCdf[i] < t.FormFactorCdf[i - 1])
      throw in.Error("the form-factor table falls, from " + NumberReader::Num(t.FormFactorCdf[i - 1]) + " to " +
                     NumberReader::Num(t.FormFactorCdf[i]));
    if (i == 45 && !(t.FormFactorCdf[i] > 0)) throw in.Error("the last form-factor value is not above 0");
    t.IncoherentFunction[i] = in.Next(("S(x)" + row).c_str());
    if (i == 45 && !(t.IncoherentFunction[i] > 0)) throw in.Error("the last S(x) is not above 0");
  }
  // Must be set before ComputeLogTable, which loops up to it.
  t.TissueRows = rows;
  t.IncoherentFunctionMax = t.IncoherentFunction[45];
  // As the column cannot fall, its last entry is its largest, and it was checked to be above 0.
  t.FormFactorCdfMax = t.FormFactorCdf[45];
  t.ComputeLogTable();
  tables = t;
}

void LoadMetalFile(const std::string& path, std::array<double, 301>& mu) {
  NumberReader in(path);
  std::array<double, 301> values{};
  for (int i = 1; i <= 300; ++i) {
    const std::string row = " of row " + std::to_string(i);
    // Read only to step past it: a coefficient's index is its row number, not its energy.
    in.Next(("the energy" + row).c_str());
    values[i] = in.Next(("the attenuation coefficient" + row).c_str());
    if (!(values[i] > 0)) throw in.Error("attenuation coefficient " + NumberReader::Num(values[i]) + " is not above 0");
  }
  mu = values;
}

PhysicsTables LoadPhysicsTables(const std::string& directory) {
  PhysicsTables tables;
  LoadTissueFile(DataFilePath(directory, kTissueFile), tables);
  LoadMetalFile(DataFilePath(directory, kTungstenFile), tables.MuTungsten);
  LoadMetalFile(DataFilePath(directory, kAluminumFile), tables.MuAluminum);
  LoadMetalFile(DataFilePath(directory, kCopperFile), tables.MuCopper);
  return tables;
}

}  // namespace quentra
