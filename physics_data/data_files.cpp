#include "physics_data/data_files.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "numerics/portable_math.h"
#include <fstream>
#include <sstream>

namespace quentra {
namespace {

// Reads a plain-text stream of numbers separated by commas, blanks, tabs or
// line breaks, one number at a time, keeping the position of each for the
// error messages. Line structure carries no meaning.
class NumberReader {
 public:
  explicit NumberReader(const std::string& path) : path_(path), in_(path, std::ios::binary) {
    if (!in_) throw DataFileError(path_ + ": cannot be opened (missing or unreadable)");
    Advance();
  }

  // The next number; throws when the file ends or the field is not a number.
  double Next(const char* what) {
    SkipBlanks();
    // One comma may stand between two numbers; it is not allowed before the first.
    if (c_ == ',' && count_ > 0) {
      Advance();
      SkipBlanks();
    }
    if (c_ == kEnd) {
      if (in_.bad()) throw DataFileError(path_ + ": read error after " + std::to_string(count_) + " numbers");
      throw DataFileError(path_ + ": the file ends after " + std::to_string(count_) + " numbers, before " +
                          what);
    }
    fieldLine_ = line_;
    fieldColumn_ = column_;
    std::string field;
    bool tooLong = false;
    while (c_ != kEnd && c_ != ',' && !IsBlank(c_)) {
      if (field.size() < 64) field.push_back(static_cast<char>(c_));
      else tooLong = true;
      Advance();
    }
    ++count_;
    if (field.empty()) throw Error("an empty field where " + std::string(what) + " should stand");
    double value = 0.0;
    if (tooLong || !Parse(field, value))
      throw Error("\"" + field + (tooLong ? "..." : "") + "\" is not a number (" + what + ")");
    return value;
  }

  // A message about the number read last.
  DataFileError Error(const std::string& problem) const {
    std::ostringstream s;
    s << path_ << ": line " << fieldLine_ << ", column " << fieldColumn_ << " (number " << count_
      << "): " << problem;
    return DataFileError(s.str());
  }

 private:
  static constexpr int kEnd = -1;
  static bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

  void Advance() {
    if (c_ == '\n') {
      ++line_;
      column_ = 0;
    }
    const int next = in_.get();
    c_ = next == std::char_traits<char>::eof() ? kEnd : next;
    ++column_;
  }
  void SkipBlanks() {
    while (IsBlank(c_)) Advance();
  }

  // Decimal notation: optional sign, digits with at most one point, optional
  // exponent. Values beyond the range of a double are refused.
  static bool Parse(const std::string& field, double& value) {
    std::size_t i = 0;
    bool negative = false;
    if (field[i] == '+' || field[i] == '-') negative = field[i++] == '-';
    std::size_t digits = 0;
    const std::size_t start = i;
    while (i < field.size() && std::isdigit(static_cast<unsigned char>(field[i]))) ++i, ++digits;
    if (i < field.size() && field[i] == '.') {
      ++i;
      while (i < field.size() && std::isdigit(static_cast<unsigned char>(field[i]))) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < field.size() && (field[i] == 'E' || field[i] == 'e')) {
      ++i;
      if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
      const std::size_t expStart = i;
      while (i < field.size() && std::isdigit(static_cast<unsigned char>(field[i]))) ++i;
      if (i == expStart) return false;
    }
    if (i != field.size()) return false;
    std::string body = field.substr(start);
    if (body[0] == '.') body.insert(body.begin(), '0');
    const auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec != std::errc() || ptr != body.data() + body.size() || !std::isfinite(value)) return false;
    if (negative) value = -value;
    return true;
  }

  std::string path_;
  std::ifstream in_;
  int c_ = 0;
  long line_ = 1, column_ = 0;
  long fieldLine_ = 1, fieldColumn_ = 1;
  long count_ = 0;
};

std::string Join(const std::string& directory, const char* name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

std::string Num(double v) {
  std::ostringstream s;
  s.precision(10);
  s << v;
  return s.str();
}

}  // namespace

void PhysicsTables::ComputeLogTable() {
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= TissueRows; ++i) LogTissueTable[j][i] = math::Log(TissueTable[j][i]);
}

void LoadTissueFile(const std::string& path, PhysicsTables& tables) {
  NumberReader in(path);
  PhysicsTables t = tables;
  for (auto& column : t.TissueTable) column.fill(0.0);
  t.MomentumGrid.fill(0.0);
  t.FormFactorCdf.fill(0.0);
  t.IncoherentFunction.fill(0.0);

  const double n = in.Next("the number of energy rows");
  if (n != std::floor(n)) throw in.Error("the number of energy rows, " + Num(n) + ", is not a whole number");
  if (n > 37) throw in.Error("the number of energy rows, " + Num(n) + ", is above 37");
  if (n < 2) throw in.Error("the number of energy rows, " + Num(n) + ", is below 2");
  const int rows = static_cast<int>(n);
  in.Next("the second header number");

  const char* names[] = {"", "coherent coefficient", "incoherent coefficient", "photoelectric coefficient"};
  for (int i = 1; i <= rows; ++i) {
    const std::string row = " of energy row " + std::to_string(i);
    const double mev = in.Next(("the energy" + row).c_str());
    t.TissueTable[4][i] = mev;
    t.TissueTable[4][i] = 1000 * t.TissueTable[4][i];
    if (!(mev > 0)) throw in.Error("energy " + Num(mev) + " MeV is not above 0");
    if (i > 1 && !(t.TissueTable[4][i] > t.TissueTable[4][i - 1]))
      throw in.Error("energy " + Num(mev) + " MeV does not rise above the row before (" +
                     Num(t.TissueTable[4][i - 1] / 1000) + " MeV)");
    for (int j = 1; j <= 3; ++j) {
      t.TissueTable[j][i] = in.Next((std::string("the ") + names[j] + row).c_str());
      if (!(t.TissueTable[j][i] > 0))
        throw in.Error(std::string(names[j]) + " " + Num(t.TissueTable[j][i]) + " is not above 0");
    }
  }
  if (!(t.TissueTable[4][rows] > 149.5))
    throw in.Error("the last energy, " + Num(t.TissueTable[4][rows]) +
                   " keV, is not above 149.5 keV, the highest photon energy");

  for (int i = 1; i <= 45; ++i) {
    const std::string row = " of momentum row " + std::to_string(i);
    t.MomentumGrid[i] = in.Next(("x" + row).c_str());
    if (i > 1 && !(t.MomentumGrid[i] > t.MomentumGrid[i - 1]))
      throw in.Error("x = " + Num(t.MomentumGrid[i]) + " does not rise above the row before (" +
                     Num(t.MomentumGrid[i - 1]) + ")");
    if (i == 45 && !(t.MomentumGrid[i] >= 10))
      throw in.Error("the last x, " + Num(t.MomentumGrid[i]) + ", is below 10");
    t.FormFactorCdf[i] = in.Next(("the form-factor value" + row).c_str());
    if (i > 1 && t.FormFactorCdf[i] < t.FormFactorCdf[i - 1])
      throw in.Error("the form-factor table falls, from " + Num(t.FormFactorCdf[i - 1]) + " to " +
                     Num(t.FormFactorCdf[i]));
    if (i == 45 && !(t.FormFactorCdf[i] > 0)) throw in.Error("the last form-factor value is not above 0");
    t.IncoherentFunction[i] = in.Next(("S(x)" + row).c_str());
    if (i == 45 && !(t.IncoherentFunction[i] > 0)) throw in.Error("the last S(x) is not above 0");
  }
  t.TissueRows = rows;
  t.IncoherentFunctionMax = t.IncoherentFunction[45];
  t.FormFactorCdfMax = t.FormFactorCdf[45];
  t.ComputeLogTable();
  tables = t;
}

void LoadMetalFile(const std::string& path, std::array<double, 301>& mu) {
  NumberReader in(path);
  std::array<double, 301> values{};
  for (int i = 1; i <= 300; ++i) {
    const std::string row = " of row " + std::to_string(i);
    in.Next(("the energy" + row).c_str());
    values[i] = in.Next(("the attenuation coefficient" + row).c_str());
    if (!(values[i] > 0)) throw in.Error("attenuation coefficient " + Num(values[i]) + " is not above 0");
  }
  mu = values;
}

PhysicsTables LoadPhysicsTables(const std::string& directory) {
  PhysicsTables tables;
  LoadTissueFile(Join(directory, kTissueFile), tables);
  LoadMetalFile(Join(directory, kTungstenFile), tables.MuTungsten);
  LoadMetalFile(Join(directory, kAluminumFile), tables.MuAluminum);
  LoadMetalFile(Join(directory, kCopperFile), tables.MuCopper);
  return tables;
}

}  // namespace quentra
