#include "hosts/window/window_beeper.h"

#include <algorithm>

namespace tyx::window {

void Beeper::Ring() {
  if (failed_) return;
  if (!device_) {
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      failed_ = true;
      return;
    }
    SDL_AudioSpec want{};
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!device_) {
      failed_ = true;
      return;
    }
    if (beep_.empty()) {
      // 200 ms of a square wave near the PC speaker's beep, faded in and out
      // so it does not click.
      constexpr int kRate = 22050, kLength = kRate / 5, kFade = kRate / 200;
      beep_.resize(kLength);
      for (int i = 0; i < kLength; ++i) {
        const int level = std::min({i, kLength - 1 - i, kFade});
        const bool high = (i * 2 * 896 / kRate) % 2 == 0;
        beep_[static_cast<std::size_t>(i)] = static_cast<Sint16>((high ? 4000 : -4000) * level / kFade);
      }
    }
    SDL_PauseAudioDevice(device_, 0);
  }
  const Uint32 bytes = static_cast<Uint32>(beep_.size() * sizeof(Sint16));
  if (SDL_GetQueuedAudioSize(device_) > bytes) return;  // a beep is still sounding
  SDL_QueueAudio(device_, beep_.data(), bytes);
  // Close the device once the beep has played: an open device keeps SDL's
  // audio thread running.
  closeDue_ = Clock::now() + std::chrono::milliseconds(200 * 2 + 100);
}

void Beeper::CloseWhenDone() {
  if (!closeDue_) return;
  const Clock::time_point now = Clock::now();
  if (now < *closeDue_) return;
  if (device_ && SDL_GetQueuedAudioSize(device_) > 0) {
    closeDue_ = now + std::chrono::milliseconds(100);
    return;
  }
  Close();
}

void Beeper::Close() {
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
  closeDue_.reset();
}

}  // namespace tyx::window
