/*
 * Scores a photon's absorbed energy into depth slabs and voxels, and its exit through the
 * phantom's far face into image pixels, as integer units with sums of squares. Step sets the
 * current bins, so it must precede the Imparted call of the same interaction. Deposits wait in a
 * list until EndPhoton folds them into the grids, while Leave scores the image at once. EndPhoton
 * does not clear the list, so calling it twice for one photon would count that photon twice.
 */
#include "transport/dose_tally.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quentra {

// With 1 cm bins, a length of 20.0005 gives 20 bins and 20.01 gives 21.
int DoseTally::BinsOver(double length, double size) {
  // A sliver below a thousandth of a bin is the rounding of the length, not
  // a bin of its own.
  const int n = static_cast<int>(std::ceil(length / size - 1e-3));
  return std::max(n, 1);
}

int DoseTally::BinOf(double c, double low, double size, int n) {
  const double f = std::floor((c - low) / size);
  // Written as a negation so that NaN also lands in bin 0 and never reaches the integer cast.
  if (!(f >= 0)) return 0;
  // Compared as a double before the cast, so a huge quotient cannot overflow int. A point on the
  // far edge joins the last bin: c = 15, low = -15, size 1 and n = 30 give 30, hence bin 29.
  return f >= n ? n - 1 : static_cast<int>(f);
}

DoseTally::DoseTally(const Geometry& g) : geometry(g) {
  // The negated comparisons reject NaN too, before the sizes are turned into bin counts.
  if (!(g.phantomWidth > 0 && g.phantomHeight > 0 && g.thickness > 0) ||
      !(g.phantomWidth <= 1000 && g.phantomHeight <= 1000 && g.thickness <= 1000))
    throw std::invalid_argument("a dose tally needs a phantom of 0 to 1000 cm each way");
  slabs = BinsOver(g.thickness, kSlabCm);
  voxelsX = BinsOver(g.phantomWidth, kVoxelCm);
  voxelsY = BinsOver(g.phantomHeight, kVoxelCm);
  voxelsZ = BinsOver(g.thickness, kVoxelCm);
  pixelsX = BinsOver(g.phantomWidth, kPixelCm);
  pixelsY = BinsOver(g.phantomHeight, kPixelCm);
  slab.assign(static_cast<std::size_t>(slabs), Bin{});
  firstSlab.assign(static_cast<std::size_t>(slabs), Bin{});
  voxel.assign(static_cast<std::size_t>(voxelsX) * voxelsY * voxelsZ, Bin{});
  pixel.assign(static_cast<std::size_t>(pixelsX) * pixelsY, Pixel{});
  deposits_.reserve(64);
}

void DoseTally::Step(double x, double y, double z) {
  ++steps_;
  const int ix = BinOf(x, -geometry.phantomWidth / 2, kVoxelCm, voxelsX);
  const int iy = BinOf(y, -geometry.phantomHeight / 2, kVoxelCm, voxelsY);
  const int iz = BinOf(z, 0, kVoxelCm, voxelsZ);
  voxelNow_ = VoxelIndex(ix, iy, iz);
  slabNow_ = BinOf(z, 0, kSlabCm, slabs);
  if (steps_ == 1) firstSlab_ = slabNow_;
}

void DoseTally::Imparted(double keV) {
  // The photon's running sum, added as ScatterTally adds it, and each
  // deposit's share the step of its rounding: the shares add up to the
  // photon's rounded total whatever bins they fall in.
  imparted_ += keV;
  const std::uint64_t kept = ScatterTally::CoarseUnits(imparted_);
  const std::uint64_t share = kept - keptUnits_;
  keptUnits_ = kept;
  // Every photon is primary up to its first interaction.
  if (steps_ == 1) firstKeV_ += keV;
  // A share that rounds to nothing is not lost: the running sum carries it into a later deposit.
  if (share != 0) deposits_.push_back({voxelNow_, slabNow_, share});
}

void DoseTally::Leave(double x, double y, double z, double x1, double y1, double z1, double E, bool primary,
                      double depth) {
  if (FaceCrossed(x, y, z, x1, y1, z1, depth) != ExitFace::Exit) return;
  // The fraction of the flight at which the exit depth is reached: from z = 15 to z1 = 25 with
  // depth 20 it is 0.5.
  const double t = (depth - z) / (z1 - z);
  const double u = x + t * (x1 - x), v = y + t * (y1 - y);
  const int ix = BinOf(u, -geometry.phantomWidth / 2, kPixelCm, pixelsX);
  const int iy = BinOf(v, -geometry.phantomHeight / 2, kPixelCm, pixelsY);
  Pixel& p = pixel[static_cast<std::size_t>(iy) * pixelsX + ix];
  const std::uint64_t units = ScatterTally::CoarseUnits(E);
  const Units square = Units{units} * units;
  Bin& energy = primary ? p.primaryEnergy : p.scatteredEnergy;
  ++(primary ? p.primary : p.scattered);
  energy.sum += units;
  energy.squares += square;
}

void DoseTally::EndPhoton() {
  // A photon's deposits, few as they are, gathered by bin: each bin adds the
  // photon's sum there and its square once.
  auto gather = [&](auto binOf, std::vector<Bin>& bins) {
    // Squares are taken per photon, not per deposit: 3 and 4 units in one voxel add 49, not 9 + 16
    // = 25. A bin is handled at its first deposit and skipped at later ones.
    for (std::size_t i = 0; i < deposits_.size(); ++i) {
      const int b = binOf(deposits_[i]);
      bool seen = false;
      for (std::size_t j = 0; j < i && !seen; ++j) seen = binOf(deposits_[j]) == b;
      if (seen) continue;
      std::uint64_t units = 0;
      for (std::size_t j = i; j < deposits_.size(); ++j)
        if (binOf(deposits_[j]) == b) units += deposits_[j].units;
      Bin& bin = bins[static_cast<std::size_t>(b)];
      bin.sum += units;
      bin.squares += Units{units} * units;
    }
  };
  gather([](const Deposit& d) { return d.voxel; }, voxel);
  gather([](const Deposit& d) { return d.slab; }, slab);
  // A photon that never interacted has no first slab and adds nothing here.
  if (steps_ >= 1) {
    // The first interaction's own energy, rounded once.
    const std::uint64_t units = ScatterTally::CoarseUnits(firstKeV_);
    Bin& bin = firstSlab[static_cast<std::size_t>(firstSlab_)];
    bin.sum += units;
    bin.squares += Units{units} * units;
  }
}

void DoseTally::Add(const DoseTally& o) {
  // Equal geometries mean equal bin counts, which the unchecked indexing below relies on.
  if (!(o.geometry == geometry)) throw std::invalid_argument("dose tallies of different phantoms do not add up");
  incident += o.incident;
  auto add = [](std::vector<Bin>& to, const std::vector<Bin>& from) {
    for (std::size_t i = 0; i < to.size(); ++i) {
      to[i].sum += from[i].sum;
      to[i].squares += from[i].squares;
    }
  };
  add(slab, o.slab);
  add(firstSlab, o.firstSlab);
  add(voxel, o.voxel);
  for (std::size_t i = 0; i < pixel.size(); ++i) {
    Pixel& p = pixel[i];
    const Pixel& q = o.pixel[i];
    p.primary += q.primary;
    p.scattered += q.scattered;
    p.primaryEnergy.sum += q.primaryEnergy.sum;
    p.primaryEnergy.squares += q.primaryEnergy.squares;
    p.scatteredEnergy.sum += q.scatteredEnergy.sum;
    p.scatteredEnergy.squares += q.scatteredEnergy.squares;
  }
}

// Keeps the geometry and grid sizes, and leaves the current photon's pending deposits alone.
void DoseTally::Clear() {
  incident = 0;
  std::fill(slab.begin(), slab.end(), Bin{});
  std::fill(firstSlab.begin(), firstSlab.end(), Bin{});
  std::fill(voxel.begin(), voxel.end(), Bin{});
  std::fill(pixel.begin(), pixel.end(), Pixel{});
}

DoseTally::Units DoseTally::GridUnits() const {
  Units sum = 0;
  for (const Bin& b : voxel) sum += b.sum;
  return sum;
}

}  // namespace quentra
