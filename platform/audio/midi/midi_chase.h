// Where a play that starts inside a file begins: every channel's program,
// controllers, parameters, pitch bend and pressure as the events before that
// tick left them, as the MIDI messages that rebuild that state on channels
// fresh from a reset. Notes are never carried over.
//
// Per channel, in this order: the bank and program of the last program
// change, then the bank select values sent after it; the controllers in
// number order; each registered or non-registered parameter set by data
// entry (its selection, LSB, MSB); the parameter selected last; pitch bend;
// channel pressure. A reset-all-controllers message clears what it resets
// (all but bank, volume, pan, sound controllers and effect depths). Data
// increment and decrement and the channel mode messages (120-127) are not
// carried over. System exclusive messages are, in their order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/smf.h"

namespace belvo::midi {

using formats::MidiEvent;
using formats::SmfFile;
using formats::TempoChange;

struct ChannelMessage {
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
  bool operator==(const ChannelMessage&) const = default;
};

struct Chase {
  std::vector<size_t> sysex;  // indices into SmfFile::events, sent first
  std::vector<ChannelMessage> messages;
};

// From the events before `tick`.
Chase ChaseTo(const SmfFile& file, uint64_t tick);

}  // namespace belvo::midi
