// The General MIDI SoundFont the sequencer plays with.
//
// BELVO_SOUNDFONT, when set, names the only one tried. Otherwise the first
// of FluidR3_GM, TimGM6mb and default-GM (each as .sf2, then .sf3) found in
// the places where distributions and users keep them: /usr/share/sounds/sf2
// (Debian), /usr/share/soundfonts (Fedora, Arch), then sounds/sf2 and
// soundfonts under $XDG_DATA_HOME (~/.local/share) and each directory of
// $XDG_DATA_DIRS (/usr/local/share:/usr/share). A file counts when it is a
// regular file (a pipe or a device never is: looking does not wait on one)
// that can be read and starts as a SoundFont does ("RIFF", a size, "sfbk").
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace belvo::midi {

struct SoundFontSearch {
  std::optional<std::string> found;
  std::vector<std::string> looked_in;  // the directories, or the file BELVO_SOUNDFONT names
};

// Where to look, from the environment: `chosen` is BELVO_SOUNDFONT.
struct SoundFontPlaces {
  std::optional<std::string> chosen;
  std::vector<std::string> directories;
};
SoundFontPlaces SoundFontPlacesFromEnvironment();

SoundFontSearch FindSoundFont(const SoundFontPlaces& places);
inline SoundFontSearch FindSoundFont() { return FindSoundFont(SoundFontPlacesFromEnvironment()); }

}  // namespace belvo::midi
