// The card's tune: eight bars in F major, written out note by note.
#pragma once

#include <cstdint>
#include <vector>

namespace assetgen {

// The tune as a Standard MIDI File: format 1, a conductor track with the one
// tempo and a 4/4 time signature, then six instrument tracks, every track
// ending at tick 49152 (32 quarter notes at 1536 ticks each).
std::vector<std::uint8_t> RenderMelody();

}  // namespace assetgen
