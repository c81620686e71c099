// Takes files: the takes of a tune's plays, rendered at build time for a
// build that cannot synthesize (the page), in a format of our own.
//
// Little-endian throughout. A 24-byte header: "BTAK", the version (u16, 1),
// channels (u16, 2), frames a second (u32, 44100), bits a sample (u16, 16),
// the number of takes (u16), and the song's fingerprint (u64: which tune the
// takes were rendered from; its meaning is the player's). Then each take: a
// 24-byte header, its span in ticks (from, to: u64 each), its play frames
// (u32: from the start to the end of the play; the tail follows) and its
// frames in all (u32), then its frames as interleaved stereo 16-bit PCM.
//
// Refused, with the reason: a short or foreign header, another version or
// sample layout, a take that is cut short, ends before it starts, plays
// longer than it lasts, or repeats a span, and bytes after the last take.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace belvo::formats {

inline constexpr uint32_t kTakesRate = 44100;
inline constexpr int kTakesChannels = 2;

struct TakeRecord {
  uint64_t from_tick = 0;
  uint64_t to_tick = 0;
  uint32_t play_frames = 0;
  std::vector<int16_t> samples;  // interleaved stereo, the tail included
};

struct TakesFile {
  uint64_t song = 0;
  std::vector<TakeRecord> takes;
};

std::optional<TakesFile> ReadTakesFile(std::span<const uint8_t> bytes, std::string* problem = nullptr);

// At most 65535 takes, each of at most 2^32 - 1 frames (27 hours); an odd
// number of samples loses its last one.
std::vector<uint8_t> WriteTakesFile(const TakesFile& file);

}  // namespace belvo::formats
