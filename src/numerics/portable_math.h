#pragma once
// Exponential, logarithm, sine, cosine, tangent and arc tangent built from
// IEEE additions, multiplications and divisions only, after the classic
// freely distributable fdlibm algorithms (error below one ulp).
//
// The C library picks a different implementation of these functions for
// each processor (with or without fused multiply-add, for instance), and the
// implementations do not always agree in the last bit; over millions of
// photons that changes tracks. These give the same bits on every x86-64
// machine, as long as the code is built without contraction into fused
// multiply-adds (-ffp-contract=off) and without fast-math.
//
// The algorithms and their coefficients come from fdlibm, whose notice
// goes with them:
//   Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
//   Developed at SunSoft, a Sun Microsystems, Inc. business.
//   Permission to use, copy, modify, and distribute this software is freely
//   granted, provided that this notice is preserved.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace quentra::math {
namespace detail {

inline std::uint64_t Bits(double x) {
  std::uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}
inline double FromBits(std::uint64_t u) {
  double x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}
inline std::int32_t High(double x) { return static_cast<std::int32_t>(Bits(x) >> 32); }
inline std::uint32_t Low(double x) { return static_cast<std::uint32_t>(Bits(x)); }
inline double WithHigh(double x, std::int32_t high) {
  return FromBits((static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | Low(x));
}
// 2^k for -1074 <= k <= 1023, exactly.
inline double TwoTo(int k) {
  if (k >= -1022) return FromBits(static_cast<std::uint64_t>(k + 1023) << 52);
  return FromBits(std::uint64_t{1} << (k + 1074));
}

inline double KernelSin(double x, double y, bool hasTail) {
  constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03, S3 = -1.98412698298579493134e-04,
                   S4 = 2.75573137070700676789e-06, S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
  const double z = x * x;
  const double v = z * x;
  const double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
  if (!hasTail) return x + v * (S1 + z * r);
  return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

inline double KernelCos(double x, double y) {
  constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03, C3 = 2.48015872894767294178e-05,
                   C4 = -2.75573143513906633035e-07, C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;
  const double z = x * x;
  const double w = z * z;
  const double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
  const double hz = 0.5 * z;
  const double u = 1.0 - hz;
  return u + (((1.0 - u) - hz) + (z * r - x * y));
}

// x - n pi/2 as y0 + y1, for |x| below about 2^20 pi/2 (Cody-Waite with
// three parts of pi/2); returns n.
inline int ReducePiOver2(double x, double& y0, double& y1) {
  constexpr double invpio2 = 6.36619772367581382433e-01, pio2_1 = 1.57079632673412561417e+00,
                   pio2_1t = 6.07710050650619224932e-11, pio2_2 = 6.07710050630396597660e-11,
                   pio2_2t = 2.02226624879595063154e-21, pio2_3 = 2.02226624871116645580e-21,
                   pio2_3t = 8.47842766036889956997e-32;
  const double t = std::fabs(x);
  // t >= 0: fdlibm's own rounding, whose bits lround would not always give.
  const int n = static_cast<int>(t * invpio2 + 0.5);  // NOLINT(bugprone-incorrect-roundings)
  const double fn = n;
  double r = t - fn * pio2_1;
  double w = fn * pio2_1t;
  const int j = (High(t) >> 20) & 0x7ff;
  y0 = r - w;
  int i = j - ((High(y0) >> 20) & 0x7ff);
  if (i > 16) {  // cancellation: take the second part of pi/2 as well
    double u = r;
    w = fn * pio2_2;
    r = u - w;
    w = fn * pio2_2t - ((u - r) - w);
    y0 = r - w;
    i = j - ((High(y0) >> 20) & 0x7ff);
    if (i > 49) {  // and the third
      u = r;
      w = fn * pio2_3;
      r = u - w;
      w = fn * pio2_3t - ((u - r) - w);
      y0 = r - w;
    }
  }
  y1 = (r - y0) - w;
  if (x < 0) {
    y0 = -y0;
    y1 = -y1;
    return -n;
  }
  return n;
}

}  // namespace detail

inline double Exp(double x) {
  using namespace detail;
  constexpr double o_threshold = 7.09782712893383973096e+02, u_threshold = -7.45133219101941108420e+02,
                   ln2HI = 6.93147180369123816490e-01, ln2LO = 1.90821492927058770002e-10,
                   invln2 = 1.44269504088896338700e+00, P1 = 1.66666666666666019037e-01,
                   P2 = -2.77777777770155933842e-03, P3 = 6.61375632143793436117e-05, P4 = -1.65339022054652515390e-06,
                   P5 = 4.13813679705723846039e-08;
  if (std::isnan(x)) return x;
  if (x > o_threshold) return std::numeric_limits<double>::infinity();
  if (x < u_threshold) return 0.0;
  const std::uint32_t hx = static_cast<std::uint32_t>(High(x)) & 0x7fffffff;
  const int sign = x < 0 ? 1 : 0;
  double hi = 0, lo = 0;
  int k = 0;
  if (hx > 0x3fd62e42) {    // |x| > 0.5 ln2
    if (hx < 0x3ff0a2b2) {  // and < 1.5 ln2
      hi = sign ? x + ln2HI : x - ln2HI;
      lo = sign ? -ln2LO : ln2LO;
      k = sign ? -1 : 1;
    } else {
      k = static_cast<int>(invln2 * x + (sign ? -0.5 : 0.5));
      const double t = k;
      hi = x - t * ln2HI;
      lo = t * ln2LO;
    }
    x = hi - lo;
  } else if (hx < 0x3e300000) {  // |x| < 2^-28
    return 1.0 + x;
  }
  const double t = x * x;
  const double c = x - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));
  if (k == 0) return 1.0 - ((x * c) / (c - 2.0) - x);
  const double y = 1.0 - ((lo - (x * c) / (2.0 - c)) - hi);
  if (k >= -1021) {
    if (k == 1024) return y * 2.0 * TwoTo(1023);
    return y * TwoTo(k);
  }
  return y * TwoTo(k + 1000) * TwoTo(-1000);
}

inline double Log(double x) {
  using namespace detail;
  constexpr double ln2_hi = 6.93147180369123816490e-01, ln2_lo = 1.90821492927058770002e-10,
                   two54 = 1.80143985094819840000e+16, Lg1 = 6.666666666666735130e-01, Lg2 = 3.999999999940941908e-01,
                   Lg3 = 2.857142874366239149e-01, Lg4 = 2.222219843214978396e-01, Lg5 = 1.818357216161805012e-01,
                   Lg6 = 1.531383769920937332e-01, Lg7 = 1.479819860511658591e-01;
  std::int32_t hx = High(x);
  const std::uint32_t lx = Low(x);
  int k = 0;
  if (hx < 0x00100000) {  // x < 2^-1022
    if (((hx & 0x7fffffff) | lx) == 0) return -std::numeric_limits<double>::infinity();
    if (hx < 0) return std::numeric_limits<double>::quiet_NaN();
    k -= 54;
    x *= two54;
    hx = High(x);
  }
  if (hx >= 0x7ff00000) return x + x;
  k += (hx >> 20) - 1023;
  hx &= 0x000fffff;
  const std::int32_t i = (hx + 0x95f64) & 0x100000;
  x = WithHigh(x, hx | (i ^ 0x3ff00000));  // x or x/2 in [sqrt(2)/2, sqrt(2))
  k += (i >> 20);
  const double f = x - 1.0;
  const double dk = k;
  if ((0x000fffff & (2 + hx)) < 3) {  // |f| < 2^-20
    if (f == 0.0) return k == 0 ? 0.0 : dk * ln2_hi + dk * ln2_lo;
    const double R = f * f * (0.5 - 0.33333333333333333 * f);
    if (k == 0) return f - R;
    return dk * ln2_hi - ((R - dk * ln2_lo) - f);
  }
  const double s = f / (2.0 + f);
  const double z = s * s;
  std::int32_t ii = hx - 0x6147a;
  const double w = z * z;
  const std::int32_t j = 0x6b851 - hx;
  const double t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
  const double t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
  ii |= j;
  const double R = t2 + t1;
  if (ii > 0) {
    const double hfsq = 0.5 * f * f;
    if (k == 0) return f - (hfsq - s * (hfsq + R));
    return dk * ln2_hi - ((hfsq - (s * (hfsq + R) + dk * ln2_lo)) - f);
  }
  if (k == 0) return f - s * (f - R);
  return dk * ln2_hi - ((s * (f - R) - dk * ln2_lo) - f);
}

// For |x| up to about a million radians, which covers every angle here.
inline double Sin(double x) {
  using namespace detail;
  const std::uint32_t ix = static_cast<std::uint32_t>(High(x)) & 0x7fffffff;
  if (ix <= 0x3fe921fb) {           // |x| <= pi/4
    if (ix < 0x3e500000) return x;  // |x| < 2^-26
    return KernelSin(x, 0.0, false);
  }
  if (ix >= 0x7ff00000) return x - x;
  double y0, y1;
  const int n = ReducePiOver2(x, y0, y1);
  switch (n & 3) {
    case 0: return KernelSin(y0, y1, true);
    case 1: return KernelCos(y0, y1);
    case 2: return -KernelSin(y0, y1, true);
    default: return -KernelCos(y0, y1);
  }
}

inline double Cos(double x) {
  using namespace detail;
  const std::uint32_t ix = static_cast<std::uint32_t>(High(x)) & 0x7fffffff;
  if (ix <= 0x3fe921fb) {
    if (ix < 0x3e46a09e) return 1.0;  // |x| < 2^-27 sqrt(2)
    return KernelCos(x, 0.0);
  }
  if (ix >= 0x7ff00000) return x - x;
  double y0, y1;
  const int n = ReducePiOver2(x, y0, y1);
  switch (n & 3) {
    case 0: return KernelCos(y0, y1);
    case 1: return -KernelSin(y0, y1, true);
    case 2: return -KernelCos(y0, y1);
    default: return KernelSin(y0, y1, true);
  }
}

// Sin(x) and Cos(x), the same bits as the two calls, from one reduction.
inline void SinCos(double x, double& s, double& c) {
  using namespace detail;
  const std::uint32_t ix = static_cast<std::uint32_t>(High(x)) & 0x7fffffff;
  if (ix <= 0x3fe921fb || ix >= 0x7ff00000) {
    s = Sin(x);
    c = Cos(x);
    return;
  }
  double y0, y1;
  const int n = ReducePiOver2(x, y0, y1);
  const double ks = KernelSin(y0, y1, true);
  const double kc = KernelCos(y0, y1);
  switch (n & 3) {
    case 0:
      s = ks;
      c = kc;
      break;
    case 1:
      s = kc;
      c = -ks;
      break;
    case 2:
      s = -ks;
      c = -kc;
      break;
    default:
      s = -kc;
      c = ks;
      break;
  }
}

inline double Tan(double x) { return Sin(x) / Cos(x); }

inline double Atan(double x) {
  using namespace detail;
  static constexpr double atanhi[] = {4.63647609000806093515e-01, 7.85398163397448278999e-01,
                                      9.82793723247329054082e-01, 1.57079632679489655800e+00};
  static constexpr double atanlo[] = {2.26987774529616870924e-17, 3.06161699786838301793e-17,
                                      1.39033110312309984516e-17, 6.12323399573676603587e-17};
  static constexpr double aT[] = {3.33333333333329318027e-01,  -1.99999999998764832476e-01, 1.42857142725034663711e-01,
                                  -1.11111104054623557880e-01, 9.09088713343650656196e-02,  -7.69187620504482999495e-02,
                                  6.66107313738753120669e-02,  -5.83357013379057348645e-02, 4.97687799461593236017e-02,
                                  -3.65315727442169155270e-02, 1.62858201153657823623e-02};
  const std::int32_t hx = High(x);
  const std::uint32_t ix = static_cast<std::uint32_t>(hx) & 0x7fffffff;
  if (ix >= 0x44100000) {  // |x| >= 2^66
    if (std::isnan(x)) return x + x;
    return hx > 0 ? atanhi[3] + atanlo[3] : -atanhi[3] - atanlo[3];
  }
  int id;
  if (ix < 0x3fdc0000) {            // |x| < 0.4375
    if (ix < 0x3e400000) return x;  // |x| < 2^-27
    id = -1;
  } else {
    x = std::fabs(x);
    if (ix < 0x3ff30000) {    // |x| < 1.1875
      if (ix < 0x3fe60000) {  // 7/16 <= |x| < 11/16
        id = 0;
        x = (2.0 * x - 1.0) / (2.0 + x);
      } else {
        id = 1;
        x = (x - 1.0) / (x + 1.0);
      }
    } else if (ix < 0x40038000) {  // |x| < 2.4375
      id = 2;
      x = (x - 1.5) / (1.0 + 1.5 * x);
    } else {
      id = 3;
      x = -1.0 / x;
    }
  }
  const double z = x * x;
  const double w = z * z;
  const double s1 = z * (aT[0] + w * (aT[2] + w * (aT[4] + w * (aT[6] + w * (aT[8] + w * aT[10])))));
  const double s2 = w * (aT[1] + w * (aT[3] + w * (aT[5] + w * (aT[7] + w * aT[9]))));
  if (id < 0) return x - x * (s1 + s2);
  const double r = atanhi[id] - ((x * (s1 + s2) - atanlo[id]) - x);
  return hx < 0 ? -r : r;
}

}  // namespace quentra::math
