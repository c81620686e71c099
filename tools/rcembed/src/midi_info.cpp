/*
 * Reads a MIDI file chunk by chunk and follows every event of each track to find where the track
 * ends. parse_midi handles the header and chunk bounds, then gives each MTrk chunk to a fresh
 * TrackParser. That parser adds up delta times and appends tempo and time-signature events
 * straight to the shared MidiInfo, while the end tick comes back through the MidiTrack. Errors
 * travel up as strings, empty on success, until parse_midi turns one into a failed result. The
 * track count in the header is stored as read and not compared with the tracks found.
 */
#include "rcembed/src/midi_info.h"

#include <optional>
#include <string>

namespace rcembed {
namespace {

constexpr std::uint8_t kMetaEvent = 0xFF;
constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
constexpr std::uint8_t kMetaTempo = 0x51;
constexpr std::uint8_t kMetaTimeSignature = 0x58;

// Reads four bytes of id without checking, so callers must make sure they are there; both do so by
// asking for 8 bytes first.
bool chunk_id_is(ByteSpan id, const char* expected) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (id[i] != static_cast<std::uint8_t>(expected[i])) return false;
  }
  return true;
}

enum class VlqStatus { ok, truncated, too_long };

// A variable-length quantity: 7 bits a byte, high bit set on all but the last,
// at most 4 bytes.
VlqStatus read_vlq(ByteReader& in, std::uint32_t& value) {
  value = 0;
  for (int i = 0; i < 4; ++i) {
    if (in.at_end()) return VlqStatus::truncated;
    std::uint8_t byte = in.u8();
    // Each byte shifts the earlier ones up by 7 bits: 81 48 gives 1 * 128 + 72 = 200. Four bytes
    // fill at most 28 bits, so the value cannot overflow.
    value = value << 7 | (byte & 0x7F);
    if ((byte & 0x80) == 0) return VlqStatus::ok;
  }
  // Reached when the fourth byte still has its high bit set.
  return VlqStatus::too_long;
}

std::size_t channel_data_bytes(std::uint8_t status) {
  std::uint8_t kind = status & 0xF0;
  // Program change (Cn) and channel pressure (Dn) carry one data byte; the other channel messages
  // carry two.
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// Parses a single track's data. The reader covers only that chunk, so no event can run into the
// next one. An instance is good for one run, since the reader is not rewound, and the MidiInfo it
// refers to must outlive it.
class TrackParser {
 public:
  TrackParser(ByteSpan chunk, std::size_t chunk_offset, std::size_t number, MidiInfo& info)
      : in_(chunk), base_(chunk_offset), number_(number), info_(info) {}

  // Empty on success.
  std::string run(MidiTrack& track) {
    // Ticks are absolute, the sum of all deltas so far, and 64 bits wide because many 28-bit
    // deltas can exceed 32 bits.
    std::uint64_t tick = 0;
    std::uint8_t running_status = 0;
    while (!in_.at_end()) {
      std::uint32_t delta = 0;
      if (std::string why = vlq("a delta time", delta); !why.empty()) return fail(why);
      tick += delta;
      std::size_t at = in_.offset();
      if (in_.at_end()) return fail("file ends after a delta time, before its event");
      std::uint8_t status = in_.u8();
      // A byte below 128 cannot be a status, so the event reuses the last channel status. In 90 3C
      // 40 00 3E 40 the 00 is a delta, and 3E then starts a second event with status 90.
      if (status < 0x80) {
        if (running_status == 0) {
          return fail("data byte " + std::to_string(status) + " at " + where(at) + " with no running status");
        }
        status = running_status;
        in_.seek(at);  // that byte was the event's first data byte
      }
      if (status == kMetaEvent) {
        // Meta and sysex events cancel running status, so the next event must bring its own status
        // byte; 0 stands for none.
        running_status = 0;
        if (in_.at_end()) return fail("file ends inside a meta event at " + where(at));
        std::uint8_t type = in_.u8();
        std::uint32_t length = 0;
        if (std::string why = vlq("the length of a meta event", length); !why.empty()) return fail(why);
        if (!in_.has(length)) return fail(truncated("meta event", at, length));
        ByteSpan data = in_.take(length);
        // Runs before the end-of-track handling below, so an end-of-track event that carries data
        // is rejected first.
        if (std::string why = meta_event(type, data, tick); !why.empty()) return fail(why + " at " + where(at));
        if (type == kMetaEndOfTrack) {
          // The track must end exactly at this event; the one successful way out of the loop is
          // just below.
          if (!in_.at_end()) {
            return fail(std::to_string(in_.remaining()) + " bytes follow the end-of-track event");
          }
          track.end_tick = tick;
          return {};
        }
      } else if (status == 0xF0 || status == 0xF7) {
        running_status = 0;
        std::uint32_t length = 0;
        if (std::string why = vlq("the length of a sysex event", length); !why.empty()) return fail(why);
        if (!in_.has(length)) return fail(truncated("sysex event", at, length));
        in_.skip(length);
      } else if (status >= 0xF1) {
        // F0, F7 and FF were dealt with above, so this leaves F1 to F6 and F8 to FE.
        return fail("system message " + std::to_string(status) + " at " + where(at) + " cannot appear in a MIDI file");
      } else {
        // Only channel events set the running status, and a reused status simply stores itself
        // again.
        running_status = status;
        std::size_t count = channel_data_bytes(status);
        if (!in_.has(count)) return fail("file ends inside a channel event at " + where(at));
        for (std::size_t i = 0; i < count; ++i) {
          // A high bit here means a status byte stands where data belongs, as when an event is cut
          // short.
          if (in_.u8() >= 0x80) return fail("channel event at " + where(at) + " has a data byte of 128 or more");
        }
      }
    }
    // The chunk ran out between events; an empty track chunk ends up here as well.
    return fail("has no end-of-track event");
  }

 private:
  // Offsets inside the reader count from the track's data; adding the base makes messages give
  // positions in the whole file.
  std::string where(std::size_t offset) const { return "byte " + std::to_string(base_ + offset); }

  // Empty on success, else why the quantity cannot be read.
  std::string vlq(const std::string& what, std::uint32_t& value) {
    std::size_t at = in_.offset();
    switch (read_vlq(in_, value)) {
      case VlqStatus::ok:
        return {};
      case VlqStatus::truncated:
        return "file ends inside " + what + " at " + where(at);
      case VlqStatus::too_long:
        return what + " at " + where(at) + " is longer than 4 bytes";
    }
    return {};
  }

  std::string fail(const std::string& why) const { return "track " + std::to_string(number_) + ": " + why; }

  std::string truncated(const char* what, std::size_t at, std::uint32_t length) const {
    // Call this before the data is taken, so that the remaining count is the one the length failed
    // against.
    return std::string("file ends inside a ") + what + " at " + where(at) + ": its length is " +
           std::to_string(length) + ", " + std::to_string(in_.remaining()) + " bytes remain in the track";
  }

  std::string meta_event(std::uint8_t type, ByteSpan data, std::uint64_t tick) {
    if (type == kMetaEndOfTrack && !data.empty()) return "end-of-track event has length " + std::to_string(data.size());
    if (type == kMetaTempo) {
      if (data.size() != 3) return "tempo event has length " + std::to_string(data.size()) + ", not 3";
      // Three bytes, highest first: 07 A1 20 is 500000 microseconds per quarter note, or 120
      // quarter notes a minute.
      std::uint32_t value = std::uint32_t{data[0]} << 16 | std::uint32_t{data[1]} << 8 | data[2];
      info_.tempos.push_back({number_, tick, value});
    }
    if (type == kMetaTimeSignature) {
      if (data.size() != 4) return "time signature event has length " + std::to_string(data.size()) + ", not 4";
      // Only the numerator and the denominator's exponent are kept: 06 03 means 6/8. The last two
      // bytes are dropped.
      info_.time_signatures.push_back({number_, data[0], data[1]});
    }
    return {};
  }

  ByteReader in_;
  std::size_t base_;
  std::size_t number_;
  MidiInfo& info_;
};

}  // namespace

Parsed<MidiInfo> parse_midi(ByteSpan file) {
  using Result = Parsed<MidiInfo>;
  ByteReader in(file);
  // Eight bytes cover the id and the length field read next, so neither read needs its own check.
  if (!in.has(8) || !chunk_id_is(in.take(4), "MThd"))
    return Result::fail("does not start with \"MThd\": not a MIDI file");
  MidiInfo info;
  info.header_length = in.u32be();
  if (info.header_length < 6) {
    return Result::fail("MThd chunk is " + std::to_string(info.header_length) + " bytes, too short for its 6 fields");
  }
  if (!in.has(info.header_length)) return Result::fail("file ends inside the MThd chunk");
  // The header gets its own reader over its full stated length, so a header longer than 6 bytes is
  // stepped over whole and the next chunk is still found.
  ByteReader header(in.take(info.header_length));
  info.format = header.u16be();
  info.header_track_count = header.u16be();
  info.division = header.u16be();

  while (!in.at_end()) {
    std::size_t at = in.offset();
    if (!in.has(8)) return Result::fail("file ends inside the chunk header at byte " + std::to_string(at));
    ByteSpan id = in.take(4);
    std::uint32_t length = in.u32be();
    bool is_track = chunk_id_is(id, "MTrk");
    // The number is 1-based and counts only track chunks, matching the number given to
    // TrackParser.
    std::string name =
        is_track ? "track " + std::to_string(info.tracks.size() + 1) : "the chunk at byte " + std::to_string(at);
    if (!in.has(length)) {
      return Result::fail("file ends inside " + name + ": its chunk length is " + std::to_string(length) + ", " +
                          std::to_string(in.remaining()) + " bytes remain");
    }
    // Must be noted before the data is taken, while the reader still stands at its first byte;
    // TrackParser needs it for file positions.
    std::size_t data_offset = in.offset();
    ByteSpan data = in.take(length);
    if (!is_track) continue;  // unknown chunks are to be skipped
    MidiTrack track;
    // Tempo and time-signature events reach info during this call, but the track itself is added
    // only after it succeeds. On failure the partly filled info is discarded.
    std::string why = TrackParser(data, data_offset, info.tracks.size() + 1, info).run(track);
    if (!why.empty()) return Result::fail(why);
    info.tracks.push_back(track);
  }
  return Result::ok(std::move(info));
}

}  // namespace rcembed
