// Signs that a sound device may be there: the sockets of the sound servers
// SDL talks to (PulseAudio, PipeWire) and ALSA's playback devices. Looking
// costs a few stat calls, where a try of SDL's audio costs milliseconds (it
// loads the libraries and parses ALSA's configuration), so the output looks
// often and tries only when the signs change, or now and then while a sign
// stays that a device did not open behind (a busy card).
#pragma once

#include <string>

namespace belvo::audio {

// What is there now, as one string: each sign's path, inode and change
// time. "" when there is none.
std::string SoundDeviceSigns();

// Whether the drivers SDL_AUDIODRIVER asks for are all ones whose signs we
// know (unset: SDL's usual choice among them).
bool SignsCoverTheDrivers();

}  // namespace belvo::audio
