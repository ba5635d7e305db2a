#pragma once

// The floats on which the browser build's float text is held to
// std::to_chars, in groups, each in a fixed order: the native table writer
// and the test enumerate the same values, so that the test compiled to
// WebAssembly (whose standard library has no float std::to_chars) reads the
// native digits of each value from the table.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

namespace web_tests {

inline float FromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Angles as typed with up to two decimals, read as the line input reads them.
inline std::vector<float> TypedAngles() {
  std::vector<float> values;
  for (int k = -20000; k <= 20000; ++k) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", k);
    values.push_back(std::strtof(text, nullptr));
    std::snprintf(text, sizeof text, "%d.%d", k / 100, std::abs(k % 100));
    values.push_back(std::strtof(text, nullptr));
    std::snprintf(text, sizeof text, "%d.%02d", k / 100, std::abs(k % 100));
    values.push_back(std::strtof(text, nullptr));
    values.push_back(float(k) / 10.0f);
  }
  return values;
}

// Side numbers: every whole number a side count reaches, densely up to
// 200,000 and then in steps up to 2^24.
inline std::vector<float> SideNumbers() {
  std::vector<float> values;
  for (int n = 0; n <= 200000; ++n) values.push_back(float(n));
  for (int n = 200000; n <= (1 << 24); n += 997) values.push_back(float(n));
  return values;
}

// Powers of two and their neighbours, where a float's interval is lopsided,
// at every exponent; subnormals, the extremes, zero and the specials.
inline std::vector<float> PowersOfTwoAndEdges() {
  std::vector<float> values;
  for (uint32_t exponent = 0; exponent < 255; ++exponent) {
    for (uint32_t mantissa : {0u, 1u, 2u, 3u, 0x7FFFFCu, 0x7FFFFDu, 0x7FFFFEu, 0x7FFFFFu}) {
      values.push_back(FromBits(exponent << 23 | mantissa));
      values.push_back(FromBits(0x80000000u | exponent << 23 | mantissa));
    }
  }
  for (uint32_t bits = 1; bits < 100000; ++bits) values.push_back(FromBits(bits));
  for (float f : {0.0f, -0.0f, INFINITY, -INFINITY, 1e-45f, 3.4028235e38f, 1.17549435e-38f}) values.push_back(f);
  return values;
}

// A large random sample of all bit patterns (a fixed seed, so that a failure
// repeats), not a number left out.
inline std::vector<float> RandomBitPatterns() {
  std::vector<float> values;
  std::mt19937 random(20240611);
  for (int i = 0; i < 300000; ++i) {
    const float f = FromBits(uint32_t(random()));
    if (!std::isnan(f)) values.push_back(f);
  }
  return values;
}

struct FloatCaseGroup {
  std::string_view name;
  std::vector<float> (*values)();
};

inline constexpr FloatCaseGroup kFloatCaseGroups[] = {
    {"typed_angles", TypedAngles},
    {"side_numbers", SideNumbers},
    {"powers_of_two_and_edges", PowersOfTwoAndEdges},
    {"random_bit_patterns", RandomBitPatterns},
};

}  // namespace web_tests
