// Standard MIDI Files: tracks of timed events, written as format 1.
#pragma once

#include <cstdint>
#include <vector>

namespace assetgen {

struct MidiEvent {
  std::uint32_t tick = 0;           // absolute, in ticks of the file's division
  std::vector<std::uint8_t> bytes;  // a channel message, or FF type len data for a meta event
};

struct MidiTrack {
  std::vector<MidiEvent> events;  // in any order; the writer sorts them stably by tick
  std::uint32_t end_tick = 0;     // where the end-of-track event stands
};

// Format 1: the first track is the conductor. Events at the same tick keep
// their order, except that note-offs go before note-ons so a repeated note
// is not cut short.
std::vector<std::uint8_t> EncodeSmf(const std::vector<MidiTrack>& tracks, std::uint16_t division);

}  // namespace assetgen
