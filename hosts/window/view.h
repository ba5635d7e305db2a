#pragma once

#include <array>
#include <cstdint>

#include "picture/bitmap.h"
#include "picture/geometry.h"

namespace window {

// The largest whole-number scale at which the screen and the window frame
// around it fit in the usable area of a display; never below 1.
int FittingScale(int usable_width, int usable_height, int frame_width, int frame_height);

// Where the screen stands in a window: centred on black at the largest
// whole-number scale that fits, so that every screen pixel is a square of
// window pixels; in a window smaller than the screen, shrunk as a whole to
// the largest size of the same shape that fits.
class View {
 public:
  // The view of a window of width by height pixels (at least one each).
  static View For(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // The window pixels that show the screen; the rest is border.
  picture::Rect area() const { return area_; }
  // The whole-number scale, or 0 when the screen is shrunk.
  int scale() const { return scale_; }

  // The window pixels that show any of the given screen pixels.
  picture::Rect WindowRect(picture::Rect screen_rect) const;

 private:
  View(int width, int height, picture::Rect area, int scale)
      : width_(width), height_(height), area_(area), scale_(scale) {}

  int width_;
  int height_;
  picture::Rect area_;
  int scale_;
};

// The memory of a window's pixels, as a window surface holds them.
struct PixelTarget {
  uint8_t* pixels = nullptr;
  int pitch = 0;  // bytes from one row to the next
  int bytes_per_pixel = 4;
  int width = 0;
  int height = 0;
};

// How the target stores a colour.
struct PixelFormat {
  // The stored value of every palette index; anything past the sixteen
  // colours is black, so that a lookup needs no range check.
  std::array<uint32_t, 256> palette{};
  // Where each channel sits in a stored value, for the colours that blend
  // screen pixels when the screen is shrunk; all zero for a format of
  // palette entries, which cannot blend (its shrunk screen samples instead).
  uint32_t r_mask = 0;
  uint32_t g_mask = 0;
  uint32_t b_mask = 0;
  uint32_t a_mask = 0;

  // A format of colour channels at the given masks.
  static PixelFormat FromMasks(uint32_t r_mask, uint32_t g_mask, uint32_t b_mask, uint32_t a_mask);
  // The stored value of a colour in a format of channels.
  uint32_t Encode(picture::Rgb rgb) const;
};

// Draws the screen pixels of rect (of screen, a 640 x 400 bitmap of palette
// indices) into target, where the view of a window of the target's size puts
// them, and returns the window pixels drawn. Only those are written.
picture::Rect DrawScreen(const picture::Bitmap& screen, picture::Rect rect, const View& view, const PixelFormat& format,
                         const PixelTarget& target);

// Fills the window pixels around the view's area with black.
void DrawBorders(const View& view, const PixelFormat& format, const PixelTarget& target);

// Fills the view's area with colour 0: the screen before it shows a frame.
void DrawBlankScreen(const View& view, const PixelFormat& format, const PixelTarget& target);

}  // namespace window
