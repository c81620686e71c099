/*
 * Turns tracks of absolute ticks into MIDI file bytes. EncodeTrack sorts a copy of the events and
 * stores each tick as the distance from the one before. EncodeSmf writes the header and appends
 * the chunks in the order given.
 */
#include "assetgen/smf_writer.h"

#include <algorithm>

#include "formats/smf.h"

namespace assetgen {
namespace {

// An event must hold at least one byte. A note-on with velocity 0, such as 90 3C 00, counts as a
// note-off.
bool IsNoteOff(const MidiEvent& e) {
  const std::uint8_t kind = e.bytes[0] & 0xF0u;
  return kind == 0x80u || (kind == 0x90u && e.bytes.size() == 3 && e.bytes[2] == 0);
}

std::vector<std::uint8_t> EncodeTrack(const MidiTrack& track) {
  std::vector<MidiEvent> events = track.events;
  std::stable_sort(events.begin(), events.end(), [](const MidiEvent& a, const MidiEvent& b) {
    if (a.tick != b.tick) return a.tick < b.tick;
    return IsNoteOff(a) && !IsNoteOff(b);
  });
  belvo::formats::ByteWriter body;
  std::uint32_t now = 0;
  for (const MidiEvent& e : events) {
    belvo::formats::WriteQuantity(body, e.tick - now);
    now = e.tick;
    body.Append(e.bytes);
  }
  // end_tick must not precede the last event, as the unsigned difference would wrap.
  belvo::formats::WriteQuantity(body, track.end_tick - now);
  body.Append(std::vector<std::uint8_t>{0xFF, 0x2F, 0x00});

  belvo::formats::ByteWriter chunk;
  chunk.Text("MTrk");
  chunk.U32Be(static_cast<std::uint32_t>(body.Size()));
  chunk.Append(body.Bytes());
  return chunk.Take();
}

}  // namespace

std::vector<std::uint8_t> EncodeSmf(const std::vector<MidiTrack>& tracks, std::uint16_t division) {
  belvo::formats::ByteWriter out;
  out.Text("MThd");
  out.U32Be(6);
  out.U16Be(1);
  out.U16Be(static_cast<std::uint16_t>(tracks.size()));
  out.U16Be(division);
  for (const MidiTrack& track : tracks) out.Append(EncodeTrack(track));
  return out.Take();
}

}  // namespace assetgen
