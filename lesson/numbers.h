#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace lesson {

// The lesson's arithmetic rule, made visible at every assignment: read the
// stored 32-bit values widened to double, compute the whole right-hand side in
// double, and round once when storing. `float * float` in C++ would round each
// operation to 32 bits, which draws a different figure.
constexpr double Wide(float v) { return static_cast<double>(v); }
constexpr float Store(double v) { return static_cast<float>(v); }

namespace detail {

// The cosine and sine of the angle whose bits are held.
struct CosSin {
  uint32_t angle_bits;
  double cos;
  double sin;
};

// cos and sin of a stored angle widened to double, worked out again only
// when the angle changes. Keyed by the angle's bits, so that +0 and -0 (whose
// sines differ) and every NaN stay apart. It starts at +0, whose cosine is 1
// and sine +0 exactly in every C library (C's Annex F says so).
inline const CosSin& CosSinOf(float angle) {
  thread_local CosSin known{0, 1.0, 0.0};
  // memcpy rather than std::bit_cast, which the browser build's library
  // (Emscripten 3.1.6) does not have.
  uint32_t bits;
  std::memcpy(&bits, &angle, sizeof bits);
  if (bits != known.angle_bits) known = {bits, std::cos(Wide(angle)), std::sin(Wide(angle))};
  return known;
}

}  // namespace detail

// std::cos(Wide(angle)), the very same value. A side asks for it on every
// press of an arrow key while its direction stays the same, so it is worked
// out once a side.
inline double WideCos(float angle) { return detail::CosSinOf(angle).cos; }

// std::sin(Wide(angle)), the very same value, worked out once a side like
// WideCos.
inline double WideSin(float angle) { return detail::CosSinOf(angle).sin; }

}  // namespace lesson
