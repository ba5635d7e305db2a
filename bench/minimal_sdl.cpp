// The least an SDL2 program can do to show a 640 x 400 screen: the yardstick
// for gaikaku's start-up time and memory in scripts/measure-window.sh.
//
//   minimal_sdl              opens the window, presents one black frame and
//                            waits until the window is closed
//   minimal_sdl --present N [--size WxH]
//                            presents N frames the way gaikaku does (a full
//                            ARGB upload of a streaming texture, clear, copy
//                            scaled to the window, present) and prints the
//                            time of one; --size sets the window's size

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 400;

int PresentFrames(SDL_Renderer* renderer, long frames) {
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
  if (texture == nullptr) {
    std::fprintf(stderr, "minimal_sdl: %s\n", SDL_GetError());
    return 1;
  }
  std::vector<uint32_t> pixels(std::size_t(kWidth) * kHeight, 0xFF000000u);
  const auto start = std::chrono::steady_clock::now();
  // Process time counts every thread, the renderer's helpers too.
  const std::clock_t cpu_start = std::clock();
  for (long i = 0; i < frames; ++i) {
    // A changed pixel each frame, as when the lesson draws one step.
    pixels[std::size_t(i) % pixels.size()] = 0xFFC8C8C8u;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
    }
    SDL_UpdateTexture(texture, nullptr, pixels.data(), kWidth * int(sizeof(uint32_t)));
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu_seconds = double(std::clock() - cpu_start) / CLOCKS_PER_SEC;
  SDL_RendererInfo info;
  SDL_GetRendererInfo(renderer, &info);
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer, &width, &height);
  std::printf("present: %.1f us per frame, %.1f us of CPU, over %ld frames into %dx%d (renderer %s, video driver %s)\n",
              seconds / double(frames) * 1e6, cpu_seconds / double(frames) * 1e6, frames, width, height, info.name,
              SDL_GetCurrentVideoDriver());
  SDL_DestroyTexture(texture);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  long present_frames = 0;
  int window_width = kWidth;
  int window_height = kHeight;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--present") == 0 && i + 1 < argc) {
      present_frames = std::strtol(argv[++i], nullptr, 10);
      if (present_frames > 0) continue;
    } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc &&
               std::sscanf(argv[++i], "%dx%d", &window_width, &window_height) == 2 && window_width > 0 &&
               window_height > 0) {
      continue;
    }
    std::fputs("usage: minimal_sdl [--present N [--size WxH]]\n", stderr);
    return 2;
  }

  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "minimal_sdl: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("minimal-sdl", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, window_width, window_height, 0);
  SDL_Renderer* renderer = window == nullptr ? nullptr : SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr) {
    std::fprintf(stderr, "minimal_sdl: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_RenderSetLogicalSize(renderer, kWidth, kHeight);

  int status = 0;
  if (present_frames > 0) {
    status = PresentFrames(renderer, present_frames);
  } else {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    SDL_Event event;
    while (SDL_WaitEvent(&event) != 0 && event.type != SDL_QUIT) {
      // Exposure after the first present: show the frame again, as any
      // program with a window must.
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
      }
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return status;
}
