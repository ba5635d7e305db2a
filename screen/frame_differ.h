#pragma once

#include <array>
#include <cstdint>

#include "picture/bitmap.h"
#include "picture/geometry.h"
#include "picture/text_layer.h"

// The frame a host is shown: the graphics with the text layer over them,
// brought up to date only where a drawing may have changed something, and
// the rectangle of the pixels that really differ from the frame handed over
// before. It neither draws nor calls the host; a host without frames needs
// none.

namespace screen {

class FrameDiffer {
 public:
  // Marks pixels a drawing may have changed.
  void Touch(picture::Rect pixels) { touched_ = touched_.United(pixels); }
  // Marks the whole screen.
  void TouchAll() { touched_ = picture::kScreenRect; }

  // Brings frame() up to date with the graphics and the text written since
  // the last call (the text's changed pixels are taken), and returns the
  // smallest rectangle holding every pixel that differs from before; empty
  // when none does. The first frame is compared with a screen of colour 0.
  picture::Rect Update(const picture::Bitmap& graphics, picture::TextLayer& text);

  // The frame as last brought up to date. The same object for the differ's
  // whole life; it changes only in Update.
  const picture::Bitmap& frame() const { return frame_; }

 private:
  picture::Bitmap frame_{picture::kScreenWidth, picture::kScreenHeight};
  // What the frame showed of one row of text cells before it was composed
  // again: the frame is brought up to date in place, a row of cells at a
  // time, so that no second screen is needed to tell what changed.
  std::array<uint8_t, std::size_t(picture::kScreenWidth) * picture::kCellHeight> before_{};
  picture::Rect touched_ = picture::kScreenRect;
};

// The pixels a drawing around these coordinates may touch: the box they span
// grown by margin and a pixel of rounding, within the screen. Coordinates of
// any size, infinite or not numbers at all, are safe.
picture::Rect PixelsAround(double x1, double y1, double x2, double y2, double margin);

}  // namespace screen
