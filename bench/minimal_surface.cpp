// The least an SDL2 program can do to show a 640 x 400 screen the way
// gaikaku's window does: SDL's window surface with framebuffer acceleration
// off, so that no graphics driver is loaded, scaled by a whole number. The
// yardstick of scripts/measure-window.sh, measured in the same run.
//
//   minimal_surface [--size WxH | --full-screen]
//
// Opens a window (640 x 400, the size given, or full screen), shows a first frame that is
// not all black (a grey square on black), and waits for events. Every key
// press draws one more dot of 3 x 3 screen pixels, scaled, and sends only
// that rectangle to the screen, as gaikaku does for a press of the up arrow.
// Ends when the window is closed.

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 400;
constexpr char kCaption[] = "minimal-surface";
constexpr int kDotSize = 3;

struct Window {
  SDL_Window* window = nullptr;
  SDL_Surface* surface = nullptr;
  int scale = 1;
  int x = 0;  // where the screen stands in the window
  int y = 0;
  int dots = 0;
};

void FillScaled(const Window& w, int x, int y, int width, int height, uint32_t colour) {
  const SDL_Rect rect{w.x + x * w.scale, w.y + y * w.scale, width * w.scale, height * w.scale};
  SDL_FillRect(w.surface, &rect, colour);
}

// Takes the surface again (it is new after a resize) and draws everything.
bool Redraw(Window& w) {
  w.surface = SDL_GetWindowSurface(w.window);
  if (w.surface == nullptr) return false;
  w.scale = std::max(1, std::min(w.surface->w / kWidth, w.surface->h / kHeight));
  w.x = (w.surface->w - kWidth * w.scale) / 2;
  w.y = (w.surface->h - kHeight * w.scale) / 2;
  SDL_FillRect(w.surface, nullptr, SDL_MapRGB(w.surface->format, 0, 0, 0));
  FillScaled(w, kWidth / 4, kHeight / 4, kWidth / 2, kHeight / 2, SDL_MapRGB(w.surface->format, 0x80, 0x80, 0x80));
  return SDL_UpdateWindowSurface(w.window) == 0;
}

// One dot more along a row of the screen, and only its pixels sent.
void DrawDot(Window& w) {
  const int per_row = kWidth / kDotSize;
  const int x = (w.dots % per_row) * kDotSize;
  const int y = (w.dots / per_row) % (kHeight / kDotSize) * kDotSize;
  ++w.dots;
  const uint32_t colour = (w.dots / per_row / (kHeight / kDotSize)) % 2 == 0
                              ? SDL_MapRGB(w.surface->format, 0xC8, 0xC8, 0xC8)
                              : SDL_MapRGB(w.surface->format, 0, 0, 0);
  FillScaled(w, x, y, kDotSize, kDotSize, colour);
  const SDL_Rect rect{w.x + x * w.scale, w.y + y * w.scale, kDotSize * w.scale, kDotSize * w.scale};
  SDL_UpdateWindowSurfaceRects(w.window, &rect, 1);
}

}  // namespace

int main(int argc, char** argv) {
  int width = kWidth;
  int height = kHeight;
  uint32_t flags = SDL_WINDOW_RESIZABLE;
  if (argc == 2 && std::strcmp(argv[1], "--full-screen") == 0) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  } else if (argc == 3 && std::strcmp(argv[1], "--size") == 0 && std::sscanf(argv[2], "%dx%d", &width, &height) == 2 &&
             width > 0 && height > 0) {
  } else if (argc != 1) {
    std::fputs("usage: minimal_surface [--size WxH | --full-screen]\n", stderr);
    return 2;
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "minimal_surface: %s\n", SDL_GetError());
    return 1;
  }
  Window w;
  w.window = SDL_CreateWindow(kCaption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (w.window == nullptr || !Redraw(w)) {
    std::fprintf(stderr, "minimal_surface: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_Event event;
  while (SDL_WaitEvent(&event) != 0 && event.type != SDL_QUIT) {
    if (event.type == SDL_KEYDOWN) {
      DrawDot(w);
    } else if (event.type == SDL_WINDOWEVENT) {
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        Redraw(w);
      } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        SDL_UpdateWindowSurface(w.window);
      }
    }
  }
  SDL_DestroyWindow(w.window);
  SDL_Quit();
  return 0;
}
