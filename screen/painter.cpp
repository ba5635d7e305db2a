#include "screen/painter.h"

#include <algorithm>
#include <cmath>

#include "screen/font.h"

namespace screen {

int RoundToPixel(double v) { return static_cast<int>(std::floor(v + 0.5)); }

namespace {

// Pixel index range [lo, hi] along one axis, clamped to [0, limit). Works in
// double so that coordinates of any finite size are safe to compare.
struct Span {
  int lo;
  int hi;
  bool empty() const { return lo > hi; }
};

Span ClampedSpan(double a, double b, int limit) {
  const double lo = std::floor(std::min(a, b) + 0.5);
  const double hi = std::floor(std::max(a, b) + 0.5);
  if (hi < 0 || lo > limit - 1) return {1, 0};
  return {static_cast<int>(std::max(lo, 0.0)), static_cast<int>(std::min(hi, double(limit - 1)))};
}

bool Finite(PointF p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The same rounding as RoundToPixel, kept in double for values that may lie
// far outside the int range.
double RoundHalfUp(double v) { return std::floor(v + 0.5); }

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
    if (RoundHalfUp(x1) == RoundHalfUp(x2)) {
      // A line shorter than a pixel across: its one column holds the
      // vertical extent, which is itself within a pixel.
      const Span ys = ClampedSpan(y1, y2, height);
      for (int y = ys.lo; y <= ys.hi; ++y) target_.SetPixel({xs.lo, y}, c);
      return;
    }
    const double slope = dy / dx;
    for (int x = xs.lo; x <= xs.hi; ++x) {
      const double y = y1 + (x - x1) * slope;
      if (y >= -0.5 && y < height - 0.5) target_.SetPixel({x, RoundToPixel(y)}, c);
    }
  } else {
    const Span ys = ClampedSpan(y1, y2, height);
    if (ys.empty()) return;
    const double slope = dx / dy;
    for (int y = ys.lo; y <= ys.hi; ++y) {
      const double x = x1 + (y - y1) * slope;
      if (x >= -0.5 && x < width - 0.5) target_.SetPixel({RoundToPixel(x), y}, c);
    }
  }
}

void Painter::DrawCircle(PointF centre, float r, Color c) {
  if (!c.valid() || !Finite(centre) || !std::isfinite(r) || r < 0) return;
  const double cx = RoundHalfUp(centre.x), cy = RoundHalfUp(centre.y);
  const double radius = RoundHalfUp(r);
  const int width = target_.width(), height = target_.height();
  if (cx + radius < 0 || cx - radius > width - 1 || cy + radius < 0 || cy - radius > height - 1) return;

  // The ring is the union of a scan by rows and a scan by columns: each row
  // within the radius gets the two points where the circle crosses it, each
  // column likewise. Together they leave no gaps on any arc, and the cost is
  // bounded by the bitmap's size for any radius.
  const Span rows = ClampedSpan(cy - radius, cy + radius, height);
  for (int y = rows.lo; y <= rows.hi; ++y) {
    const double d = y - cy;
    const double half = RoundHalfUp(std::sqrt(std::max(0.0, radius * radius - d * d)));
    for (double x : {cx - half, cx + half}) {
      if (x >= 0 && x < width) target_.SetPixel({int(x), y}, c);
    }
  }
  const Span columns = ClampedSpan(cx - radius, cx + radius, width);
  for (int x = columns.lo; x <= columns.hi; ++x) {
    const double d = x - cx;
    const double half = RoundHalfUp(std::sqrt(std::max(0.0, radius * radius - d * d)));
    for (double y : {cy - half, cy + half}) {
      if (y >= 0 && y < height) target_.SetPixel({x, int(y)}, c);
    }
  }
}

void Painter::FillRect(int x, int y, int w, int h, Color c) {
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, target_.width()), y1 = std::min(y + h, target_.height());
  for (int py = y0; py < y1; ++py) {
    for (int px = x0; px < x1; ++px) target_.SetPixel({px, py}, c);
  }
}

void Painter::DrawText(PointF origin, int scale_x, int scale_y, Color c, const Cp932String& text) {
  if (!c.valid() || !Finite(origin) || scale_x < 1 || scale_y < 1) return;
  const double ox = RoundHalfUp(origin.x), oy = RoundHalfUp(origin.y);
  const double glyph_height = double(kGlyphHeight) * scale_y;
  if (oy >= target_.height() || oy + glyph_height <= 0) return;

  double pen = ox;
  for (std::size_t i = 0; i < text.size() && pen < target_.width(); ) {
    Glyph g;
    const uint8_t b = text[i];
    if (IsLeadByte(b) && i + 1 < text.size() && IsTrailByte(text[i + 1])) {
      g = DoubleByteGlyph(b, text[i + 1]);
      i += 2;
    } else {
      g = SingleByteGlyph(b);
      i += 1;
    }
    const double advance = double(g.width) * scale_x;
    if (pen + advance > 0) {
      for (int gy = 0; gy < kGlyphHeight; ++gy) {
        for (int gx = 0; gx < g.width; ++gx) {
          if (!g.Pixel(gx, gy)) continue;
          // Both factors are at least 1 and the origin is on or near the
          // bitmap here, so these products fit an int for any sane scale;
          // larger scales are clamped by FillRect's intersection.
          const double px = pen + double(gx) * scale_x, py = oy + double(gy) * scale_y;
          if (px >= target_.width() || py >= target_.height() || px + scale_x <= 0 || py + scale_y <= 0) continue;
          const int left = int(std::max(px, -1.0)), top = int(std::max(py, -1.0));
          const int w = int(std::min(px + scale_x, double(target_.width())) - left);
          const int h = int(std::min(py + scale_y, double(target_.height())) - top);
          FillRect(left, top, w, h, c);
        }
      }
    }
    pen += advance;
  }
}

}  // namespace screen
