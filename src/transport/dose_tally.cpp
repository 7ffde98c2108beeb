/*
 * Adds up, photon by photon, the energy left in a phantom's slabs and voxels and the photons that
 * cross its exit face. The inline StartPhoton, Step and Imparted gather one photon's shares in
 * scratch arrays; EndPhoton folds them into the lasting bins and zeroes the scratch. Leave
 * pictures a photon at the exit face, and OnLeave does both. The constructor fixes the grid and
 * its storage, and AddSameGrid merges a tally of either storage into a whole one.
 */
#include "transport/dose_tally.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace quentra {

// A length of 10.2 in steps of 0.5 is 20.4 bins and gives 21, while 10.0001 gives 20.
int DoseTally::BinsOver(double length, double size) {
  // A sliver below a thousandth of a bin is the rounding of the length, not
  // a bin of its own.
  const int n = static_cast<int>(std::ceil(length / size - 1e-3));
  // A length below a thousandth of a bin rounds up to 0; one bin is kept so that n - 1 is still an
  // index.
  return std::max(n, 1);
}

// Points beyond either end are clamped: with low -10, size 0.5 and 40 bins, c = 10 gives 40 and
// lands in bin 39.
int DoseTally::BinOf(double c, double low, double size, int n) { return BinAt((c - low) * (1 / size), n); }

DoseTally::GridSize DoseTally::SizeOf(const Geometry& g) {
  GridSize n;
  n.Slabs = BinsOver(g.Thickness, kSlabCm);
  n.Voxels = std::int64_t{BinsOver(g.PhantomWidth, kVoxelCm)} * BinsOver(g.PhantomHeight, kVoxelCm) *
             BinsOver(g.Thickness, kVoxelCm);
  n.Pixels = std::int64_t{BinsOver(g.PhantomWidth, kPixelCm)} * BinsOver(g.PhantomHeight, kPixelCm);
  return n;
}

DoseTally::DoseTally(const Geometry& g, Storage storage) : Scene(g), touched_(storage == Storage::Touched) {
  // Written as a negated test so that a NaN size, which fails every comparison, is refused too. It
  // comes before SizeOf, whose casts to int need a bounded length.
  if (!(g.PhantomWidth > 0 && g.PhantomHeight > 0 && g.Thickness > 0) ||
      !(g.PhantomWidth <= kMostThicknessCm && g.PhantomHeight <= kMostThicknessCm && g.Thickness <= kMostThicknessCm))
    throw std::invalid_argument("a dose tally needs a phantom of 0 to 1000 cm each way");
  const GridSize size = SizeOf(g);
  // Tested on the counts alone, before any grid is allocated.
  if (size.Voxels > kMostVoxels || size.Pixels > kMostPixels)
    throw std::invalid_argument("a dose tally takes at most " + std::to_string(kMostVoxels) + " voxels and " +
                                std::to_string(kMostPixels) + " pixels");
  Slabs = BinsOver(g.Thickness, kSlabCm);
  VoxelsX = BinsOver(g.PhantomWidth, kVoxelCm);
  VoxelsY = BinsOver(g.PhantomHeight, kVoxelCm);
  VoxelsZ = BinsOver(g.Thickness, kVoxelCm);
  PixelsX = BinsOver(g.PhantomWidth, kPixelCm);
  PixelsY = BinsOver(g.PhantomHeight, kPixelCm);
  // The voxels that lie wholly within the column (to a rounding); at least
  // the one the axis runs through.
  const double half = kAxisColumnCm / 2 + 1e-9;
  // Starts from an empty range, low above high, and widens it. For a width of 20, voxels 9 and 10
  // span -1 to 1 and both fit; for 21, voxel 10 spans -0.5 to 0.5 and is the only one.
  auto column = [&](double width, int n, int& low, int& high) {
    low = n;
    high = -1;
    for (int i = 0; i < n; ++i) {
      const double a = -width / 2 + i * kVoxelCm;
      if (a >= -half && a + kVoxelCm <= half) {
        low = std::min(low, i);
        high = std::max(high, i);
      }
    }
    if (high < 0) low = high = BinOf(0, -width / 2, kVoxelCm, n);
  };
  column(g.PhantomWidth, VoxelsX, AxisLowX, AxisHighX);
  column(g.PhantomHeight, VoxelsY, AxisLowY, AxisHighY);
  Slab.assign(static_cast<std::size_t>(Slabs), Bin{});
  FirstSlab.assign(static_cast<std::size_t>(Slabs), Bin{});
  AxisSlab.assign(static_cast<std::size_t>(Slabs), Bin{});
  const auto voxels = static_cast<std::size_t>(size.Voxels), pixels = static_cast<std::size_t>(size.Pixels);
  if (touched_) {
    // Rounded up so that a partly filled last block has its entry: 100 voxels need two blocks of
    // 64.
    voxelBlock_.assign((voxels + kBlockSize - 1) >> kBlockShift, -1);
    pixelBlock_.assign((pixels + kBlockSize - 1) >> kBlockShift, -1);
  } else {
    Voxel.assign(voxels, Bin{});
    PixelSums.assign(pixels, Pixel{});
  }
  lastX_ = VoxelsX - 1;
  lastY_ = VoxelsY - 1;
  lastSlab_ = Slabs - 1;
  lastZ_ = VoxelsZ - 1;
  // Must not start empty: a share writes its entry before testing for a full list, and
  // GrowVoxelShares only doubles the size.
  touchedVoxels_.resize(64);
  photonSlab_.assign(static_cast<std::size_t>(Slabs), SlabShare{0, 0});
  touchedSlabs_.assign(static_cast<std::size_t>(Slabs) + 1, 0);
}

void DoseTally::GrowVoxelShares() { touchedVoxels_.resize(touchedVoxels_.size() * 2); }

// The new block's number is the count of blocks made before it. The resize may move the store, so
// no reference into touchedVoxel_ may be held across this call; AddTouchedShare takes its own
// afterwards.
int DoseTally::NewVoxelBlock() {
  const int block = static_cast<int>(touchedVoxel_.size() >> kBlockShift);
  touchedVoxel_.resize(touchedVoxel_.size() + kBlockSize);
  return block;
}

// Pixel 130 is place 2 of block 2; if that block was the first one made, it lies at place 2 of the
// store. The reference holds only until another block is made.
DoseTally::Pixel& DoseTally::PixelAt(std::size_t index) {
  if (!touched_) return PixelSums[index];
  int& block = pixelBlock_[index >> kBlockShift];
  if (block < 0) {
    block = static_cast<int>(touchedPixel_.size() >> kBlockShift);
    touchedPixel_.resize(touchedPixel_.size() + kBlockSize);
  }
  return touchedPixel_[(static_cast<std::size_t>(block) << kBlockShift) | (index & (kBlockSize - 1))];
}

// Drops the shares of an unfinished history without adding them to any bin. Only listed entries
// are zeroed, so the cost follows what the photon touched; for a Touched tally the list holds
// places in the store, not voxel indices.
void DoseTally::ForgetShares() {
  for (int i = 0; i < touchedVoxelCount_; ++i) {
    const auto at = static_cast<std::size_t>(touchedVoxels_[static_cast<std::size_t>(i)]);
    if (touched_) touchedVoxel_[at].Photon = 0;
    else photonVoxel_[at] = 0;
  }
  touchedVoxelCount_ = 0;
  for (int i = 0; i < touchedSlabCount_; ++i) {
    const auto s = static_cast<std::size_t>(touchedSlabs_[static_cast<std::size_t>(i)]);
    photonSlab_[s] = {0, 0};
  }
  touchedSlabCount_ = 0;
}

void DoseTally::Leave(double x, double y, double z, double x1, double y1, double z1, double E, bool primary,
                      double depth) {
  if (FaceCrossed(x, y, z, x1, y1, z1, depth, Scene.PhantomWidth / 2, Scene.PhantomHeight / 2) != ExitFace::Exit)
    return;
  // The fraction of the straight path at which z reaches depth: from z = 9 to z1 = 11 with depth
  // 10, t is 0.5, and x going from 1 to 3 crosses at u = 2.
  const double t = (depth - z) / (z1 - z);
  const double u = x + t * (x1 - x), v = y + t * (y1 - y);
  const int ix = BinOf(u, -Scene.PhantomWidth / 2, kPixelCm, PixelsX);
  const int iy = BinOf(v, -Scene.PhantomHeight / 2, kPixelCm, PixelsY);
  Pixel& p = PixelAt(static_cast<std::size_t>(iy) * PixelsX + ix);
  const std::uint64_t units = ScatterTally::CoarseUnits(E);
  const Units square = Units{units} * units;
  Bin& energy = primary ? p.PrimaryEnergy : p.ScatteredEnergy;
  ++(primary ? p.Primary : p.Scattered);
  energy.Sum += units;
  energy.Squares += square;
}

void DoseTally::OnLeave(const PhotonState& p, const ScenePoint& outside, double depth) {
  Leave(p.X, p.Y, p.Z, outside.X, outside.Y, outside.Z, p.E, p.Primary, depth);
  EndPhoton();
}

// Call it once per started photon: firstKeV_ is reset only by StartPhoton, so a second call would
// add the first interaction again.
void DoseTally::EndPhoton() {
  // Each bin adds the photon's share there, and its square, once.
  auto add = [](Bin& bin, std::uint64_t units) {
    // Squares the photon's total, not its deposits: 3 and 4 units left in one bin add 7 and 49,
    // not 7 and 25.
    bin.Sum += units;
    bin.Squares += Units{units} * units;
  };
  for (int i = 0; i < touchedVoxelCount_; ++i) {
    const auto v = static_cast<std::size_t>(touchedVoxels_[static_cast<std::size_t>(i)]);
    if (touched_) {
      TouchedVoxel& t = touchedVoxel_[v];
      add(t.Sum, t.Photon);
      t.Photon = 0;
    } else {
      add(Voxel[v], photonVoxel_[v]);
      // The next photon lists a bin only when it finds its share at 0, so a leftover would keep
      // the bin off the list.
      photonVoxel_[v] = 0;
    }
  }
  touchedVoxelCount_ = 0;
  for (int i = 0; i < touchedSlabCount_; ++i) {
    const auto s = static_cast<std::size_t>(touchedSlabs_[static_cast<std::size_t>(i)]);
    SlabShare& share = photonSlab_[s];
    add(Slab[s], share.Slab);
    if (share.Axis != 0) add(AxisSlab[s], share.Axis);
    share = {0, 0};
  }
  touchedSlabCount_ = 0;
  // The first interaction's own energy, rounded once (nothing to add when
  // it left none, or the photon never interacted).
  if (const std::uint64_t units = ScatterTally::CoarseUnits(firstKeV_); units != 0)
    add(FirstSlab[static_cast<std::size_t>(firstSlab_)], units);
}

void DoseTally::Add(const DoseTally& o) {
  // Checked before any sum changes, so a refused tally leaves this one as it was.
  if (!(o.Scene == Scene)) throw std::invalid_argument("dose tallies of different phantoms do not add up");
  AddSameGrid(o);
}

namespace {

void AddBin(DoseTally::Bin& to, const DoseTally::Bin& from) {
  to.Sum += from.Sum;
  to.Squares += from.Squares;
}

void AddPixel(DoseTally::Pixel& p, const DoseTally::Pixel& q) {
  p.Primary += q.Primary;
  p.Scattered += q.Scattered;
  AddBin(p.PrimaryEnergy, q.PrimaryEnergy);
  AddBin(p.ScatteredEnergy, q.ScatteredEnergy);
}

}  // namespace

// The loops run to this tally's sizes and index the other by them, hence the need for one grid.
// Voxel and slab shares of a photon still in flight in the other are not taken over.
void DoseTally::AddSameGrid(const DoseTally& o) noexcept {
  fields::AddSums(*this, o);
  auto add = [](std::vector<Bin>& to, const std::vector<Bin>& from) {
    for (std::size_t i = 0; i < to.size(); ++i) AddBin(to[i], from[i]);
  };
  add(Slab, o.Slab);
  add(FirstSlab, o.FirstSlab);
  add(AxisSlab, o.AxisSlab);
  if (!o.touched_) {
    add(Voxel, o.Voxel);
    for (std::size_t i = 0; i < PixelSums.size(); ++i) AddPixel(PixelSums[i], o.PixelSums[i]);
    return;
  }
  // Block by block in index order; the sums are whole numbers, so any
  // order gives the same.
  auto blocks = [](const std::vector<int>& where, std::size_t n, auto&& addBlock) {
    for (std::size_t b = 0; b < where.size(); ++b)
      if (where[b] >= 0) {
        // With where[2] = 0, voxel 130 is read from stored place 2. The bound n cuts the last
        // block short, whose spare places match no voxel or pixel.
        const std::size_t first = b << kBlockShift, stored = static_cast<std::size_t>(where[b]) << kBlockShift;
        for (std::size_t i = first; i < std::min(n, first + kBlockSize); ++i) addBlock(i, stored + (i - first));
      }
  };
  blocks(o.voxelBlock_, Voxel.size(),
         [&](std::size_t i, std::size_t at) { AddBin(Voxel[i], o.touchedVoxel_[at].Sum); });
  blocks(o.pixelBlock_, PixelSums.size(),
         [&](std::size_t i, std::size_t at) { AddPixel(PixelSums[i], o.touchedPixel_[at]); });
}

// Block maps are left alone because their blocks stay in the store, only zeroed. Slab shares of an
// unfinished photon stay too, until the next StartPhoton forgets them.
void DoseTally::Clear() {
  Incident = 0;
  std::fill(Slab.begin(), Slab.end(), Bin{});
  std::fill(FirstSlab.begin(), FirstSlab.end(), Bin{});
  std::fill(AxisSlab.begin(), AxisSlab.end(), Bin{});
  std::fill(Voxel.begin(), Voxel.end(), Bin{});
  std::fill(PixelSums.begin(), PixelSums.end(), Pixel{});
  std::fill(touchedVoxel_.begin(), touchedVoxel_.end(), TouchedVoxel{});
  std::fill(touchedPixel_.begin(), touchedPixel_.end(), Pixel{});
}

// For a thickness of 10.2, slab 20 starts at 10 and is 0.2 thick.
double DoseTally::SlabThickness(int s) const { return std::min(kSlabCm, Scene.Thickness - s * kSlabCm); }

// One of the two stores is empty, depending on the storage, so both loops can run. Shares not yet
// folded in by EndPhoton are left out.
DoseTally::Units DoseTally::GridUnits() const {
  Units sum = 0;
  for (const Bin& b : Voxel) sum += b.Sum;
  for (const TouchedVoxel& v : touchedVoxel_) sum += v.Sum.Sum;
  return sum;
}

}  // namespace quentra
