/*
 * Reads and writes a container of FLAC-compressed takes. PackTakesFile encodes the takes in memory
 * and writes a header and a stream for each; ReadPackedTakes checks the container's structure and
 * leaves the streams encoded, so a damaged stream shows up no earlier than DecodePackedTake.
 * libFLAC works through callbacks: encoded bytes are appended to a vector, while decoding shares
 * one Decoding object between the read, write and error callbacks. Reader and writer must agree on
 * field order and header sizes, so change them together.
 */
#include "formats/packed_takes.h"

#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "formats/byte_reader.h"
#include "formats/byte_writer.h"

namespace belvo::formats {
namespace {

constexpr uint16_t kVersion = 1;
// Tag 4, version 2, take count 2, song 8 and soundfont 8 bytes.
constexpr size_t kHeaderBytes = 24;
// Two 8-byte ticks and three 4-byte numbers: frames played, frames held and stream length.
constexpr size_t kTakeHeaderBytes = 28;
constexpr unsigned kBits = 16;
constexpr unsigned kCompressionLevel = 8;  // libFLAC's smallest; decoding costs the same at every level
// Frames handed to libFLAC at a time; this bounds the widened copy, not the FLAC block size.
constexpr size_t kEncodeFrames = 4096;

template <typename T>
std::optional<T> Refuse(std::string* problem, std::string why) {
  if (problem != nullptr) *problem = std::move(why);
  return std::nullopt;
}

// Frees the encoder on the early returns of EncodeTake as well as at its end.
struct EncoderDeleter {
  void operator()(FLAC__StreamEncoder* encoder) const { FLAC__stream_encoder_delete(encoder); }
};
struct DecoderDeleter {
  void operator()(FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete(decoder); }
};

// `client` is the vector EncodeTake passed at init; the bytes arrive in stream order and are
// appended.
FLAC__StreamEncoderWriteStatus WriteEncoded(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                            uint32_t, uint32_t, void* client) {
  auto* out = static_cast<std::vector<uint8_t>*>(client);
  out->insert(out->end(), buffer, buffer + bytes);
  return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

// Takes interleaved samples. The finished stream is held in memory because PackTakesFile needs its
// length before it can write the take's header.
std::optional<std::vector<uint8_t>> EncodeTake(const std::vector<int16_t>& samples, std::string* problem) {
  std::unique_ptr<FLAC__StreamEncoder, EncoderDeleter> encoder(FLAC__stream_encoder_new());
  if (!encoder) return Refuse<std::vector<uint8_t>>(problem, "libFLAC has no encoder");
  const size_t frames = samples.size() / kTakesChannels;
  // Settings have to be made before init, which fixes them. Verify makes libFLAC decode its own
  // output and compare, so a mismatch fails the encode instead of reaching the file.
  FLAC__stream_encoder_set_verify(encoder.get(), true);
  FLAC__stream_encoder_set_channels(encoder.get(), kTakesChannels);
  FLAC__stream_encoder_set_bits_per_sample(encoder.get(), kBits);
  FLAC__stream_encoder_set_sample_rate(encoder.get(), kTakesRate);
  FLAC__stream_encoder_set_compression_level(encoder.get(), kCompressionLevel);
  // Without a seek callback the stream's opening metadata cannot be rewritten at the end, so the
  // frame count is supplied up front.
  FLAC__stream_encoder_set_total_samples_estimate(encoder.get(), frames);
  std::vector<uint8_t> out;
  if (FLAC__stream_encoder_init_stream(encoder.get(), WriteEncoded, nullptr, nullptr, nullptr, &out) !=
      FLAC__STREAM_ENCODER_INIT_STATUS_OK)
    return Refuse<std::vector<uint8_t>>(problem, "libFLAC's encoder does not start");
  // libFLAC takes 32-bit samples, so the 16-bit ones are widened slice by slice. 10000 frames go
  // in as 4096, 4096 and 1808.
  std::vector<FLAC__int32> slice(kEncodeFrames * kTakesChannels);
  for (size_t at = 0; at < frames; at += kEncodeFrames) {
    const size_t count = std::min(kEncodeFrames, frames - at);
    std::copy_n(samples.begin() + static_cast<ptrdiff_t>(at * kTakesChannels), count * kTakesChannels, slice.begin());
    if (!FLAC__stream_encoder_process_interleaved(encoder.get(), slice.data(), static_cast<uint32_t>(count)))
      return Refuse<std::vector<uint8_t>>(
          problem,
          std::string("libFLAC: ") + FLAC__StreamEncoderStateString[FLAC__stream_encoder_get_state(encoder.get())]);
  }
  // Flushes the last, partly filled block into `out`; before this the stream is incomplete.
  if (!FLAC__stream_encoder_finish(encoder.get()))
    return Refuse<std::vector<uint8_t>>(
        problem,
        std::string("libFLAC: ") + FLAC__StreamEncoderStateString[FLAC__stream_encoder_get_state(encoder.get())]);
  return out;
}

// What the decoder's callbacks share: the stream left to read, the frames
// decoded, and the first thing wrong.
struct Decoding {
  std::span<const uint8_t> stream;
  std::span<const uint8_t> left;
  // Points at the caller's function, which may be empty but must outlive the decode.
  const std::function<void(std::span<const uint8_t>)>* read_through = nullptr;
  size_t told = 0;  // how far `read_through` was told
  std::vector<int16_t> samples;
  size_t frames = 0;
  std::string wrong;
};

// `*bytes` is the room in `buffer` on entry and the number of bytes delivered on return.
FLAC__StreamDecoderReadStatus ReadStream(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client) {
  auto& decoding = *static_cast<Decoding*>(client);
  if (decoding.left.empty()) {
    *bytes = 0;
    return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
  }
  const size_t count = std::min(*bytes, decoding.left.size());
  std::copy_n(decoding.left.begin(), count, buffer);
  decoding.left = decoding.left.subspan(count);
  *bytes = count;
  // Told every quarter of a megabyte or so, and at the end.
  constexpr size_t kTellEvery = 256 * 1024;
  // Counted from the start of the stream: the callback gets the whole prefix read so far, not just
  // the new part.
  const size_t read = decoding.stream.size() - decoding.left.size();
  // With reads of 100 KiB the first report comes at 300 KiB; a stream shorter than that is still
  // reported once, when it runs out.
  if (*decoding.read_through && (read - decoding.told >= kTellEvery || decoding.left.empty())) {
    (*decoding.read_through)(decoding.stream.first(read));
    decoding.told = read;
  }
  return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus WriteDecoded(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                            const FLAC__int32* const buffer[], void* client) {
  auto& decoding = *static_cast<Decoding*>(client);
  const FLAC__FrameHeader& header = frame->header;
  // Checked frame by frame since a FLAC frame carries its own format, and the copy below relies on
  // two channels.
  if (header.channels != kTakesChannels || header.bits_per_sample != kBits || header.sample_rate != kTakesRate) {
    decoding.wrong = "a FLAC frame of " + std::to_string(header.channels) + " channels of " +
                     std::to_string(header.bits_per_sample) + " bits at " + std::to_string(header.sample_rate) +
                     " Hz; takes are 2 of 16 bits at 44100 Hz";
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  // The reserve in DecodePackedTake sets this limit from the take's header, so a longer stream is
  // stopped before the vector has to grow. Capacity may exceed what was reserved, which is why the
  // exact count is compared after decoding.
  if (decoding.frames + header.blocksize > decoding.samples.capacity() / kTakesChannels) {
    decoding.wrong = "the FLAC stream holds more frames than the take";
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  decoding.samples.resize((decoding.frames + header.blocksize) * kTakesChannels);
  int16_t* out = decoding.samples.data() + decoding.frames * kTakesChannels;
  for (uint32_t i = 0; i < header.blocksize; ++i) {
    // libFLAC delivers one buffer per channel; the output alternates between the two.
    out[2 * i] = static_cast<int16_t>(buffer[0][i]);
    out[2 * i + 1] = static_cast<int16_t>(buffer[1][i]);
  }
  decoding.frames += header.blocksize;
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// libFLAC may report damage and carry on, so this does not stop the decoding; the recorded text
// makes DecodePackedTake refuse the result.
void DecodingFailed(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client) {
  auto& decoding = *static_cast<Decoding*>(client);
  if (decoding.wrong.empty()) decoding.wrong = std::string("libFLAC: ") + FLAC__StreamDecoderErrorStatusString[status];
}

}  // namespace

// A take count of 0 gives a file without takes. A failure at a later take discards the ones
// already read.
std::optional<PackedTakes> ReadPackedTakes(std::span<const uint8_t> bytes, std::string* problem) {
  ByteReader in(bytes);
  if (!in.Has(kHeaderBytes)) return Refuse<PackedTakes>(problem, "shorter than the 24-byte packed takes header");
  if (!IsTag(in.Take(4), "BTAF")) return Refuse<PackedTakes>(problem, "not a packed takes file (no BTAF tag)");
  const uint16_t version = in.U16Le();
  if (version != kVersion)
    return Refuse<PackedTakes>(problem, "packed takes version " + std::to_string(version) + "; only 1 is read");
  const uint16_t count = in.U16Le();
  PackedTakes file;
  file.song = in.U64Le();
  file.soundfont = in.U64Le();
  std::set<std::pair<uint64_t, uint64_t>> spans;
  for (uint16_t index = 1; index <= count; ++index) {
    const std::string take = "take " + std::to_string(index) + ": ";
    if (!in.Has(kTakeHeaderBytes)) return Refuse<PackedTakes>(problem, take + "the file ends inside its header");
    PackedTake record;
    record.from_tick = in.U64Le();
    record.to_tick = in.U64Le();
    record.play_frames = in.U32Le();
    record.frames = in.U32Le();
    const uint32_t length = in.U32Le();
    const std::string ticks = std::to_string(record.from_tick) + " to " + std::to_string(record.to_tick);
    // Equal ticks pass, so a take may cover an empty span.
    if (record.to_tick < record.from_tick)
      return Refuse<PackedTakes>(problem, take + "ticks " + ticks + " end before they start");
    if (record.play_frames > record.frames)
      return Refuse<PackedTakes>(problem, take + "plays " + std::to_string(record.play_frames) + " frames of its " +
                                              std::to_string(record.frames));
    // Identical spans are refused, overlapping ones are not: 0 to 480 and 0 to 960 can stand side
    // by side.
    if (!spans.emplace(record.from_tick, record.to_tick).second)
      return Refuse<PackedTakes>(problem, take + "a second take of ticks " + ticks);
    if (!in.Has(length))
      return Refuse<PackedTakes>(problem, take + "its stream of " + std::to_string(length) + " bytes is cut short");
    record.flac = in.Take(length);
    file.takes.push_back(record);
  }
  if (!in.AtEnd()) return Refuse<PackedTakes>(problem, std::to_string(in.Remaining()) + " bytes after the last take");
  return file;
}

// Gives interleaved samples for exactly `take.frames` frames, or nothing; a partly decoded take is
// not returned.
std::optional<std::vector<int16_t>> DecodePackedTake(
    const PackedTake& take, std::string* problem, const std::function<void(std::span<const uint8_t>)>& read_through) {
  std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder(FLAC__stream_decoder_new());
  if (!decoder) return Refuse<std::vector<int16_t>>(problem, "libFLAC has no decoder");
  Decoding decoding;
  decoding.stream = take.flac;
  decoding.left = take.flac;
  decoding.read_through = &read_through;
  // Has to come before decoding starts: WriteDecoded reads its limit from this capacity.
  decoding.samples.reserve(size_t{take.frames} * kTakesChannels);
  if (FLAC__stream_decoder_init_stream(decoder.get(), ReadStream, nullptr, nullptr, nullptr, nullptr, WriteDecoded,
                                       nullptr, DecodingFailed, &decoding) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    return Refuse<std::vector<int16_t>>(problem, "libFLAC's decoder does not start");
  const bool read = FLAC__stream_decoder_process_until_end_of_stream(decoder.get());
  // Looked at before `read`, as it names the cause, and because libFLAC can return true after
  // reporting a damaged frame.
  if (!decoding.wrong.empty()) return Refuse<std::vector<int16_t>>(problem, decoding.wrong);
  if (!read) return Refuse<std::vector<int16_t>>(problem, "not a FLAC stream libFLAC reads");
  // A stream that is intact but shorter than the header says gets this far.
  if (decoding.frames != take.frames)
    return Refuse<std::vector<int16_t>>(problem, "the FLAC stream holds " + std::to_string(decoding.frames) +
                                                     " frames of the take's " + std::to_string(take.frames));
  // Moved explicitly: a member of a local is not moved on return by itself and would be copied.
  return std::move(decoding.samples);
}

// A take that fails to encode abandons the whole file, so no partial container is returned.
std::optional<std::vector<uint8_t>> PackTakesFile(const TakesFile& file, uint64_t soundfont, std::string* problem) {
  ByteWriter out;
  out.Text("BTAF");
  out.U16Le(kVersion);
  out.U16Le(static_cast<uint16_t>(file.takes.size()));
  out.U64Le(file.song);
  out.U64Le(soundfont);
  for (const TakeRecord& take : file.takes) {
    // Encoded before its header is written, since the header states the stream's length.
    std::optional<std::vector<uint8_t>> stream = EncodeTake(take.samples, problem);
    if (!stream) return std::nullopt;
    out.U64Le(take.from_tick);
    out.U64Le(take.to_tick);
    out.U32Le(take.play_frames);
    // Frames, not samples: 88200 samples in two channels are 44100 frames.
    out.U32Le(static_cast<uint32_t>(take.samples.size() / kTakesChannels));
    out.U32Le(static_cast<uint32_t>(stream->size()));
    out.Append(*stream);
  }
  return out.Take();
}

}  // namespace belvo::formats
