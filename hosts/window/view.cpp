#include "hosts/window/view.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "picture/color.h"

namespace window {

using picture::kScreenHeight;
using picture::kScreenWidth;
using picture::Rect;

namespace {

// Stores one pixel value of the given size; three-byte pixels are stored
// lowest byte first, as SDL lays them out on this byte order.
template <int kBytes>
void Store(uint8_t* at, uint32_t value) {
  if constexpr (kBytes == 1) {
    *at = uint8_t(value);
  } else if constexpr (kBytes == 2) {
    const uint16_t v = uint16_t(value);
    std::memcpy(at, &v, 2);
  } else if constexpr (kBytes == 3) {
    if constexpr (std::endian::native == std::endian::little) {
      at[0] = uint8_t(value);
      at[1] = uint8_t(value >> 8);
      at[2] = uint8_t(value >> 16);
    } else {
      at[0] = uint8_t(value >> 16);
      at[1] = uint8_t(value >> 8);
      at[2] = uint8_t(value);
    }
  } else {
    std::memcpy(at, &value, 4);
  }
}

uint8_t* PixelAt(const PixelTarget& target, int x, int y) {
  return target.pixels + std::ptrdiff_t(y) * target.pitch + std::ptrdiff_t(x) * target.bytes_per_pixel;
}

// Every screen pixel of rect becomes a square of scale by scale window
// pixels: one window row is made per screen row and copied down.
template <int kBytes>
void DrawScaled(const picture::Bitmap& screen, Rect rect, const View& view, const PixelFormat& format,
                const PixelTarget& target) {
  const int scale = view.scale();
  const Rect area = view.area();
  const std::vector<uint8_t>& indices = screen.indices();
  const std::size_t row_bytes = std::size_t(rect.w) * std::size_t(scale) * kBytes;
  for (int y = rect.y; y < rect.bottom(); ++y) {
    const uint8_t* from = indices.data() + std::size_t(y) * kScreenWidth + std::size_t(rect.x);
    uint8_t* first = PixelAt(target, area.x + rect.x * scale, area.y + y * scale);
    uint8_t* out = first;
    for (int x = 0; x < rect.w; ++x) {
      const uint32_t value = format.palette[from[x]];
      for (int i = 0; i < scale; ++i, out += kBytes) Store<kBytes>(out, value);
    }
    for (int i = 1; i < scale; ++i) std::memcpy(first + std::ptrdiff_t(i) * target.pitch, first, row_bytes);
  }
}

// The screen pixels [first, last) along one axis that window pixel i of a
// shrunk area of the given length covers.
struct Span {
  int first;
  int last;
};
Span Covered(int i, int length, int screen_length) {
  return {i * screen_length / length, ((i + 1) * screen_length + length - 1) / length};
}

// Every window pixel of a shrunk screen shows the average colour of the
// screen pixels it covers, so that a line one pixel wide stays visible,
// fainter, instead of dropping out between the sampled rows.
template <int kBytes>
void DrawShrunk(const picture::Bitmap& screen, Rect window_rect, const View& view, const PixelFormat& format,
                const PixelTarget& target) {
  const Rect area = view.area();
  const bool blends = (format.r_mask | format.g_mask | format.b_mask) != 0;
  for (int wy = window_rect.y; wy < window_rect.bottom(); ++wy) {
    const Span rows = Covered(wy - area.y, area.h, kScreenHeight);
    uint8_t* out = PixelAt(target, window_rect.x, wy);
    for (int wx = window_rect.x; wx < window_rect.right(); ++wx, out += kBytes) {
      const Span columns = Covered(wx - area.x, area.w, kScreenWidth);
      if (!blends) {
        Store<kBytes>(out, format.palette[screen.At(columns.first, rows.first)]);
        continue;
      }
      int r = 0, g = 0, b = 0;
      for (int y = rows.first; y < rows.last; ++y) {
        for (int x = columns.first; x < columns.last; ++x) {
          const uint8_t index = screen.At(x, y);
          const picture::Rgb rgb = index < picture::Color::kCount ? picture::kPalette[index] : picture::Rgb{0, 0, 0};
          r += rgb.r;
          g += rgb.g;
          b += rgb.b;
        }
      }
      const int count = (rows.last - rows.first) * (columns.last - columns.first);
      Store<kBytes>(out, format.Encode({uint8_t(r / count), uint8_t(g / count), uint8_t(b / count)}));
    }
  }
}

template <int kBytes>
void Draw(const picture::Bitmap& screen, Rect rect, Rect window_rect, const View& view, const PixelFormat& format,
          const PixelTarget& target) {
  if (view.scale() > 0) {
    DrawScaled<kBytes>(screen, rect, view, format, target);
  } else {
    DrawShrunk<kBytes>(screen, window_rect, view, format, target);
  }
}

template <int kBytes>
void Fill(const PixelTarget& target, Rect rect, uint32_t value) {
  for (int y = rect.y; y < rect.bottom(); ++y) {
    uint8_t* out = PixelAt(target, rect.x, y);
    for (int x = 0; x < rect.w; ++x, out += kBytes) Store<kBytes>(out, value);
  }
}

void FillRect(const PixelTarget& target, Rect rect, uint32_t value) {
  rect = rect.Intersected({0, 0, target.width, target.height});
  if (rect.empty()) return;
  switch (target.bytes_per_pixel) {
    case 1:
      Fill<1>(target, rect, value);
      break;
    case 2:
      Fill<2>(target, rect, value);
      break;
    case 3:
      Fill<3>(target, rect, value);
      break;
    default:
      Fill<4>(target, rect, value);
      break;
  }
}

// The bits of a colour channel of eight bits that a mask keeps, in place.
uint32_t Channel(uint8_t value, uint32_t mask) {
  if (mask == 0) return 0;
  const int bits = std::popcount(mask);
  const int shift = std::countr_zero(mask);
  const uint32_t scaled = bits >= 8 ? uint32_t(value) << (bits - 8) : uint32_t(value) >> (8 - bits);
  return (scaled << shift) & mask;
}

}  // namespace

int FittingScale(int usable_width, int usable_height, int frame_width, int frame_height) {
  const int across = (usable_width - frame_width) / kScreenWidth;
  const int down = (usable_height - frame_height) / kScreenHeight;
  return std::max(1, std::min(across, down));
}

View View::For(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  const int scale = std::min(width / kScreenWidth, height / kScreenHeight);
  int w = kScreenWidth * scale;
  int h = kScreenHeight * scale;
  if (scale == 0) {
    // The same shape as the screen, as large as the window allows.
    if (int64_t(width) * kScreenHeight <= int64_t(height) * kScreenWidth) {
      w = width;
      h = std::max(1, width * kScreenHeight / kScreenWidth);
    } else {
      h = height;
      w = std::max(1, height * kScreenWidth / kScreenHeight);
    }
  }
  return View(width, height, Rect{(width - w) / 2, (height - h) / 2, w, h}, scale);
}

Rect View::WindowRect(Rect screen_rect) const {
  const Rect r = screen_rect.Intersected(picture::kScreenRect);
  if (r.empty()) return {};
  if (scale_ > 0) return {area_.x + r.x * scale_, area_.y + r.y * scale_, r.w * scale_, r.h * scale_};
  // The window pixels whose covered screen pixels meet r.
  const int left = r.x * area_.w / kScreenWidth;
  const int right = (r.right() * area_.w + kScreenWidth - 1) / kScreenWidth;
  const int top = r.y * area_.h / kScreenHeight;
  const int bottom = (r.bottom() * area_.h + kScreenHeight - 1) / kScreenHeight;
  return {area_.x + left, area_.y + top, right - left, bottom - top};
}

PixelFormat PixelFormat::FromMasks(uint32_t r_mask, uint32_t g_mask, uint32_t b_mask, uint32_t a_mask) {
  PixelFormat format;
  format.r_mask = r_mask;
  format.g_mask = g_mask;
  format.b_mask = b_mask;
  format.a_mask = a_mask;
  format.palette.fill(format.Encode({0, 0, 0}));
  for (std::size_t i = 0; i < picture::kPalette.size(); ++i) format.palette[i] = format.Encode(picture::kPalette[i]);
  return format;
}

uint32_t PixelFormat::Encode(picture::Rgb rgb) const {
  // Opaque: whatever alpha bits there are stay set.
  return Channel(rgb.r, r_mask) | Channel(rgb.g, g_mask) | Channel(rgb.b, b_mask) | a_mask;
}

Rect DrawScreen(const picture::Bitmap& screen, Rect rect, const View& view, const PixelFormat& format,
                const PixelTarget& target) {
  rect = rect.Intersected(picture::kScreenRect);
  // A target of another size than the view's would be written out of bounds.
  if (rect.empty() || target.width != view.width() || target.height != view.height()) return {};
  const Rect window_rect = view.WindowRect(rect);
  switch (target.bytes_per_pixel) {
    case 1:
      Draw<1>(screen, rect, window_rect, view, format, target);
      break;
    case 2:
      Draw<2>(screen, rect, window_rect, view, format, target);
      break;
    case 3:
      Draw<3>(screen, rect, window_rect, view, format, target);
      break;
    case 4:
      Draw<4>(screen, rect, window_rect, view, format, target);
      break;
    default:
      return {};
  }
  return window_rect;
}

void DrawBorders(const View& view, const PixelFormat& format, const PixelTarget& target) {
  const Rect a = view.area();
  const uint32_t black = format.palette[0];
  FillRect(target, {0, 0, view.width(), a.y}, black);
  FillRect(target, {0, a.bottom(), view.width(), view.height() - a.bottom()}, black);
  FillRect(target, {0, a.y, a.x, a.h}, black);
  FillRect(target, {a.right(), a.y, view.width() - a.right(), a.h}, black);
}

void DrawBlankScreen(const View& view, const PixelFormat& format, const PixelTarget& target) {
  FillRect(target, view.area(), format.palette[0]);
}

}  // namespace window
