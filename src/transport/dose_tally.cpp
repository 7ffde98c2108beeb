#include "transport/dose_tally.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace quentra {

int DoseTally::BinsOver(double length, double size) {
  // A sliver below a thousandth of a bin is the rounding of the length, not
  // a bin of its own.
  const int n = static_cast<int>(std::ceil(length / size - 1e-3));
  return std::max(n, 1);
}

int DoseTally::BinOf(double c, double low, double size, int n) { return BinAt((c - low) * (1 / size), n); }

DoseTally::GridSize DoseTally::SizeOf(const Geometry& g) {
  GridSize n;
  n.slabs = BinsOver(g.thickness, kSlabCm);
  n.voxels = std::int64_t{BinsOver(g.phantomWidth, kVoxelCm)} * BinsOver(g.phantomHeight, kVoxelCm) *
             BinsOver(g.thickness, kVoxelCm);
  n.pixels = std::int64_t{BinsOver(g.phantomWidth, kPixelCm)} * BinsOver(g.phantomHeight, kPixelCm);
  return n;
}

DoseTally::DoseTally(const Geometry& g, Storage storage) : geometry(g), touched_(storage == Storage::Touched) {
  if (!(g.phantomWidth > 0 && g.phantomHeight > 0 && g.thickness > 0) ||
      !(g.phantomWidth <= kMostThicknessCm && g.phantomHeight <= kMostThicknessCm && g.thickness <= kMostThicknessCm))
    throw std::invalid_argument("a dose tally needs a phantom of 0 to 1000 cm each way");
  const GridSize size = SizeOf(g);
  if (size.voxels > kMostVoxels || size.pixels > kMostPixels)
    throw std::invalid_argument("a dose tally takes at most " + std::to_string(kMostVoxels) + " voxels and " +
                                std::to_string(kMostPixels) + " pixels");
  slabs = BinsOver(g.thickness, kSlabCm);
  voxelsX = BinsOver(g.phantomWidth, kVoxelCm);
  voxelsY = BinsOver(g.phantomHeight, kVoxelCm);
  voxelsZ = BinsOver(g.thickness, kVoxelCm);
  pixelsX = BinsOver(g.phantomWidth, kPixelCm);
  pixelsY = BinsOver(g.phantomHeight, kPixelCm);
  // The voxels that lie wholly within the column (to a rounding); at least
  // the one the axis runs through.
  const double half = kAxisColumnCm / 2 + 1e-9;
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
  column(g.phantomWidth, voxelsX, axisLowX, axisHighX);
  column(g.phantomHeight, voxelsY, axisLowY, axisHighY);
  slab.assign(static_cast<std::size_t>(slabs), Bin{});
  firstSlab.assign(static_cast<std::size_t>(slabs), Bin{});
  axisSlab.assign(static_cast<std::size_t>(slabs), Bin{});
  const auto voxels = static_cast<std::size_t>(size.voxels), pixels = static_cast<std::size_t>(size.pixels);
  if (touched_) {
    voxelBlock_.assign((voxels + kBlockSize - 1) >> kBlockShift, -1);
    pixelBlock_.assign((pixels + kBlockSize - 1) >> kBlockShift, -1);
  } else {
    voxel.assign(voxels, Bin{});
    pixel.assign(pixels, Pixel{});
  }
  lastX_ = voxelsX - 1;
  lastY_ = voxelsY - 1;
  lastSlab_ = slabs - 1;
  lastZ_ = voxelsZ - 1;
  touchedVoxels_.resize(64);
  photonSlab_.assign(static_cast<std::size_t>(slabs), SlabShare{0, 0});
  touchedSlabs_.assign(static_cast<std::size_t>(slabs) + 1, 0);
}

void DoseTally::GrowVoxelShares() { touchedVoxels_.resize(touchedVoxels_.size() * 2); }

int DoseTally::NewVoxelBlock() {
  const int block = static_cast<int>(touchedVoxel_.size() >> kBlockShift);
  touchedVoxel_.resize(touchedVoxel_.size() + kBlockSize);
  return block;
}

DoseTally::Pixel& DoseTally::PixelAt(std::size_t index) {
  if (!touched_) return pixel[index];
  int& block = pixelBlock_[index >> kBlockShift];
  if (block < 0) {
    block = static_cast<int>(touchedPixel_.size() >> kBlockShift);
    touchedPixel_.resize(touchedPixel_.size() + kBlockSize);
  }
  return touchedPixel_[(static_cast<std::size_t>(block) << kBlockShift) | (index & (kBlockSize - 1))];
}

void DoseTally::ForgetShares() {
  for (int i = 0; i < touchedVoxelCount_; ++i) {
    const auto at = static_cast<std::size_t>(touchedVoxels_[static_cast<std::size_t>(i)]);
    if (touched_) touchedVoxel_[at].photon = 0;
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
  if (FaceCrossed(x, y, z, x1, y1, z1, depth, geometry.phantomWidth / 2, geometry.phantomHeight / 2) != ExitFace::Exit)
    return;
  const double t = (depth - z) / (z1 - z);
  const double u = x + t * (x1 - x), v = y + t * (y1 - y);
  const int ix = BinOf(u, -geometry.phantomWidth / 2, kPixelCm, pixelsX);
  const int iy = BinOf(v, -geometry.phantomHeight / 2, kPixelCm, pixelsY);
  Pixel& p = PixelAt(static_cast<std::size_t>(iy) * pixelsX + ix);
  const std::uint64_t units = ScatterTally::CoarseUnits(E);
  const Units square = Units{units} * units;
  Bin& energy = primary ? p.primaryEnergy : p.scatteredEnergy;
  ++(primary ? p.primary : p.scattered);
  energy.sum += units;
  energy.squares += square;
}

void DoseTally::OnLeave(const PhotonState& p, const ScenePoint& outside, double depth) {
  Leave(p.x, p.y, p.z, outside.x, outside.y, outside.z, p.E, p.primary, depth);
  EndPhoton();
}

void DoseTally::EndPhoton() {
  // Each bin adds the photon's share there, and its square, once.
  auto add = [](Bin& bin, std::uint64_t units) {
    bin.sum += units;
    bin.squares += Units{units} * units;
  };
  for (int i = 0; i < touchedVoxelCount_; ++i) {
    const auto v = static_cast<std::size_t>(touchedVoxels_[static_cast<std::size_t>(i)]);
    if (touched_) {
      TouchedVoxel& t = touchedVoxel_[v];
      add(t.bin, t.photon);
      t.photon = 0;
    } else {
      add(voxel[v], photonVoxel_[v]);
      photonVoxel_[v] = 0;
    }
  }
  touchedVoxelCount_ = 0;
  for (int i = 0; i < touchedSlabCount_; ++i) {
    const auto s = static_cast<std::size_t>(touchedSlabs_[static_cast<std::size_t>(i)]);
    SlabShare& share = photonSlab_[s];
    add(slab[s], share.slab);
    if (share.axis != 0) add(axisSlab[s], share.axis);
    share = {0, 0};
  }
  touchedSlabCount_ = 0;
  // The first interaction's own energy, rounded once (nothing to add when
  // it left none, or the photon never interacted).
  if (const std::uint64_t units = ScatterTally::CoarseUnits(firstKeV_); units != 0)
    add(firstSlab[static_cast<std::size_t>(firstSlab_)], units);
}

void DoseTally::Add(const DoseTally& o) {
  if (!(o.geometry == geometry)) throw std::invalid_argument("dose tallies of different phantoms do not add up");
  AddSameGrid(o);
}

namespace {

void AddBin(DoseTally::Bin& to, const DoseTally::Bin& from) {
  to.sum += from.sum;
  to.squares += from.squares;
}

void AddPixel(DoseTally::Pixel& p, const DoseTally::Pixel& q) {
  p.primary += q.primary;
  p.scattered += q.scattered;
  AddBin(p.primaryEnergy, q.primaryEnergy);
  AddBin(p.scatteredEnergy, q.scatteredEnergy);
}

}  // namespace

void DoseTally::AddSameGrid(const DoseTally& o) noexcept {
  fields::AddSums(*this, o);
  auto add = [](std::vector<Bin>& to, const std::vector<Bin>& from) {
    for (std::size_t i = 0; i < to.size(); ++i) AddBin(to[i], from[i]);
  };
  add(slab, o.slab);
  add(firstSlab, o.firstSlab);
  add(axisSlab, o.axisSlab);
  if (!o.touched_) {
    add(voxel, o.voxel);
    for (std::size_t i = 0; i < pixel.size(); ++i) AddPixel(pixel[i], o.pixel[i]);
    return;
  }
  // Block by block in index order; the sums are whole numbers, so any
  // order gives the same.
  auto blocks = [](const std::vector<int>& where, std::size_t n, auto&& addBlock) {
    for (std::size_t b = 0; b < where.size(); ++b)
      if (where[b] >= 0) {
        const std::size_t first = b << kBlockShift, stored = static_cast<std::size_t>(where[b]) << kBlockShift;
        for (std::size_t i = first; i < std::min(n, first + kBlockSize); ++i) addBlock(i, stored + (i - first));
      }
  };
  blocks(o.voxelBlock_, voxel.size(),
         [&](std::size_t i, std::size_t at) { AddBin(voxel[i], o.touchedVoxel_[at].bin); });
  blocks(o.pixelBlock_, pixel.size(), [&](std::size_t i, std::size_t at) { AddPixel(pixel[i], o.touchedPixel_[at]); });
}

void DoseTally::Clear() {
  incident = 0;
  std::fill(slab.begin(), slab.end(), Bin{});
  std::fill(firstSlab.begin(), firstSlab.end(), Bin{});
  std::fill(axisSlab.begin(), axisSlab.end(), Bin{});
  std::fill(voxel.begin(), voxel.end(), Bin{});
  std::fill(pixel.begin(), pixel.end(), Pixel{});
  std::fill(touchedVoxel_.begin(), touchedVoxel_.end(), TouchedVoxel{});
  std::fill(touchedPixel_.begin(), touchedPixel_.end(), Pixel{});
}

double DoseTally::SlabThickness(int s) const { return std::min(kSlabCm, geometry.thickness - s * kSlabCm); }

DoseTally::Units DoseTally::GridUnits() const {
  Units sum = 0;
  for (const Bin& b : voxel) sum += b.sum;
  for (const TouchedVoxel& v : touchedVoxel_) sum += v.bin.sum;
  return sum;
}

}  // namespace quentra
