#pragma once
// What the samplers work out from one uniform number alone, for each of the
// generator's 16384 values: the free path's -ln r, the cosine and sine of
// the azimuth (2 kPi) r, and the coherent momentum transfer for the form
// factor u = r * FormFactorCdfMax. Each entry is computed once by the very
// expression that the sampler would evaluate, so it is the same double, and
// a draw from the real generator looks it up by the generator's integer v.
#include <array>
#include <cstdint>
#include <memory>

#include "physics_data/momentum_tables.h"
#include "physics_data/physics_tables.h"
#include "physics_data/random_generator.h"

namespace quentra {

struct GeneratorValueTables {
  static constexpr int kValues = LaggedFibonacciGenerator::kModulus;

  // Worked out for these tables.
  explicit GeneratorValueTables(const PhysicsTables& t);

  // Whether the entries are still those of `t`: the momentum grid, the
  // form-factor table and S(x) are the ones they were worked out from.
  bool Fits(const PhysicsTables& t) const;

  struct CosSin {
    double Cos, Sin;
  };
  std::array<double, kValues> NegLog;               // -Log(r); v = 0 (r = 0) is never looked up
  std::array<CosSin, kValues> Azimuth;              // of (2 kPi) r
  std::array<double, kValues> CoherentMomentum124;  // x(u) * 12.4, u = r * FormFactorCdfMax
  // Not of a generator value, but worked out with the others from the same
  // tables: S(x) for the incoherent sampler's test.
  IncoherentFunctionLookup Incoherent;

 private:
  std::array<double, 46> grid_, formFactorCdf_, incoherentFunction_;
  double formFactorCdfMax_;
};

// The draw record over the real generator together with the tables of its
// values; `spectrumBins` is the energy bin for each value, or null when the
// batch's spectrum has none worked out.
template <class Source>
  requires IndexedSource<Source>
class TabledDraws : public DrawSlots<Source> {
 public:
  TabledDraws(Source& source, std::array<double, 4>& record, const GeneratorValueTables& values,
              const std::uint16_t* spectrumBins)
      : DrawSlots<Source>(source, record), values_(values), spectrumBins_(spectrumBins) {}
  const GeneratorValueTables& Values() const { return values_; }
  const std::uint16_t* SpectrumBins() const { return spectrumBins_; }

 private:
  const GeneratorValueTables& values_;
  const std::uint16_t* spectrumBins_;
};

// Draws that can look up what depends on the generator's value alone.
template <class D>
concept ValueTabledDraws = requires(D& d) {
  { d.DrawIndex(1) } -> std::same_as<std::int32_t>;
  { d.Values() } -> std::same_as<const GeneratorValueTables&>;
  { d.SpectrumBins() } -> std::same_as<const std::uint16_t*>;
};

}  // namespace quentra
