// Standard MIDI Files built byte by byte for the tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "formats/byte_writer.h"
#include "formats/smf.h"

namespace smf_fixture {

using Bytes = std::vector<uint8_t>;

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

inline Bytes Chunk(const char* id, const Bytes& body) {
  belvo::formats::ByteWriter out;
  out.Text(std::string_view(id, 4));
  out.U32Be(static_cast<uint32_t>(body.size()));
  out.Append(body);
  return out.Take();
}

inline Bytes Header(uint16_t format, uint16_t tracks, uint16_t division) {
  belvo::formats::ByteWriter body;
  body.U16Be(format);
  body.U16Be(tracks);
  body.U16Be(division);
  return Chunk("MThd", body.Bytes());
}

inline Bytes Track(const Bytes& events) { return Chunk("MTrk", events); }

// A delta time as a variable-length quantity.
inline Bytes Delta(uint32_t ticks) {
  belvo::formats::ByteWriter out;
  belvo::formats::WriteQuantity(out, ticks);
  return out.Take();
}

inline Bytes Tempo(uint32_t microseconds_per_quarter) {
  return {0xFF,
          0x51,
          0x03,
          static_cast<uint8_t>(microseconds_per_quarter >> 16),
          static_cast<uint8_t>(microseconds_per_quarter >> 8),
          static_cast<uint8_t>(microseconds_per_quarter)};
}

inline const Bytes kEndOfTrack = {0xFF, 0x2F, 0x00};

// A format 1 tune like the card's, shortened: a tempo track, then one
// channel of notes; `sixteenths` notes of a sixteenth each at `division`.
inline Bytes LoopTune(uint16_t division, uint32_t tempo, int sixteenths) {
  const uint32_t sixteenth = division / 4;
  Bytes tempo_track = Join({Delta(0), Tempo(tempo), Delta(sixteenth * sixteenths), kEndOfTrack});
  Bytes notes = Join({Delta(0), {0xC0, 10}, Delta(0), {0xB0, 7, 100}});
  for (int i = 0; i < sixteenths; ++i) {
    uint8_t key = static_cast<uint8_t>(60 + i % 12);
    notes = Join({notes, Delta(0), {0x90, key, 90}, Delta(sixteenth), {0x80, key, 0}});
  }
  notes = Join({notes, Delta(0), kEndOfTrack});
  return Join({Header(1, 2, division), Track(tempo_track), Track(notes)});
}

}  // namespace smf_fixture
