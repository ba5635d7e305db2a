/*
 * Keeps a composed copy of the screen and finds which part of it has to be sent again. Update
 * redraws the touched area in frame_, graphics first and text over them, and returns the smallest
 * rectangle around the pixels whose value changed. PixelsAround turns two corner points and a
 * margin into a rectangle of on-screen pixels, empty for non-finite input.
 */
#include "screen/frame_differ.h"

#include <algorithm>
#include <cmath>

namespace screen {

picture::Rect FrameDiffer::Update(const picture::Bitmap& graphics, picture::TextLayer& text) {
  // Taking the text's changes also resets them, so they count towards one update only, like
  // touched_.
  const picture::Rect area = touched_.United(text.TakeChangedPixels()).Intersected(picture::kScreenRect);
  touched_ = {};
  if (area.empty()) return {};
  // Only pixels that really differ count: a prompt printed again over itself,
  // or a ring drawn where it already was, sends nothing to the screen.
  int left = area.right(), right = area.x - 1, top = area.bottom(), bottom = area.y - 1;
  // Band by band, each within one row of text cells, so that every cell's
  // glyph is drawn once.
  for (int band_top = area.y; band_top < area.bottom();) {
    // Bands end at multiples of 16: an area from y 20 to 40 gives rows 20-31, then 32-39.
    const int band_bottom = std::min(area.bottom(), (band_top / picture::kCellHeight + 1) * picture::kCellHeight);
    const picture::Rect band{area.x, band_top, area.w, band_bottom - band_top};
    for (int y = band.y; y < band.bottom(); ++y) {
      uint8_t* kept = &before_[std::size_t(y - band.y) * std::size_t(band.w)];
      for (int x = band.x; x < band.right(); ++x) *kept++ = frame_.At(x, y);
    }
    // Must follow the saving of the old pixels and precede the text, whose earlier glyphs it
    // overwrites.
    frame_.CopyRect(graphics, band);
    text.DrawOver(frame_, band);
    for (int y = band.y; y < band.bottom(); ++y) {
      const uint8_t* kept = &before_[std::size_t(y - band.y) * std::size_t(band.w)];
      for (int x = band.x; x < band.right(); ++x, ++kept) {
        if (*kept == frame_.At(x, y)) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    band_top = band_bottom;
  }
  if (right < left) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

picture::Rect PixelsAround(double x1, double y1, double x2, double y2, double margin) {
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2) || !std::isfinite(margin)) {
    return {};
  }
  const double grow = std::fabs(margin) + 2;
  // Clamped while still double, since casting a value beyond int's range is undefined.
  const double left = std::max(std::min(x1, x2) - grow, -1.0);
  const double right = std::min(std::max(x1, x2) + grow, double(picture::kScreenWidth));
  const double top = std::max(std::min(y1, y2) - grow, -1.0);
  const double bottom = std::min(std::max(y1, y2) + grow, double(picture::kScreenHeight));
  if (right < 0 || bottom < 0 || left >= picture::kScreenWidth || top >= picture::kScreenHeight) return {};
  // Points (10, 10) and (20, 10) with margin 0 give {8, 8, 15, 5}.
  const picture::Rect r{int(left), int(top), int(right) - int(left) + 1, int(bottom) - int(top) + 1};
  return r.Intersected(picture::kScreenRect);
}

}  // namespace screen
