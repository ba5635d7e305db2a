#include "hosts/window/beeper.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "screen/beep_tone.h"

namespace window {

namespace {

constexpr int kAudioRate = 48000;
// Samples the device plays at a time: about 21 ms.
constexpr int kDeviceSamples = 1024;
// The largest sample of the device's signed 16-bit format.
constexpr double kFullScale = 32767.0;
// Silence after the tone, longer than what a device still holds when its
// queue runs dry, so that closing it cuts off nothing that can be heard.
constexpr int kTrailingSilenceSamples = 4 * kDeviceSamples;
// Past the time the queued samples take to play, before their end is looked
// for again.
constexpr std::chrono::milliseconds kDrainMargin{10};

std::vector<int16_t> MakeTone() {
  const int count = int(kAudioRate * screen::kBeepSeconds);
  const double edge = kAudioRate * screen::kBeepEdgeSeconds;
  const double amplitude = screen::kBeepAmplitude * kFullScale;
  std::vector<int16_t> samples(std::size_t(count + kTrailingSilenceSamples), 0);
  for (int i = 0; i < count; ++i) {
    const double from_edge = std::min(i, count - 1 - i);
    const double envelope = from_edge >= edge ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * from_edge / edge);
    const double phase = 2.0 * std::numbers::pi * screen::kBeepHz * i / kAudioRate;
    samples[std::size_t(i)] = int16_t(std::lround(amplitude * envelope * std::sin(phase)));
  }
  return samples;
}

}  // namespace

Beeper::Beeper() : tone_(MakeTone()) {
  thread_ = SDL_CreateThread(
      [](void* beeper) {
        static_cast<Beeper*>(beeper)->Run();
        return 0;
      },
      "gaikaku-beep", this);
  // Without a thread there is no sound, as without a device.
  if (thread_ == nullptr) unavailable_ = true;
}

Beeper::~Beeper() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_ != nullptr) SDL_WaitThread(thread_, nullptr);
}

void Beeper::Beep() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (unavailable_ || stopping_) return;
    ++requested_;
  }
  wake_.notify_one();
}

void Beeper::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || requested_ > 0; });
    if (stopping_) return;
    lock.unlock();
    const bool opened = Open();
    lock.lock();
    if (!opened) {
      // Sound is a nicety: without it the lesson runs just the same, and a
      // machine without a device does not get one by being asked again.
      unavailable_ = true;
      return;
    }
    // Sounds until every beep asked for has been played, then closes.
    for (;;) {
      if (requested_ > 0) {
        requested_ = 0;
        Queue();
        continue;
      }
      const uint32_t queued = SDL_GetQueuedAudioSize(device_);
      if (queued == 0) break;
      const auto playing =
          std::chrono::microseconds(int64_t(queued) / int64_t(sizeof(int16_t)) * 1'000'000 / kAudioRate);
      // A beep asked for meanwhile wakes the thread to queue it; stopping
      // does not: the tone already started is let finish.
      wake_.wait_for(lock, playing + kDrainMargin, [this] { return requested_ > 0; });
    }
    lock.unlock();
    Close();
    lock.lock();
  }
}

bool Beeper::Open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = kAudioRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kDeviceSamples;
  wanted.callback = nullptr;  // queued, never called back
  // Nothing may change: SDL converts to whatever the device really plays.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

void Beeper::Close() {
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Beeper::Queue() {
  const uint32_t bytes = uint32_t(tone_.size() * sizeof(int16_t));
  if (SDL_GetQueuedAudioSize(device_) > bytes / 2) return;
  SDL_QueueAudio(device_, tone_.data(), bytes);
  SDL_PauseAudioDevice(device_, 0);
}

}  // namespace window
