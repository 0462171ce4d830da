#include "hosts/window/window_beeper.h"

#include <dlfcn.h>

#include <filesystem>
#include <string_view>
#include <system_error>

namespace tyx::window {

namespace {

// ALSA's error handler, as its header declares it.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format,
                                  ...);
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints every failure to stderr by itself ("ALSA lib ...: cannot find
// card '0'", eight lines on a machine without sound). SDL loads ALSA when its
// audio starts; loaded first, the library's one error handler is ours, and it
// stays ours since this reference is never dropped.
void QuietenAlsa() {
  static const bool quietened = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return false;  // no ALSA: nothing to quieten
    using SetHandler = int (*)(AlsaErrorHandler);
    const auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set) set(IgnoreAlsaError);
    return true;
  }();
  (void)quietened;
}

// Whether ALSA itself could sound here, a sound server aside: a card, or an
// ALSA configuration of the user's or the machine's own that may lead
// elsewhere.
bool AlsaMaySound() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", error)) {
    if (entry.path().filename().string().rfind("pcmC", 0) == 0) return true;
  }
  if (SDL_getenv("ALSA_CONFIG_PATH")) return true;
  const char* home = SDL_getenv("HOME");
  return std::filesystem::exists("/etc/asound.conf", error) ||
         (home && std::filesystem::exists(std::filesystem::path(home) / ".asoundrc", error));
}

// Starts SDL's audio with a driver that can sound here. SDL's own search
// ends in ALSA, whose device watcher is a thread at the lowest priority that
// the shut-down waits for, at least 100 ms and on a busy machine over a
// second, for the bell of a machine without sound. So the sound server
// comes first (PipeWire's too, through its PulseAudio service), and ALSA
// only where it may sound; a driver the user chose (SDL_AUDIODRIVER) is
// taken as it is.
bool StartAudio() {
  if (SDL_getenv("SDL_AUDIODRIVER")) return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  bool started = false;
  for (const char* drivers : {"pulseaudio", "alsa"}) {
    if (std::string_view(drivers) == "alsa" && !AlsaMaySound()) break;
    SDL_SetHint(SDL_HINT_AUDIODRIVER, drivers);
    started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (started) break;
  }
  SDL_SetHint(SDL_HINT_AUDIODRIVER, nullptr);
  return started;
}

}  // namespace

void Beeper::Ring() {
  if (failed_) return;
  if (!device_) {
    QuietenAlsa();
    if (!StartAudio()) {
      failed_ = true;
      return;
    }
    audioStarted_ = true;
    SDL_AudioSpec want{};
    want.freq = kBeepRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!device_) {
      // No sound here: none is tried again, and nothing of the audio stays.
      failed_ = true;
      Close();
      return;
    }
    if (beep_.empty()) beep_ = BeepSamples();
    SDL_PauseAudioDevice(device_, 0);
  }
  const Uint32 bytes = static_cast<Uint32>(beep_.size() * sizeof(std::int16_t));
  if (SDL_GetQueuedAudioSize(device_) > bytes) return;  // a beep is still sounding
  SDL_QueueAudio(device_, beep_.data(), bytes);
  // Stop the audio once the beep has played: an open device keeps SDL's
  // audio thread running, and its subsystem a sound server's connection.
  closeDue_ = Clock::now() + std::chrono::milliseconds(kBeepMs * 2 + 100);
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
  if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioStarted_ = false;
  closeDue_.reset();
}

}  // namespace tyx::window
