// The scatter tallies: which face a leaving photon crosses, how it is
// classed, and that they add up with the counters of a real run.
#include "transport/scatter_tally.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <random>
#include <vector>

#include "tests/support/batch_parts.h"
#include "tests/support/stored_spectra.h"
#include "transport/headless_tracer.h"
#include "transport/photon_batch.h"

namespace quentra {
namespace {

TEST(FaceCrossed, FirstPlaneOnTheWayOut) {
  struct Case {
    const char* Name;
    double X, Y, Z, X1, Y1, Z1;
    ExitFace Face;
  } cases[] = {
      {"straight down", 0, 0, 10, 0, 0, 25, ExitFace::Exit},
      {"straight up", 0, 0, 10, 0, 0, -3, ExitFace::Entrance},
      {"sideways in x", 0, 0, 10, 40, 0, 10, ExitFace::Side},
      {"sideways in y", 0, 0, 10, 0, -40, 10, ExitFace::Side},
      {"down but out of the side first", 14, 0, 19, 20, 0, 21, ExitFace::Side},
      {"down through the exit face near its edge", 14, 0, 19, 16, 0, 23, ExitFace::Exit},
      {"up through the entrance near its edge", -14, 0, 1, -15.5, 0, -2, ExitFace::Entrance},
      {"from a point on the exit face", 0, 0, 20, 1, 1, 20.5, ExitFace::Exit},
  };
  for (const Case& c : cases) EXPECT_EQ(FaceCrossed(c.X, c.Y, c.Z, c.X1, c.Y1, c.Z1, 20, 15, 15), c.Face) << c.Name;
}

// A phantom 40 wide, 10 high and 5 thick: the sides are found along each
// axis by its own half size, the exit face at its own depth.
TEST(FaceCrossed, EachAxisByItsOwnHalfSize) {
  struct Case {
    const char* Name;
    double X, Y, Z, X1, Y1, Z1;
    ExitFace Face;
  } cases[] = {
      {"past 15 in x, inside 20", 14, 0, 4, 19, 0, 6, ExitFace::Exit},
      {"past 5 in y", 0, 4, 2, 0, 6, 3, ExitFace::Side},
      {"out of the y side before the exit face", 0, 4.5, 4, 0, 6.5, 6, ExitFace::Side},
      {"through the exit face at depth 5", 0, 0, 4, 0, 0, 5.5, ExitFace::Exit},
      {"up through the entrance", 19, 4, 1, 19.5, 4.5, -1, ExitFace::Entrance},
  };
  for (const Case& c : cases) EXPECT_EQ(FaceCrossed(c.X, c.Y, c.Z, c.X1, c.Y1, c.Z1, 5, 20, 5), c.Face) << c.Name;
}

// The face by the plain rule: the first plane crossed, by its fraction of
// the way, a tie going to the exit face, then to the entrance.
ExitFace FirstPlaneCrossed(double x, double y, double z, double x1, double y1, double z1, double depth, double w,
                           double h) {
  const double inf = std::numeric_limits<double>::infinity();
  auto fraction = [&](double from, double to, double plane) {
    const double d = to - from;
    if (d == 0) return inf;
    const double t = (plane - from) / d;
    return t >= 0 ? t : inf;
  };
  const double tExit = z1 > depth ? fraction(z, z1, depth) : inf;
  const double tEntrance = z1 < 0 ? fraction(z, z1, 0) : inf;
  const double tSide = std::min(std::fabs(x1) > w ? fraction(x, x1, x1 > 0 ? w : -w) : inf,
                                std::fabs(y1) > h ? fraction(y, y1, y1 > 0 ? h : -h) : inf);
  if (tExit <= tEntrance && tExit <= tSide) return ExitFace::Exit;
  if (tEntrance <= tSide) return ExitFace::Entrance;
  return ExitFace::Side;
}

// The shortcuts for a flight that crosses one plane only give the plain
// rule's face for every input: points on the planes and just either side of
// them, ties between planes, signed zeros, infinities, NaNs and sizes near
// the largest double, in the desktop program's phantom and in others.
TEST(FaceCrossed, AgreesWithTheFirstPlaneCrossedForEveryInput) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const double big = std::numeric_limits<double>::max();
  const std::vector<double> coordinates = {0,
                                           -0.0,
                                           1,
                                           -1,
                                           15,
                                           -15,
                                           std::nextafter(15.0, 0.0),
                                           std::nextafter(15.0, 16.0),
                                           -std::nextafter(15.0, 16.0),
                                           20,
                                           std::nextafter(20.0, 0.0),
                                           std::nextafter(20.0, 21.0),
                                           25,
                                           -5,
                                           0x1p-1074,
                                           -0x1p-1074,
                                           0x1p1022,
                                           big,
                                           -big,
                                           inf,
                                           -inf,
                                           nan};
  const std::vector<double> sizes = {15, 20, 0, -0.0, -1, 0x1p1022, 0x1p1023, big, inf, nan};
  std::mt19937_64 random(2026);
  const auto pick = [&](const std::vector<double>& from) {
    // Every other value is drawn afresh, so ties of fractions come up too.
    if (random() % 2) return from[random() % from.size()];
    return std::ldexp(static_cast<double>(random() % 64) - 32, -static_cast<int>(random() % 3)) * 1.25;
  };
  for (int i = 0; i < 300000; ++i) {
    const double x = pick(coordinates), y = pick(coordinates), z = pick(coordinates);
    const double x1 = pick(coordinates), y1 = pick(coordinates), z1 = pick(coordinates);
    const bool desktop = i % 2 == 0;
    const double depth = desktop ? 20 : pick(sizes), w = desktop ? 15 : pick(sizes), h = desktop ? 15 : pick(sizes);
    const ExitFace expected = FirstPlaneCrossed(x, y, z, x1, y1, z1, depth, w, h);
    ASSERT_EQ(FaceCrossed(x, y, z, x1, y1, z1, depth, w, h), expected)
        << std::setprecision(17) << "from (" << x << ", " << y << ", " << z << ") to (" << x1 << ", " << y1 << ", "
        << z1 << "), depth " << depth << ", half sizes " << w << " x " << h;
    if (desktop) {
      // The desktop program's phantom, its sizes folded into the code.
      ScatterTally t;
      t.StartPhoton(50);
      t.Leave(x, y, z, x1, y1, z1, 50, depth);
      const std::int64_t exit = t.ExitFace[ScatterTally::kPrimary];
      ASSERT_EQ(exit + t.EntranceFace + t.Sides, 1);
      const ExitFace tallied = exit ? ExitFace::Exit : t.EntranceFace ? ExitFace::Entrance : ExitFace::Side;
      ASSERT_EQ(tallied, expected) << std::setprecision(17) << "from (" << x << ", " << y << ", " << z << ") to (" << x1
                                   << ", " << y1 << ", " << z1 << ")";
    }
  }
}

// The tally of another phantom's leaving photon follows its half sizes,
// the desktop program's without them.
TEST(ScatterTally, LeavesThroughTheFaceOfItsOwnPhantom) {
  ScatterTally desktop, wide;
  desktop.StartPhoton(50);
  desktop.Leave(14, 0, 19, 20, 0, 21, 50, 20);
  wide.StartPhoton(50);
  wide.Leave(14, 0, 19, 20, 0, 21, 50, 20, 25, 25);
  EXPECT_EQ(desktop.Sides, 1);
  EXPECT_EQ(wide.ExitFace[ScatterTally::kPrimary], 1);
}

TEST(ScatterTally, ClassesPhotonsByTheirScatterings) {
  ScatterTally t;
  const auto leaveDown = [&](double E) { t.Leave(0, 0, 10, 0, 0, 30, E, 20); };
  t.StartPhoton(60);
  leaveDown(60);  // primary
  t.StartPhoton(60);
  t.Interacted(Interaction::Incoherent);
  leaveDown(55.2);
  t.StartPhoton(60);
  t.Interacted(Interaction::Coherent);
  leaveDown(60);
  t.StartPhoton(60);
  t.Interacted(Interaction::Coherent);
  t.Interacted(Interaction::Incoherent);
  leaveDown(50);
  t.StartPhoton(60);
  t.Interacted(Interaction::Incoherent);
  t.Leave(0, 0, 10, 0, 0, -5, 40, 20);  // out through the entrance face
  t.StartPhoton(60);
  t.Interacted(Interaction::Photoelectric);  // absorbed: leaves nothing
  t.EndInside();

  EXPECT_EQ(t.ExitFace[ScatterTally::kPrimary], 1);
  EXPECT_EQ(t.ExitFace[ScatterTally::kSingleIncoherent], 1);
  EXPECT_EQ(t.ExitFace[ScatterTally::kSingleCoherent], 1);
  EXPECT_EQ(t.ExitFace[ScatterTally::kMultiple], 1);
  EXPECT_EQ(t.EntranceFace, 1);
  EXPECT_DOUBLE_EQ(t.ScatterToPrimary(), 3.0);
  EXPECT_DOUBLE_EQ(t.ImpartedPerPhoton(), (6 * 60 - (60 + 55.2 + 60 + 50 + 40)) / 6.0);
  EXPECT_EQ(t.ExitSpectrum[120][ScatterTally::kPrimary], 1);
  EXPECT_EQ(t.ExitSpectrum[110][ScatterTally::kSingleIncoherent], 1);  // 55.2 keV, nearest bin 55.0

  ScatterTally sum;
  sum.Add(t);
  sum.Add(t);
  EXPECT_EQ(sum.ExitFace[ScatterTally::kMultiple], 2);
  EXPECT_EQ(sum.Incident, 12);
  EXPECT_DOUBLE_EQ(sum.ImpartedPerPhoton(), t.ImpartedPerPhoton());
}

// A batch's photons start on bin energies, counted in half keV until the
// batch ends: then the incident energy is the exact sum of their energies,
// and a tally added up or asked for what it imparted before then counts them
// already.
TEST(ScatterTally, BinPhotonsCountTheirEnergyExactly) {
  ScatterTally exact, binned;
  for (const double E : {5.0, 37.5, 150.0, 60.0, 99.5}) {
    exact.StartPhoton(E);
    exact.EndInside();
    binned.StartBinPhoton(E);
    binned.EndInside();
  }
  EXPECT_EQ(binned.Incident, exact.Incident);
  EXPECT_EQ(binned.ImpartedPerPhoton(), exact.ImpartedPerPhoton());
  ScatterTally sum;
  sum.Add(binned);
  EXPECT_TRUE(sum.IncidentEnergy.Total == exact.IncidentEnergy.Total);
  for (int settled = 1; settled <= 2; ++settled) {  // a second time adds nothing
    binned.SettleIncidentEnergy();
    EXPECT_TRUE(binned.IncidentEnergy.Total == exact.IncidentEnergy.Total) << settled;
    EXPECT_EQ(binned.ImpartedPerPhoton(), exact.ImpartedPerPhoton()) << settled;
  }
  sum.Add(binned);
  EXPECT_TRUE(sum.IncidentEnergy.Total == 2 * exact.IncidentEnergy.Total);
}

// Each history adds its squares once, as it ends: the square of its count of
// each kind of scattering and of all its interactions (an absorbed photon's
// last one counted as photoelectric), and of the energy it leaves with, by
// face and kind, and of the energy it imparts, each rounded per photon to
// 2^-24 keV. A sum of squares is no square of the sums.
TEST(ScatterTally, SumsEachHistorysSquaresOnceAsItEnds) {
  ScatterTally t;
  const double unit = 0x1p-24;
  // Two incoherent and one coherent scattering, out of the exit face.
  t.StartPhoton(80);
  t.Interacted(Interaction::Incoherent);
  t.Imparted(80 - 70.3);
  t.Interacted(Interaction::Coherent);
  t.Interacted(Interaction::Incoherent);
  t.Imparted(70.3 - 61.1);
  t.Leave(0, 0, 10, 0, 0, 30, 61.1, 20);
  // One incoherent scattering, then absorbed.
  t.StartPhoton(40);
  t.Interacted(Interaction::Incoherent);
  t.Imparted(3.25);
  t.Interacted(Interaction::Photoelectric);
  t.Imparted(36.75);
  t.EndInside();
  // Primary out of a side, with an energy half-way between two coarse units.
  t.StartPhoton(50);
  t.Leave(0, 0, 10, 40, 0, 10, 50 + unit / 2, 20);
  // Straight back out of the entrance face after a coherent scattering.
  t.StartPhoton(30);
  t.Interacted(Interaction::Coherent);
  t.Leave(0, 0, 10, 0, 0, -5, 30, 20);

  EXPECT_EQ(t.IncoherentSquares, 4 + 1);
  EXPECT_EQ(t.CoherentSquares, 1 + 1);
  EXPECT_EQ(t.InteractionSquares, 9 + 4 + 0 + 1);
  const auto units = [&](double E) { return static_cast<ScatterTally::Units>(std::llround(E / unit)); };
  EXPECT_TRUE(t.ExitEnergySquares[ScatterTally::kMultiple] == units(61.1) * units(61.1));
  EXPECT_TRUE(t.SidesEnergySquares == (units(50) + 1) * (units(50) + 1));  // the tie rounds up
  EXPECT_TRUE(t.EntranceEnergySquares == units(30) * units(30));
  EXPECT_TRUE(t.ExitEnergySquares[ScatterTally::kPrimary] == 0);
  // Per photon, the impartings are added up before they are rounded.
  const ScatterTally::Units first = units((80 - 70.3) + (70.3 - 61.1)), second = units(40);
  EXPECT_TRUE(t.ImpartedUnits == first + second);
  EXPECT_TRUE(t.ImpartedSquares == first * first + second * second);
  // The faces' energies add up to what left.
  EnergySum faces = t.EntranceEnergy;
  faces.Add(t.SidesEnergy);
  for (const EnergySum& e : t.ExitEnergy) faces.Add(e);
  EXPECT_TRUE(faces.Total == t.LeavingEnergy.Total);

  // Added up, every sum doubles.
  ScatterTally sum = t;
  sum.Add(t);
  EXPECT_EQ(sum.InteractionSquares, 2 * t.InteractionSquares);
  EXPECT_TRUE(sum.ImpartedSquares == 2 * t.ImpartedSquares);
  EXPECT_TRUE(sum.SidesEnergy.Total == 2 * t.SidesEnergy.Total);
  EXPECT_TRUE(sum.ExitEnergySquares[ScatterTally::kMultiple] == 2 * t.ExitEnergySquares[ScatterTally::kMultiple]);
}

// Each exit-face photon counts in the 0.5 keV bin nearest its energy, a tie
// in the higher bin: energies where rounding and truncation differ, the tie
// and either side of it, and the ends of the followed range.
TEST(ScatterTally, ExitSpectrumTakesTheNearestBin) {
  struct Case {
    double E;
    int Bin;
  } cases[] = {
      {55.2, 110},  {55.3, 111},  {55.25, 111}, {std::nextafter(55.25, 0.0), 110},
      {55.74, 111}, {55.75, 112}, {55.76, 112}, {5.0, 10},
      {5.3, 11},    {149.8, 300}, {150.0, 300},
  };
  for (const Case& c : cases) {
    ScatterTally t;
    t.StartPhoton(150);
    t.Leave(0, 0, 10, 0, 0, 30, c.E, 20);
    for (int bin = 0; bin <= 300; ++bin)
      EXPECT_EQ(t.ExitSpectrum[bin][ScatterTally::kPrimary], bin == c.Bin ? 1 : 0)
          << std::setprecision(17) << c.E << " keV, bin " << bin;
  }
}

// Leaving energies after incoherent scattering are arbitrary doubles, whose
// double sums depend on the order of adding; the tally's do not.
TEST(EnergySum, IsExactInAnyOrder) {
  const double a = 135.7069813536651, b = 9.4355475398653, c = 8.6896498440518;
  ASSERT_NE((a + b) + c, a + (b + c));  // the fixture shows the fault of double sums
  EnergySum ab_c, a_bc, bc;
  ab_c.Add(a);
  ab_c.Add(b);
  ab_c.Add(c);
  bc.Add(b);
  bc.Add(c);
  a_bc.Add(a);
  a_bc.Add(bc);
  EXPECT_TRUE(ab_c.Total == a_bc.Total);
  // The exact sum in units of 2^-60 keV.
  const auto units = [](double E) { return static_cast<EnergySum::Units>(std::ldexp(E, 60)); };
  EXPECT_TRUE(ab_c.Total == units(a) + units(b) + units(c));
  EXPECT_TRUE(EnergySum::FromDecimal(ab_c.Decimal())->Total == ab_c.Total);
  // Each energy's units, from the ends of the range and either side of every
  // power of two in it, where the exponent of E changes.
  for (const double E : {5.0, 150.0, 8.0, 16.0, 32.0, 64.0, 128.0, std::nextafter(8.0, 0.0), std::nextafter(16.0, 0.0),
                         std::nextafter(32.0, 0.0), std::nextafter(64.0, 0.0), std::nextafter(128.0, 0.0),
                         std::nextafter(150.0, 0.0), std::nextafter(5.0, 6.0)}) {
    EnergySum one;
    one.Add(E);
    EXPECT_TRUE(one.Total == units(E)) << E;
  }
}

TEST(EnergySum, DecimalDigitsAndBack) {
  const EnergySum::Units most = ~EnergySum::Units{0};
  struct Row {
    const char* Text;
    bool Valid;
    EnergySum::Units Total;
  } rows[] = {
      {"0", true, 0},
      {"1152921504606846976", true, EnergySum::Units{1} << 60},  // 1 keV
      {"340282366920938463463374607431768211455", true, most},
      {"340282366920938463463374607431768211456", false, 0},  // 2^128
      {"3402823669209384634633746074317682114550", false, 0},
      {"", false, 0},
      {"-1", false, 0},
      {"+1", false, 0},
      {"12 ", false, 0},
      {"1e5", false, 0},
  };
  for (const Row& row : rows) {
    const auto sum = EnergySum::FromDecimal(row.Text);
    ASSERT_EQ(sum.has_value(), row.Valid) << row.Text;
    if (!sum) continue;
    EXPECT_TRUE(sum->Total == row.Total) << row.Text;
    EXPECT_EQ(sum->Decimal(), row.Text);
  }
}

TEST(ScatterTally, ScatterToPrimaryWithoutPrimariesIsNoNumber) {
  struct Row {
    std::int64_t Primary, Scattered;
    double Ratio;  // NaN: 0/0
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (const Row& row : {Row{4, 2, 0.5}, Row{3, 0, 0.0}, Row{0, 5, inf}, Row{0, 0, std::nan("")}}) {
    ScatterTally t;
    t.ExitFace[ScatterTally::kPrimary] = row.Primary;
    t.ExitFace[ScatterTally::kMultiple] = row.Scattered;
    if (std::isnan(row.Ratio)) EXPECT_TRUE(std::isnan(t.ScatterToPrimary())) << row.Primary << "/" << row.Scattered;
    else EXPECT_EQ(t.ScatterToPrimary(), row.Ratio) << row.Primary << "/" << row.Scattered;
  }
}

TEST(ScatterTally, AddsUpWithTheCountersAndDrawsNothing) {
  // As Load and the start-up tube entries leave a run at 12:34:56.
  test::BatchParts counted, plain;
  for (test::BatchParts* r : {&counted, &plain}) {
    r->Load(34, 56);
    r->TakeOver(test::StoredSpectrumOf(100, 0.25, 0.1, 0));
  }
  ScatterTally tally;
  HeadlessTracer withTally(nullptr, nullptr, &tally), without;
  counted.RunBatch(counted.Generator.Rng, "3000", withTally);
  plain.RunBatch(plain.Generator.Rng, "3000", without);

  const test::BatchParts& s = counted;
  EXPECT_EQ(s.Counts.Counters.Incident, plain.Counts.Counters.Incident);
  EXPECT_EQ(s.Counts.Counters.Incoherent, plain.Counts.Counters.Incoherent);
  EXPECT_EQ(s.Generator.Rng.RngTable, plain.Generator.Rng.RngTable);  // no extra draws
  EXPECT_EQ(tally.Incident, s.Counts.Counters.Incident);
  EXPECT_EQ(tally.ExitFace[ScatterTally::kPrimary], s.Counts.Counters.Transmitted);
  std::int64_t left = tally.EntranceFace + tally.Sides;
  for (std::int64_t n : tally.ExitFace) left += n;
  EXPECT_EQ(left + s.Counts.Counters.Photoelectric, s.Counts.Counters.Incident);
  EXPECT_GT(tally.ImpartedPerPhoton(), 0);
}

}  // namespace
}  // namespace quentra
