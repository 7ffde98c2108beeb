#pragma once

namespace quentra {

// 3.141592 exactly, not full precision: the target angle and the scattering
// azimuths have always been computed with this value, and every stored run
// depends on it.
inline constexpr double kPi = 3.141592;

}  // namespace quentra
