// The beam quality of the spectra that the main window's entries give.
#include "xray_source/beam_quality.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "physics_data/data_files.h"
#include "run_control/run_control.h"
#include "tests/support/rig.h"
#include "tests/support/spectra.h"

namespace quentra {
namespace {

// Every thickness is found to this relative precision or better.
constexpr double kRelative = 1e-6;

using test::QualityOf;
using test::ShippedAir;

// The program's spectrum for tube entries as typed in the main window.
std::array<double, 301> ProgramSpectrum(const char* kv, const char* inherent, const char* al, const char* cu, int* n) {
  test::Rig r;
  InitSimulation(r.s);
  r.panel.SetText(TextBox::Text1, kv);
  r.panel.SetText(TextBox::Text2, inherent);
  r.panel.SetText(TextBox::Text3, al);
  r.panel.SetText(TextBox::Text4, cu);
  EXPECT_TRUE(PrepareSpectrum(r.s));
  *n = r.s.SetUp.SpectrumTopBin;
  return r.s.SetUp.SpectrumBins;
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
  const auto bins = ProgramSpectrum("100", "2.5", "1", "0", &n);
  ASSERT_EQ(n, 200);
  const BeamQuality q = QualityOf(bins, n);
  EXPECT_GT(q.hvl1Al, 3.5);
  EXPECT_LT(q.hvl1Al, 5.0);
  EXPECT_GT(q.homogeneityAl, 0.5);
  EXPECT_LT(q.homogeneityAl, 1.0);
  EXPECT_GT(q.meanEnergyNumber, 40);
  EXPECT_LT(q.meanEnergyNumber, 60);
}

TEST(BeamQuality, MoreFiltrationHardensTheBeam) {
  // Rows in order of rising filtration at 100 kV.
  const struct { const char *al, *cu; } rows[] = {{"0", "0"}, {"1", "0"}, {"4", "0"}, {"4", "0.2"}, {"4", "1"}};
  BeamQuality previous{};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(std::string(rows[i].al) + " mm Al, " + rows[i].cu + " mm Cu added");
    int n = 0;
    const auto bins = ProgramSpectrum("100", "2.5", rows[i].al, rows[i].cu, &n);
    const BeamQuality q = QualityOf(bins, n);
    EXPECT_LT(q.homogeneityAl, 1.0);
    EXPECT_LT(q.homogeneityCu, 1.0);
    if (i > 0) {
      EXPECT_GT(q.hvl1Al, previous.hvl1Al);
      EXPECT_GT(q.hvl1Cu, previous.hvl1Cu);
      EXPECT_GT(q.homogeneityAl, previous.homogeneityAl);
      EXPECT_GT(q.meanEnergyNumber, previous.meanEnergyNumber);
      EXPECT_GT(q.meanEnergyKerma, previous.meanEnergyKerma);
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
    const char *kv, *inherent, *al, *cu;
  } settings[] = {
      {"40", "2.5", "0", "0"}, {"60", "0.05", "0", "0"}, {"100", "0", "0", "0"}, {"149.5", "2.5", "1", "0.3"}};
  for (const auto& setting : settings) {
    SCOPED_TRACE(std::string(setting.kv) + " kV, " + setting.inherent + " + " + setting.al + " mm Al, " + setting.cu +
                 " mm Cu");
    int n = 0;
    const auto bins = ProgramSpectrum(setting.kv, setting.inherent, setting.al, setting.cu, &n);
    const BeamQuality q = QualityOf(bins, n);
    const long double alHalf = NewtonThickness(bins, n, t.MuAluminum, 0.5L);
    const long double alQuarter = NewtonThickness(bins, n, t.MuAluminum, 0.25L);
    const long double cuHalf = NewtonThickness(bins, n, t.MuCopper, 0.5L);
    const long double cuQuarter = NewtonThickness(bins, n, t.MuCopper, 0.25L);
    const struct {
      const char* name;
      double program;
      long double reference;
    } figures[] = {
        {"hvl1_mm_al", q.hvl1Al, alHalf},
        {"hvl2_mm_al", q.hvl2Al, alQuarter - alHalf},
        {"homogeneity_al", q.homogeneityAl, alHalf / (alQuarter - alHalf)},
        {"hvl1_mm_cu", q.hvl1Cu, cuHalf},
        {"hvl2_mm_cu", q.hvl2Cu, cuQuarter - cuHalf},
        {"homogeneity_cu", q.homogeneityCu, cuHalf / (cuQuarter - cuHalf)},
    };
    const std::string printed = FormatBeamQuality(q);
    for (const auto& f : figures) {
      SCOPED_TRACE(f.name);
      const double reference = static_cast<double>(f.reference);
      EXPECT_NEAR(f.program, reference, kRelative * reference);
      const std::size_t at = printed.find(std::string("\n") + f.name + ": ");
      ASSERT_NE(at, std::string::npos);
      const double shown = std::stod(printed.substr(at + std::strlen(f.name) + 3));
      EXPECT_NEAR(shown, reference, 1e-3 * reference) << printed;
    }
  }
}

}  // namespace
}  // namespace quentra
