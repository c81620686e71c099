/*
 * Converts between ticks and time through a list of segments, each holding its start tick, its
 * exact start time and a constant length per tick. The constructor adds up the start times once,
 * so TimeAt and TickAt need only a binary search and one step inside a segment. The changes must
 * come in tick order, since the differences are unsigned.
 */
#include "audio/midi/tempo_map.h"

#include <algorithm>

namespace belvo::midi {
namespace {

constexpr uint32_t kDefaultTempo = 500000;  // microseconds a quarter: 120 beats a minute

TempoMap::Exact RoundedDivision(TempoMap::Exact value, TempoMap::Exact divisor) {
  return (value + divisor / 2) / divisor;
}

}  // namespace

TempoMap::TempoMap(uint16_t division, const std::vector<TempoChange>& changes) {
  // The high byte is the frame rate negated: 0xE728 gives 25 frames of 40 ticks, so the scale is
  // 1000 and a tick is 1000000 / 1000 = 1000 microseconds.
  if (division & 0x8000) {
    int frames = -static_cast<int8_t>(division >> 8);
    Exact ticks_a_frame = division & 0xFF;
    // One tick is 10^6 / (frames * ticks_a_frame) microseconds; 29 stands for 30000 / 1001 frames.
    Exact numerator = frames == 29 ? Exact{1000000} * 1001 : Exact{1000000};
    scale_ = (frames == 29 ? Exact{30000} : Exact(frames)) * ticks_a_frame;
    segments_.push_back({0, 0, numerator});
    return;
  }
  // With the division as the scale, a tick's length is the tempo itself, a whole number.
  scale_ = division;
  segments_.push_back({0, 0, kDefaultTempo});
  for (const TempoChange& change : changes) {
    Segment& last = segments_.back();
    // The last change at a tick wins, and one at tick 0 replaces the default tempo.
    if (change.tick == last.tick) {
      last.per_tick = change.microseconds_per_quarter;
      continue;
    }
    Exact time = last.time + Exact(change.tick - last.tick) * last.per_tick;
    segments_.push_back({change.tick, time, change.microseconds_per_quarter});
  }
}

TempoMap::Exact TempoMap::TimeAt(uint64_t tick) const {
  auto after = std::upper_bound(segments_.begin(), segments_.end(), tick,
                                [](uint64_t t, const Segment& s) { return t < s.tick; });
  const Segment& segment = *(after - 1);
  return segment.time + Exact(tick - segment.tick) * segment.per_tick;
}

int64_t TempoMap::MillisecondsBetween(uint64_t from, uint64_t to) const {
  return static_cast<int64_t>(RoundedDivision(TimeAt(to) - TimeAt(from), scale_ * 1000));
}

int64_t TempoMap::FramesBetween(uint64_t from, uint64_t to, int rate) const {
  return static_cast<int64_t>(
      RoundedDivision((TimeAt(to) - TimeAt(from)) * static_cast<unsigned>(rate), scale_ * 1000000));
}

int64_t TempoMap::MicrosecondsAt(uint64_t tick) const {
  return static_cast<int64_t>(RoundedDivision(TimeAt(tick), scale_));
}

uint64_t TempoMap::TickAt(Exact time) const {
  auto after =
      std::upper_bound(segments_.begin(), segments_.end(), time, [](Exact t, const Segment& s) { return t < s.time; });
  const Segment& segment = *(after - 1);
  // The division rounds down: at 500000 a tick, 1200000 into the segment is tick 2 of it.
  return segment.tick + static_cast<uint64_t>((time - segment.time) / segment.per_tick);
}

}  // namespace belvo::midi
