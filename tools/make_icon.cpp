// Draws the program's icon with the screen's own painter and palette.
//
//   make_icon SIZE OUTPUT.png
//
// A regular pentagon walked the way the lesson walks it, from A eastwards and
// turning left by the exterior angle of 72 degrees at every vertex, with the
// extension line of every side beyond its end, on black over the baseline.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>

#include "io/png_writer.h"
#include "picture/bitmap.h"
#include "picture/color.h"
#include "picture/painter.h"

namespace {

constexpr int kSides = 5;
// How far an extension line runs beyond its vertex, in side lengths.
constexpr double kExtension = 0.42;
constexpr double kMarginFraction = 0.1;
constexpr int kSmallest = 16;
constexpr int kLargest = 1024;

constexpr picture::Color kBaselineColour(9);
constexpr picture::Color kSideColour(15);
constexpr picture::Color kExtensionColour(14);
constexpr picture::Color kStartColour(13);

struct Vec {
  double x = 0;
  double y = 0;
};

// A line as thick as the icon is large, so that the figure reads at every size.
void ThickLine(picture::Painter& painter, Vec from, Vec to, int thickness, picture::Color colour) {
  const double shift = (thickness - 1) / 2.0;
  for (int dx = 0; dx < thickness; ++dx) {
    for (int dy = 0; dy < thickness; ++dy) {
      painter.DrawLine({float(from.x + dx - shift), float(from.y + dy - shift)},
                       {float(to.x + dx - shift), float(to.y + dy - shift)}, colour);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size < kSmallest || size > kLargest) {
    std::fprintf(stderr, "usage: make_icon SIZE OUTPUT.png  (SIZE %d to %d)\n", kSmallest, kLargest);
    return 2;
  }

  // The walk in side lengths, y down as on the screen: turning left is
  // turning towards negative y.
  std::array<Vec, kSides + 1> corners{};
  std::array<Vec, kSides> extension_ends{};
  double heading = 0;
  for (int i = 0; i < kSides; ++i) {
    const Vec direction{std::cos(heading), -std::sin(heading)};
    corners[i + 1] = {corners[i].x + direction.x, corners[i].y + direction.y};
    extension_ends[i] = {corners[i + 1].x + kExtension * direction.x, corners[i + 1].y + kExtension * direction.y};
    heading += 2 * std::numbers::pi / kSides;
  }

  double left = 0;
  double right = 0;
  double top = 0;
  double bottom = 0;
  const auto take = [&](Vec p) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  };
  for (const Vec& p : corners) take(p);
  for (const Vec& p : extension_ends) take(p);
  const double margin = size * kMarginFraction;
  const double scale = (size - 2 * margin) / std::max(right - left, bottom - top);
  const double offset_x = (size - scale * (right - left)) / 2 - scale * left;
  const double offset_y = (size - scale * (bottom - top)) / 2 - scale * top;
  const auto place = [&](Vec p) { return Vec{offset_x + scale * p.x, offset_y + scale * p.y}; };

  const int thickness = std::max(1, size / 40);
  picture::Bitmap icon(size, size);
  picture::Painter painter(icon);
  const Vec a = place(corners[0]);
  ThickLine(painter, {0, a.y}, {double(size - 1), a.y}, std::max(1, thickness / 2), kBaselineColour);
  for (int i = 0; i < kSides; ++i) {
    ThickLine(painter, place(corners[i + 1]), place(extension_ends[i]), thickness, kExtensionColour);
  }
  for (int i = 0; i < kSides; ++i) {
    ThickLine(painter, place(corners[i]), place(corners[i + 1]), thickness, kSideColour);
  }
  for (int t = 0; t < thickness; ++t) {
    painter.DrawCircle({float(a.x), float(a.y)}, float(2 * thickness + 1 + t), kStartColour);
  }

  std::string why;
  if (!io::WritePng(argv[2], icon, &why)) {
    std::fprintf(stderr, "make_icon: cannot write %s: %s\n", argv[2], why.c_str());
    return 1;
  }
  return 0;
}
