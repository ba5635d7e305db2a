#pragma once

#include "picture/bitmap.h"
#include "picture/cp932.h"
#include "picture/font.h"
#include "picture/geometry.h"

namespace picture {

// Rounds a coordinate to its pixel: the nearest whole number, halves upwards.
// Every drawing operation uses this one rule, so the same point always lands
// on the same pixel. The result stays a double, so that values far outside
// the int range are safe to compare.
double RoundToPixel(double v);

// Draws into a bitmap it is given. Every entry point clips first: coordinates
// far outside, non-finite values and invalid colours draw nothing more than
// what falls on the bitmap, and never loop over off-bitmap pixels.
class Painter {
 public:
  explicit Painter(Bitmap& target) : target_(target) {}

  // A straight line, both end pixels included.
  void DrawLine(PointF from, PointF to, Color c);

  // A one-pixel ring of radius r (rounded to a whole number) around centre.
  // Radius 0 is the centre pixel alone; a negative radius draws nothing.
  void DrawCircle(PointF centre, float r, Color c);

  // The glyph pixels of a text, its top left corner at origin, each glyph pixel
  // scale_x by scale_y pixels; the other pixels are left alone.
  void DrawText(PointF origin, int scale_x, int scale_y, Color c, const Cp932String& text);

  // The set pixels of one glyph, each a scale_x by scale_y block (both at
  // least 1), its top left corner at the whole-number pixel (left, top), as
  // far as they fall inside clip. The text layer and DrawText both draw
  // their glyphs through here.
  void DrawGlyph(Glyph g, double left, double top, int scale_x, int scale_y, Rect clip, Color c);

 private:
  Bitmap& target_;
};

}  // namespace picture
