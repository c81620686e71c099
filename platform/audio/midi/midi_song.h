// A tune as the sequencer holds it: the parsed file, its tempo map, and the
// positions of MCI's default time format for it. That format is song
// pointer (sixteenth notes, division / 4 ticks each) when the division
// counts ticks per quarter note, and milliseconds with SMPTE timing.
#pragma once

#include <cstdint>

#include "formats/smf.h"
#include "audio/midi/tempo_map.h"

namespace belvo::midi {

using formats::MidiEvent;
using formats::SmfFile;
using formats::TempoChange;

class MidiSong {
 public:
  explicit MidiSong(SmfFile file);

  const SmfFile& file() const { return file_; }
  const TempoMap& tempo() const { return tempo_; }

  // The end of the file as a position, rounded up.
  uint32_t length() const { return length_; }
  // The first tick of a position (for milliseconds, the last tick at or before it).
  uint64_t TickAt(uint32_t position) const;
  // The position a tick lies in.
  uint32_t PositionAt(uint64_t tick) const;
  // Where a play from or to a position starts or stops: the position's first
  // tick, or the file's end where the length, rounded up, goes past it.
  uint64_t PlayTickAt(uint32_t position) const;

 private:
  bool song_pointer() const { return (file_.division & 0x8000) == 0; }

  SmfFile file_;
  TempoMap tempo_;
  uint32_t length_ = 0;
};

}  // namespace belvo::midi
