// Standard MIDI Files: the header, the tracks, and their events merged into
// one list in time.
//
// Formats 0 and 1 are read; format 2 (independent sequences) is refused.
// Every length is checked against the bytes that remain, and nothing is read
// outside the bytes given. Refused, with the reason: a truncated header or
// track, a chunk length past the end, fewer tracks than the header announces,
// a data byte with no running status, a channel message with a data byte of
// 128 or more, a system message other than sysex or meta, a malformed tempo.
//
// Meta events other than tempo, time signature and end of track are skipped.
// A complete system exclusive message (F0 ... F7) is kept; split messages and
// F7 escapes are skipped. A track without an end-of-track event ends at its
// last event.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/byte_writer.h"

namespace belvo::formats {

inline constexpr uint8_t kSysEx = 0xF0;

// One event at its absolute tick.
struct MidiEvent {
  uint64_t tick = 0;
  uint8_t status = 0;  // 0x80..0xEF: a channel message; kSysEx: a system exclusive message
  uint8_t data1 = 0;
  uint8_t data2 = 0;
  // kSysEx only: the bytes between F0 and F7, in SmfFile::sysex_bytes.
  uint32_t sysex_offset = 0;
  uint32_t sysex_length = 0;

  uint8_t kind() const { return status & 0xF0; }
  uint8_t channel() const { return status & 0x0F; }
};

struct TempoChange {
  uint64_t tick = 0;
  uint32_t microseconds_per_quarter = 0;
  int track = 0;  // 1-based
};

struct TimeSignature {
  uint64_t tick = 0;
  uint8_t numerator = 0;
  uint8_t denominator_exponent = 0;  // the denominator is 2 to this power
  int track = 0;                     // 1-based
};

// What a track chunk held, for checks of the file itself.
struct SmfTrack {
  uint64_t end_tick = 0;
  bool has_end_of_track = false;
  size_t bytes_after_end = 0;  // bytes of the chunk after its end-of-track event
};

struct SmfFile {
  uint32_t header_length = 0;
  int format = 0;
  int tracks = 0;
  // As in the header: ticks per quarter note, or SMPTE timing when the top bit is set.
  uint16_t division = 0;
  // Every track's events by tick; events of one tick keep track order, then file order.
  std::vector<MidiEvent> events;
  // By tick; of several changes at one tick only the last is kept.
  std::vector<TempoChange> tempos;
  // Every tempo event as stored, in track order.
  std::vector<TempoChange> tempo_events;
  std::vector<TimeSignature> time_signatures;
  std::vector<SmfTrack> track_chunks;
  std::vector<uint8_t> sysex_bytes;
  // The latest end of a track.
  uint64_t end_tick = 0;

  std::span<const uint8_t> SysExOf(const MidiEvent& event) const {
    return std::span<const uint8_t>(sysex_bytes).subspan(event.sysex_offset, event.sysex_length);
  }
};

struct SmfParse {
  std::optional<SmfFile> file;
  std::string error;  // why the bytes were refused; empty when they were not
};

SmfParse ParseSmf(std::span<const uint8_t> bytes);

// A variable-length quantity as files store delta times and lengths: seven
// bits a byte, most significant first, the high bit on all but the last.
void WriteQuantity(ByteWriter& out, uint32_t value);

}  // namespace belvo::formats
