// Time in a MIDI file: ticks to microseconds (and back) through the tempo
// changes.
//
// With ticks per quarter note a tick lasts the current tempo divided by the
// division, 500000 microseconds a quarter until the first change. With SMPTE
// timing a tick lasts 1 / (frames a second * ticks a frame) seconds, and
// tempo changes do not count; 29 frames means 29.97 (30000 / 1001).
//
// Times are kept exact, as whole multiples of 1 / scale microseconds, and
// rounded only when they are asked for in milliseconds or frames.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/smf.h"

namespace belvo::midi {

using formats::MidiEvent;
using formats::SmfFile;
using formats::TempoChange;

class TempoMap {
 public:
  __extension__ typedef unsigned __int128 Exact;

  TempoMap(uint16_t division, const std::vector<TempoChange>& changes);

  // The time of `tick` from tick 0, in 1 / scale() microseconds.
  Exact TimeAt(uint64_t tick) const;
  Exact scale() const { return scale_; }

  // From `from` to `to` (to >= from), rounded to the nearest.
  int64_t MillisecondsBetween(uint64_t from, uint64_t to) const;
  int64_t FramesBetween(uint64_t from, uint64_t to, int rate) const;
  int64_t MicrosecondsAt(uint64_t tick) const;
  // The last tick that lies at or before `time` (in 1 / scale() microseconds).
  uint64_t TickAt(Exact time) const;

 private:
  struct Segment {
    uint64_t tick;
    Exact time;      // at `tick`
    Exact per_tick;  // in 1 / scale_ microseconds
  };
  Exact scale_ = 1;
  std::vector<Segment> segments_;  // by tick; the first at tick 0
};

}  // namespace belvo::midi
