#pragma once
// Where the phantom takes up energy, and the picture the beam makes at the
// exit face: energy imparted by depth (slabs across the beam), in a coarse
// grid of voxels over the whole phantom, and by the primary photons' first
// interactions alone; and at the exit face, photons and their energy per
// pixel, primary and scattered apart. Energy counts where the photon
// interacts: no electron is followed and no fluorescence emitted.
//
// Each photon's share of every bin is added once, at the end of its history,
// in the coarse units of ScatterTally (2^-24 keV), together with its square:
// every bin's sums are whole numbers, the same under any split of a run, and
// give the bin a standard error. The voxels' shares telescope from the
// photon's running imparted energy, so the grid adds up to ScatterTally's
// imparted units exactly.
#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

#include "numerics/expect.h"
#include "run_state/scene_geometry.h"
#include "transport/photon_state.h"
#include "transport/scatter_tally.h"
#include "transport/tally_fields.h"

namespace quentra {

struct DoseTally {
  using Units = EnergySum::Units;
  static constexpr double kSlabCm = 0.5;
  static constexpr double kVoxelCm = 1.0;
  static constexpr double kPixelCm = 0.5;
  // The central-axis column: the voxels within 1 cm of the beam's axis
  // either way (2 x 2 of them when the axis lies on their corner, 1 when it
  // runs through a voxel's middle), slab by slab, for the dose on the axis.
  static constexpr double kAxisColumnCm = 2.0;

  // A photon's sum in a bin and the sum of its squares, over photons.
  struct Bin {
    Units Sum = 0, Squares = 0;
    bool operator==(const Bin&) const = default;
  };
  struct Pixel {
    std::int64_t Primary = 0, Scattered = 0;  // photons: each counts 0 or 1, its own square
    Bin PrimaryEnergy, ScatteredEnergy;
    bool operator==(const Pixel&) const = default;
  };

  // The largest grids a tally takes, and so a run and the record that merge
  // reads back: 2^20 voxels of 1 cm (32 MB; a phantom of 256 x 256 x 16 cm
  // or 100 x 100 x 100 cm) and 2^18 exit pixels of 0.5 cm (a face of
  // 256 x 256 cm), whose record stays within some 240 MB; along the beam,
  // the slabs of the thickest phantom a run takes, 1000 cm.
  static constexpr std::int64_t kMostVoxels = std::int64_t{1} << 20;
  static constexpr std::int64_t kMostPixels = std::int64_t{1} << 18;
  static constexpr double kMostThicknessCm = 1000;
  static constexpr std::int64_t kMostSlabs = static_cast<std::int64_t>(kMostThicknessCm / kSlabCm);

  // The bins of a geometry's grids, counted before any is made.
  struct GridSize {
    std::int64_t Slabs = 0, Voxels = 0, Pixels = 0;
  };
  static GridSize SizeOf(const Geometry& g);

  // How a tally keeps its voxels and pixels: in whole grids (`voxel` and
  // `pixel`), or, as a thread's part of a run, in blocks made as its photons
  // first touch them, which AddSameGrid adds into a whole tally: a thread
  // costs what its photons reached, not a grid of the phantom.
  enum class Storage { Whole, Touched };

  // Refuses (std::invalid_argument) a phantom of no size, or larger than
  // 1000 cm or grids beyond the most above.
  explicit DoseTally(const Geometry& g = Geometry{}, Storage storage = Storage::Whole);

  Geometry Scene;
  int Slabs = 0;  // along z, from the entrance
  int VoxelsX = 0, VoxelsY = 0, VoxelsZ = 0;
  int PixelsX = 0, PixelsY = 0;                                  // over the exit face
  int AxisLowX = 0, AxisHighX = 0, AxisLowY = 0, AxisHighY = 0;  // the axis column's voxels, inclusive
  std::int64_t Incident = 0;
  std::vector<Bin> Slab, FirstSlab;  // firstSlab: a photon's first interaction alone, primary as it is
  std::vector<Bin> AxisSlab;         // within the central-axis column
  std::vector<Bin> Voxel;            // index (iz * voxelsY + iy) * voxelsX + ix; empty when Touched
  std::vector<Pixel> PixelSums;      // index iy * pixelsX + ix; empty when Touched

  // The sums beside the grids as the record's dose part keeps them, and its
  // unit (transport/tally_fields.h); the geometry and the grids, which
  // follow it, the record writes and reads on their own.
  static constexpr auto Fields() {
    return std::tuple{fields::Unit{"dose", "energy_unit_keV", 1 / ScatterTally::kCoarseUnitsPerKeV},
                      fields::One("dose", "incident", &DoseTally::Incident)};
  }

  // The thickness of slab s: the last may be cut short.
  double SlabThickness(int s) const;

  // Bins along an axis of `length` cm in `size` cm steps: the last one may
  // be cut short by the phantom's face.
  static int BinsOver(double length, double size);
  // The bin of coordinate `c` on an axis from `low`, of `n` bins of `size`:
  // a point on a face falls in the bin beside it.
  static int BinOf(double c, double low, double size, int n);
  // The bin of f bins from the axis's start, without a call to floor (a
  // truncation of what is not negative is its floor), and without a branch:
  // clamped to [0, n - 1] first, f >= n and f in [n - 1, n) give n - 1 alike.
  static int BinAt(double f, int n) { return BinAtMost(f, n - 1); }
  static int BinAtMost(double f, double last) {
    const double c = f > 0 ? f : 0.0;  // and NaN to 0
    return static_cast<int>(c < last ? c : last);
  }

  int VoxelIndex(int ix, int iy, int iz) const { return (iz * VoxelsY + iy) * VoxelsX + ix; }
  // The bins' edges: x and y centred on the axis, z from the entrance.
  double VoxelLowX(int ix) const { return -Scene.PhantomWidth / 2 + ix * kVoxelCm; }
  double VoxelLowY(int iy) const { return -Scene.PhantomHeight / 2 + iy * kVoxelCm; }
  double PixelLowX(int ix) const { return -Scene.PhantomWidth / 2 + ix * kPixelCm; }
  double PixelLowY(int iy) const { return -Scene.PhantomHeight / 2 + iy * kPixelCm; }

  void StartPhoton() {
    // A whole tally that only adds up others never needs the photon's
    // shares by voxel: they are made for the first photon it follows.
    if (!touched_ && photonVoxel_.size() != Voxel.size()) photonVoxel_.assign(Voxel.size(), 0);
    ++Incident;
    imparted_ = 0;
    keptUnits_ = 0;
    steps_ = 0;
    firstKeV_ = 0;
    // Nothing is left from the last photon but what one that never ended
    // left behind.
    if (touchedVoxelCount_ != 0 || touchedSlabCount_ != 0) ForgetShares();
  }
  // The point of the coming interaction, kept for its bins: they are found
  // only for what it imparts. Inline, with Imparted: they run in the
  // batch's innermost loop, which a call would make spill.
  void Step(double x, double y, double z) {
    ++steps_;
    x_ = x;
    y_ = y;
    z_ = z;
  }
  // What the interaction at the last step leaves in the phantom.
  void Imparted(double keV) {
    // The photon's running sum, added as ScatterTally adds it, and each
    // deposit's share the step of its rounding: the shares add up to the
    // photon's rounded total whatever bins they fall in.
    imparted_ += keV;
    const std::uint64_t kept = ScatterTally::CoarseUnits(imparted_);
    const std::uint64_t share = kept - keptUnits_;
    keptUnits_ = kept;
    // Every photon is primary up to its first interaction.
    // Without a branch, which the steps would seldom foretell.
    firstKeV_ += steps_ == 1 ? keV : 0.0;
    if (share != 0) Deposit(share);
  }

  // The photon leaves from (x, y, z) inside towards (x1, y1, z1) outside,
  // out of a phantom `depth` deep: on the exit face, it is pictured.
  void Leave(double x, double y, double z, double x1, double y1, double z1, double E, bool primary, double depth);
  // The history ends (after Leave, or inside the phantom).
  void EndPhoton();

  // What it observes of a batch, as the headless tracer's events: a photon
  // starts, steps to an interaction, leaves something there, ends inside or
  // leaves (out of whatever phantom: its grids know the sizes).
  void OnStart(double) { StartPhoton(); }
  void OnStep(double x, double y, double z) { Step(x, y, z); }
  void OnImparted(double keV) { Imparted(keV); }
  void OnEndInside() { EndPhoton(); }
  // Out of line: the batch makes one call where it would make two.
  void OnLeave(const PhotonState& p, const ScenePoint& outside, double depth);
  void OnLeave(const PhotonState& p, const ScenePoint& outside, double depth, double, double) {
    OnLeave(p, outside, depth);
  }

  // Adds another tally of the same grid, kept either way, into this whole
  // one: the sums of its table and its grids; std::invalid_argument
  // otherwise.
  void Add(const DoseTally& other);
  // The same for a tally known to be of this grid (made from the same
  // geometry) into a whole one, which cannot fail.
  void AddSameGrid(const DoseTally& other) noexcept;
  // Every sum back to 0; a Touched tally keeps the blocks it made.
  void Clear();

  // The energy of every voxel added up: ScatterTally::ImpartedUnits of the
  // same photons.
  Units GridUnits() const;

  // The voxels and pixels held in memory: the grids of a whole tally, the
  // blocks made of a Touched one.
  std::size_t VoxelsKept() const { return touched_ ? touchedVoxel_.size() : Voxel.size(); }
  std::size_t PixelsKept() const { return touched_ ? touchedPixel_.size() : PixelSums.size(); }

 private:
  void Deposit(std::uint64_t share) {
    // The bin sizes' reciprocals are powers of two: the products are exact
    // and give BinOf's bins.
    static_assert(1 / kVoxelCm == 1 && 1 / kSlabCm == 2);
    const int ix = BinAtMost(x_ + Scene.PhantomWidth / 2, lastX_);
    const int iy = BinAtMost(y_ + Scene.PhantomHeight / 2, lastY_);
    const int s = BinAtMost(z_ * 2, lastSlab_);
    // A voxel layer holds slabs 2 iz and 2 iz + 1, and the last one any
    // sliver of a slab beyond: the same voxel as BinAt(z, VoxelsZ).
    const int iz = std::min(s >> 1, lastZ_);
    firstSlab_ = steps_ == 1 ? s : firstSlab_;
    // The same way for every step of a tally: a branch foretold.
    if (touched_) AddTouchedShare(VoxelIndex(ix, iy, iz), share);
    else AddVoxelShare(VoxelIndex(ix, iy, iz), share);
    // The slabs' and the axis column's shares, by slab: a slab enters the
    // list once a photon, so the list (with a place to spare, written and
    // not counted) never outgrows the slabs. No branches: a new slab and
    // the column are hard to foretell.
    SlabShare& slabShare = photonSlab_[static_cast<std::size_t>(s)];
    touchedSlabs_[static_cast<std::size_t>(touchedSlabCount_)] = s;
    touchedSlabCount_ += slabShare.Slab == 0;
    slabShare.Slab += share;
    const bool inColumn = (static_cast<unsigned>(ix - AxisLowX) <= static_cast<unsigned>(AxisHighX - AxisLowX)) &
                          (static_cast<unsigned>(iy - AxisLowY) <= static_cast<unsigned>(AxisHighY - AxisLowY));
    slabShare.Axis += inColumn ? share : 0;
  }
  void AddVoxelShare(int voxel, std::uint64_t units) {
    // As for the slabs; the list has room for one more at every call.
    std::uint64_t& voxelUnits = photonVoxel_[static_cast<std::size_t>(voxel)];
    touchedVoxels_[static_cast<std::size_t>(touchedVoxelCount_)] = voxel;
    touchedVoxelCount_ += voxelUnits == 0;
    voxelUnits += units;
    if (touchedVoxelCount_ == static_cast<int>(touchedVoxels_.size())) GrowVoxelShares();
  }
  // A Touched tally's voxel: its sums over photons and this photon's share.
  struct TouchedVoxel {
    Bin Sum;
    std::uint64_t Photon = 0;
  };
  // Consecutive voxels (or pixels) by index, made together on first touch.
  static constexpr int kBlockShift = 6;
  static constexpr int kBlockSize = 1 << kBlockShift;
  void AddTouchedShare(int voxel, std::uint64_t units) {
    int& block = voxelBlock_[static_cast<std::size_t>(voxel >> kBlockShift)];
    if (block < 0) block = NewVoxelBlock();
    const int at = (block << kBlockShift) | (voxel & (kBlockSize - 1));
    TouchedVoxel& v = touchedVoxel_[static_cast<std::size_t>(at)];
    touchedVoxels_[static_cast<std::size_t>(touchedVoxelCount_)] = at;
    touchedVoxelCount_ += v.Photon == 0;
    v.Photon += units;
    if (touchedVoxelCount_ == static_cast<int>(touchedVoxels_.size())) GrowVoxelShares();
  }
  int NewVoxelBlock();
  Pixel& PixelAt(std::size_t index);
  void GrowVoxelShares();
  void ForgetShares();
  bool touched_ = false;
  double imparted_ = 0;
  std::uint64_t keptUnits_ = 0;  // the running imparted energy, rounded
  int steps_ = 0;
  double firstKeV_ = 0;                          // what the first interaction leaves
  double x_ = 0, y_ = 0, z_ = 0;                 // the last step
  int firstSlab_ = 0;                            // read only when the first interaction left something
  double lastX_ = 0, lastY_ = 0, lastSlab_ = 0;  // the last bins, as BinAtMost takes them
  int lastZ_ = 0;
  // By voxel and by slab: the photon's share so far (and by slab within
  // the axis column); the voxels and slabs it touched, in their order.
  std::vector<std::uint64_t> photonVoxel_;  // Whole only
  std::vector<int> touchedVoxels_;          // the first touchedVoxelCount_ in use
  // Touched only: by block of voxels (pixels), where it lies in the store,
  // -1 before it is made; the store, block after block in the order made.
  std::vector<int> voxelBlock_, pixelBlock_;
  std::vector<TouchedVoxel> touchedVoxel_;
  std::vector<Pixel> touchedPixel_;
  int touchedVoxelCount_ = 0;
  struct SlabShare {
    std::uint64_t Slab, Axis;
  };
  std::vector<SlabShare> photonSlab_;
  std::vector<int> touchedSlabs_;
  int touchedSlabCount_ = 0;
};

static_assert(fields::KeysStandOnce<DoseTally>(), "a record key of the dose tally stands twice");

}  // namespace quentra
