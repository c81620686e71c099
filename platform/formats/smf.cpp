/*
 * Parses a Standard MIDI File held in memory into one SmfFile, or gives the reason it is refused.
 * ParseSmf checks the header, then runs a TrackParser over each MTrk chunk until the announced
 * number is reached. The tracks' lists are then joined in track order, and events and tempos are
 * sorted by tick. Sysex bytes from the tracks go into one shared buffer, to which events refer by
 * offset. WriteQuantity is the writing counterpart of the variable-length reader.
 */
#include "formats/smf.h"

#include <algorithm>
#include <limits>

#include "formats/byte_reader.h"

namespace belvo::formats {
namespace {

constexpr uint8_t kMeta = 0xFF;
// This value is both the status of an escape event and the last byte of a complete F0 message.
constexpr uint8_t kSysExEscape = 0xF7;
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kMetaTimeSignature = 0x58;
constexpr size_t kChunkHeader = 8;

// A variable-length quantity: 7 bits a byte, the top bit on all but the last, at most 4 bytes.
bool ReadQuantity(ByteReader& in, uint32_t& value) {
  // Each byte shifts the earlier ones up by 7 bits: 0x81 0x48 gives 1 * 128 + 72 = 200.
  value = 0;
  for (int i = 0; i < 4; ++i) {
    if (in.AtEnd()) return false;
    uint8_t byte = in.U8();
    value = value << 7 | (byte & 0x7F);
    if ((byte & 0x80) == 0) return true;
  }
  // A fourth byte with its top bit still set is refused, so a value read is at most 0x0FFFFFFF.
  return false;
}

// One track's results, held apart until all tracks have been read and can be joined.
struct TrackContent {
  std::vector<MidiEvent> events;
  std::vector<TempoChange> tempos;
  std::vector<TimeSignature> time_signatures;
  SmfTrack chunk;
};

// Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
// messages two. Meant for channel statuses only.
size_t DataBytesOf(uint8_t status) {
  uint8_t kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// With the top bit set, the high byte is the negated SMPTE frame rate and the low byte the ticks a
// frame: 0xE250 is 30 frames of 80 ticks. Zero ticks are refused in either form.
bool ValidDivision(uint16_t division) {
  if (division == 0) return false;
  if ((division & 0x8000) == 0) return true;
  int frames = -static_cast<int8_t>(division >> 8);
  return (frames == 24 || frames == 25 || frames == 29 || frames == 30) && (division & 0xFF) != 0;
}

// Reads the events of a single MTrk chunk. A failure comes back as text; sysex bytes appended
// before it stay in the shared buffer, which does no harm because ParseSmf then drops the whole
// file.
class TrackParser {
 public:
  TrackParser(std::span<const uint8_t> chunk, int number, std::vector<uint8_t>& sysex_bytes)
      : in_(chunk), number_(number), sysex_bytes_(sysex_bytes) {}

  // Empty when the track was read whole.
  std::string Run(TrackContent& track) {
    uint64_t tick = 0;
    uint8_t running_status = 0;
    while (!in_.AtEnd()) {
      uint32_t delta = 0;
      if (!ReadQuantity(in_, delta)) return Fail("a delta time runs past the track or over 4 bytes");
      tick += delta;
      // Set before the event is read, so the delta time of the end-of-track event counts towards
      // the track's length.
      track.chunk.end_tick = tick;
      if (in_.AtEnd()) return Fail("the track ends after a delta time");
      // The byte is only peeked at: below 0x80 it is the first data byte of a message that reuses
      // the last status, and must stay for the read below. After 90 3C 40, the bytes 00 3E 40 are
      // a delta of 0 and another 0x90 message.
      uint8_t status = in_.Peek();
      if (status < 0x80) {
        if (running_status == 0) return Fail("a data byte with no running status");
        status = running_status;
      } else {
        in_.U8();
      }
      if (status == kMeta) {
        running_status = 0;  // meta and sysex events cancel running status
        bool ended = false;
        if (std::string why = Meta(tick, track, ended); !why.empty()) return Fail(why);
        if (ended) {  // bytes after the end of the track are not ours
          track.chunk.has_end_of_track = true;
          track.chunk.bytes_after_end = in_.Remaining();
          return {};
        }
      } else if (status == kSysEx || status == kSysExEscape) {
        running_status = 0;
        if (std::string why = SysEx(status, tick, track); !why.empty()) return Fail(why);
      } else if (status > 0xF0) {
        // What arrives here is F1 to F6 and F8 to FE; F0, F7 and FF were handled above.
        return Fail("a system message that cannot be in a file");
      } else {
        // Only channel statuses, 0x80 to 0xEF, get this far, so running status holds one of them
        // or 0 for none.
        running_status = status;
        size_t count = DataBytesOf(status);
        if (!in_.Has(count)) return Fail("the track ends inside a channel message");
        MidiEvent event;
        event.tick = tick;
        event.status = status;
        event.data1 = in_.U8();
        // A message with one data byte leaves data2 at 0, which passes the range test below.
        if (count == 2) event.data2 = in_.U8();
        if (event.data1 >= 0x80 || event.data2 >= 0x80)
          return Fail("a channel message with a data byte of 128 or more");
        track.events.push_back(event);
      }
    }
    return {};
  }

 private:
  // The byte given is where reading stood within the track's chunk, not within the file.
  std::string Fail(const std::string& why) const {
    return "track " + std::to_string(number_) + ", byte " + std::to_string(in_.Offset()) + ": " + why;
  }

  // The payload is taken by its length before the type is looked at, so unknown types are stepped
  // over. A time signature of a length other than 4 is also passed over, while a tempo of a length
  // other than 3 refuses the file.
  std::string Meta(uint64_t tick, TrackContent& track, bool& ended) {
    if (in_.AtEnd()) return "the track ends inside a meta event";
    uint8_t type = in_.U8();
    uint32_t length = 0;
    if (!ReadQuantity(in_, length)) return "a meta event's length runs past the track or over 4 bytes";
    if (!in_.Has(length)) return "a meta event's length runs past the track";
    std::span<const uint8_t> data = in_.Take(length);
    if (type == kMetaTempo) {
      if (length != 3) return "a tempo event of " + std::to_string(length) + " bytes";
      // Three bytes, most significant first: 07 A1 20 is 500000 microseconds a quarter, or 120
      // quarters a minute.
      uint32_t value = static_cast<uint32_t>(data[0]) << 16 | static_cast<uint32_t>(data[1]) << 8 | data[2];
      if (value == 0) return "a tempo of 0 microseconds a quarter";
      track.tempos.push_back({tick, value, number_});
    } else if (type == kMetaTimeSignature && length == 4) {
      track.time_signatures.push_back({tick, data[0], data[1], number_});
    } else if (type == kMetaEndOfTrack) {
      ended = true;
    }
    return {};
  }

  std::string SysEx(uint8_t status, uint64_t tick, TrackContent& track) {
    uint32_t length = 0;
    if (!ReadQuantity(in_, length)) return "a sysex length runs past the track or over 4 bytes";
    if (!in_.Has(length)) return "a sysex length runs past the track";
    std::span<const uint8_t> data = in_.Take(length);
    // Only a whole message goes to the synthesizer: F0, its bytes, F7.
    if (status != kSysEx || data.empty() || data.back() != kSysExEscape) return {};
    // Offsets into the shared buffer are 32-bit, so its total size over all tracks must fit them.
    if (sysex_bytes_.size() + data.size() > std::numeric_limits<uint32_t>::max()) return "too much sysex";
    MidiEvent event;
    event.tick = tick;
    event.status = kSysEx;
    event.sysex_offset = static_cast<uint32_t>(sysex_bytes_.size());
    // The closing F7 is left out: F0 05 7E 7F 09 01 F7 stores the 4 bytes 7E 7F 09 01. The offset
    // above must be taken before the insert below.
    event.sysex_length = static_cast<uint32_t>(data.size() - 1);
    sysex_bytes_.insert(sysex_bytes_.end(), data.begin(), data.end() - 1);
    track.events.push_back(event);
    return {};
  }

  ByteReader in_;
  int number_;
  std::vector<uint8_t>& sysex_bytes_;
};

SmfParse Refuse(std::string why) { return SmfParse{std::nullopt, std::move(why)}; }

}  // namespace

SmfParse ParseSmf(std::span<const uint8_t> bytes) {
  ByteReader in(bytes);
  if (!in.Has(kChunkHeader) || !IsTag(in.Take(4), "MThd")) return Refuse("does not start with an MThd chunk");
  SmfFile file;
  file.header_length = in.U32Be();
  if (file.header_length < 6) return Refuse("the MThd chunk is shorter than 6 bytes");
  if (!in.Has(file.header_length)) return Refuse("the file ends inside the MThd chunk");
  // Its own reader over the whole chunk lets a header longer than 6 bytes pass, with the extra
  // bytes ignored.
  ByteReader header(in.Take(file.header_length));
  file.format = header.U16Be();
  file.tracks = header.U16Be();
  file.division = header.U16Be();
  if (file.format == 2) return Refuse("format 2 (independent sequences) is not played");
  if (file.format > 2) return Refuse("unknown format " + std::to_string(file.format));
  if (file.tracks == 0) return Refuse("the header announces no tracks");
  if (file.format == 0 && file.tracks != 1) return Refuse("a format 0 file with more than one track");
  if (!ValidDivision(file.division)) return Refuse("a division of " + std::to_string(file.division));

  std::vector<TrackContent> tracks;
  // Only MTrk chunks count towards the number announced; whatever follows the last of them is not
  // looked at.
  while (static_cast<int>(tracks.size()) < file.tracks) {
    if (in.AtEnd()) {
      return Refuse("the header announces " + std::to_string(file.tracks) + " tracks, the file holds " +
                    std::to_string(tracks.size()));
    }
    if (!in.Has(kChunkHeader)) return Refuse("the file ends inside a chunk header");
    std::span<const uint8_t> id = in.Take(4);
    uint32_t length = in.U32Be();
    if (!in.Has(length)) return Refuse("a chunk length runs past the end of the file");
    std::span<const uint8_t> chunk = in.Take(length);
    if (!IsTag(id, "MTrk")) continue;  // chunks of unknown kinds are skipped
    TrackContent track;
    std::string why = TrackParser(chunk, static_cast<int>(tracks.size()) + 1, file.sysex_bytes).Run(track);
    if (!why.empty()) return Refuse(why);
    tracks.push_back(std::move(track));
  }

  for (TrackContent& track : tracks) {
    file.events.insert(file.events.end(), track.events.begin(), track.events.end());
    file.tempo_events.insert(file.tempo_events.end(), track.tempos.begin(), track.tempos.end());
    file.time_signatures.insert(file.time_signatures.end(), track.time_signatures.begin(), track.time_signatures.end());
    file.track_chunks.push_back(track.chunk);
    file.end_tick = std::max(file.end_tick, track.chunk.end_tick);
  }
  auto by_tick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
  // The sort must be stable: a program change stored before a note at the same tick has to stay
  // before it.
  std::stable_sort(file.events.begin(), file.events.end(), by_tick);
  // A copy is sorted so that tempo_events keeps its track order.
  std::vector<TempoChange> tempos = file.tempo_events;
  std::stable_sort(tempos.begin(), tempos.end(), by_tick);
  for (const TempoChange& change : tempos) {
    // If tracks 1 and 2 both set a tempo at tick 0, the one from track 2 comes later in the sorted
    // list and replaces the first.
    if (!file.tempos.empty() && file.tempos.back().tick == change.tick) {
      file.tempos.back() = change;
    } else {
      file.tempos.push_back(change);
    }
  }
  return SmfParse{std::move(file), ""};
}

// Groups are collected lowest first and written in reverse: 200 gives 0x48 and 0x01, written as
// 0x81 0x48. The loop runs at least once, so 0 takes one byte. Five groups hold any 32-bit value;
// up to 0x0FFFFFFF the result fits the four bytes ReadQuantity accepts.
void WriteQuantity(ByteWriter& out, uint32_t value) {
  uint8_t groups[5];
  int count = 0;
  do {
    groups[count++] = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (count > 1) out.U8(static_cast<uint8_t>(groups[--count] | 0x80));
  out.U8(groups[0]);
}

}  // namespace belvo::formats
