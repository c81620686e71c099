// Packed takes files: a takes file (takes_file.h) with each take's frames
// compressed losslessly as a FLAC stream (libFLAC), for the native
// programs, which carry the card's takes inside the executable.
//
// Little-endian throughout. A 24-byte header: "BTAF", the version (u16, 1),
// the number of takes (u16), the tune's key (u64, the takes file's `song`)
// and the SoundFont's identity (u64: which SoundFont rendered them; the
// player does not check it). Then each take: its span in ticks (from, to:
// u64 each), its play frames and frames in all (u32 each), the length of
// its FLAC stream (u32), and the stream: 2 channels of 16 bits at 44100 Hz.
//
// The headers are read at once and the streams only when a take is asked
// for (DecodePackedTake), so that a program can tell whose takes it carries
// without decoding a frame.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/takes_file.h"

namespace belvo::formats {

struct PackedTake {
  uint64_t from_tick = 0;
  uint64_t to_tick = 0;
  uint32_t play_frames = 0;
  uint32_t frames = 0;
  std::span<const uint8_t> flac;  // inside the bytes read
};

struct PackedTakes {
  uint64_t song = 0;
  uint64_t soundfont = 0;
  std::vector<PackedTake> takes;
};

// The headers of a packed takes file, its streams left where they are (the
// bytes must outlive the result). Refused, with the reason: a short or
// foreign header, another version, a take cut short, ending before it
// starts, playing longer than it lasts or repeating a span, and bytes after
// the last take.
std::optional<PackedTakes> ReadPackedTakes(std::span<const uint8_t> bytes, std::string* problem = nullptr);

// A take's frames, interleaved stereo; nothing, with the reason, when its
// stream is not FLAC of 2 channels of 16 bits at 44100 Hz of exactly its
// frames. `read_through`, if given, is told the stream's start up to where
// the decoder has read it, as it goes (a program that carries the stream in
// its file lets those pages go meanwhile, rather than hold the whole stream
// beside the frames it became). The frames' memory is filled as they are
// decoded, not cleared ahead.
std::optional<std::vector<int16_t>> DecodePackedTake(
    const PackedTake& take, std::string* problem = nullptr,
    const std::function<void(std::span<const uint8_t>)>& read_through = nullptr);

// The packed file of `file`'s takes, each stream checked by libFLAC's
// verifying encoder; nothing, with the reason, when libFLAC fails.
std::optional<std::vector<uint8_t>> PackTakesFile(const TakesFile& file, uint64_t soundfont,
                                                  std::string* problem = nullptr);

}  // namespace belvo::formats
