/*
 * Converts between a TakesFile and its little-endian bytes: a 24-byte header, then for each take a
 * 24-byte header and its 16-bit samples. ReadTakesFile checks each part before using it and gives
 * up at the first problem, with the reason. WriteTakesFile puts out the same fields in the same
 * order, so a change of layout has to be made in both.
 */
#include "formats/takes_file.h"

#include <set>
#include <utility>

#include "formats/byte_reader.h"
#include "formats/byte_writer.h"

namespace belvo::formats {
namespace {

constexpr uint16_t kVersion = 1;
constexpr uint16_t kBits = 16;
constexpr size_t kHeaderBytes = 24;
// Two u64 ticks and two u32 frame counts.
constexpr size_t kTakeHeaderBytes = 24;
// 2 channels of 2 bytes make 4. The 64-bit type keeps a 32-bit frame count times this from
// overflowing.
constexpr uint64_t kFrameBytes = kTakesChannels * kBits / 8;

std::optional<TakesFile> Refuse(std::string* problem, std::string why) {
  if (problem != nullptr) *problem = std::move(why);
  return std::nullopt;
}

}  // namespace

std::optional<TakesFile> ReadTakesFile(std::span<const uint8_t> bytes, std::string* problem) {
  ByteReader in(bytes);
  if (!in.Has(kHeaderBytes)) return Refuse(problem, "shorter than the 24-byte takes header");
  if (!IsTag(in.Take(4), "BTAK")) return Refuse(problem, "not a takes file (no BTAK tag)");
  const uint16_t version = in.U16Le();
  if (version != kVersion) return Refuse(problem, "takes file version " + std::to_string(version) + "; only 1 is read");
  const uint16_t channels = in.U16Le();
  const uint32_t rate = in.U32Le();
  const uint16_t bits = in.U16Le();
  if (channels != kTakesChannels || rate != kTakesRate || bits != kBits)
    return Refuse(problem, "takes of " + std::to_string(channels) + " channels of " + std::to_string(bits) +
                               " bits at " + std::to_string(rate) + " Hz; only 2 of 16 bits at 44100 Hz are read");
  const uint16_t count = in.U16Le();
  TakesFile file;
  file.song = in.U64Le();
  // Spans already met; two takes may overlap or share one end, but not have both ticks the same.
  std::set<std::pair<uint64_t, uint64_t>> spans;
  for (uint16_t index = 1; index <= count; ++index) {
    const std::string take = "take " + std::to_string(index) + ": ";
    if (!in.Has(kTakeHeaderBytes)) return Refuse(problem, take + "the file ends inside its 24-byte header");
    TakeRecord record;
    record.from_tick = in.U64Le();
    record.to_tick = in.U64Le();
    record.play_frames = in.U32Le();
    const uint32_t frames = in.U32Le();
    const std::string ticks = std::to_string(record.from_tick) + " to " + std::to_string(record.to_tick);
    // A take that starts and ends at the same tick is let through.
    if (record.to_tick < record.from_tick) return Refuse(problem, take + "ticks " + ticks + " end before they start");
    if (record.play_frames > frames)
      return Refuse(problem,
                    take + "plays " + std::to_string(record.play_frames) + " frames of its " + std::to_string(frames));
    if (!spans.emplace(record.from_tick, record.to_tick).second)
      return Refuse(problem, take + "a second take of ticks " + ticks);
    // Checked before the samples are allocated, so a frame count larger than the file can hold
    // costs no memory. 1000 frames need 4000 bytes.
    if (!in.Has(frames * kFrameBytes))
      return Refuse(problem, take + std::to_string(frames) + " frames need " + std::to_string(frames * kFrameBytes) +
                                 " bytes, " + std::to_string(in.Remaining()) + " remain");
    record.samples.resize(size_t{frames} * kTakesChannels);
    // Samples are read as unsigned and reinterpreted as signed: 0xFFFF becomes -1.
    for (int16_t& sample : record.samples) sample = static_cast<int16_t>(in.U16Le());
    file.takes.push_back(std::move(record));
  }
  if (!in.AtEnd()) return Refuse(problem, std::to_string(in.Remaining()) + " bytes after the last take");
  return file;
}

std::vector<uint8_t> WriteTakesFile(const TakesFile& file) {
  ByteWriter out;
  out.Text("BTAK");
  out.U16Le(kVersion);
  out.U16Le(kTakesChannels);
  out.U32Le(kTakesRate);
  out.U16Le(kBits);
  out.U16Le(static_cast<uint16_t>(file.takes.size()));
  out.U64Le(file.song);
  for (const TakeRecord& take : file.takes) {
    // The frame count comes from the samples themselves, and an incomplete last frame is left out:
    // 5 samples give 2 frames, and 4 samples are written.
    const size_t frames = take.samples.size() / kTakesChannels;
    out.U64Le(take.from_tick);
    out.U64Le(take.to_tick);
    out.U32Le(take.play_frames);
    out.U32Le(static_cast<uint32_t>(frames));
    for (size_t i = 0; i < frames * kTakesChannels; ++i) out.U16Le(static_cast<uint16_t>(take.samples[i]));
  }
  return out.Take();
}

}  // namespace belvo::formats
