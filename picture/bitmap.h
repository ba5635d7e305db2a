#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/color.h"
#include "picture/geometry.h"

namespace picture {

// A rectangle of palette indices. The screen is one of 640 x 400; tests use
// tiny ones.
class Bitmap {
 public:
  Bitmap(int width, int height) : width_(width), height_(height), pixels_(std::size_t(width) * height, 0) {}

  int width() const { return width_; }
  int height() const { return height_; }

  bool Contains(Point p) const { return p.x >= 0 && p.y >= 0 && p.x < width_ && p.y < height_; }

  // Reads a pixel; outside the bitmap gives colour 0.
  Color GetPixel(Point p) const { return Contains(p) ? Color(pixels_[Index(p)]) : Color(0); }

  // Sets a pixel; a point outside the bitmap or an invalid colour is ignored.
  void SetPixel(Point p, Color c) {
    if (Contains(p) && c.valid()) pixels_[Index(p)] = uint8_t(c.index());
  }

  // Sets the pixels of r that lie on the bitmap to c; an invalid colour sets none.
  void FillRect(Rect r, Color c) {
    r = r.Intersected({0, 0, width_, height_});
    if (!c.valid()) return;
    for (int y = r.y; y < r.bottom(); ++y) {
      const auto row = pixels_.begin() + std::ptrdiff_t(std::size_t(y) * width_);
      std::fill(row + r.x, row + r.right(), uint8_t(c.index()));
    }
  }

  // Sets every pixel to c.
  void Fill(Color c) { pixels_.assign(pixels_.size(), c.valid() ? uint8_t(c.index()) : 0); }

  const std::vector<uint8_t>& indices() const { return pixels_; }

  // The index at a pixel the caller knows to be inside.
  uint8_t At(int x, int y) const { return pixels_[std::size_t(y) * width_ + x]; }

  // Copies the pixels of rect from a bitmap of the same size.
  void CopyRect(const Bitmap& from, Rect rect) {
    for (int y = rect.y; y < rect.bottom(); ++y) {
      const std::size_t row = std::size_t(y) * width_;
      std::copy(from.pixels_.begin() + std::ptrdiff_t(row + rect.x),
                from.pixels_.begin() + std::ptrdiff_t(row + rect.right()),
                pixels_.begin() + std::ptrdiff_t(row + rect.x));
    }
  }

 private:
  std::size_t Index(Point p) const { return std::size_t(p.y) * width_ + p.x; }

  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
};

}  // namespace picture
