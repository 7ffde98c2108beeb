#include "xray_source/beam_quality.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include <unistd.h>

#include "physics_data/data_files.h"
#include "tests/support/shipped_data.h"
#include "tests/support/spectra.h"

namespace quentra {
namespace {

namespace fs = std::filesystem;

// Every thickness is found to this relative precision or better.
constexpr double kRelative = 1e-6;

using test::QualityOf;
using test::ShippedAir;

TEST(BeamQuality, OneEnergyHasOneAttenuationCoefficient) {
  const PhysicsTables& t = test::ShippedTables();
  for (int bin : {40, 120, 200, 299}) {
    SCOPED_TRACE("bin " + std::to_string(bin));
    std::array<double, 301> bins{};
    bins[bin] = 0.37;  // any scale: only the shape counts
    const BeamQuality q = QualityOf(bins, 299);
    EXPECT_DOUBLE_EQ(q.MeanEnergyNumber, 0.5 * bin);
    EXPECT_DOUBLE_EQ(q.MeanEnergyKerma, 0.5 * bin);
    const double al = 10 * std::log(2.0) / t.MuAluminum[bin];
    const double cu = 10 * std::log(2.0) / t.MuCopper[bin];
    EXPECT_NEAR(q.Hvl1Al, al, kRelative * al);
    EXPECT_NEAR(q.Hvl2Al, al, kRelative * al);
    EXPECT_NEAR(q.Hvl1Cu, cu, kRelative * cu);
    EXPECT_NEAR(q.Hvl2Cu, cu, kRelative * cu);
    EXPECT_NEAR(q.HomogeneityAl, 1, 3 * kRelative);
    EXPECT_NEAR(q.HomogeneityCu, 1, 3 * kRelative);
  }
}

TEST(BeamQuality, WeightsByAirKermaNotByPhotonNumber) {
  // Equal photon numbers at 20 and 80 keV, both rows of the air table
  // (mu_en/rho 0.5389 and 0.02407 cm^2/g): kerma weights 20 * 0.5389 and
  // 80 * 0.02407.
  std::array<double, 301> bins{};
  bins[40] = bins[160] = 1;
  const BeamQuality q = QualityOf(bins, 200);
  const double w20 = 20 * 0.5389, w80 = 80 * 0.02407;
  EXPECT_DOUBLE_EQ(q.MeanEnergyNumber, 50);
  EXPECT_NEAR(q.MeanEnergyKerma, (w20 * 20 + w80 * 80) / (w20 + w80), 1e-12);

  // The kerma behind HVL1 and the quarter-value thickness, worked from the
  // same weights, brackets 1/2 and 1/4.
  const PhysicsTables& t = test::ShippedTables();
  const auto ratio = [&](const std::array<double, 301>& mu, double mm) {
    return (w20 * std::exp(-mu[40] * mm / 10) + w80 * std::exp(-mu[160] * mm / 10)) / (w20 + w80);
  };
  const struct {
    const char* Metal;
    const std::array<double, 301>& Mu;
    double Hvl1, Hvl2;
  } cases[] = {{"Al", t.MuAluminum, q.Hvl1Al, q.Hvl2Al}, {"Cu", t.MuCopper, q.Hvl1Cu, q.Hvl2Cu}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Metal);
    EXPECT_GT(ratio(c.Mu, c.Hvl1 * (1 - kRelative)), 0.5);
    EXPECT_LT(ratio(c.Mu, c.Hvl1 * (1 + kRelative)), 0.5);
    const double quarter = c.Hvl1 + c.Hvl2;
    EXPECT_GT(ratio(c.Mu, quarter * (1 - kRelative)), 0.25);
    EXPECT_LT(ratio(c.Mu, quarter * (1 + kRelative)), 0.25);
    // The soft component goes first: the second half-value layer is thicker.
    EXPECT_GT(c.Hvl2, c.Hvl1);
  }
}

TEST(BeamQuality, FormatShowsFourSignificantDigitsAndAtLeastFourDecimals) {
  const BeamQuality q{.MeanEnergyNumber = 50.12346,
                      .MeanEnergyKerma = 43.5,
                      .Hvl1Al = 3.81244,
                      .Hvl2Al = 0.1,
                      .Hvl1Cu = 0.0439512,
                      .Hvl2Cu = 0.000620549,
                      .HomogeneityAl = 0.66871,
                      .HomogeneityCu = std::numeric_limits<double>::quiet_NaN()};
  EXPECT_EQ(FormatBeamQuality(q),
            "mean_energy_number_keV: 50.1235\n"
            "mean_energy_kerma_keV: 43.5000\n"
            "hvl1_mm_al: 3.8124\n"
            "hvl2_mm_al: 0.1000\n"
            "homogeneity_al: 0.6687\n"
            "hvl1_mm_cu: 0.04395\n"
            "hvl2_mm_cu: 0.0006205\n"
            "homogeneity_cu: nan\n");
}

// The model's spectrum for tube settings as typed in the main window (kV,
// then mm Al, mm Al and mm Cu, taken in cm as the run set-up takes them).
std::array<double, 301> ModelSpectrum(double kv, double inherentMm, double alMm, double cuMm, int* n) {
  SpectrumArrays a;
  *n = ComputeSpectrumArrays(test::ShippedTables(), test::Tube(kv, inherentMm * 0.1, alMm * 0.1, cuMm * 0.1), a);
  EXPECT_TRUE(SpectrumIsUsable(a, *n));
  return a.Bins;
}

// The thickness at which the air kerma behind the metal falls to `target`
// of the open beam, by Newton's method on the logarithm of the kerma ratio
// (convex and falling, so the steps from 0 climb to the root without
// overshooting), in long double.
long double NewtonThickness(const std::array<double, 301>& bins, int n, const std::array<double, 301>& mu,
                            long double target) {
  long double mm = 0;
  for (int step = 0; step < 200; ++step) {
    long double open = 0, behind = 0, behindMu = 0;
    for (int i = 2; i <= n; ++i) {
      const long double w = bins[i] * (0.5L * i) * AirMuEn(ShippedAir(), 0.5 * i);
      const long double k = w * std::exp(-static_cast<long double>(mu[i]) * mm / 10);
      open += w;
      behind += k;
      behindMu += k * mu[i] / 10;
    }
    const long double next = mm + (std::log(behind / open) - std::log(target)) / (behindMu / behind);
    if (std::fabs(next - mm) <= 1e-15L * next) return next;
    mm = next;
  }
  ADD_FAILURE() << "Newton's method did not settle";
  return mm;
}

TEST(BeamQuality, DefaultTubeSettingsGiveADiagnosticBeam) {
  int n = 0;
  const auto bins = ModelSpectrum(100, 2.5, 1, 0, &n);
  ASSERT_EQ(n, 200);
  const BeamQuality q = QualityOf(bins, n);
  EXPECT_GT(q.Hvl1Al, 3.5);
  EXPECT_LT(q.Hvl1Al, 5.0);
  EXPECT_GT(q.HomogeneityAl, 0.5);
  EXPECT_LT(q.HomogeneityAl, 1.0);
  EXPECT_GT(q.MeanEnergyNumber, 40);
  EXPECT_LT(q.MeanEnergyNumber, 60);
}

TEST(BeamQuality, MoreFiltrationHardensTheBeam) {
  // Rows in order of rising filtration at 100 kV.
  const struct { double Al, Cu; } rows[] = {{0, 0}, {1, 0}, {4, 0}, {4, 0.2}, {4, 1}};
  BeamQuality previous{};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(testing::Message() << rows[i].Al << " mm Al, " << rows[i].Cu << " mm Cu added");
    int n = 0;
    const auto bins = ModelSpectrum(100, 2.5, rows[i].Al, rows[i].Cu, &n);
    const BeamQuality q = QualityOf(bins, n);
    EXPECT_LT(q.HomogeneityAl, 1.0);
    EXPECT_LT(q.HomogeneityCu, 1.0);
    if (i > 0) {
      EXPECT_GT(q.Hvl1Al, previous.Hvl1Al);
      EXPECT_GT(q.Hvl1Cu, previous.Hvl1Cu);
      EXPECT_GT(q.HomogeneityAl, previous.HomogeneityAl);
      EXPECT_GT(q.MeanEnergyNumber, previous.MeanEnergyNumber);
      EXPECT_GT(q.MeanEnergyKerma, previous.MeanEnergyKerma);
    }
    previous = q;
  }
}

// Thin copper and no filtration at all: HVLs of a few microns or less,
// where a search to a fixed 0.001 mm was off by percent (and gave HVL2 0 in
// copper without filtration); each figure as computed and as printed.
TEST(BeamQuality, ThinLayersAgreeWithAnIndependentSearch) {
  const PhysicsTables& t = test::ShippedTables();
  const struct {
    double Kv, Inherent, Al, Cu;
  } settings[] = {{40, 2.5, 0, 0}, {60, 0.05, 0, 0}, {100, 0, 0, 0}, {149.5, 2.5, 1, 0.3}};
  for (const auto& setting : settings) {
    SCOPED_TRACE(testing::Message() << setting.Kv << " kV, " << setting.Inherent << " + " << setting.Al << " mm Al, "
                                    << setting.Cu << " mm Cu");
    int n = 0;
    const auto bins = ModelSpectrum(setting.Kv, setting.Inherent, setting.Al, setting.Cu, &n);
    const BeamQuality q = QualityOf(bins, n);
    const long double alHalf = NewtonThickness(bins, n, t.MuAluminum, 0.5L);
    const long double alQuarter = NewtonThickness(bins, n, t.MuAluminum, 0.25L);
    const long double cuHalf = NewtonThickness(bins, n, t.MuCopper, 0.5L);
    const long double cuQuarter = NewtonThickness(bins, n, t.MuCopper, 0.25L);
    const struct {
      const char* Name;
      double Program;
      long double Reference;
    } figures[] = {
        {"hvl1_mm_al", q.Hvl1Al, alHalf},
        {"hvl2_mm_al", q.Hvl2Al, alQuarter - alHalf},
        {"homogeneity_al", q.HomogeneityAl, alHalf / (alQuarter - alHalf)},
        {"hvl1_mm_cu", q.Hvl1Cu, cuHalf},
        {"hvl2_mm_cu", q.Hvl2Cu, cuQuarter - cuHalf},
        {"homogeneity_cu", q.HomogeneityCu, cuHalf / (cuQuarter - cuHalf)},
    };
    const std::string printed = FormatBeamQuality(q);
    for (const auto& f : figures) {
      SCOPED_TRACE(f.Name);
      const double reference = static_cast<double>(f.Reference);
      EXPECT_NEAR(f.Program, reference, kRelative * reference);
      const std::size_t at = printed.find(std::string("\n") + f.Name + ": ");
      ASSERT_NE(at, std::string::npos);
      const double shown = std::stod(printed.substr(at + std::strlen(f.Name) + 3));
      EXPECT_NEAR(shown, reference, 1e-3 * reference) << printed;
    }
  }
}

// ---- the air table ----

TEST(AirMuEn, HitsEveryTableRowAndTakesTheUpperRowAtTheEdge) {
  const AirTable& air = ShippedAir();
  ASSERT_EQ(air.EnergyKeV.size(), 21u);
  for (std::size_t i = 0; i < air.EnergyKeV.size(); ++i) {
    if (i == 4) continue;  // the lower row of the argon K edge pair
    EXPECT_EQ(AirMuEn(air, air.EnergyKeV[i]), air.MuEnOverRho[i]) << air.EnergyKeV[i] << " keV";
  }
  EXPECT_EQ(AirMuEn(air, 3.2029), 146.0);
  // Just below the edge the lower row is the end of the interval.
  EXPECT_NEAR(AirMuEn(air, std::nextafter(3.2029, 0.0)), 133.0, 1e-9);
}

TEST(AirMuEn, LogLogBetweenRowsAndBeyondTheEnds) {
  const AirTable& air = ShippedAir();
  const struct {
    double KeV, Expected;
  } cases[] = {
      // The geometric mean of two energies gets the geometric mean of their values.
      {std::sqrt(20.0 * 30.0), std::sqrt(0.5389 * 0.1537)},
      {std::sqrt(3.0 * 3.2029), std::sqrt(161.4 * 133.0)},
      {std::sqrt(3.2029 * 4.0), std::sqrt(146.0 * 76.36)},
      // A power law through the end rows carries on outside the table.
      {300, 0.02672 * std::pow(0.02672 / 0.02496, std::log(300.0 / 200) / std::log(200.0 / 150))},
      {0.5, 3599 * std::pow(1188.0 / 3599, std::log(0.5 / 1.0) / std::log(1.5 / 1.0))},
  };
  for (const auto& c : cases) EXPECT_NEAR(AirMuEn(air, c.KeV), c.Expected, 1e-12 * c.Expected) << c.KeV << " keV";
}

class AirFile : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    // The process id keeps apart programs running at once, the counter the tests within one. The
    // fixture is built anew for each test, so the counter has to be static.
    dir_ = fs::temp_directory_path() / ("quentra_air_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // With an error code remove_all reports a failure there instead of throwing, so a failed
    // cleanup does not fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Each call replaces the same file, so a table must be loaded before the next Write. Binary mode
  // keeps line ends as given, and the unnamed stream closes at the end of its statement, before
  // the path is used.
  std::string Write(const std::string& content) {
    const fs::path p = dir_ / kAirFile;
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  fs::path dir_;
};

TEST_F(AirFile, SeparatorsAreCommasOrAnyBlanks) {
  const AirTable a = LoadAirTable(Write("3\n0.001, 10, 9\n0.002, 5, 4\n0.003, 2, 1\n"));
  const AirTable b = LoadAirTable(Write("3 0.001\t10,9\r\n0.002\n5 , 4 0.003 2 1 ,\r\n\t"));
  EXPECT_EQ(a.EnergyKeV, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(a.MuEnOverRho, (std::vector<double>{9, 4, 1}));
  EXPECT_EQ(b.EnergyKeV, a.EnergyKeV);
  EXPECT_EQ(b.MuEnOverRho, a.MuEnOverRho);
}

TEST_F(AirFile, RefusesWithTheFileAndThePosition) {
  const struct {
    const char* Content;
    const char* Message;  // after the path
  } cases[] = {
      {"3\n0.001, 1, 1\n0.002, 1, 1\n", ": the file ends after 7 numbers, before the energy of row 3"},
      {"2\n0.001, 1, x\n0.002, 1, 1\n",
       ": line 2, column 11 (number 4): the byte 'x' cannot stand in a number (mu_en/rho of row 1)"},
      {"2\n0.001, nan, 1\n0.002, 1, 1\n",
       ": line 2, column 8 (number 3): the byte 'n' cannot stand in a number (mu/rho of row 1)"},
      {"2.5\n", ": line 1, column 1 (number 1): the number of rows, 2.5, is not a whole number"},
      {"1\n0.001, 1, 1\n", ": line 1, column 1 (number 1): the number of rows, 1, is below 2"},
      {"201\n", ": line 1, column 1 (number 1): the number of rows, 201, is above 200"},
      {"2\n0.002, 1, 1\n0.001, 1, 1\n",
       ": line 3, column 1 (number 5): energy 0.001 MeV falls below the row before (0.002 MeV)"},
      {"2\n0, 1, 1\n0.001, 1, 1\n", ": line 2, column 1 (number 2): energy 0 MeV is not above 0"},
      {"2\n0.001, 1, 1\n0.002, -1, 1\n", ": line 3, column 8 (number 6): mu/rho -1 is not above 0"},
      {"2\n0.001, 1, 0\n0.002, 1, 1\n", ": line 2, column 11 (number 4): mu_en/rho 0 is not above 0"},
      {"5\n1e-3 1 1\n2e-3 1 1\n2e-3 2 2\n3e-3 1 1\n3e-3 2 2\n",
       ": line 6, column 1 (number 14): energy 0.003 MeV repeats the row before in the last row"},
      {"6\n1e-3 1 1\n2e-3 1 1\n2e-3 2 2\n3e-3 1 1\n3e-3 2 2\n4e-3 1 1\n",
       ": line 6, column 1 (number 14): energy 0.003 MeV repeats the row before: only one edge pair is allowed"},
      {"3\n1e-3 1 1\n1e-3 2 2\n2e-3 1 1\n", ": line 3, column 1 (number 5): energy 0.001 MeV repeats the first row"},
      // Nothing but blanks, and one comma, may follow the last row.
      {"2\n0.001, 1, 1\n0.002, 1, 1\n0.003, 1, 1\n",
       ": line 4, column 1 (number 8): \"0.003, 1, 1\" follows the last number (mu_en/rho of row 2): the file holds "
       "more than it declares"},
      {"2\n0.001, 1, 1\n0.002, 1, 1 x", ": line 3, column 13 (number 8): \"x\" follows the last number"},
      {"2\n0.001, 1, 1\n0.002, 1, 1,\n,\n", ": line 4, column 1 (number 8): \",\" follows the last number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Content);
    const std::string path = Write(c.Content);
    try {
      LoadAirTable(path);
      ADD_FAILURE() << "accepted";
    } catch (const DataFileError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(path + c.Message, 0), 0u) << e.what();
    }
  }
}

TEST_F(AirFile, MissingFileIsNamed) {
  const std::string path = (dir_ / kAirFile).string();
  try {
    LoadAirTable(path);
    FAIL() << "accepted";
  } catch (const DataFileError& e) {
    EXPECT_EQ(std::string(e.what()), path + ": cannot be opened (No such file or directory)");
  }
}

}  // namespace
}  // namespace quentra
