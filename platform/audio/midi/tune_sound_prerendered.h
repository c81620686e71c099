// The takes file the page's tune sound plays (tune_sound_prerendered.cpp,
// the page build's MakeTuneSound): the page's start-up hands it over before
// the card runs.
#pragma once

#include <cstdint>
#include <vector>

namespace belvo::midi {

void SetPrerenderedTakes(std::vector<uint8_t> takes_file);

}  // namespace belvo::midi
