// Signs that a sound device may be there: the sockets of the sound servers
// SDL talks to (PulseAudio, PipeWire) and ALSA's playback devices. Looking
// costs a few stat calls, where a try of SDL's audio costs milliseconds (it
// loads the libraries and parses ALSA's configuration), so the output looks
// often and tries only when the signs change, or now and then while a sign
// stays that a device did not open behind (a busy card). While there is no
// sign at all, the places where one would appear can be watched instead, so
// that nothing is looked at until something is made there.
#pragma once

#include <string>

namespace belvo::audio {

// What is there now, as one string: each sign's path, inode and change
// time. "" when there is none.
std::string SoundDeviceSigns();

// Whether the drivers SDL_AUDIODRIVER asks for are all ones whose signs we
// know (unset: SDL's usual choice among them).
bool SignsCoverTheDrivers();

// The places where a sign would appear, watched with inotify: for each one
// the nearest folder on its way that exists. Its descriptor becomes readable
// when a name is made or moved into one of them, or one of them goes away;
// the caller then looks at the signs again and arms the watch anew, since
// the nearest folders may have changed.
class SignWatch {
 public:
  SignWatch() = default;
  ~SignWatch();
  SignWatch(const SignWatch&) = delete;
  SignWatch& operator=(const SignWatch&) = delete;

  // Watches the places as they are now; false when the system does not let
  // us (no inotify, or its limits reached): the caller looks now and then.
  bool Arm();
  // To poll for POLLIN; -1 while not armed.
  int fd() const { return fd_; }
  // Reads what has come: which name it was does not matter.
  void Drain();

 private:
  int fd_ = -1;
};

}  // namespace belvo::audio
