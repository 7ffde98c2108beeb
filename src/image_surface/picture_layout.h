#pragma once
// User coordinates of the three picture boxes (left, top, width, height):
// the stereo pair spans 5000 x 5000 units each, shifted so that the phantom
// sits in the middle of both; the chart 6000 x 2500.
#include "run_state/ports.h"

namespace quentra {

struct UserScale {
  double Left, Top, Width, Height;
};

inline constexpr UserScale kPicture1Scale{-3000, -1500, 5000, 5000};
inline constexpr UserScale kPicture2Scale{-2000, -1500, 5000, 5000};
inline constexpr UserScale kPicture3Scale{0, 0, 6000, 2500};

inline void ApplyScale(DrawingSurface& surface, const UserScale& scale) {
  surface.SetScale(scale.Left, scale.Top, scale.Width, scale.Height);
}

}  // namespace quentra
