#pragma once
// What leaves the phantom, and how: primary or scattered (once incoherently,
// once coherently, or more than once) at the exit face, and what leaves
// through the entrance face and the sides; and the energy left behind. It
// only observes the batch: no random number, no counter.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "numerics/expect.h"

#include "run_state/scene_geometry.h"
#include "transport/interaction_physics.h"
#include "transport/photon_state.h"
#include "transport/tally_estimate.h"
#include "transport/tally_fields.h"

namespace quentra {

enum class ExitFace { Exit, Entrance, Side };

// The face through which the flight from (x, y, z) inside towards (x1, y1, z1)
// outside crosses the surface of the phantom: 0 <= z <= depth,
// |x| <= halfWidth, |y| <= halfHeight.
ExitFace FaceCrossed(double x, double y, double z, double x1, double y1, double z1, double depth, double halfWidth,
                     double halfHeight);

// A sum of photon energies that is exact, and so the same in whatever order
// its terms are added (one run, or its streams run apart and added up): each
// energy counts as a whole number of units of 2^-60 keV. Every energy summed
// lies between 5 and 150 keV, and a double of 4 or more has no bits below
// 2^-50, so it is a whole number of units; 10^15 photons of 150 keV
// (1.7e35 units) stay far below 2^128.
struct EnergySum {
  __extension__ typedef unsigned __int128 Units;
  static constexpr double kUnitsPerKeV = 0x1p60;

  Units Total = 0;  // in units of 2^-60 keV

  // Every photon adds its energy, so the units come from the bits of E
  // rather than through a conversion to 128 bits, which the processor does
  // not have: E = m * 2^(e - 52) with its 53-bit significand m, so E * 2^60
  // is m shifted left by e + 8, whole for any E from 2^-8 keV up.
  void Add(double E) {
    QUENTRA_EXPECT(E >= 5 && E <= 150);
    std::uint64_t bits;
    std::memcpy(&bits, &E, sizeof bits);
    const std::uint64_t significand = (bits & 0xFFFFFFFFFFFFFull) | (1ull << 52);
    const int shift = static_cast<int>((bits >> 52) & 0x7FF) - 1023 + 8;
    Total += static_cast<Units>(significand) << shift;
  }
  void Add(const EnergySum& other) { Total += other.Total; }

  // The units in decimal digits, and back: digits only, nothing else, at
  // most 2^128 - 1.
  std::string Decimal() const;
  static std::optional<EnergySum> FromDecimal(std::string_view digits);
};

// A 128-bit whole number in decimal digits, and back (as EnergySum's units).
std::string WideDecimal(EnergySum::Units u);
std::optional<EnergySum::Units> WideFromDecimal(std::string_view digits);

struct ScatterTally {
  enum Kind { kPrimary, kSingleIncoherent, kSingleCoherent, kMultiple, kKinds };
  // The kinds as the record and the figures name them.
  static constexpr const char* kKindNames[kKinds] = {"primary", "single_incoherent", "single_coherent", "multiple"};
  using Units = EnergySum::Units;

  // Per-photon energies squared are summed on a coarser grid than the
  // energies, 2^-24 keV, so that a square (150 keV is below 2^32 units) stays
  // below 2^64 and 10^15 of them below 2^128. Each photon's energy is
  // rounded to the grid on its own, so the sums are exact under any split.
  static constexpr double kCoarseUnitsPerKeV = 0x1p24;
  // The most a photon's energy rounds to: 150 keV, and one unit more for the
  // rounding of the few terms an imparted energy adds up.
  static constexpr std::uint64_t kMostCoarseUnits = 150 * (std::uint64_t{1} << 24) + 1;

  std::int64_t ExitFace[kKinds] = {};
  std::int64_t EntranceFace = 0;
  std::int64_t Sides = 0;
  std::int64_t Incident = 0;
  EnergySum IncidentEnergy;  // a batch's photons once the batch has ended (StartBinPhoton)
  EnergySum LeavingEnergy;   // over photons that left: the faces' energies added up
  EnergySum ExitEnergy[kKinds];
  EnergySum EntranceEnergy, SidesEnergy;
  // Sums over photons of the square of each photon's count of coherent and
  // incoherent scatterings and of all its interactions (photoelectric,
  // coherent, incoherent); the counts' own sums are the counters.
  std::int64_t CoherentSquares = 0, IncoherentSquares = 0, InteractionSquares = 0;
  // Sums over photons of the square of the energy each leaves through a face
  // (and at the exit face, of each kind), in coarse units squared.
  Units ExitEnergySquares[kKinds] = {};
  Units EntranceEnergySquares = 0, SidesEnergySquares = 0;
  // The energy each photon imparts, from its interactions, rounded to coarse
  // units once per photon: the sum and the sum of squares.
  Units ImpartedUnits = 0, ImpartedSquares = 0;
  // Exit-face photons by kind in 0.5 keV bins (nearest bin energy).
  std::array<std::array<std::int64_t, kKinds>, 301> ExitSpectrum{};

  // The sums above as the record keeps them, with the figures they give, in
  // the record's order (transport/tally_fields.h): "tally" holds the faces'
  // photons and energies, "per_photon_sums" the squares for the errors.
  static constexpr auto Fields() {
    using T = ScatterTally;
    using fields::ByKind, fields::One, fields::Unit, fields::Figure;
    constexpr const char* kSquares = "per_photon_sums";
    return std::tuple{ByKind("tally", "exit_", &T::ExitFace, "", FieldFigure::Photons),
                      Figure<T>{"exit_scatter_to_primary", 6, &T::ScatterToPrimaryEstimate},
                      Figure<T>{"exit_energy_scatter_to_primary", 6, &T::EnergyScatterToPrimaryEstimate},
                      One("tally", "left_entrance_face", &T::EntranceFace, FieldFigure::Photons),
                      One("tally", "left_sides", &T::Sides, FieldFigure::Photons),
                      One("tally", "incident", &T::Incident),
                      Unit{"tally", "energy_unit_keV", 1 / EnergySum::kUnitsPerKeV},
                      One("tally", "incident_energy_units", &T::IncidentEnergy),
                      One("tally", "leaving_energy_units", &T::LeavingEnergy),
                      ByKind("tally", "exit_", &T::ExitEnergy, "_energy_units"),
                      One("tally", "left_entrance_face_energy_units", &T::EntranceEnergy),
                      One("tally", "left_sides_energy_units", &T::SidesEnergy),
                      One(kSquares, "coherent_squares", &T::CoherentSquares),
                      One(kSquares, "incoherent_squares", &T::IncoherentSquares),
                      One(kSquares, "interactions_squares", &T::InteractionSquares),
                      Unit{kSquares, "energy_unit_keV", 1 / kCoarseUnitsPerKeV},
                      ByKind(kSquares, "exit_", &T::ExitEnergySquares, "_energy_squares"),
                      One(kSquares, "left_entrance_face_energy_squares", &T::EntranceEnergySquares),
                      One(kSquares, "left_sides_energy_squares", &T::SidesEnergySquares),
                      One(kSquares, "imparted_energy_units", &T::ImpartedUnits),
                      One(kSquares, "imparted_energy_squares", &T::ImpartedSquares),
                      fields::BinsByKind("exit_spectrum", &T::ExitSpectrum),
                      Figure<T>{"energy_imparted_per_photon_keV", 6, &T::ImpartedEstimate},
                      Figure<T>{"energy_leaving_exit_face_per_photon_keV", 6, &T::ExitFaceEnergyEstimate},
                      Figure<T>{"energy_leaving_entrance_face_per_photon_keV", 6, &T::EntranceFaceEnergyEstimate},
                      Figure<T>{"energy_leaving_sides_per_photon_keV", 6, &T::SidesEnergyEstimate}};
  }
  // The figures no one sum gives, over `photons` incident photons: the
  // scattered over primary photons at the exit face by number and by
  // energy, the energy imparted and the energy leaving each face per
  // photon.
  static Estimate ScatterToPrimaryEstimate(const ScatterTally& t, std::int64_t photons);
  static Estimate EnergyScatterToPrimaryEstimate(const ScatterTally& t, std::int64_t photons);
  static Estimate ImpartedEstimate(const ScatterTally& t, std::int64_t photons);
  static Estimate ExitFaceEnergyEstimate(const ScatterTally& t, std::int64_t photons);
  static Estimate EntranceFaceEnergyEstimate(const ScatterTally& t, std::int64_t photons);
  static Estimate SidesEnergyEstimate(const ScatterTally& t, std::int64_t photons);

  // A non-negative energy of at most 150 keV in coarse units, to the nearest
  // (a tie upwards): below 2^32, so the addition of 0.5 is exact, and so is
  // the conversion through a signed whole number, which the processor does
  // in one instruction.
  static std::uint64_t CoarseUnits(double keV) {
    QUENTRA_EXPECT(keV >= 0 && keV * kCoarseUnitsPerKeV < 0x1p32);
    return static_cast<std::uint64_t>(
        static_cast<std::int64_t>(keV * kCoarseUnitsPerKeV + 0.5));  // NOLINT(bugprone-incorrect-roundings)
  }

  void StartPhoton(double E) {
    IncidentEnergy.Add(E);
    StartHistory();
  }
  // A photon of a batch starts, on a bin energy, a whole number of 0.5 keV,
  // as every photon of a batch does: its energy is only counted in half keV,
  // and reaches IncidentEnergy when the batch ends (SettleIncidentEnergy),
  // or when the tally is added to another.
  void StartBinPhoton(double E) {
    QUENTRA_EXPECT(E >= 5 && E <= 150 && std::floor(E + E) == E + E);
    incidentHalfKeV_ += static_cast<std::uint64_t>(static_cast<std::int64_t>(E + E));
    StartHistory();
  }
  void SettleIncidentEnergy() {
    IncidentEnergy.Total += HalfKeVUnits(incidentHalfKeV_);
    incidentHalfKeV_ = 0;
  }
  void Interacted(Interaction kind) {
    if (kind == Interaction::Incoherent) ++incoherent_;
    else if (kind == Interaction::Coherent) ++coherent_;
  }
  // Energy left in the phantom by an interaction of the photon under way.
  void Imparted(double keV) { imparted_ += keV; }
  // The photon leaves; or it ends inside (absorbed, or cut off after a
  // scattering, which the counters count as photoelectric).
  // The phantom is the desktop program's width unless its half sizes are given.
  void Leave(double x, double y, double z, double x1, double y1, double z1, double E, double depth);
  void Leave(double x, double y, double z, double x1, double y1, double z1, double E, double depth, double halfWidth,
             double halfHeight);
  void EndInside() { EndHistory(1); }
  // Adds every sum of the table (Fields) and what `other` has not yet
  // settled.
  void Add(const ScatterTally& other);

  // What it observes of a batch, as the headless tracer's events: a photon
  // starts, interacts, leaves something, ends inside or leaves; the batch
  // ends.
  void OnStart(double E) { StartBinPhoton(E); }
  void OnInteracted(Interaction kind) { Interacted(kind); }
  void OnImparted(double keV) { Imparted(keV); }
  void OnEndInside() { EndInside(); }
  void OnLeave(const PhotonState& p, const ScenePoint& outside, double depth) {
    Leave(p.X, p.Y, p.Z, outside.X, outside.Y, outside.Z, p.E, depth);
  }
  void OnLeave(const PhotonState& p, const ScenePoint& outside, double depth, double halfWidth, double halfHeight) {
    Leave(p.X, p.Y, p.Z, outside.X, outside.Y, outside.Z, p.E, depth, halfWidth, halfHeight);
  }
  void OnBatchEnd() { SettleIncidentEnergy(); }

  // Scattered over primary photons at the exit face: +infinity with scatter
  // but no primary, NaN when nothing left there (0/0).
  double ScatterToPrimary() const {
    const std::int64_t scattered = ExitFace[kSingleIncoherent] + ExitFace[kSingleCoherent] + ExitFace[kMultiple];
    if (ExitFace[kPrimary] > 0) return double(scattered) / double(ExitFace[kPrimary]);
    return scattered > 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
  }
  // From the exact sums, rounded once.
  double ImpartedPerPhoton() const {
    if (Incident <= 0) return 0.0;
    const EnergySum::Units in = IncidentEnergy.Total + HalfKeVUnits(incidentHalfKeV_), out = LeavingEnergy.Total;
    const double imparted = in >= out ? static_cast<double>(in - out) : -static_cast<double>(out - in);
    return imparted / EnergySum::kUnitsPerKeV / static_cast<double>(Incident);
  }

 private:
  // Half a keV is 2^59 units; 10^15 photons of 300 half keV stay below 2^64.
  static Units HalfKeVUnits(std::uint64_t halfKeV) { return Units{halfKeV} << 59; }
  void StartHistory() {
    ++Incident;
    incoherent_ = coherent_ = 0;
    imparted_ = 0;
  }
  void EndHistory(int absorbed) {
    const std::int64_t n = absorbed + incoherent_ + coherent_;
    IncoherentSquares += std::int64_t{incoherent_} * incoherent_;
    CoherentSquares += std::int64_t{coherent_} * coherent_;
    InteractionSquares += n * n;
    const std::uint64_t units = CoarseUnits(imparted_);
    ImpartedUnits += units;
    ImpartedSquares += Units{units} * units;
  }

  template <class HalfSizes>
  void LeaveBox(double x, double y, double z, double x1, double y1, double z1, double E, double depth, HalfSizes box);

  int incoherent_ = 0, coherent_ = 0;
  double imparted_ = 0;
  std::uint64_t incidentHalfKeV_ = 0;  // of photons started by StartBinPhoton, not yet in IncidentEnergy
};

static_assert(fields::KeysStandOnce<ScatterTally>(), "a record key or a figure name of the scatter tally stands twice");
static_assert(fields::FiguresOfCountsOnly<ScatterTally>(), "a figure of photons is of a count");

}  // namespace quentra
