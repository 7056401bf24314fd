// A sound server that answers late, for the tests: SDL's audio output made
// slow to open (VX_TEST_SLOW_OPEN_MS milliseconds before SDL_OpenAudioDevice
// starts) or to close (VX_TEST_SLOW_CLOSE_MS before SDL_CloseAudioDevice
// starts), each read at every call. Preloaded into the real program by the
// sound server's end-to-end test (LD_PRELOAD), and linked into the unit
// tests of the output, where its definitions come before SDL's own.

#include <dlfcn.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>

#include <SDL.h>

namespace {

void wait_for(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr) return;
  const long ms = std::strtol(value, nullptr, 10);
  if (ms <= 0) return;
  timespec left{ms / 1000, (ms % 1000) * 1'000'000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

template <class Function>
Function* next_definition(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture, const SDL_AudioSpec* desired,
                                      SDL_AudioSpec* obtained, int allowed_changes) {
  static auto* const real = next_definition<decltype(SDL_OpenAudioDevice)>("SDL_OpenAudioDevice");
  wait_for("VX_TEST_SLOW_OPEN_MS");
  return real(device, iscapture, desired, obtained, allowed_changes);
}

void SDL_CloseAudioDevice(SDL_AudioDeviceID dev) {
  static auto* const real = next_definition<decltype(SDL_CloseAudioDevice)>("SDL_CloseAudioDevice");
  wait_for("VX_TEST_SLOW_CLOSE_MS");
  real(dev);
}

}  // extern "C"
