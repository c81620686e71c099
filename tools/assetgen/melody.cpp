/*
 * Parses six parts written as text into MIDI events and encodes them as one file. RenderMelody
 * puts the conductor track first, then turns each entry of the parts table into a track on its own
 * channel and hands the list to EncodeSmf. Positions are counted in sixteenths and become absolute
 * ticks only when an event is stored. A bar that doesn't add up or a note that can't be read ends
 * the program through fail, so the functions need no error results.
 */
#include "assetgen/melody.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "assetgen/smf_writer.h"

namespace assetgen {
namespace {

constexpr std::uint16_t kDivision = 1536;            // ticks per quarter note
constexpr std::uint32_t kSixteenth = kDivision / 4;  // the sequencer's positions
constexpr std::uint32_t kBars = 8;
constexpr std::uint32_t kSixteenthsPerBar = 16;
constexpr std::uint32_t kEndTick = kBars * kSixteenthsPerBar * kSixteenth;  // 49152
constexpr std::uint32_t kQuarterMicroseconds = 720409;                      // about 83.3 beats a minute

// One instrument's part. Notes are NAME+OCTAVE:SIXTEENTHS (C4 is middle C,
// "b" after the letter flattens), chords are [A B C]:SIXTEENTHS, rests
// r:SIXTEENTHS; "|" separates bars, and every bar must fill 16 sixteenths.
// The loop plays from sixteenth 1, so nothing begins on the very first one.
struct Part {
  const char* name;
  std::uint8_t program;  // General MIDI, counted from 0
  std::uint8_t volume;
  std::uint8_t pan;  // 64 is the middle
  std::uint8_t velocity;
  const char* notes;
};

// The order here sets the channels, 0 to 5. General MIDI keeps channel 9, counted from 0, for
// percussion, so a tenth part would lose its instrument.
const Part kParts[] = {
    {"Music box", 10, 100, 64, 92,
     "| r:1 A5:3 C6:4 A5:2 G5:2 F5:4 | E5:4 A5:4 G5:2 E5:2 C5:4 | D5:3 F5:1 Bb5:4 A5:2 G5:2 F5:4 "
     "| G5:6 E5:2 C5:4 r:4 | A5:3 C6:1 D6:4 C6:2 A5:2 F5:4 | Bb5:4 A5:2 G5:2 E5:4 G5:4 "
     "| F5:2 G5:2 A5:4 Bb5:2 A5:2 G5:4 | F5:12 r:4 |"},
    {"Harp", 46, 90, 40, 58,
     "| r:1 F3:1 C4:2 F4:2 A4:2 C5:2 A4:2 F4:2 C4:2 | A2:2 E3:2 A3:2 C4:2 E4:2 C4:2 A3:2 E3:2 "
     "| Bb2:2 F3:2 Bb3:2 D4:2 F4:2 D4:2 Bb3:2 F3:2 | C3:2 G3:2 C4:2 E4:2 G4:2 E4:2 Bb3:2 G3:2 "
     "| D3:2 A3:2 D4:2 F4:2 A4:2 F4:2 D4:2 A3:2 | G2:2 D3:2 G3:2 Bb3:2 C3:2 G3:2 C4:2 E4:2 "
     "| Bb2:2 F3:2 Bb3:2 D4:2 C3:2 G3:2 C4:2 E4:2 | F3:2 C4:2 F4:2 A4:2 C5:4 r:4 |"},
    {"Strings", 48, 72, 84, 44,
     "| r:1 [F3 A3 C4]:15 | [E3 A3 C4]:16 | [D3 F3 Bb3]:16 | [E3 G3 C4]:8 [E3 G3 Bb3]:8 "
     "| [D3 F3 A3]:16 | [D3 G3 Bb3]:8 [E3 G3 C4]:8 | [D3 F3 Bb3]:8 [E3 G3 C4]:8 | [F3 A3 C4]:12 r:4 |"},
    {"Bass", 32, 96, 64, 72,
     "| r:1 F2:7 C3:4 F2:4 | A2:8 E2:8 | Bb2:8 F2:8 | C3:6 C3:2 G2:4 E2:4 "
     "| D2:8 A2:8 | G2:8 C3:8 | Bb2:8 C3:8 | F2:12 r:4 |"},
    {"Cello", 42, 80, 50, 56,
     "| r:16 | r:16 | r:8 D4:4 C4:4 | E4:8 G4:4 F4:4 "
     "| F4:8 E4:4 D4:4 | D4:4 C4:4 Bb3:4 C4:4 | D4:8 E4:8 | F4:12 r:4 |"},
    {"Flute", 73, 76, 76, 48,
     "| r:16 | r:16 | r:16 | r:16 "
     "| A4:3 C5:1 D5:4 C5:2 A4:2 F4:4 | Bb4:4 A4:2 G4:2 E4:4 G4:4 "
     "| F4:2 G4:2 A4:4 Bb4:2 A4:2 G4:4 | F4:12 r:4 |"},
};

// Exits with status 1. Callers rely on it not returning: they go on to index and convert what they
// have just checked.
[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "assetgen: melody: %s\n", why.c_str());
  std::exit(1);
}

// Bb3 gives 11 for B, 10 after the flat, then 12 * (3 + 1) + 10 = 58; C4 gives 60. Octaves change
// at C, so A4 (69) lies above C4 although A comes first in the table.
std::uint8_t MidiNote(const std::string& name) {
  static const int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') fail("bad note " + name);
  int semitone = kSemitones[name[0] - 'A'];
  std::size_t i = 1;
  if (name[i] == 'b') {
    --semitone;
    ++i;
  } else if (name[i] == '#') {
    ++semitone;
    ++i;
  }
  const int octave = std::atoi(name.c_str() + i);
  const int note = 12 * (octave + 1) + semitone;
  if (note < 0 || note > 127) fail("note out of range " + name);
  return static_cast<std::uint8_t>(note);
}

MidiEvent ChannelMessage(std::uint32_t tick, std::uint8_t status, std::uint8_t a, std::uint8_t b) {
  return {tick, {status, a, b}};
}

MidiTrack PartTrack(const Part& part, std::uint8_t channel) {
  MidiTrack track;
  track.end_tick = kEndTick;
  const std::string name = part.name;
  // A track name meta event: FF 03, a length, the text. The length is a variable-length number
  // that fits one byte only up to 127 characters.
  MidiEvent title{0, {0xFF, 0x03, static_cast<std::uint8_t>(name.size())}};
  title.bytes.insert(title.bytes.end(), name.begin(), name.end());
  track.events.push_back(title);
  // A program change carries a single data byte, so it can't go through ChannelMessage, which
  // always writes two.
  track.events.push_back({0, {static_cast<std::uint8_t>(0xC0 | channel), part.program}});
  // Controllers 7, 10 and 91 are volume, pan and reverb. They sit at tick 0, ahead of the earliest
  // possible note at tick 384.
  track.events.push_back(ChannelMessage(0, 0xB0 | channel, 7, part.volume));
  track.events.push_back(ChannelMessage(0, 0xB0 | channel, 10, part.pan));
  track.events.push_back(ChannelMessage(0, 0xB0 | channel, 91, 48));  // a little hall

  std::istringstream words(part.notes);
  std::uint32_t position = 0;  // in sixteenths
  std::uint32_t bar_start = 0;
  bool first_bar = true;
  for (std::string word; words >> word;) {
    if (word == "|") {
      // The opening "|" has no bar before it to measure; every later one, the closing one
      // included, checks the bar it ends.
      if (!first_bar && position - bar_start != kSixteenthsPerBar)
        fail(name + ": a bar of " + std::to_string(position - bar_start) + " sixteenths at " +
             std::to_string(bar_start));
      first_bar = false;
      bar_start = position;
      continue;
    }
    // A chord's notes come as separate words: "[F3", "A3", "C4]:15".
    std::vector<std::string> pitches;
    // Both branches leave the pitches in the list and only ":LENGTH" in word. "[F3 A3 C4]:15"
    // becomes F3, A3, C4 and ":15".
    if (word.front() == '[') {
      word.erase(0, 1);
      while (word.find(']') == std::string::npos) {
        pitches.push_back(word);
        if (!(words >> word)) fail(name + ": an open chord");
      }
      const std::size_t close = word.find(']');
      pitches.push_back(word.substr(0, close));
      word.erase(0, close + 1);
    } else {
      const std::size_t colon = word.find(':');
      pitches.push_back(word.substr(0, colon));
      // Without a colon this empties word, and the length check below reports it.
      word.erase(0, colon);
    }
    if (word.size() < 2 || word[0] != ':') fail(name + ": no length in " + word);
    const std::uint32_t length = static_cast<std::uint32_t>(std::atoi(word.c_str() + 1));
    // atoi also gives 0 for text that isn't a number, so that ends here too.
    if (length == 0) fail(name + ": a length of 0");
    // A rest adds no events and only moves the position on.
    if (pitches.size() != 1 || pitches[0] != "r") {
      for (const std::string& pitch : pitches) {
        const std::uint8_t note = MidiNote(pitch);
        track.events.push_back(ChannelMessage(position * kSixteenth, 0x90 | channel, note, part.velocity));
        // Each note's end is stored right after its start, so a chord's events are not in tick
        // order: F3 at sixteenth 1 for 15 ends at tick 6144, yet is followed by A3 starting at
        // 384. A repeated pitch still has its old end listed before its new start.
        track.events.push_back(ChannelMessage((position + length) * kSixteenth, 0x80 | channel, note, 0));
      }
    }
    position += length;
  }
  // The bar checks alone would accept a part with a whole bar missing, or notes after the last
  // "|".
  if (position != kBars * kSixteenthsPerBar) fail(name + ": the part is " + std::to_string(position) + " sixteenths");
  return track;
}

MidiTrack ConductorTrack() {
  MidiTrack track;
  track.end_tick = kEndTick;
  // The denominator is stored as a power of two, so 2 means quarters; then 24 MIDI clocks per
  // click and 8 thirty-seconds per quarter note.
  track.events.push_back({0, {0xFF, 0x58, 0x04, 4, 2, 24, 8}});  // 4/4
  // The tempo is 24 bits, high byte first: 720409 is 0A FE 19. The casts keep the low byte of each
  // shifted value.
  track.events.push_back(
      {0,
       {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(kQuarterMicroseconds >> 16),
        static_cast<std::uint8_t>(kQuarterMicroseconds >> 8), static_cast<std::uint8_t>(kQuarterMicroseconds)}});
  return track;
}

}  // namespace

std::vector<std::uint8_t> RenderMelody() {
  std::vector<MidiTrack> tracks = {ConductorTrack()};
  std::uint8_t channel = 0;
  for (const Part& part : kParts) tracks.push_back(PartTrack(part, channel++));
  return EncodeSmf(tracks, kDivision);
}

}  // namespace assetgen
