// The General MIDI SoundFont the sequencer plays with.
//
// BELVO_SOUNDFONT, when set, names the only one tried. Otherwise the first
// of the Debian packages' places that holds one: FluidR3_GM
// (fluid-soundfont-gm), TimGM6mb (timgm6mb-soundfont), then the default-GM
// link of the alternatives system. A file counts when it can be read and
// starts as a SoundFont 2 does ("RIFF", a size, "sfbk").
#pragma once

#include <optional>
#include <string>

namespace belvo::winmm {

std::optional<std::string> FindSoundFont();

}  // namespace belvo::winmm
