// Standard MIDI Files: the parser on good and damaged files, time through the
// tempo map, MCI positions, and the state a play starts from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/midi/midi_chase.h"
#include "audio/midi/midi_song.h"
#include "formats/smf.h"
#include "platform/smf_fixture.h"
#include "audio/midi/tempo_map.h"

namespace {

using namespace belvo::midi;
using namespace belvo::formats;
using namespace smf_fixture;

// Two tracks: tempo and meta in the first, a channel's events in the second.
Bytes TwoTracks() {
  // The deltas add up to 0, 0, 96 and 296, so this track sets the end of the file: the other one
  // stops at tick 100.
  Bytes conductor = Join({Delta(0),
                          Tempo(600000),
                          Delta(0),
                          {0xFF, 0x03, 0x04, 'T', 'e', 's', 't'},
                          Delta(96),
                          Tempo(300000),
                          Delta(200),
                          kEndOfTrack});
  // Deltas count from the event before, running status or not: the events land at ticks 0, 0, 10,
  // 15, 96, 96 and 100. The two bare data pairs take their status from the message just before
  // them, 0x91 and then 0x81.
  Bytes channel = Join({Delta(0),
                        {0xC1, 5},  // program 5
                        Delta(0),
                        {0xF0, 0x04, 0x7E, 0x7F, 0x09, 0xF7},  // a whole sysex message
                        Delta(10),
                        {0x91, 60, 100},  // note on
                        Delta(5),
                        {62, 90},  // running status: another note on
                        Delta(81),
                        {0x81, 60, 0},  // at 96, with the tempo change
                        Delta(0),
                        {62, 0},  // running status again
                        Delta(4),
                        {0xE1, 0x00, 0x50},  // pitch bend
                        Delta(0),
                        kEndOfTrack});
  return Join({Header(1, 2, 96), Track(conductor), Track(channel)});
}

TEST(SmfFile, MergesTheTracksInTimeWithTheirTempoMap) {
  SmfParse parsed = ParseSmf(TwoTracks());
  ASSERT_TRUE(parsed.file) << parsed.error;
  const SmfFile& file = *parsed.file;
  EXPECT_EQ(file.format, 1);
  EXPECT_EQ(file.tracks, 2);
  EXPECT_EQ(file.division, 96);
  EXPECT_EQ(file.end_tick, 296u) << "the later of the two ends";

  // Flattening the events to plain integers lets one comparison check order, ticks and data
  // together. The tempo changes and the track name are absent from the list, and the
  // running-status notes appear with their status filled in.
  std::vector<std::vector<int>> events;  // tick, status, data1, data2
  for (const MidiEvent& e : file.events) events.push_back({int(e.tick), e.status, e.data1, e.data2});
  EXPECT_EQ(events, (std::vector<std::vector<int>>{{0, 0xC1, 5, 0},
                                                   {0, 0xF0, 0, 0},
                                                   {10, 0x91, 60, 100},
                                                   {15, 0x91, 62, 90},
                                                   {96, 0x81, 60, 0},
                                                   {96, 0x81, 62, 0},
                                                   {100, 0xE1, 0, 0x50}}));
  // The sysex bytes are reached through the file, not the event, whose two data fields stay 0. The
  // length byte 0x04 counted the closing F7, so three bytes remain.
  EXPECT_EQ(std::vector<uint8_t>(file.SysExOf(file.events[1]).begin(), file.SysExOf(file.events[1]).end()),
            (std::vector<uint8_t>{0x7E, 0x7F, 0x09}))
      << "without F0 and F7";
  ASSERT_EQ(file.tempos.size(), 2u);
  EXPECT_EQ(file.tempos[0].tick, 0u);
  EXPECT_EQ(file.tempos[0].microseconds_per_quarter, 600000u);
  EXPECT_EQ(file.tempos[1].tick, 96u);
  EXPECT_EQ(file.tempos[1].microseconds_per_quarter, 300000u);
}

TEST(SmfFile, RefusesDamagedFilesWithAReason) {
  // A sound track for the cases whose fault lies in the header or the track count, so that nothing
  // else can be the reason for the refusal.
  const Bytes good_track = Track(Join({Delta(0), {0x90, 60, 100}, Delta(10), kEndOfTrack}));
  // Wraps raw event bytes in a sound header and a chunk of the right length, so the fault lies in
  // the events themselves.
  auto one_track = [](const Bytes& events) { return Join({Header(0, 1, 96), Track(events)}); };
  struct Case {
    const char* what;
    Bytes bytes;
    // A piece of the expected message, searched for and not compared whole, so the wording around
    // it may change.
    const char* says;
  };
  // In the SMPTE divisions the high byte is a negative frame rate and the low byte the ticks a
  // frame: 0xE950 is -23 with 80 ticks, 0xE700 is -25 with 0. Elsewhere one number breaks a rule:
  // a sysex length of 0x10 asks for 16 bytes where 2 remain, 0x81 promises another length byte
  // that does not come, and four 0xFF bytes make a delta time run into a fifth.
  const Case cases[] = {
      {"an empty file", {}, "MThd"},
      {"a WAVE file", Join({Chunk("RIFF", {'W', 'A', 'V', 'E'})}), "MThd"},
      {"a truncated header", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0}, "inside the MThd"},
      {"a header shorter than 6 bytes", Chunk("MThd", {0, 0, 0, 1}), "shorter than 6"},
      {"no tracks", Join({Header(1, 0, 96)}), "no tracks"},
      {"format 2", Join({Header(2, 1, 96), good_track}), "format 2"},
      {"format 0 with two tracks", Join({Header(0, 2, 96), good_track, good_track}), "format 0"},
      {"division 0", Join({Header(0, 1, 0), good_track}), "division"},
      {"SMPTE at 23 frames", Join({Header(0, 1, 0xE950), good_track}), "division"},
      {"SMPTE with 0 ticks a frame", Join({Header(0, 1, 0xE700), good_track}), "division"},
      {"fewer tracks than announced", Join({Header(1, 2, 96), good_track}), "holds 1"},
      {"a cut chunk header", Join({Header(0, 1, 96), Bytes{'M', 'T', 'r', 'k', 0}}), "chunk header"},
      {"a data byte with no running status", one_track({0x00, 0x3C, 0x64}), "no running status"},
      {"running status after a meta event",
       one_track(Join({Delta(0), {0x90, 60, 100}, Delta(0), {0xFF, 0x01, 0x00}, Delta(0), {62, 100}})),
       "no running status"},
      {"a channel message cut short", one_track({0x00, 0x90, 0x3C}), "inside a channel message"},
      {"a data byte of 128", one_track({0x00, 0x90, 0x3C, 0x80}), "128 or more"},
      {"a sysex length past the end", one_track({0x00, 0xF0, 0x10, 0x7E, 0xF7}), "sysex length"},
      {"a sysex length cut off", one_track({0x00, 0xF0, 0x81}), "sysex length"},
      {"a meta length past the end", one_track({0x00, 0xFF, 0x01, 0x05, 'a'}), "meta event's length"},
      {"a meta event cut after its status", one_track({0x00, 0xFF}), "inside a meta event"},
      {"a delta time of 5 bytes", one_track({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x90, 60, 100}), "delta time"},
      {"a delta time with nothing after it", one_track({0x00, 0x90, 60, 100, 0x10}), "after a delta time"},
      {"a tempo of 2 bytes", one_track({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}), "tempo event of 2 bytes"},
      {"a tempo of 0", one_track(Join({Delta(0), Tempo(0)})), "tempo of 0"},
      {"a system message", one_track({0x00, 0xF2, 0x00, 0x00}), "system message"},
  };
  for (const Case& c : cases) {
    SmfParse parsed = ParseSmf(c.bytes);
    EXPECT_FALSE(parsed.file) << c.what;
    EXPECT_NE(parsed.error, "") << c.what;
    EXPECT_NE(parsed.error.find(c.says), std::string::npos) << c.what << ": " << parsed.error;
  }
  // A track length past the end: the chunk holds its 4 bytes but claims 9.
  Bytes past_end = Join({Header(0, 1, 96), Chunk("MTrk", {0, 0xFF, 0x2F, 0})});
  // The size of the header skips to the track chunk, whose 4-byte tag is followed by a big-endian
  // length. Offset 7 is that length's low byte, so the claim goes from 4 to 9 while the data stays
  // as it was.
  past_end[Header(0, 1, 96).size() + 7] = 9;
  SmfParse parsed = ParseSmf(past_end);
  EXPECT_FALSE(parsed.file);
  EXPECT_NE(parsed.error.find("past the end"), std::string::npos) << parsed.error;
}

TEST(SmfFile, EveryTruncationOfAGoodFileIsRefused) {
  const Bytes whole = TwoTracks();
  // The uncut file has to parse first; otherwise the refusals below would prove nothing about the
  // cutting.
  ASSERT_TRUE(ParseSmf(whole).file);
  // Starts with no bytes at all and stops one short of the whole file. Even the last cut is an
  // error, because the second track's stated length then reaches past the end.
  for (size_t length = 0; length < whole.size(); ++length) {
    SmfParse parsed = ParseSmf(std::span<const uint8_t>(whole.data(), length));
    EXPECT_FALSE(parsed.file) << "cut at " << length;
    EXPECT_NE(parsed.error, "") << "cut at " << length;
  }
}

// Any byte of a good file replaced: refused or read, never read outside the
// bytes (ASan watches), and what is read holds together.
TEST(SmfFile, SurvivesEverySingleByteCorruption) {
  const Bytes whole = TwoTracks();
  for (size_t at = 0; at < whole.size(); ++at) {
    // Values at the edges of the format: 0x7F is the largest data byte, 0x80 the smallest byte
    // with the top bit set, which marks a status or a continued length, 0xF0 starts a sysex and
    // 0xFF a meta event.
    for (uint8_t value : {uint8_t{0x00}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xF0}, uint8_t{0xFF}}) {
      // A fresh copy for each value keeps the damage to a single byte.
      Bytes damaged = whole;
      damaged[at] = value;
      SmfParse parsed = ParseSmf(damaged);
      // Either outcome is accepted, since many replacements still leave a readable file, such as a
      // changed velocity. A refusal must carry a reason.
      if (!parsed.file) {
        EXPECT_NE(parsed.error, "");
        continue;
      }
      for (const MidiEvent& e : parsed.file->events) {
        ASSERT_LE(e.tick, parsed.file->end_tick) << "byte " << at << " = " << int(value);
        // Widening to 64 bits before the addition keeps a large offset and length from wrapping
        // round to a small sum that would pass.
        ASSERT_LE(uint64_t{e.sysex_offset} + e.sysex_length, parsed.file->sysex_bytes.size());
      }
    }
  }
}

TEST(SmfFile, AcceptsWhatPlayersAccept) {
  struct Case {
    const char* what;
    Bytes bytes;
    size_t events;
    uint64_t end_tick;
  };
  // With one note in the file, the event count shows at once whether something that should be
  // skipped was taken for an event.
  const Bytes note = {0x90, 60, 100};
  // Without an end-of-track event the end is the tick of the last event, 3 + 5 = 8. The longer
  // header has 8 bytes, of which the first 6 are read as usual. The F0 packet with no closing F7
  // and the F7 packet after it count for no events, so just the note at tick 1 is left.
  const Case cases[] = {
      {"a chunk of an unknown kind before the track",
       Join({Header(0, 1, 96), Chunk("XFIH", {1, 2, 3}), Track(Join({Delta(0), note, Delta(7), kEndOfTrack}))}), 1, 7},
      {"bytes after the end of the track",
       Join({Header(0, 1, 96), Track(Join({Delta(0), note, Delta(7), kEndOfTrack, {0x00, 0x90}}))}), 1, 7},
      {"no end-of-track event", Join({Header(0, 1, 96), Track(Join({Delta(3), note, Delta(5), {0x80, 60, 0}}))}), 2, 8},
      {"a longer header", Join({Chunk("MThd", {0, 0, 0, 1, 0, 96, 0xAA, 0xBB}), Track(Join({Delta(0), note}))}), 1, 0},
      {"a split sysex and an escape, skipped",
       Join({Header(0, 1, 96), Track(Join({Delta(0),
                                           {0xF0, 0x02, 0x7E, 0x7F},
                                           Delta(0),
                                           {0xF7, 0x02, 0x09, 0xF7},
                                           Delta(1),
                                           note,
                                           Delta(0),
                                           kEndOfTrack}))}),
       1, 1},
      {"SMPTE timing at 29.97 frames", Join({Header(0, 1, 0xE350), Track(Join({Delta(0), note}))}), 1, 0},
  };
  for (const Case& c : cases) {
    SmfParse parsed = ParseSmf(c.bytes);
    // An assertion and not an expectation, because the lines below read the file and need it to be
    // there.
    ASSERT_TRUE(parsed.file) << c.what << ": " << parsed.error;
    EXPECT_EQ(parsed.file->events.size(), c.events) << c.what;
    EXPECT_EQ(parsed.file->end_tick, c.end_tick) << c.what;
  }
}

TEST(TempoMap, TicksBecomeTimeThroughEachTempo) {
  // 500000 us a quarter until tick 96, then 250000; a second change at 192.
  TempoMap map(96, {{96, 250000}, {192, 1000000}});
  EXPECT_EQ(map.MicrosecondsAt(0), 0);
  EXPECT_EQ(map.MicrosecondsAt(48), 250000) << "the default tempo before the first change";
  EXPECT_EQ(map.MicrosecondsAt(96), 500000);
  EXPECT_EQ(map.MicrosecondsAt(144), 625000);
  EXPECT_EQ(map.MicrosecondsAt(192), 750000);
  EXPECT_EQ(map.MicrosecondsAt(288), 1750000);
  // From 250000 us to 625000 us, a span that crosses the tempo change at tick 96.
  EXPECT_EQ(map.MillisecondsBetween(48, 144), 375);
  EXPECT_EQ(map.FramesBetween(0, 96, 44100), 22050);
  EXPECT_EQ(map.FramesBetween(96, 97, 44100), 115) << "2604.17 us rounds to 114.84 frames";
  // The ticks on both sides of each change must survive the trip to time and back. A rounding slip
  // at a boundary would turn 96 into 95 or 97.
  for (uint64_t tick : {0u, 1u, 95u, 96u, 97u, 191u, 192u, 250u}) EXPECT_EQ(map.TickAt(map.TimeAt(tick)), tick);
  // Times are counted in units finer than a microsecond, scale() of them to each. A tick lasts
  // about 2604 us here, so 10 us more does not reach tick 101.
  EXPECT_EQ(map.TickAt(map.TimeAt(100) + map.scale() * 10), 100u) << "10 us is within the tick";

  // The card's tune: 1536 ticks a quarter at 720409 us, sixteenths of 384 ticks.
  TempoMap tune(1536, {{0, 720409}});
  // 77 sixteenths of 384 ticks are 29568 ticks, or 19.25 quarters; times 720409 us that is
  // 13867873 us. The result is rounded to the nearest millisecond, not cut to 13867.
  EXPECT_EQ(tune.MillisecondsBetween(50 * 384, 127 * 384), 13868) << "13867.87 ms";
  EXPECT_EQ(tune.MillisecondsBetween(1 * 384, 127 * 384), 22693) << "22692.88 ms";
  EXPECT_EQ(tune.FramesBetween(50 * 384, 127 * 384, 44100), 611573) << "13.86787 s of frames";

  // SMPTE: 25 frames of 40 ticks is a millisecond a tick, tempo or not; 29 means 29.97.
  TempoMap smpte(static_cast<uint16_t>(0xE728), {{0, 250000}});
  EXPECT_EQ(smpte.MillisecondsBetween(0, 1000), 1000);
  // 0xE3 is -29 and there is one tick a frame. At 30000/1001 frames a second, 30 frames last 1.001
  // s, where exactly 29 a second would give about 1.034 s.
  TempoMap drop(static_cast<uint16_t>(0xE301), {});
  EXPECT_EQ(drop.MicrosecondsAt(30), 1001000);
}

TEST(MidiSong, PositionsAreSixteenthsOrMilliseconds) {
  struct Case {
    const char* what;
    Bytes bytes;
    uint32_t length;
    uint32_t position;
    uint64_t tick;
  };
  // A track holding nothing but its end, so the song's length has to come from the end tick and
  // not from a last note.
  auto ending_at = [](uint16_t division, uint32_t end) {
    return Join({Header(0, 1, division), Track(Join({Delta(end), kEndOfTrack}))});
  };
  // A sixteenth is a quarter of the division: 1536 / 4 = 384 ticks, and 49152 / 384 = 128. With 96
  // a sixteenth is 24 ticks, so an end at 25 reaches into the second. With 98 it is 24.5 ticks:
  // position 3 falls at 73.5 and becomes tick 74, since tick 73 would still lie in position 2.
  const Case cases[] = {
      {"the card's 1536 ticks a quarter", ending_at(1536, 49152), 128, 50, 19200},
      {"an end inside a sixteenth is rounded up", ending_at(96, 25), 2, 1, 24},
      {"a division that is not a multiple of 4", ending_at(98, 98), 4, 3, 74},
      {"SMPTE: milliseconds", ending_at(0xE728, 1500), 1500, 250, 250},
  };
  for (const Case& c : cases) {
    // value() throws if the parse failed, which fails the test here instead of handing an empty
    // file to the song.
    MidiSong song(ParseSmf(c.bytes).file.value());
    EXPECT_EQ(song.length(), c.length) << c.what;
    EXPECT_EQ(song.TickAt(c.position), c.tick) << c.what;
    // The way back has to agree with the way there, so a position turned into a tick and read
    // again does not drift.
    EXPECT_EQ(song.PositionAt(c.tick), c.position) << c.what;
  }
}

TEST(MidiChase, APlayStartsFromTheStateTheEarlierEventsLeft) {
  // The order matters as much as the values: bank 2 comes after the program change, so program 24
  // still belongs to bank 1, and the pan comes after the reset at the same tick, so it must
  // survive it.
  Bytes events = Join({
      Delta(0),  {0xB0, 0, 1},    // bank 1
      Delta(0),  {0xC0, 24},      // program 24 in bank 1
      Delta(0),  {0xB0, 7, 90},   // volume
      Delta(0),  {0xB0, 101, 0},  // RPN 0, pitch bend range...
      Delta(0),  {0xB0, 100, 0},
      Delta(0),  {0xB0, 6, 12},       // ...12 semitones
      Delta(0),  {0xB0, 0, 2},        // bank 2, for a later program change
      Delta(0),  {0x90, 60, 100},     // a note: never carried over
      Delta(0),  {0xE0, 0x10, 0x50},  // pitch bend
      Delta(0),  {0xC9, 3},           // drums: kit 3
      Delta(0),  {0xF0, 0x03, 0x41, 0x10, 0xF7},
      Delta(10), {0xB0, 1, 64},   // at 10: modulation
      Delta(0),  {0xD0, 33},      // channel pressure
      Delta(10), {0xB0, 121, 0},  // at 20: reset all controllers
      Delta(0),  {0xB0, 10, 30},  // pan, after the reset
      Delta(0),  kEndOfTrack,
  });
  SmfFile file = ParseSmf(Join({Header(0, 1, 96), Track(events)})).file.value();
  using M = ChannelMessage;
  // Empty although many events stand at tick 0: the chase covers what lies before the tick, and
  // events on the tick itself are left to the play.
  const std::vector<M> at_zero = {};
  // The order is part of what is checked. Bank 1 has to precede the program change that used it,
  // and bank 2 follows so that a later program change finds it. The note at tick 0 is missing on
  // purpose.
  const std::vector<M> at_ten = {
      {0xB0, 0, 1},       {0xC0, 24, 0},  {0xB0, 0, 2},   // the program's bank, then the new bank
      {0xB0, 7, 90},                                      // controllers
      {0xB0, 101, 0},     {0xB0, 100, 0}, {0xB0, 6, 12},  // the pitch bend range
      {0xB0, 101, 0},     {0xB0, 100, 0},                 // the selection as left
      {0xE0, 0x10, 0x50},                                 // pitch bend
      {0xC9, 3, 0},                                       // the drum channel's kit
  };
  std::vector<M> at_twenty = at_ten;
  // Modulation is controller 1, so it goes before volume, controller 7, right after the three bank
  // and program messages.
  at_twenty.insert(at_twenty.begin() + 3, M{0xB0, 1, 64});
  // Index 11 counts the message just inserted, so the two insertions cannot change places. It puts
  // the pressure after channel 0's pitch bend and before the drum channel.
  at_twenty.insert(at_twenty.begin() + 11, M{0xD0, 33, 0});
  // The reset at tick 20 drops modulation, channel pressure and pitch bend, so no message for them
  // is left. The range of 12 semitones is still set, but the selection afterwards is 127/127,
  // which selects no parameter.
  std::vector<M> at_end = {
      {0xB0, 0, 1},     {0xC0, 24, 0},    {0xB0, 0, 2},
      {0xB0, 7, 90},    {0xB0, 10, 30},                   // the reset kept bank and volume
      {0xB0, 101, 0},   {0xB0, 100, 0},   {0xB0, 6, 12},  // values outlive a reset
      {0xB0, 101, 127}, {0xB0, 100, 127},                 // its selection does not
      {0xC9, 3, 0},
  };
  struct Case {
    uint64_t tick;
    const std::vector<M>* messages;
    size_t sysex;
  };
  // The reset stands at tick 20, so 20 still shows the state before it and 21 the state after.
  // Sysex messages are gathered apart from the channel messages, one from tick 10 on.
  const Case cases[] = {{0, &at_zero, 0}, {10, &at_ten, 1}, {20, &at_twenty, 1}, {21, &at_end, 1}};
  for (const Case& c : cases) {
    Chase chase = ChaseTo(file, c.tick);
    EXPECT_EQ(chase.messages, *c.messages) << "at tick " << c.tick;
    EXPECT_EQ(chase.sysex.size(), c.sysex) << "at tick " << c.tick;
  }
}

}  // namespace
