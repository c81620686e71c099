/*
 * Converts between a file's ticks and positions, which are sixteenths or milliseconds as
 * song_pointer() decides. The constructor works out the length once from the end tick, and the
 * other methods derive each answer afresh from the file and its tempo map.
 */
#include "audio/midi/midi_song.h"

#include <algorithm>
#include <limits>

namespace belvo::midi {
namespace {

constexpr uint64_t kMaxPosition = std::numeric_limits<uint32_t>::max();

}  // namespace

MidiSong::MidiSong(SmfFile file) : file_(std::move(file)), tempo_(file_.division, file_.tempos) {
  uint64_t length = 0;
  if (song_pointer()) {
    const uint64_t division = file_.division;
    // Rounded up so that a last partial sixteenth counts: with a division of 96, an end tick of
    // 100 gives 495 / 96 = 5.
    length = (file_.end_tick * 4 + division - 1) / division;
  } else {
    const TempoMap::Exact millisecond = tempo_.scale() * 1000;
    TempoMap::Exact end = tempo_.TimeAt(file_.end_tick);
    length = static_cast<uint64_t>(std::min<TempoMap::Exact>((end + millisecond - 1) / millisecond, kMaxPosition));
  }
  length_ = static_cast<uint32_t>(std::min(length, kMaxPosition));
}

uint64_t MidiSong::TickAt(uint32_t position) const {
  if (song_pointer()) return (uint64_t{position} * file_.division + 3) / 4;  // a division of 98 has sixteenths of 24.5
  return tempo_.TickAt(TempoMap::Exact{position} * 1000 * tempo_.scale());
}

uint32_t MidiSong::PositionAt(uint64_t tick) const {
  uint64_t position = 0;
  if (song_pointer()) {
    position = tick * 4 / file_.division;
  } else {
    TempoMap::Exact time = tempo_.TimeAt(tick) / (tempo_.scale() * 1000);
    position = static_cast<uint64_t>(std::min<TempoMap::Exact>(time, kMaxPosition));
  }
  return static_cast<uint32_t>(std::min(position, kMaxPosition));
}

// With that same file, position 5 starts at tick 120, which is brought back to 100.
uint64_t MidiSong::PlayTickAt(uint32_t position) const { return std::min(TickAt(position), file_.end_tick); }

}  // namespace belvo::midi
