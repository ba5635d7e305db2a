#pragma once

#include <algorithm>

namespace picture {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 400;

// A point in screen coordinates as the lesson gives it: 32-bit floats, origin
// top left, y down. It becomes a pixel only inside the rasteriser.
struct PointF {
  float x = 0;
  float y = 0;
};

struct Point {
  int x = 0;
  int y = 0;
  friend constexpr bool operator==(Point a, Point b) { return a.x == b.x && a.y == b.y; }
};

// A rectangle of whole pixels: x and y its top left corner, w by h pixels.
struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;

  constexpr bool empty() const { return w <= 0 || h <= 0; }
  constexpr int right() const { return x + w; }
  constexpr int bottom() const { return y + h; }

  // The smallest rectangle holding both; an empty one adds nothing.
  constexpr Rect United(Rect o) const {
    if (o.empty()) return *this;
    if (empty()) return o;
    const int l = std::min(x, o.x), t = std::min(y, o.y);
    return {l, t, std::max(right(), o.right()) - l, std::max(bottom(), o.bottom()) - t};
  }
  // The part that lies inside o; empty when they do not meet.
  constexpr Rect Intersected(Rect o) const {
    const int l = std::max(x, o.x), t = std::max(y, o.y);
    const int r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
    if (r <= l || b <= t) return {};
    return {l, t, r - l, b - t};
  }
  friend constexpr bool operator==(Rect a, Rect b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
};

// The whole screen.
inline constexpr Rect kScreenRect{0, 0, kScreenWidth, kScreenHeight};

}  // namespace picture
