// Standard MIDI Files built byte by byte for the tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace smf_fixture {

using Bytes = std::vector<uint8_t>;

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

inline Bytes Chunk(const char* id, const Bytes& body) {
  Bytes out(id, id + 4);
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(body.size() >> shift));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

inline Bytes Header(uint16_t format, uint16_t tracks, uint16_t division) {
  return Chunk("MThd",
               {static_cast<uint8_t>(format >> 8), static_cast<uint8_t>(format), static_cast<uint8_t>(tracks >> 8),
                static_cast<uint8_t>(tracks), static_cast<uint8_t>(division >> 8), static_cast<uint8_t>(division)});
}

inline Bytes Track(const Bytes& events) { return Chunk("MTrk", events); }

// A delta time as a variable-length quantity.
inline Bytes Delta(uint32_t ticks) {
  Bytes out{static_cast<uint8_t>(ticks & 0x7F)};
  while (ticks >>= 7) out.insert(out.begin(), static_cast<uint8_t>(0x80 | (ticks & 0x7F)));
  return out;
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
