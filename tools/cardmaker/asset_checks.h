// The checks of a card's pictures and sounds, each through the reader the
// layer itself plays or shows the file with.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cardmaker/problems.h"

namespace cardmaker {

// The card plays sixteenths 50 to 127, then 1 to 127 again and again.
inline constexpr uint64_t kTuneSixteenths = 128;
inline constexpr double kLongestKissSeconds = 5.0;
// A quarter note of the tune lasts between 1/16 s and 16 s: beyond that a
// play of the loop ends within a millisecond, or lasts for hours.
inline constexpr uint32_t kShortestQuarterMicroseconds = 62'500;
inline constexpr uint32_t kLongestQuarterMicroseconds = 16'000'000;

// tune.mid: a Standard MIDI File of format 0 or 1 that counts ticks per
// quarter note, with a tempo, every tempo event within the bounds above, at
// least 128 sixteenths long.
void CheckTune(std::span<const uint8_t> bytes, const std::string& where, Findings& findings);

// kiss.wav: PCM, 8 or 16 bits, mono or stereo, at most 5 seconds.
void CheckKiss(std::span<const uint8_t> bytes, const std::string& where, Findings& findings);

// image1.bmp, image2.bmp, image3.bmp, photomask.bmp, main.ico: exactly the
// size and depth of the card's own (`resource` is its name, IMAGE1..MAIN).
void CheckArt(std::string_view resource, std::span<const uint8_t> bytes, const std::string& where, Findings& findings);

}  // namespace cardmaker
