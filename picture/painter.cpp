#include "picture/painter.h"

#include <algorithm>
#include <cmath>

#include "picture/font.h"

namespace picture {

double RoundToPixel(double v) { return std::floor(v + 0.5); }

namespace {

// Pixel index range [lo, hi] along one axis, clamped to [0, limit). Works in
// double so that coordinates of any finite size are safe to compare.
struct Span {
  int lo;
  int hi;
  bool empty() const { return lo > hi; }
};

Span ClampedSpan(double a, double b, int limit) {
  const double lo = RoundToPixel(std::min(a, b));
  const double hi = RoundToPixel(std::max(a, b));
  if (hi < 0 || lo > limit - 1) return {1, 0};
  return {static_cast<int>(std::max(lo, 0.0)), static_cast<int>(std::min(hi, double(limit - 1)))};
}

bool Finite(PointF p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

void Painter::DrawLine(PointF from, PointF to, Color c) {
  if (!c.valid() || !Finite(from) || !Finite(to)) return;
  const double x1 = from.x, y1 = from.y, x2 = to.x, y2 = to.y;
  const double dx = x2 - x1, dy = y2 - y1;
  const int width = target_.width(), height = target_.height();

  // Step one pixel at a time along the major axis and take the other
  // coordinate from the exact line equation. Clipping is then only a matter
  // of limiting the major-axis range to the bitmap, which bounds the loop by
  // the bitmap's size whatever the end points are, and leaves every drawn
  // pixel where the unclipped line would have put it.
  if (std::fabs(dx) >= std::fabs(dy)) {
    const Span xs = ClampedSpan(x1, x2, width);
    if (xs.empty()) return;
    if (RoundToPixel(x1) == RoundToPixel(x2)) {
      // A line shorter than a pixel across: its one column holds the
      // vertical extent, which is itself within a pixel.
      const Span ys = ClampedSpan(y1, y2, height);
      for (int y = ys.lo; y <= ys.hi; ++y) target_.SetPixel({xs.lo, y}, c);
      return;
    }
    const double slope = dy / dx;
    for (int x = xs.lo; x <= xs.hi; ++x) {
      const double y = y1 + (x - x1) * slope;
      if (y >= -0.5 && y < height - 0.5) target_.SetPixel({x, int(RoundToPixel(y))}, c);
    }
  } else {
    const Span ys = ClampedSpan(y1, y2, height);
    if (ys.empty()) return;
    const double slope = dx / dy;
    for (int y = ys.lo; y <= ys.hi; ++y) {
      const double x = x1 + (y - y1) * slope;
      if (x >= -0.5 && x < width - 0.5) target_.SetPixel({int(RoundToPixel(x)), y}, c);
    }
  }
}

void Painter::DrawCircle(PointF centre, float r, Color c) {
  if (!c.valid() || !Finite(centre) || !std::isfinite(r) || r < 0) return;
  const int width = target_.width(), height = target_.height();
  // Rounding moves the centre and the radius by half a pixel each at most,
  // so every pixel of the ring lies within r + 1 of the given centre. A ring
  // farther off the bitmap than that (and a pixel more, for the rounding of
  // these sums) is dropped before any rounding is done: the lesson draws a
  // dot on every press, most of them off the bitmap once a side runs out.
  const double reach = double(r) + 2;
  if (centre.x + reach < 0 || centre.x - reach > width - 1 || centre.y + reach < 0 || centre.y - reach > height - 1) {
    return;
  }
  const double cx = RoundToPixel(centre.x), cy = RoundToPixel(centre.y);
  const double radius = RoundToPixel(r);
  if (cx + radius < 0 || cx - radius > width - 1 || cy + radius < 0 || cy - radius > height - 1) return;

  // The ring is the union of a scan by rows and a scan by columns: each row
  // within the radius gets the two points where the circle crosses it, each
  // column likewise. Together they leave no gaps on any arc, and the cost is
  // bounded by the bitmap's size for any radius.
  const Span rows = ClampedSpan(cy - radius, cy + radius, height);
  for (int y = rows.lo; y <= rows.hi; ++y) {
    const double d = y - cy;
    const double half = RoundToPixel(std::sqrt(std::max(0.0, radius * radius - d * d)));
    for (double x : {cx - half, cx + half}) {
      if (x >= 0 && x < width) target_.SetPixel({int(x), y}, c);
    }
  }
  const Span columns = ClampedSpan(cx - radius, cx + radius, width);
  for (int x = columns.lo; x <= columns.hi; ++x) {
    const double d = x - cx;
    const double half = RoundToPixel(std::sqrt(std::max(0.0, radius * radius - d * d)));
    for (double y : {cy - half, cy + half}) {
      if (y >= 0 && y < height) target_.SetPixel({x, int(y)}, c);
    }
  }
}

void Painter::DrawText(PointF origin, int scale_x, int scale_y, Color c, const Cp932String& text) {
  if (!c.valid() || !Finite(origin) || scale_x < 1 || scale_y < 1) return;
  const double top = RoundToPixel(origin.y);
  if (top >= target_.height() || top + double(kGlyphHeight) * scale_y <= 0) return;
  const Rect whole{0, 0, target_.width(), target_.height()};
  double pen = RoundToPixel(origin.x);
  for (std::size_t i = 0; i < text.size() && pen < target_.width();) {
    const bool pair = PairAt(text, i);
    const Glyph g = pair ? DoubleByteGlyph(text[i], text[i + 1]) : SingleByteGlyph(text[i]);
    i += pair ? 2 : 1;
    DrawGlyph(g, pen, top, scale_x, scale_y, whole, c);
    pen += double(g.width) * scale_x;
  }
}

namespace {

// Where the blocks of glyph cells [from, to) fall along one axis, clipped to
// [lo, hi): the cells whose blocks can meet it, and each block's first and
// end pixel. The cell range errs one cell wide on each side, and every block
// is clipped on its own, so rounding in the division cannot drop a pixel.
struct Blocks {
  static constexpr int kMaxCells = std::max(kFullWidth, kGlyphHeight);
  int from = 0;
  int to = 0;
  int first[kMaxCells] = {};
  int end[kMaxCells] = {};

  Blocks(double origin, int scale, int cells, int lo, int hi) {
    const double below = std::floor((lo - origin) / scale) - 1, above = std::ceil((hi - origin) / scale) + 1;
    from = int(std::clamp(below, 0.0, double(cells)));
    to = int(std::clamp(above, 0.0, double(cells)));
    for (int k = from; k < to; ++k) {
      // The origin is a whole number, so these are the block's exact edges
      // wherever it meets the clip.
      const double start = origin + double(k) * scale;
      first[k] = int(std::clamp(start, double(lo), double(hi)));
      end[k] = int(std::clamp(start + scale, double(lo), double(hi)));
    }
  }
};

}  // namespace

void Painter::DrawGlyph(Glyph g, double left, double top, int scale_x, int scale_y, Rect clip, Color c) {
  clip = clip.Intersected({0, 0, target_.width(), target_.height()});
  if (clip.empty() || !c.valid()) return;
  if (scale_x == 1 && scale_y == 1) {
    // The text layer's glyphs, a whole screen of them for every frame: one
    // pixel each, so the part inside the clip is a range of glyph columns
    // and rows, and no block needs clipping.
    const int x_from = int(std::clamp(clip.x - left, 0.0, double(g.width)));
    const int x_to = int(std::clamp(clip.right() - left, 0.0, double(g.width)));
    const int y_from = int(std::clamp(clip.y - top, 0.0, double(kGlyphHeight)));
    const int y_to = int(std::clamp(clip.bottom() - top, 0.0, double(kGlyphHeight)));
    if (x_from >= x_to || y_from >= y_to) return;
    // The glyph meets the clip, so its corner lies within a glyph of it.
    const int x0 = int(left), y0 = int(top);
    for (int y = y_from; y < y_to; ++y) {
      const uint32_t row = g.Row(y);
      if (row == 0) continue;
      for (int x = x_from; x < x_to; ++x) {
        if ((row >> (g.width - 1 - x)) & 1) target_.SetPixel({x0 + x, y0 + y}, c);
      }
    }
    return;
  }
  const Blocks columns(left, scale_x, g.width, clip.x, clip.right());
  const Blocks rows(top, scale_y, kGlyphHeight, clip.y, clip.bottom());
  for (int gy = rows.from; gy < rows.to; ++gy) {
    if (rows.end[gy] <= rows.first[gy]) continue;
    for (int gx = columns.from; gx < columns.to; ++gx) {
      if (!g.Pixel(gx, gy) || columns.end[gx] <= columns.first[gx]) continue;
      target_.FillRect(
          {columns.first[gx], rows.first[gy], columns.end[gx] - columns.first[gx], rows.end[gy] - rows.first[gy]}, c);
    }
  }
}

}  // namespace picture
