#include "transport/scatter_tally.h"

#include <algorithm>
#include <limits>

#include "run_state/scene_geometry.h"

namespace quentra {

std::string EnergySum::Decimal() const { return WideDecimal(Total); }

std::optional<EnergySum> EnergySum::FromDecimal(std::string_view digits) {
  const std::optional<Units> units = WideFromDecimal(digits);
  if (!units) return std::nullopt;
  return EnergySum{*units};
}

std::string WideDecimal(EnergySum::Units u) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
    u /= 10;
  } while (u != 0);
  return digits;
}

std::optional<EnergySum::Units> WideFromDecimal(std::string_view digits) {
  using Units = EnergySum::Units;
  if (digits.empty()) return std::nullopt;
  const Units most = ~Units{0};
  Units sum = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<unsigned>(c - '0');
    if (sum > (most - d) / 10) return std::nullopt;
    sum = sum * 10 + d;
  }
  return sum;
}

namespace {

// The phantom's half sizes read as the batch goes.
struct HalfSizes {
  double HalfWidth, HalfHeight;
};

// The first plane of the box that the segment crosses, by its fraction of
// the way from inside to outside; a tie goes to the exit face, then to the
// entrance. Out of line: few flights need it.
template <class Box>
[[gnu::noinline]] ExitFace FirstPlaneCrossed(double x, double y, double z, double x1, double y1, double z1,
                                             double depth, const Box& box) {
  const double inf = std::numeric_limits<double>::infinity();
  auto fraction = [](double from, double to, double plane) {
    const double d = to - from;
    if (d == 0) return std::numeric_limits<double>::infinity();
    const double t = (plane - from) / d;
    return t >= 0 ? t : std::numeric_limits<double>::infinity();
  };
  const double w = box.HalfWidth, h = box.HalfHeight;
  const double tExit = z1 > depth ? fraction(z, z1, depth) : inf;
  const double tEntrance = z1 < 0 ? fraction(z, z1, 0) : inf;
  const double tSide = std::min({std::fabs(x1) > w ? fraction(x, x1, x1 > 0 ? w : -w) : inf,
                                 std::fabs(y1) > h ? fraction(y, y1, y1 > 0 ? h : -h) : inf});
  if (tExit <= tEntrance && tExit <= tSide) return ExitFace::Exit;
  if (tEntrance <= tSide) return ExitFace::Entrance;
  return ExitFace::Side;
}

// FaceCrossed for either the desktop program's phantom, whose sizes fold
// into the code as constants, or another.
template <class Box>
ExitFace FaceCrossedIn(double x, double y, double z, double x1, double y1, double z1, double depth, const Box& box) {
  const double inf = std::numeric_limits<double>::infinity();
  const double w = box.HalfWidth, h = box.HalfHeight;
  const bool besideX = std::fabs(x1) > w, besideY = std::fabs(y1) > h;
  const bool below = z1 > depth, above = z1 < 0;
  // Most flights cross one plane of the box only, and then which face they
  // leave by needs no fraction. Each shortcut below gives what the fractions
  // give for every input, NaNs, infinities and ties included: a fraction is
  // never NaN, only 0 or more or +infinity, so with no side crossed and the
  // entrance plane not crossed, the exit face wins.
  if (!besideX && !besideY) {
    if (!above) return ExitFace::Exit;
    // From 0 <= z < infinity up across z = 0, the fraction -z / (z1 - z)
    // is finite (the divisor is at least as large, and not 0).
    if (!below && z >= 0 && z < inf) return ExitFace::Entrance;
  } else if (!below && !above) {
    // Only a side plane: crossed from within it, |x| <= w, the fraction
    // (+-w - x) / (x1 - x) is finite, as long as +-w - x cannot overflow.
    if ((besideX && std::fabs(x) <= w && w <= 0x1p1022) || (besideY && std::fabs(y) <= h && h <= 0x1p1022))
      return ExitFace::Side;
  }
  return FirstPlaneCrossed(x, y, z, x1, y1, z1, depth, box);
}

}  // namespace

ExitFace FaceCrossed(double x, double y, double z, double x1, double y1, double z1, double depth, double halfWidth,
                     double halfHeight) {
  return FaceCrossedIn(x, y, z, x1, y1, z1, depth, HalfSizes{halfWidth, halfHeight});
}

template <class Box>
[[gnu::always_inline]] inline void ScatterTally::LeaveBox(double x, double y, double z, double x1, double y1, double z1,
                                                          double E, double depth, Box box) {
  LeavingEnergy.Add(E);
  EndHistory(0);
  const std::uint64_t units = CoarseUnits(E);
  const Units square = Units{units} * units;
  switch (FaceCrossedIn(x, y, z, x1, y1, z1, depth, box)) {
    case ExitFace::Entrance:
      ++EntranceFace;
      EntranceEnergy.Add(E);
      EntranceEnergySquares += square;
      return;
    case ExitFace::Side:
      ++Sides;
      SidesEnergy.Add(E);
      SidesEnergySquares += square;
      return;
    case ExitFace::Exit: break;
  }
  const int scatterings = incoherent_ + coherent_;
  const Kind kind = scatterings == 0   ? kPrimary
                    : scatterings > 1  ? kMultiple
                    : incoherent_ == 1 ? kSingleIncoherent
                                       : kSingleCoherent;
  ++ExitFace[kind];
  ExitEnergy[kind].Add(E);
  ExitEnergySquares[kind] += square;
  // E is 5 keV or more, so the truncation is the floor.
  const int bin = std::clamp(static_cast<int>(E / 0.5 + 0.5), 0, 300);  // NOLINT(bugprone-incorrect-roundings)
  ++ExitSpectrum[bin][kind];
}

void ScatterTally::Leave(double x, double y, double z, double x1, double y1, double z1, double E, double depth) {
  LeaveBox(x, y, z, x1, y1, z1, E, depth, DesktopGeometry{});
}

void ScatterTally::Leave(double x, double y, double z, double x1, double y1, double z1, double E, double depth,
                         double halfWidth, double halfHeight) {
  LeaveBox(x, y, z, x1, y1, z1, E, depth, HalfSizes{halfWidth, halfHeight});
}

void ScatterTally::Add(const ScatterTally& o) {
  // Whole numbers: exact in any order.
  fields::AddSums(*this, o);
  IncidentEnergy.Total += HalfKeVUnits(o.incidentHalfKeV_);
}

namespace {

using estimate::kNaN;
using Wide = EnergySum::Units;

double KeV(const EnergySum& e) { return static_cast<double>(e.Total) / EnergySum::kUnitsPerKeV; }
// Coarse units (2^-24 keV) squared, in keV^2.
double KeV2(Wide coarseSquares) {
  const double unit = 1 / ScatterTally::kCoarseUnitsPerKeV;
  return static_cast<double>(coarseSquares) * (unit * unit);
}

// The mean energy per photon of a face, from its sum and its squares.
Estimate Leaving(std::int64_t n, const EnergySum& e, Wide squares) {
  const double photons = static_cast<double>(n);
  return estimate::EnergyMean(n, KeV(e) / photons, KeV(e), KeV2(squares));
}

}  // namespace

// Scattered photons at the exit face: every kind but the primary. By number
// the squares of each photon's 0 or 1 are the counts.
Estimate ScatterTally::ScatterToPrimaryEstimate(const ScatterTally& t, std::int64_t n) {
  double scattered = 0;
  for (int k = kSingleIncoherent; k < kKinds; ++k) scattered += static_cast<double>(t.ExitFace[k]);
  const double primary = static_cast<double>(t.ExitFace[kPrimary]);
  return estimate::Ratio(n, scattered, primary, scattered, primary);
}

Estimate ScatterTally::EnergyScatterToPrimaryEstimate(const ScatterTally& t, std::int64_t n) {
  EnergySum scatteredEnergy;
  Wide scatteredSquares = 0;
  for (int k = kSingleIncoherent; k < kKinds; ++k) {
    scatteredEnergy.Add(t.ExitEnergy[k]);
    scatteredSquares += t.ExitEnergySquares[k];
  }
  return estimate::Ratio(n, KeV(scatteredEnergy), KeV(t.ExitEnergy[kPrimary]), KeV2(scatteredSquares),
                         KeV2(t.ExitEnergySquares[kPrimary]));
}

// The figure from the exact sums of what came in and what left, as ever;
// its error from what each photon's interactions imparted, which adds up to
// the same to within 2^-25 keV a photon.
Estimate ScatterTally::ImpartedEstimate(const ScatterTally& t, std::int64_t n) {
  const double coarse = 1 / kCoarseUnitsPerKeV;
  return estimate::EnergyMean(n, n > 0 ? t.ImpartedPerPhoton() : kNaN, static_cast<double>(t.ImpartedUnits) * coarse,
                              KeV2(t.ImpartedSquares));
}

Estimate ScatterTally::ExitFaceEnergyEstimate(const ScatterTally& t, std::int64_t n) {
  EnergySum exitEnergy;
  Wide exitSquares = 0;
  for (int k = 0; k < kKinds; ++k) {
    exitEnergy.Add(t.ExitEnergy[k]);
    exitSquares += t.ExitEnergySquares[k];
  }
  return Leaving(n, exitEnergy, exitSquares);
}

Estimate ScatterTally::EntranceFaceEnergyEstimate(const ScatterTally& t, std::int64_t n) {
  return Leaving(n, t.EntranceEnergy, t.EntranceEnergySquares);
}

Estimate ScatterTally::SidesEnergyEstimate(const ScatterTally& t, std::int64_t n) {
  return Leaving(n, t.SidesEnergy, t.SidesEnergySquares);
}

}  // namespace quentra
