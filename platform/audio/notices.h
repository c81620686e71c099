// What the layer could not give the card's sound, said once on standard
// error: the card itself stays silent about it. Each cause is told at most
// once per run, as one line that starts with the program's name.
#pragma once

#include <string>

namespace belvo::audio {

enum class SoundProblem {
  kNoSoundFont,       // no General MIDI SoundFont anywhere we look
  kSoundFontRefused,  // FluidSynth would not load the one we found
  kNoDeviceYet,       // no sound device opens; the output keeps trying
  kNoTakes,           // the page has no takes file for the tune, or one of another tune
  kCount,
};

// Prints "<program>: <text>" unless `problem` has been told already; true when printed.
bool TellOnce(SoundProblem problem, const std::string& text);

}  // namespace belvo::audio
