// The shipped tissue table, read through the program's own interpolation,
// against xraylib's coefficients for ICRU four-component soft tissue, and the
// metal tables against xraylib at their own energies.
#include <gtest/gtest.h>
#include <xraylib.h>

#include <cmath>

#include "physics_data/data_files.h"
#include "transport/interaction_physics.h"

namespace quentra {
namespace {

constexpr const char* kTissue = "Tissue, Soft (ICRU four-component)";

const PhysicsTables& Tables() {
  static const PhysicsTables tables = LoadPhysicsTables(QUENTRA_DATA_DIR);
  return tables;
}

double RelativeError(double value, double reference) { return std::fabs(value / reference - 1); }

TEST(TissueReference, InterpolationWithinOnePercentFrom5To149_5keV) {
  double worst[3] = {0, 0, 0};
  for (int i = 10; i <= 299; ++i) {
    const double E = 0.5 * i;
    const Coefficients c = TissueCoefficients(Tables(), E);
    // Density 1.00 g/cm3: cm2/g and cm-1 are the same numbers.
    const double reference[3] = {CS_Rayl_CP(kTissue, E, nullptr), CS_Compt_CP(kTissue, E, nullptr),
                                 CS_Photo_CP(kTissue, E, nullptr)};
    const double value[3] = {c.Coherent, c.Incoherent, c.Photoelectric};
    for (int j = 0; j < 3; ++j) {
      const double e = RelativeError(value[j], reference[j]);
      worst[j] = std::max(worst[j], e);
      EXPECT_LT(e, 0.01) << "coefficient " << j << " at " << E << " keV: " << value[j] << " vs " << reference[j];
    }
  }
  RecordProperty("worst_coherent", std::to_string(worst[0]));
  RecordProperty("worst_incoherent", std::to_string(worst[1]));
  RecordProperty("worst_photoelectric", std::to_string(worst[2]));
}

TEST(TissueReference, MetalTablesAreXraylibTotalsAtEachBin) {
  struct Metal {
    const std::array<double, 301>& Mu;
    int Z;
    double Density;
  } metals[] = {{Tables().MuTungsten, 74, 19.3}, {Tables().MuAluminum, 13, 2.699}, {Tables().MuCopper, 29, 8.96}};
  for (const Metal& m : metals)
    for (int i = 1; i <= 300; ++i) {
      const double reference = CS_Total(m.Z, 0.5 * i, nullptr) * m.Density;
      EXPECT_LT(RelativeError(m.Mu[i], reference), 1e-6) << "Z " << m.Z << " bin " << i;
    }
}

}  // namespace
}  // namespace quentra
