#include "assetgen/smf_writer.h"

#include <algorithm>

namespace assetgen {
namespace {

void put_u16be(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void put_u32be(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put_u16be(out, v >> 16);
  put_u16be(out, v & 0xFFFFu);
}

// Seven bits a byte, most significant first, the high bit on all but the last.
void put_variable(std::vector<std::uint8_t>& out, std::uint32_t v) {
  std::uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = static_cast<std::uint8_t>(v & 0x7Fu);
    v >>= 7;
  } while (v != 0);
  while (n > 1) out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80u));
  out.push_back(groups[0]);
}

bool is_note_off(const MidiEvent& e) {
  const std::uint8_t kind = e.bytes[0] & 0xF0u;
  return kind == 0x80u || (kind == 0x90u && e.bytes.size() == 3 && e.bytes[2] == 0);
}

std::vector<std::uint8_t> encode_track(const MidiTrack& track) {
  std::vector<MidiEvent> events = track.events;
  std::stable_sort(events.begin(), events.end(), [](const MidiEvent& a, const MidiEvent& b) {
    if (a.tick != b.tick) return a.tick < b.tick;
    return is_note_off(a) && !is_note_off(b);
  });
  std::vector<std::uint8_t> body;
  std::uint32_t now = 0;
  for (const MidiEvent& e : events) {
    put_variable(body, e.tick - now);
    now = e.tick;
    body.insert(body.end(), e.bytes.begin(), e.bytes.end());
  }
  put_variable(body, track.end_tick - now);
  body.insert(body.end(), {0xFF, 0x2F, 0x00});

  std::vector<std::uint8_t> chunk = {'M', 'T', 'r', 'k'};
  put_u32be(chunk, static_cast<std::uint32_t>(body.size()));
  chunk.insert(chunk.end(), body.begin(), body.end());
  return chunk;
}

}  // namespace

std::vector<std::uint8_t> encode_smf(const std::vector<MidiTrack>& tracks, std::uint16_t division) {
  std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd'};
  put_u32be(out, 6);
  put_u16be(out, 1);
  put_u16be(out, static_cast<std::uint32_t>(tracks.size()));
  put_u16be(out, division);
  for (const MidiTrack& track : tracks) {
    const std::vector<std::uint8_t> chunk = encode_track(track);
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

}  // namespace assetgen
