#pragma once

namespace screen {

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

}  // namespace screen
