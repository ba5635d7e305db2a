#pragma once

namespace lesson {

// The lesson's arithmetic rule, made visible at every assignment: read the
// stored 32-bit values widened to double, compute the whole right-hand side in
// double, and round once when storing. `float * float` in C++ would round each
// operation to 32 bits, which draws a different figure.
constexpr double Wide(float v) { return static_cast<double>(v); }
constexpr float Store(double v) { return static_cast<float>(v); }

}  // namespace lesson
