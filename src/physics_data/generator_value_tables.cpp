/*
 * Fills the tables once from one set of physics tables and keeps copies of the inputs, so that
 * Fits can tell whether the entries hold for another set.
 */
#include "physics_data/generator_value_tables.h"

#include "numerics/pi.h"
#include "numerics/portable_math.h"
#include "physics_data/momentum_tables.h"

namespace quentra {

GeneratorValueTables::GeneratorValueTables(const PhysicsTables& t)
    : Incoherent(t),
      grid_(t.MomentumGrid),
      formFactorCdf_(t.FormFactorCdf),
      incoherentFunction_(t.IncoherentFunction),
      formFactorCdfMax_(t.FormFactorCdfMax) {
  // The logarithm of 0 is not finite, so this entry is only a filler.
  NegLog[0] = 0;
  for (int v = 1; v < kValues; ++v) NegLog[v] = -math::Log(LaggedFibonacciGenerator::Value(v));
  for (int v = 0; v < kValues; ++v) {
    const double psi = (2 * kPi) * LaggedFibonacciGenerator::Value(v);
    math::SinCos(psi, Azimuth[v].Sin, Azimuth[v].Cos);
  }
  for (int v = 0; v < kValues; ++v) {
    const double u = LaggedFibonacciGenerator::Value(v) * t.FormFactorCdfMax;
    // Dividing this product by the energy in keV gives h directly.
    CoherentMomentum124[v] = InvertFormFactorCdf(t, u) * kWavelengthConstant;
  }
}

bool GeneratorValueTables::Fits(const PhysicsTables& t) const {
  // Compared by content, so an equal copy elsewhere fits too.
  return t.MomentumGrid == grid_ && t.FormFactorCdf == formFactorCdf_ && t.IncoherentFunction == incoherentFunction_ &&
         t.FormFactorCdfMax == formFactorCdfMax_;
}

}  // namespace quentra
