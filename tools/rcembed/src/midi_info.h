// What a Standard MIDI File holds: its header, and per track where it ends,
// plus the tempo and time-signature events the card's timing depends on.
#pragma once

#include <cstdint>
#include <vector>

#include "rcembed/src/byte_reader.h"
#include "rcembed/src/parsed.h"

namespace rcembed {

struct MidiTrack {
  std::uint64_t end_tick = 0;  // absolute tick of the end-of-track event
};

struct MidiTempo {
  std::size_t track = 0;  // 1-based
  std::uint64_t tick = 0;
  std::uint32_t microseconds_per_quarter = 0;
};

struct MidiTimeSignature {
  std::size_t track = 0;  // 1-based
  std::uint8_t numerator = 0;
  std::uint8_t denominator_exponent = 0;  // the denominator is 2 to this power
};

struct MidiInfo {
  std::uint32_t header_length = 0;
  std::uint16_t format = 0;
  std::uint16_t header_track_count = 0;  // as the MThd chunk says
  std::uint16_t division = 0;
  std::vector<MidiTrack> tracks;  // the MTrk chunks actually present
  std::vector<MidiTempo> tempos;
  std::vector<MidiTimeSignature> time_signatures;
};

// Reads every chunk and every event, checking each length against the bytes
// that remain. Each track must close with an end-of-track event and hold
// nothing after it; chunks other than MTrk are skipped.
Parsed<MidiInfo> parse_midi(ByteSpan file);

}  // namespace rcembed
