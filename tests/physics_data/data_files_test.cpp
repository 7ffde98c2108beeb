#include "physics_data/data_files.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "physics_data/message_text.h"
#include "physics_data/number_reader.h"
#include "tests/support/shipped_data.h"

namespace quentra {
namespace {

namespace fs = std::filesystem;

// A data file as rows of fields; rendered with different separators so that
// one content can be written in every layout the reader must accept.
using Rows = std::vector<std::vector<std::string>>;

// Formats one number as the file will hold it, so the format must take exactly one double. The
// text is rounded: 10.0 / 3 under "%.6g" becomes "3.33333". Expected values in the tests therefore
// go through the same text and strtod instead of using the unrounded quotient.
std::string Fmt(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// Header, n energy rows (MeV, coherent, incoherent, photoelectric), 45
// momentum rows (x, form-factor CDF, S). Energies rise to 0.15 MeV, x rises to
// exactly 10, the CDF and S rise; the CDF rises fastest at small x, as a real
// one does, so that coherent scattering reaches it at 5 keV.
Rows TissueRowsFor(int n) {
  // For n = 5 the energies are 0.001 to 0.004 and then 0.15 MeV. The last one is fixed because the
  // loader wants the table to end above 149.5 keV. The form-factor column starts 0, 25, 33.3333
  // and ends at 48.8889, and S ends at 5.5; the scattering cases further down are built on these
  // numbers.
  Rows r;
  r.push_back({std::to_string(n), "0"});
  for (int i = 1; i <= n; ++i) {
    const std::string mev = i == n ? "0.15" : Fmt("%.3f", 0.001 * i);
    r.push_back({mev, Fmt("%.6g", 10.0 / i), Fmt("%.6g", 0.1 + 0.01 * i), Fmt("%.6g", 100.0 / (i * i))});
  }
  for (int i = 1; i <= 45; ++i) {
    const std::string x = i == 45 ? "10" : Fmt("%.2f", 0.2 * i);
    r.push_back({x, Fmt("%.6g", 50 - 50.0 / i), Fmt("%.6g", 1.0 + 0.1 * i)});
  }
  return r;
}

// Line index of energy row i and momentum row i in TissueRowsFor(n).
int EnergyLine(int i) { return i; }
// The header is index 0 and the energy rows take 1 to n, so with n = 5 momentum row 1 is index 6,
// the seventh line of the file.
int MomentumLine(int n, int i) { return n + i; }

// The coefficient of row i is scale / i, so a positive scale keeps all 300 positive and row 1
// holds the scale itself. Files made with different scales can thus be told apart by one element.
Rows MetalRows(double scale) {
  Rows r;
  for (int i = 1; i <= 300; ++i) r.push_back({Fmt("%.1f", 0.5 * i), Fmt("%.6g", scale / i)});
  return r;
}

// The field separator goes between fields only, while the line separator also follows the last
// row. The position helpers assume the default two-character field separator, so a change to that
// default has to be made there too.
std::string Render(const Rows& rows, const std::string& fieldSep = ", ", const std::string& lineSep = "\n") {
  std::string out;
  for (const auto& row : rows) {
    for (std::size_t k = 0; k < row.size(); ++k) {
      if (k) out += fieldSep;
      out += row[k];
    }
    out += lineSep;
  }
  return out;
}

// Where field k of line L (0-based) stands in the default rendering, as the
// reader must report it: "line L, column C", both counted from 1.
std::string PositionOf(const Rows& rows, int line, int field) {
  // Each earlier field adds its length plus 2 for the ", " of the default rendering. In the row
  // "0.002, 5, 0.12, 25", field 2 starts at column 1 + (5 + 2) + (1 + 2) = 11.
  int column = 1;
  for (int k = 0; k < field; ++k) column += static_cast<int>(rows[line][k].size()) + 2;
  return "line " + std::to_string(line + 1) + ", column " + std::to_string(column);
}

// Marker values for the refusal tests. Default tables would hide a loader that clears its output
// before it fails, whereas 7.0 everywhere, and 99 rows where 37 is the most allowed, make such a
// write show up. A field added to the comparison below needs a marker here as well.
PhysicsTables Sentinel() {
  PhysicsTables t;
  for (auto& c : t.TissueTable) c.fill(7.0);
  for (auto& c : t.LogTissueTable) c.fill(7.0);
  t.TissueRows = 99;
  t.MomentumGrid.fill(7.0);
  t.FormFactorCdf.fill(7.0);
  t.IncoherentFunction.fill(7.0);
  t.IncoherentFunctionMax = 7.0;
  t.FormFactorCdfMax = 7.0;
  t.MuTungsten.fill(7.0);
  t.MuAluminum.fill(7.0);
  t.MuCopper.fill(7.0);
  return t;
}

// Compares with ==, not within a tolerance, so two loads count as the same only when every number
// in these fields is equal, the unused elements at index 0 included.
bool SameTables(const PhysicsTables& a, const PhysicsTables& b) {
  return a.TissueTable == b.TissueTable && a.LogTissueTable == b.LogTissueTable && a.TissueRows == b.TissueRows &&
         a.MomentumGrid == b.MomentumGrid && a.FormFactorCdf == b.FormFactorCdf &&
         a.IncoherentFunction == b.IncoherentFunction && a.IncoherentFunctionMax == b.IncoherentFunctionMax &&
         a.FormFactorCdfMax == b.FormFactorCdfMax && a.MuTungsten == b.MuTungsten && a.MuAluminum == b.MuAluminum &&
         a.MuCopper == b.MuCopper;
}

// A broken file: what to change in the valid fixture, and what the message
// must point at ("line L, column C", or the early end).
struct Refusal {
  const char* Name;
  bool Metal;
  std::function<void(Rows&)> Mutate;
  // Filled from the mutated rows: the expected text in the message.
  std::function<std::string(const Rows&)> Where;
};

// Returns a function instead of a string because the rows do not exist yet when the table of cases
// is built. The captures are copies, so the function may outlive this call.
std::function<std::string(const Rows&)> At(int line, int field) {
  return [=](const Rows& r) { return PositionOf(r, line, field); };
}
// The position of byte `offset` of field k of line L.
std::string PositionOfByte(const Rows& rows, int line, int field, int offset) {
  // The offset counts from 0 inside the field. For "2.5x" in field 2 of momentum row 3, after
  // "0.60" and "33.3333", offset 3 gives column 1 + 3 + 6 + 9 = 19, where the x stands.
  int column = 1 + offset;
  for (int k = 0; k < field; ++k) column += static_cast<int>(rows[line][k].size()) + 2;
  return "line " + std::to_string(line + 1) + ", column " + std::to_string(column);
}
// Replaces the whole field, and the text may carry a separator of its own: "0.002," renders as
// "0.002,, " and so creates an empty field.
std::function<void(Rows&)> Set(int line, int field, std::string text) {
  return [=](Rows& r) { r[line][field] = text; };
}
// A file that stops too soon has no offending number to point at, so only this word is looked for
// in the message.
const auto kEndsEarly = [](const Rows&) { return std::string("ends"); };

// Gives each test a scratch directory of its own, so files written under the real data-file names
// cannot meet those of another test.
class DataFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps test processes running side by side apart, and the counter separates
    // repeated runs of one test within a process, where name and id are the same.
    dir_ = fs::temp_directory_path() / ("quentra_data_" + std::string(info->name()) + "_" + std::to_string(::getpid()) +
                                        "_" + std::to_string(counter++));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // With an error code, remove_all reports a failure without throwing, so a cleanup problem does
    // not turn into a test failure.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Write(const std::string& name, const std::string& content) {
    const fs::path p = dir_ / name;
    // Binary mode keeps "\r\n" and raw bytes as given. The stream is a temporary that is destroyed
    // at the end of this statement, so the content is flushed and the file closed before a loader
    // opens it. Writing the same name again replaces the earlier content.
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  PhysicsTables LoadTissue(const std::string& content) {
    PhysicsTables t;
    LoadTissueFile(Write(kTissueFile, content), t);
    return t;
  }
  // The array has 301 elements because the rows are counted from 1; element 0 stays at zero. A
  // refusal passes through to the caller as an exception.
  std::array<double, 301> LoadMetal(const std::string& content) {
    std::array<double, 301> mu{};
    LoadMetalFile(Write("Metal.dat", content), mu);
    return mu;
  }
  fs::path dir_;

  // Each case must be refused with the path and its position in the
  // message, printable throughout, and leave the tables untouched.
  template <std::size_t N>
  void ExpectRefused(const Refusal (&cases)[N], int energyRows);
};

TEST_F(DataFiles, TissueFileFillsTheTables) {
  const PhysicsTables t = LoadTissue(Render(TissueRowsFor(5)));
  EXPECT_EQ(t.TissueRows, 5);
  // Stops at row 4 because the last energy does not follow the 0.001 * i pattern; it is checked
  // separately as 150 keV.
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(t.TissueTable[4][i], 1.0 * i);  // MeV read, keV stored
    EXPECT_DOUBLE_EQ(t.TissueTable[1][i], std::strtod(Fmt("%.6g", 10.0 / i).c_str(), nullptr));
    EXPECT_DOUBLE_EQ(t.TissueTable[2][i], std::strtod(Fmt("%.6g", 0.1 + 0.01 * i).c_str(), nullptr));
    EXPECT_DOUBLE_EQ(t.TissueTable[3][i], std::strtod(Fmt("%.6g", 100.0 / (i * i)).c_str(), nullptr));
  }
  EXPECT_DOUBLE_EQ(t.TissueTable[4][5], 150.0);
  for (int i = 1; i <= 45; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(t.MomentumGrid[i], i == 45 ? 10.0 : std::strtod(Fmt("%.2f", 0.2 * i).c_str(), nullptr));
    EXPECT_DOUBLE_EQ(t.FormFactorCdf[i], std::strtod(Fmt("%.6g", 50 - 50.0 / i).c_str(), nullptr));
    EXPECT_DOUBLE_EQ(t.IncoherentFunction[i], std::strtod(Fmt("%.6g", 1.0 + 0.1 * i).c_str(), nullptr));
  }
  EXPECT_EQ(t.FormFactorCdfMax, t.FormFactorCdf[45]);
  EXPECT_EQ(t.IncoherentFunctionMax, t.IncoherentFunction[45]);
  // Rows past the file's count, up to the table's capacity of 37, keep the zeros of a fresh table.
  for (int i = 6; i <= 37; ++i) EXPECT_EQ(t.TissueTable[4][i], 0.0) << i;
}

TEST_F(DataFiles, EveryLayoutReadsTheSame) {
  const Rows rows = TissueRowsFor(6);
  const PhysicsTables reference = LoadTissue(Render(rows));
  const struct {
    const char* Name;
    const char* FieldSep;
    const char* LineSep;
  } layouts[] = {
      {"one number per line", "\n", "\n"}, {"all on one line", " ", " "}, {"comma separated", ",", ","},
      {"comma with blanks", " , ", " , "}, {"tabs", "\t", "\n"},          {"CRLF", ", ", "\r\n"},
      {"blank runs", "  \t ", " \n\n  "},
  };
  for (const auto& l : layouts) {
    SCOPED_TRACE(l.Name);
    EXPECT_TRUE(SameTables(LoadTissue(Render(rows, l.FieldSep, l.LineSep)), reference));
  }
  // No line break at the very end.
  std::string noFinalBreak = Render(rows);
  noFinalBreak.pop_back();
  EXPECT_TRUE(SameTables(LoadTissue(noFinalBreak), reference));
}

TEST_F(DataFiles, TissueFileEdgesThatAreAccepted) {
  const Rows base = TissueRowsFor(5);
  const PhysicsTables reference = LoadTissue(Render(base));

  // The second header number means nothing.
  Rows other = base;
  other[0][1] = "123.4";
  EXPECT_TRUE(SameTables(LoadTissue(Render(other)), reference));

  // Blanks may follow the 45th momentum row.
  EXPECT_TRUE(SameTables(LoadTissue(Render(base) + "\n \t\r\n\n"), reference));

  // 0.05 MeV is 50 keV; the last energy only has to lie above 149.5 keV.
  Rows edge = base;
  edge[EnergyLine(4)][0] = "0.05";
  edge[EnergyLine(5)][0] = "0.1496";
  const PhysicsTables e = LoadTissue(Render(edge));
  EXPECT_DOUBLE_EQ(e.TissueTable[4][4], 50.0);
  EXPECT_DOUBLE_EQ(e.TissueTable[4][5], 149.6);

  // The maxima are the values of row 45, even where an earlier S is larger.
  Rows bump = base;
  bump[MomentumLine(5, 20)][2] = "99";
  const PhysicsTables b = LoadTissue(Render(bump));
  EXPECT_EQ(b.IncoherentFunction[20], 99.0);
  EXPECT_EQ(b.IncoherentFunctionMax, b.IncoherentFunction[45]);
  EXPECT_EQ(b.FormFactorCdfMax, b.FormFactorCdf[45]);
}

TEST_F(DataFiles, RowCountsAtTheLimits) {
  // The smallest and the largest accepted count with one between them. The counts just outside, 1
  // and 38, are among the refused files below.
  for (int n : {2, 20, 37}) {
    SCOPED_TRACE(n);
    const PhysicsTables t = LoadTissue(Render(TissueRowsFor(n)));
    EXPECT_EQ(t.TissueRows, n);
    EXPECT_DOUBLE_EQ(t.TissueTable[4][n], 150.0);
    for (int i = n + 1; i <= 37; ++i) {
      for (int c = 1; c <= 4; ++c) EXPECT_EQ(t.TissueTable[c][i], 0.0) << "column " << c << " row " << i;
    }
    EXPECT_EQ(t.MomentumGrid[45], 10.0);
  }
}

TEST_F(DataFiles, MetalFileFillsElementsOneTo300) {
  const Rows rows = MetalRows(1000.0);
  const std::array<double, 301> mu = LoadMetal(Render(rows));
  EXPECT_EQ(mu[0], 0.0);
  for (int i = 1; i <= 300; ++i) {
    EXPECT_DOUBLE_EQ(mu[i], std::strtod(Fmt("%.6g", 1000.0 / i).c_str(), nullptr)) << i;
  }
  // The first number of each pair only has to be the energy of its row, in
  // any notation and to within what printing it rounds away; blanks may
  // follow the last pair.
  const char* notations[] = {"%.6E", "%.17g", "%g"};
  for (const char* notation : notations) {
    SCOPED_TRACE(notation);
    Rows other = rows;
    for (int i = 1; i <= 300; ++i) other[i - 1][0] = Fmt(notation, 0.5 * i);
    EXPECT_EQ(LoadMetal(Render(other, " , ", "\r\n") + "\n\n \t"), mu);
  }
  Rows rounded = rows;
  for (int i = 1; i <= 300; ++i) rounded[i - 1][0] = Fmt("%.9g", 0.5 * i * (i % 2 ? 1 + 9e-7 : 1 - 9e-7));
  EXPECT_EQ(LoadMetal(Render(rounded, "\t", " ")), mu);
}

TEST_F(DataFiles, LoadPhysicsTablesReadsEachFileIntoItsTable) {
  Write(kTissueFile, Render(TissueRowsFor(5)));
  Write(kTungstenFile, Render(MetalRows(1000.0)));
  Write(kAluminumFile, Render(MetalRows(50.0)));
  Write(kCopperFile, Render(MetalRows(300.0)));
  const PhysicsTables t = LoadPhysicsTables(dir_.string());
  EXPECT_TRUE(SameTables(t, [&] {
    // Starting from t makes the fields not set below agree by construction. The tissue tables and
    // the three metal arrays are then overwritten by separate loads, and those are what the
    // comparison really tests.
    PhysicsTables expected = t;  // keeps whatever else the loader derives
    LoadTissueFile((dir_ / kTissueFile).string(), expected);
    expected.MuTungsten = LoadMetal(Render(MetalRows(1000.0)));
    expected.MuAluminum = LoadMetal(Render(MetalRows(50.0)));
    expected.MuCopper = LoadMetal(Render(MetalRows(300.0)));
    return expected;
  }()));
  // Row 1 holds the scale of its file, so the three different values would reveal two metals
  // loaded into each other's arrays.
  EXPECT_DOUBLE_EQ(t.MuTungsten[1], 1000.0);
  EXPECT_DOUBLE_EQ(t.MuAluminum[1], 50.0);
  EXPECT_DOUBLE_EQ(t.MuCopper[1], 300.0);
  EXPECT_EQ(t.TissueRows, 5);
}

TEST_F(DataFiles, LoadPhysicsTablesKeepsTheBytesItRead) {
  // What follows the last number is read too: the bytes are the whole file.
  const std::string tissue = Render(TissueRowsFor(5)) + "\n\n";
  Write(kTissueFile, tissue);
  Write(kTungstenFile, Render(MetalRows(1000.0)));
  Write(kAluminumFile, Render(MetalRows(50.0)));
  const std::string copper = Render(MetalRows(300.0)) + " \t\r\n  ";
  Write(kCopperFile, copper);
  LoadedDataFiles loaded;
  LoadPhysicsTables(dir_.string(), &loaded);
  EXPECT_STREQ(loaded[0].Name, kTissueFile);
  EXPECT_EQ(loaded[0].Bytes, tissue);
  EXPECT_STREQ(loaded[1].Name, kTungstenFile);
  EXPECT_EQ(loaded[1].Bytes, Render(MetalRows(1000.0)));
  EXPECT_STREQ(loaded[2].Name, kAluminumFile);
  EXPECT_STREQ(loaded[3].Name, kCopperFile);
  EXPECT_EQ(loaded[3].Bytes, copper);

  // A file that goes on past 1 MiB after its numbers is refused by name, and
  // nothing is handed back; the same without a place for the bytes, as the
  // rest of the file is read to see that nothing follows the numbers.
  Write(kCopperFile, Render(MetalRows(300.0)) + std::string(NumberReader::kMaxFile, ' '));
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    LoadedDataFiles untouched;
    try {
      LoadPhysicsTables(dir_.string(), keep ? &untouched : nullptr);
      ADD_FAILURE() << "accepted";
    } catch (const DataFileError& e) {
      EXPECT_EQ(std::string(e.what()),
                (dir_ / kCopperFile).string() + ": goes on past 1048576 bytes, longer than any data file");
    }
    EXPECT_TRUE(untouched[3].Bytes.empty());
  }
}

// The other three files are present and valid, so the error can only come from the copper file,
// and the message has to say so.
TEST_F(DataFiles, LoadPhysicsTablesNamesTheMissingFile) {
  Write(kTissueFile, Render(TissueRowsFor(5)));
  Write(kTungstenFile, Render(MetalRows(1000.0)));
  Write(kAluminumFile, Render(MetalRows(50.0)));
  try {
    LoadPhysicsTables(dir_.string());
    FAIL() << "loaded without Copper.dat";
  } catch (const DataFileError& e) {
    EXPECT_NE(std::string(e.what()).find(kCopperFile), std::string::npos) << e.what();
  }
}

// Accepts the ASCII characters from space to '~' and nothing else. The cast makes the upper bound
// work the same whether char is signed or not.
bool Printable(const std::string& message) {
  for (const char ch : message) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7f) return false;
  }
  return true;
}

template <std::size_t N>
void DataFiles::ExpectRefused(const Refusal (&cases)[N], int energyRows) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.Name);
    Rows rows = c.Metal ? MetalRows(1000.0) : TissueRowsFor(energyRows);
    c.Mutate(rows);
    const std::string path = Write(c.Metal ? "Metal.dat" : kTissueFile, Render(rows));
    PhysicsTables t = Sentinel();
    try {
      if (c.Metal) {
        LoadMetalFile(path, t.MuCopper);
      } else {
        LoadTissueFile(path, t);
      }
      ADD_FAILURE() << "accepted";
    } catch (const DataFileError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(path), std::string::npos) << message;
      // "column 1" must not pass for "column 19".
      const std::string where = c.Where(rows);
      const std::size_t found = message.find(where);
      const bool whole =
          found != std::string::npos && (found + where.size() == message.size() ||
                                         !std::isdigit(message[found + where.size()]) || !std::isdigit(where.back()));
      EXPECT_TRUE(whole) << "wanted " << where << " in: " << message;
      EXPECT_TRUE(Printable(message)) << message;
      // The kind and the place it carries, for the windows to word in their
      // language, are those that the message states.
      std::smatch at;
      if (std::regex_search(message, at, std::regex(": line (\\d+), column (\\d+) \\("))) {
        EXPECT_EQ(e.line(), std::stol(at[1])) << message;
        EXPECT_EQ(e.column(), std::stol(at[2])) << message;
        const bool unreadable =
            std::regex_search(message, std::regex("cannot stand in a number|is not a number|empty field"));
        const bool more = message.find("holds more than it declares") != std::string::npos;
        EXPECT_EQ(e.fault(), unreadable ? DataFileError::Fault::NotANumber
                             : more     ? DataFileError::Fault::TooLong
                                        : DataFileError::Fault::BadValue)
            << message;
      } else {
        EXPECT_EQ(e.fault(), DataFileError::Fault::EndsEarly) << message;
        EXPECT_EQ(e.line(), 0) << message;
      }
    }
    EXPECT_TRUE(SameTables(t, Sentinel()));
  }
}

TEST_F(DataFiles, BrokenFilesAreRefusedWithoutTouchingTheTables) {
  constexpr int n = 5;
  const int lastMomentum = MomentumLine(n, 45);
  const Refusal cases[] = {
      {"word", false, Set(EnergyLine(2), 0, "abc"), At(EnergyLine(2), 0)},
      {"two points", false, Set(EnergyLine(3), 1, "1.2.3"), At(EnergyLine(3), 1)},
      {"nan", false, Set(EnergyLine(1), 2, "nan"), At(EnergyLine(1), 2)},
      {"inf", false, Set(EnergyLine(4), 3, "inf"), At(EnergyLine(4), 3)},
      {"overflow", false, Set(MomentumLine(n, 10), 1, "1e999"), At(MomentumLine(n, 10), 1)},
      {"number glued to text", false, Set(MomentumLine(n, 3), 2, "2.5x"),
       [](const Rows& r) { return PositionOfByte(r, MomentumLine(n, 3), 2, 3); }},
      // The empty field between two commas: only the line is certain.
      {"empty field", false, Set(EnergyLine(2), 0, "0.002,"),
       [](const Rows&) { return std::string("line 3, column "); }},
      {"38 rows", false, Set(0, 0, "38"), At(0, 0)},
      {"1 row", false, Set(0, 0, "1"), At(0, 0)},
      {"2.5 rows", false, Set(0, 0, "2.5"), At(0, 0)},
      {"energy repeated", false, Set(EnergyLine(3), 0, "0.002"), At(EnergyLine(3), 0)},
      {"energy falling", false, Set(EnergyLine(3), 0, "0.0015"), At(EnergyLine(3), 0)},
      {"coefficient zero", false, Set(EnergyLine(2), 2, "0"), At(EnergyLine(2), 2)},
      {"coefficient negative", false, Set(EnergyLine(4), 3, "-1"), At(EnergyLine(4), 3)},
      {"coherent negative", false, Set(EnergyLine(1), 1, "-0.5"), At(EnergyLine(1), 1)},
      {"last energy 149.5 keV", false, Set(EnergyLine(n), 0, "0.1495"), At(EnergyLine(n), 0)},
      {"grid repeated", false, Set(MomentumLine(n, 12), 0, "2.20"), At(MomentumLine(n, 12), 0)},
      {"grid falling", false, Set(MomentumLine(n, 30), 0, "1"), At(MomentumLine(n, 30), 0)},
      {"last x below 10", false, Set(lastMomentum, 0, "9.99"), At(lastMomentum, 0)},
      {"form factor falling", false, Set(MomentumLine(n, 30), 1, "48"), At(MomentumLine(n, 30), 1)},
      {"ends in the energy rows", false, [](Rows& r) { r.resize(EnergyLine(3) + 1); }, kEndsEarly},
      {"ends in the last row", false, [](Rows& r) { r.back().pop_back(); }, kEndsEarly},
      {"metal word", true, Set(99, 1, "abc"), At(99, 1)},
      {"metal overflow", true, Set(0, 1, "-1e999"), At(0, 1)},
      {"metal coefficient zero", true, Set(149, 1, "0"), At(149, 1)},
      {"metal coefficient negative", true, Set(299, 1, "-0.5"), At(299, 1)},
      {"metal 299 pairs", true, [](Rows& r) { r.pop_back(); }, kEndsEarly},
      // The first number of a pair is the energy of its row, 0.5 keV times
      // the row's number: a file whose rows are out of place, or in other
      // units, would put every coefficient at another energy.
      {"metal energy 999 in row 100", true, Set(99, 0, "999"), At(99, 0)},
      {"metal rows 10 and 11 swapped", true, [](Rows& r) { std::swap(r[9], r[10]); }, At(9, 0)},
      {"metal energies in MeV", true, [](Rows& r) { r[0][0] = "0.0005"; }, At(0, 0)},
      {"metal energy 0", true, Set(0, 0, "0"), At(0, 0)},
      {"metal energy 1 eV off", true, Set(149, 0, "75.001"), At(149, 0)},
      {"metal energy negative", true, Set(299, 0, "-150"), At(299, 0)},
      // "1." of "1.5", where the file was cut: told as cut short.
      {"metal cut short in an energy", true,
       [](Rows& r) {
         r.resize(3);
         r[2] = {"1."};
       },
       kEndsEarly},
      // Nothing but blanks may follow the last number a file declares.
      {"metal 301 pairs", true,
       [](Rows& r) {
         r.push_back({"150.5", "2.5"});
       },
       At(300, 0)},
      {"metal words after the last row", true, [](Rows& r) { r.push_back({"# end of table"}); }, At(300, 0)},
      {"metal two commas after the last number", true, [](Rows& r) { r.back().back() += ",\n,"; },
       [](const Rows&) { return std::string("line 301, column 1 (number 601): \",\" follows"); }},
      {"momentum row 46", false,
       [](Rows& r) {
         r.push_back({"11", "2000", "9"});
       },
       At(lastMomentum + 1, 0)},
      {"a NUL byte after the last row", false, [](Rows& r) { r.push_back({std::string(1, '\0')}); },
       At(lastMomentum + 1, 0)},
  };
  ExpectRefused(cases, n);
}

// Field k of momentum rows first..last of a five-row fixture set to `text`.
std::function<void(Rows&)> MomentumRows(int first, int last, int field, std::string text) {
  // The fixture size is fixed at five energy rows here, so the result fits only rows built with
  // that size.
  return [=](Rows& r) {
    for (int i = first; i <= last; ++i) r[MomentumLine(5, i)][field] = text;
  };
}

// Tables that pass every check of a single number but on which a scattering
// sampler could never, or hardly ever, accept an attempt at some energy from
// 5 keV up. The fixture has x = 0.2 i (row 45: 10), a form-factor table
// 50 - 50 / i and S = 1 + 0.1 i; a 5 keV photon reaches x = 5 / 12.4 = 0.4032
// and scatters back from x = 0.2851 up.
TEST_F(DataFiles, TablesOnWhichAScatteringCannotAcceptAreRefused) {
  constexpr int n = 5;
  auto ML = [](int i) { return MomentumLine(n, i); };
  // The shares are taken of the last row. An S of 0.2 is 0.2 / 5.5 = 3.6 %. With 0.2 in
  // form-factor row 2, the table at x = 0.4032 is 0.2 + 0.016 * 33.13 = 0.73, and 0.73 / 48.89 =
  // 1.5 %. With 20 in row 1 the first interval rises by 5 over 0.2, so its line meets zero at x =
  // 0.2 - 0.8 = -0.6.
  const Refusal cases[] = {
      {"S below 0 in rows 1 to 44", false, MomentumRows(1, 44, 2, "-0.1"), At(ML(1), 2)},
      {"form-factor table 0 in rows 1 to 44: every x lands in the last interval", false, MomentumRows(1, 44, 1, "0"),
       At(ML(3), 1)},  // row 3 (x = 0.6) is the first beyond reach
      {"every x shifted up by 13", false,
       [](Rows& r) {
         for (int i = 1; i <= 45; ++i) {
           std::string& x = r[MomentumLine(n, i)][0];
           // Row 1 becomes 13.20 and row 45 becomes 23.00. The grid still rises and still ends
           // above 10, so the checks on single numbers have nothing to object to.
           x = Fmt("%.2f", std::strtod(x.c_str(), nullptr) + 13);
         }
       },
       At(ML(1), 0)},
      {"S below 0 in one row below x = 10", false, Set(ML(20), 2, "-0.5"), At(ML(20), 2)},
      {"S at 3.6 % of the last from row 10 to 20", false, MomentumRows(10, 20, 2, "0.2"), At(ML(10), 2)},
      {"S at 3.6 % of the last at the low end of the backscatter", false, MomentumRows(1, 2, 2, "0.2"), At(ML(1), 2)},
      {"form-factor table holds 1.5 % within reach at 5 keV", false, Set(ML(2), 1, "0.2"), At(ML(3), 1)},
      {"form-factor table above 0 at row 1, extended below x = 0", false, Set(ML(1), 1, "20"), At(ML(1), 1)},
      {"flat first form-factor interval above 0", false, Set(ML(1), 1, "25"), At(ML(1), 1)},
      {"momentum grid starting below 0", false, Set(ML(1), 0, "-1"), At(ML(1), 0)},
  };
  ExpectRefused(cases, n);
}

TEST_F(DataFiles, TablesOnWhichBothScatteringsCanAcceptLoad) {
  constexpr int n = 5;
  auto ML = [](int i) { return MomentumLine(n, i); };
  const struct {
    const char* Name;
    std::function<void(Rows&)> Mutate;
  } cases[] = {
      {"S below 0 beyond x = 10, where the S test never reads it",
       [&](Rows& r) {
         Set(ML(43), 0, "10.2")(r);
         Set(ML(44), 0, "10.5")(r);
         Set(ML(45), 0, "11")(r);
         Set(ML(44), 2, "-1")(r);
       }},
      {"S at 4.5 % of the last below x = 10", MomentumRows(1, 44, 2, "0.25")},
      {"S above the last value before row 45", Set(ML(30), 2, "99")},
      {"form-factor table holds 3 % within reach at 5 keV", Set(ML(2), 1, "1")},
      {"form-factor table above 0 at row 1, extended to x = 0.067 at 0", Set(ML(1), 1, "10")},
      {"momentum grid from 0", Set(ML(1), 0, "0")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Rows rows = TissueRowsFor(n);
    c.Mutate(rows);
    EXPECT_NO_THROW(LoadTissue(Render(rows)));
  }
}

// Raw bytes in a field: refused where the first byte stands that can never be
// part of a number, quoted printably; a field is refused once it grows past
// 64 characters.
TEST_F(DataFiles, FieldsThatCanNeverBeNumbersAreRefusedAtOnce) {
  constexpr int n = 5;
  const int line = MomentumLine(n, 3);
  const std::string longDigits(65, '1');
  const struct {
    const char* Name;
    std::string Field;
    int Offset;  // of the byte the message must point at; -1: the field
    std::string Text;
  } cases[] = {
      {"NUL byte",
       std::string("2.5\0"
                   "7",
                   5),
       3, R"(the byte '\x00' after "2.5" cannot stand in a number)"},
      {"NUL byte first", std::string(1, '\0'), 0,
       R"(the byte '\x00' cannot stand in a number (S(x) of momentum row 3))"},
      {"escape sequence", "\x1b[31m1", 0, R"(the byte '\x1b' cannot)"},
      {"DEL", "1\x7f", 1, R"(the byte '\x7f' after "1")"},
      {"UTF-8 micro sign", "1\xc2\xb5", 1, R"(the byte '\xc2' after "1")"},
      {"form feed", "1\f2", 1, R"('\x0c')"},
      {"backslash", "1\\", 1, R"(the byte '\\' after "1")"},
      {"quote", "1\"", 1, R"(the byte '"' after "1")"},
      {"word", "abc", 0, "the byte 'a' cannot"},
      {"nan", "nan", 0, "the byte 'n' cannot"},
      {"65 digits", longDigits, -1,
       R"("11111111111111111111111111111111..." goes on past 64 characters, longer than any number)"},
      {"65 characters of a number", "0." + std::string(62, '0') + "1", -1, "goes on past 64 characters"},
      {"many points, cut in the quote", "1." + std::string(40, '.'), -1,
       "\"1." + std::string(30, '.') + "...\" is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Rows rows = TissueRowsFor(n);
    rows[line][2] = c.Field;
    const std::string path = Write(kTissueFile, Render(rows));
    PhysicsTables t = Sentinel();
    try {
      LoadTissueFile(path, t);
      ADD_FAILURE() << "accepted";
    } catch (const DataFileError& e) {
      const std::string message = e.what();
      const std::string where = c.Offset < 0 ? PositionOf(rows, line, 2) : PositionOfByte(rows, line, 2, c.Offset);
      EXPECT_EQ(message.rfind(path + ": " + where + " (number ", 0), 0u) << message;
      EXPECT_NE(message.find(c.Text), std::string::npos) << message;
      EXPECT_TRUE(Printable(message)) << message;
    }
    EXPECT_TRUE(SameTables(t, Sentinel()));
  }

  // 64 characters are still a number.
  Rows rows = TissueRowsFor(n);
  rows[EnergyLine(2)][1] = "0." + std::string(61, '0') + "1";
  ASSERT_EQ(rows[EnergyLine(2)][1].size(), NumberReader::kMaxField);
  EXPECT_EQ(LoadTissue(Render(rows)).TissueTable[1][2], 1e-62);
}

TEST_F(DataFiles, FilesWithoutSeparatorsEndAtOnce) {
  // /dev/zero never ends: its first byte is refused.
  std::array<double, 301> mu{};
  // A non-zero fill makes it visible if a refused load writes to the array.
  mu.fill(7.0);
  try {
    LoadMetalFile("/dev/zero", mu);
    ADD_FAILURE() << "accepted";
  } catch (const DataFileError& e) {
    EXPECT_STREQ(
        e.what(),
        R"(/dev/zero: line 1, column 1 (number 1): the byte '\x00' cannot stand in a number (the energy of row 1))");
  }
  EXPECT_EQ(mu[1], 7.0);

  // The same as Copper.dat, after the three other files.
  Write(kTissueFile, Render(TissueRowsFor(5)));
  Write(kTungstenFile, Render(MetalRows(1000.0)));
  Write(kAluminumFile, Render(MetalRows(50.0)));
  // The loader reaches the copper file last, so the three files before it must be valid for the
  // refusal to come from the link.
  fs::create_symlink("/dev/zero", dir_ / kCopperFile);
  try {
    LoadPhysicsTables(dir_.string());
    ADD_FAILURE() << "accepted";
  } catch (const DataFileError& e) {
    EXPECT_EQ(std::string(e.what()).rfind((dir_ / kCopperFile).string() + ": line 1, column 1 (number 1): ", 0), 0u)
        << e.what();
  }

  // Digits without end: refused after the 65th.
  const std::string digits = Write("Digits.dat", std::string(1 << 20, '7'));
  // The file is a single field of 1 MiB. The position is that of the field's start, and the quoted
  // text begins with the digits themselves.
  try {
    LoadMetalFile(digits, mu);
    ADD_FAILURE() << "accepted";
  } catch (const DataFileError& e) {
    EXPECT_NE(std::string(e.what()).find("line 1, column 1 (number 1): \"7777"), std::string::npos) << e.what();
  }
}

TEST(NumberReader, QuotesFileTextPrintablyAndShort) {
  const struct {
    std::string Text, Quoted;
  } cases[] = {
      {"", R"("")"},
      {"1.5e3", R"("1.5e3")"},
      {std::string("a\0b", 3), R"("a\x00b")"},
      {"\x1b[2J", R"("\x1b[2J")"},
      {"tab\there\r\n", R"("tab\x09here\x0d\x0a")"},
      {"\x7f\x80\xff", R"("\x7f\x80\xff")"},
      {"say \"1\" \\ 2", R"("say \"1\" \\ 2")"},
      {std::string(32, 'x'), "\"" + std::string(32, 'x') + "\""},
      {std::string(33, 'x'), "\"" + std::string(32, 'x') + "...\""},
      {std::string(40, '\0'), "\"" +
                                  [] {
                                    std::string s;
                                    for (int i = 0; i < 32; ++i) s += "\\x00";
                                    return s;
                                  }() +
                                  "...\""},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberReader::Quote(c.Text), c.Quoted);
}

TEST(MessageText, TellsUtf8AndShowsTextPlainOnlyWhenItIsSafe) {
  const struct {
    std::string Text;
    bool Utf8;
    std::string Shown;
  } cases[] = {
      {"0.1.0", true, "0.1.0"},
      {"part 1.json", true, "part 1.json"},
      {"\xe7\xb5\x90\xe6\x9e\x9c.json", true, "\xe7\xb5\x90\xe6\x9e\x9c.json"},  // two CJK characters
      {"", true, ""},
      {"a\x1b[2Jb", true, R"("a\x1b[2Jb")"},
      {"bell\x07", true, R"("bell\x07")"},
      {std::string("nul\0end", 7), true, R"("nul\x00end")"},
      {"line\r\n", true, R"("line\x0d\x0a")"},
      {"\xc2\x9b"
       "31m",
       true, R"("\xc2\x9b31m")"},  // U+009B, a terminal's CSI
      {"say \"x\"", true, R"("say \"x\"")"},
      {"100\xff", false, R"("100\xff")"},
      {"1 mm \xe9", false, R"("1 mm \xe9")"},
      {"\xc3", false, R"("\xc3")"},
      {"\xc0\xaf", false, R"("\xc0\xaf")"},                  // overlong
      {"\xed\xa0\x80", false, R"("\xed\xa0\x80")"},          // a surrogate
      {"\xf4\x90\x80\x80", false, R"("\xf4\x90\x80\x80")"},  // above U+10FFFF
      {"\xf0\x9f\x98\x80", true, "\xf0\x9f\x98\x80"},
      {std::string(33, 'v'), true, "\"" + std::string(32, 'v') + "...\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsUtf8(c.Text), c.Utf8) << c.Shown;
    EXPECT_EQ(ShowForMessage(c.Text), c.Shown);
  }
  // Quoting is the data-file messages' quoting, whatever the length given.
  EXPECT_EQ(QuoteForMessage("\x1b"
                            "abc",
                            2),
            R"("\x1ba...")");
  EXPECT_EQ(QuoteForMessage(std::string(40, 'x')), NumberReader::Quote(std::string(40, 'x')));
}

TEST_F(DataFiles, MissingFileIsRefusedByName) {
  // The directory is missing as well as the file, so opening fails before a byte is read.
  const std::string path = (dir_ / "absent" / kTissueFile).string();
  PhysicsTables t = Sentinel();
  try {
    LoadTissueFile(path, t);
    ADD_FAILURE() << "accepted";
  } catch (const DataFileError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    EXPECT_EQ(e.fault(), DataFileError::Fault::CannotOpen);
  }
  EXPECT_TRUE(SameTables(t, Sentinel()));
  std::array<double, 301> mu{};
  mu.fill(7.0);
  EXPECT_THROW(LoadMetalFile((dir_ / kCopperFile).string(), mu), DataFileError);
  EXPECT_EQ(mu[1], 7.0);
}

// What stands in place of a file and cannot be read as one is refused with
// the system's own reason.
TEST_F(DataFiles, WhatCannotBeReadIsRefusedWithTheSystemsReason) {
  fs::create_directory(dir_ / "folder");
  const std::string file = Write("Plain.dat", Render(MetalRows(1.0)));
  using Fault = DataFileError::Fault;
  const struct {
    const char* Name;
    std::string Path;
    std::string Message;  // after the path
    Fault Expected;
  } cases[] = {
      {"missing", (dir_ / "absent").string(), std::string(": cannot be opened (") + std::strerror(ENOENT) + ")",
       Fault::CannotOpen},
      {"in a missing folder", (dir_ / "none" / "Metal.dat").string(),
       std::string(": cannot be opened (") + std::strerror(ENOENT) + ")", Fault::CannotOpen},
      {"below a file", file + "/Metal.dat", std::string(": cannot be opened (") + std::strerror(ENOTDIR) + ")",
       Fault::CannotOpen},
      {"a folder", (dir_ / "folder").string(), std::string(": cannot be read (") + std::strerror(EISDIR) + ")",
       Fault::ReadFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::array<double, 301> mu{};
    mu.fill(7.0);
    try {
      LoadMetalFile(c.Path, mu);
      ADD_FAILURE() << "accepted";
    } catch (const DataFileError& e) {
      EXPECT_EQ(std::string(e.what()), c.Path + c.Message);
      EXPECT_EQ(e.fault(), c.Expected);
    }
    EXPECT_EQ(mu[1], 7.0);
  }

  // A folder as Copper.dat, after the three other files have loaded.
  Write(kTissueFile, Render(TissueRowsFor(5)));
  Write(kTungstenFile, Render(MetalRows(1000.0)));
  Write(kAluminumFile, Render(MetalRows(50.0)));
  fs::create_directory(dir_ / kCopperFile);
  LoadedDataFiles loaded;
  try {
    LoadPhysicsTables(dir_.string(), &loaded);
    ADD_FAILURE() << "accepted";
  } catch (const DataFileError& e) {
    EXPECT_EQ(std::string(e.what()),
              (dir_ / kCopperFile).string() + ": cannot be read (" + std::strerror(EISDIR) + ")");
  }
  EXPECT_TRUE(loaded[0].Bytes.empty());
}

TEST(ShippedData, MeetsWhatThePhysicsRelies) {
  const PhysicsTables& t = test::ShippedTables();
  const int n = t.TissueRows;
  // These two stop the test on failure because n bounds the indices of the loops below.
  ASSERT_GE(n, 2);
  ASSERT_LE(n, 37);
  EXPECT_LE(t.TissueTable[4][1], 5.0);
  EXPECT_GT(t.TissueTable[4][n], 149.5);
  for (int i = 1; i <= n; ++i) {
    if (i > 1) {
      EXPECT_GT(t.TissueTable[4][i], t.TissueTable[4][i - 1]) << "energy row " << i;
    }
    for (int c = 1; c <= 3; ++c) EXPECT_GT(t.TissueTable[c][i], 0.0) << "column " << c << " row " << i;
  }
  for (int i = 2; i <= 45; ++i) {
    EXPECT_GT(t.MomentumGrid[i], t.MomentumGrid[i - 1]) << "x row " << i;
    // The form-factor column may stay level from one row to the next, while the momentum grid must
    // strictly rise.
    EXPECT_GE(t.FormFactorCdf[i], t.FormFactorCdf[i - 1]) << "CDF row " << i;
  }
  EXPECT_GE(t.MomentumGrid[45], 10.0);
  // Stricter than the loader, which accepts an earlier S above the last. The last S serves as the
  // maximum, so this keeps every ratio to it at 1 or less.
  for (int i = 1; i <= 45; ++i) EXPECT_LE(t.IncoherentFunction[i], t.IncoherentFunction[45]) << "S row " << i;
  EXPECT_EQ(t.IncoherentFunctionMax, t.IncoherentFunction[45]);
  EXPECT_EQ(t.FormFactorCdfMax, t.FormFactorCdf[45]);
  for (int i = 1; i <= 300; ++i) {
    EXPECT_GT(t.MuTungsten[i], 0.0) << i;
    EXPECT_GT(t.MuAluminum[i], 0.0) << i;
    EXPECT_GT(t.MuCopper[i], 0.0) << i;
  }
}

}  // namespace
}  // namespace quentra
