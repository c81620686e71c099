// RIFF WAVE files: what is played, what is refused, how a wave sounds at the
// mixer's rate, and the files the mix is written to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "audio/wave_file.h"
#include "platform/wave_fixture.h"
#include "audio/wave_voice.h"
#include "audio/wave_writer.h"

namespace {

using belvo::audio::kMixRate;
using belvo::audio::ParseWaveFile;
using belvo::audio::WaveFile;
using belvo::audio::WaveVoice;
using namespace wave_fixture;

// A block align of 2 and 32000 bytes per second follow from 16 bits of one channel. The refusal
// cases swap in their own FmtBody where this record has to be wrong.
std::vector<uint8_t> Fmt16Mono() { return FmtBody(1, 1, 16000, 16); }
std::vector<uint8_t> SomeData() { return Pcm16({1, -2, 3, -4}); }

// Writes the size little-endian over bytes 4 to 7, so the file must hold at least 8 bytes. 44
// becomes 2C 00 00 00.
void SetRiffSize(std::vector<uint8_t>& file, uint32_t size) {
  for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<uint8_t>((size >> (8 * i)) & 0xFF);
}

// Asks for 100 frames more than the voice announces, so a voice that runs too long shows up in the
// result instead of being cut off. The buffer is then cut to the frames Render reports, two floats
// each.
std::vector<float> RenderAll(WaveVoice& voice) {
  std::vector<float> out(static_cast<size_t>(voice.total_frames() + 100) * 2);
  size_t frames = voice.Render(out.data(), voice.total_frames() + 100);
  out.resize(frames * 2);
  return out;
}

// A refused file fails the test here with the parser's reason, and the default WaveFile lets the
// caller carry on. The returned data points into `file`, so those bytes have to outlive any use of
// it.
WaveFile Parsed(const std::vector<uint8_t>& file) {
  std::string problem;
  std::optional<WaveFile> wave = ParseWaveFile(file, &problem);
  EXPECT_TRUE(wave.has_value()) << problem;
  return wave.value_or(WaveFile{});
}

// Each case is compared with the exact reason, so a file refused for the wrong reason fails too.
// That also fixes the order of the checks: the ADPCM record has 4 bits as well, yet must be
// refused as not PCM.
TEST(WaveFile, RefusesWhatIsNotPlainPcm) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* problem;
  };
  const std::vector<uint8_t> valid = Riff({Chunk("fmt ", Fmt16Mono()), Chunk("data", SomeData())});
  auto with_riff_size = [&](uint32_t size) {
    std::vector<uint8_t> file = valid;
    SetRiffSize(file, size);
    return file;
  };
  // Overwrites a four-byte id in a copy of the valid file: offset 0 holds the RIFF id, offset 8
  // the form.
  auto with_id = [&](size_t at, const char* id) {
    std::vector<uint8_t> file = valid;
    std::copy(id, id + 4, file.begin() + static_cast<long>(at));
    return file;
  };
  std::vector<uint8_t> huge_data = Riff({Chunk("fmt ", Fmt16Mono()), Chunk("data", SomeData())});
  SetRiffSize(huge_data, static_cast<uint32_t>(huge_data.size() - 8));
  // The length sits at 40: 12 bytes of RIFF header, 24 of fmt chunk, 4 of the data id. Added to an
  // offset in 32 bits it would wrap round (44 + 0xFFFFFFFF gives 43), so a careless bounds check
  // would let it through.
  for (int i = 0; i < 4; ++i) huge_data[40 + i] = 0xFF;  // the data chunk's length
  std::vector<uint8_t> fmt14 = Fmt16Mono();
  fmt14.resize(14);  // the old record without the bits
  std::vector<uint8_t> stray = valid;
  // Three bytes cannot hold an 8-byte chunk header. They are refused because the RIFF size is
  // raised to count them; bytes beyond that size are accepted in AcceptsWhatRiffAllows.
  stray.insert(stray.end(), {'x', 'y', 'z'});
  SetRiffSize(stray, static_cast<uint32_t>(stray.size() - 8));

  // The valid file is 52 bytes with a RIFF size of 44. So size() - 7 gives 45, one byte too many;
  // size() - 10 gives 42, which leaves 6 of the 8 data bytes; and 4 + 24 + 4 stops halfway through
  // the data chunk's header.
  const Case cases[] = {
      {"empty", {}, "shorter than a RIFF header"},
      {"only the RIFF id", {'R', 'I', 'F', 'F'}, "shorter than a RIFF header"},
      {"big-endian RIFX", with_id(0, "RIFX"), "not RIFF WAVE"},
      {"another form", with_id(8, "AVI "), "not RIFF WAVE"},
      {"RIFF size past the end", with_riff_size(static_cast<uint32_t>(valid.size() - 7)), "RIFF size past the end"},
      {"RIFF size of 0xFFFFFFFF", with_riff_size(0xFFFFFFFF), "RIFF size past the end"},
      {"RIFF size below its own header", with_riff_size(3), "RIFF size smaller than its header"},
      {"RIFF size ending inside the data", with_riff_size(static_cast<uint32_t>(valid.size() - 8 - 2)),
       "chunk length past the RIFF size"},
      {"RIFF size ending inside a chunk header", with_riff_size(4 + 24 + 4), "chunk header past the RIFF size"},
      {"chunk length of 0xFFFFFFFF", huge_data, "chunk length past the RIFF size"},
      {"stray bytes after the chunks", stray, "chunk header past the RIFF size"},
      {"no chunks", Riff({}), "no fmt chunk"},
      {"no fmt", Riff({Chunk("data", SomeData())}), "no fmt chunk"},
      {"no data", Riff({Chunk("fmt ", Fmt16Mono())}), "no data chunk"},
      {"fmt of 14 bytes", Riff({Chunk("fmt ", fmt14), Chunk("data", SomeData())}), "fmt chunk shorter than 16 bytes"},
      {"ADPCM", Riff({Chunk("fmt ", FmtBody(2, 1, 16000, 4, 256)), Chunk("data", SomeData())}), "not PCM"},
      {"IEEE float", Riff({Chunk("fmt ", FmtBody(3, 1, 16000, 32)), Chunk("data", SomeData())}), "not PCM"},
      {"extensible", Riff({Chunk("fmt ", FmtBody(0xFFFE, 1, 16000, 16)), Chunk("data", SomeData())}), "not PCM"},
      {"24 bits", Riff({Chunk("fmt ", FmtBody(1, 1, 16000, 24)), Chunk("data", SomeData())}), "not 8 or 16 bits"},
      {"0 bits", Riff({Chunk("fmt ", FmtBody(1, 1, 16000, 0)), Chunk("data", SomeData())}), "not 8 or 16 bits"},
      {"0 channels", Riff({Chunk("fmt ", FmtBody(1, 0, 16000, 16)), Chunk("data", SomeData())}), "not 1 or 2 channels"},
      {"3 channels", Riff({Chunk("fmt ", FmtBody(1, 3, 16000, 16)), Chunk("data", SomeData())}), "not 1 or 2 channels"},
      {"999 Hz", Riff({Chunk("fmt ", FmtBody(1, 1, 999, 16)), Chunk("data", SomeData())}), "sample rate out of range"},
      {"192001 Hz", Riff({Chunk("fmt ", FmtBody(1, 1, 192001, 16)), Chunk("data", SomeData())}),
       "sample rate out of range"},
      {"block align too small", Riff({Chunk("fmt ", FmtBody(1, 2, 16000, 16, 2)), Chunk("data", SomeData())}),
       "block align does not match"},
      {"block align too big", Riff({Chunk("fmt ", FmtBody(1, 1, 16000, 8, 2)), Chunk("data", SomeData())}),
       "block align does not match"},
      {"two fmt chunks", Riff({Chunk("fmt ", Fmt16Mono()), Chunk("fmt ", Fmt16Mono()), Chunk("data", SomeData())}),
       "a second fmt chunk"},
      {"two data chunks", Riff({Chunk("fmt ", Fmt16Mono()), Chunk("data", SomeData()), Chunk("data", SomeData())}),
       "a second data chunk"},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_FALSE(ParseWaveFile(c.file, &problem).has_value()) << c.what;
    EXPECT_EQ(problem, c.problem) << c.what;
  }
}

// Every prefix of a valid file, in a buffer of exactly its size: with the
// RIFF size as written, and with it shortened to what remains.
TEST(WaveFile, RefusesEveryTruncation) {
  // Six samples make 12 bytes, an even length, so there is no pad byte at the end. With one, the
  // longest prefix would lack just the padding, which the parser accepts.
  const std::vector<uint8_t> valid = Riff({Chunk("fmt ", Fmt16Mono()), Chunk("data", Pcm16({1, 2, 3, 4, 5, 6}))});
  ASSERT_TRUE(ParseWaveFile(valid).has_value());
  for (size_t length = 0; length < valid.size(); ++length) {
    std::vector<uint8_t> cut(valid.begin(), valid.begin() + static_cast<long>(length));
    EXPECT_FALSE(ParseWaveFile(cut).has_value()) << length << " bytes";
    // Below 8 bytes there is no complete size field to rewrite.
    if (length < 8) continue;
    // With the outer size made consistent, the refusal has to come from the chunks. At 44 bytes
    // the data chunk still claims 12 bytes and has none; at 36 there is no data chunk.
    SetRiffSize(cut, static_cast<uint32_t>(length - 8));
    EXPECT_FALSE(ParseWaveFile(cut).has_value()) << length << " bytes, RIFF size fixed";
  }
}

TEST(WaveFile, ReadsTheFormatAndTheSamples) {
  const std::vector<uint8_t> kiss = KissWave(kSmackSamples);
  WaveFile wave = Parsed(kiss);
  EXPECT_EQ(wave.channels, 1);
  EXPECT_EQ(wave.bits, 16);
  EXPECT_EQ(wave.rate, 16000);
  EXPECT_EQ(wave.frames(), static_cast<size_t>(kSmackSamples));
  EXPECT_EQ(wave.data.data(), kiss.data() + 44) << "the samples stay in the file's bytes";
}

TEST(WaveFile, AcceptsWhatRiffAllows) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int channels, bits, rate;
    size_t frames;
  };
  std::vector<uint8_t> fmt18 = Fmt16Mono();
  fmt18.insert(fmt18.end(), {0, 0});  // the extra-size field of a longer format record
  std::vector<uint8_t> no_final_pad = Riff({Chunk("fmt ", FmtBody(1, 1, 8000, 8)), Chunk("data", {1, 2, 3})});
  // Three data bytes are padded to four, so this takes the file from 48 bytes to 47, and the RIFF
  // size is set to 39 to match.
  no_final_pad.pop_back();
  SetRiffSize(no_final_pad, static_cast<uint32_t>(no_final_pad.size() - 8));
  std::vector<uint8_t> trailing = Riff({Chunk("fmt ", Fmt16Mono()), Chunk("data", SomeData())});
  // The RIFF size is left as it was, so parsing must stop before these nine bytes; the lone 9 at
  // the end would not make a chunk header.
  trailing.insert(trailing.end(), {'j', 'u', 'n', 'k', 0, 0, 0, 0, 9});

  // Frames are whole ones: 6 bytes of 16-bit stereo at 4 bytes a frame give 1, and the last 2
  // bytes are dropped. The odd LIST chunk is followed by a pad byte that must be skipped to find
  // fmt. 1000 and 192000 Hz are the ends of the accepted range, one step inside the refused 999
  // and 192001.
  const Case cases[] = {
      {"data before fmt", Riff({Chunk("data", SomeData()), Chunk("fmt ", Fmt16Mono())}), 1, 16, 16000, 4},
      {"unknown chunks, one of odd length",
       Riff({Chunk("LIST", {1, 2, 3}), Chunk("fmt ", Fmt16Mono()), Chunk("fact", {4, 0, 0, 0}),
             Chunk("data", SomeData()), Chunk("cue ", {})}),
       1, 16, 16000, 4},
      {"an 18-byte fmt", Riff({Chunk("fmt ", fmt18), Chunk("data", SomeData())}), 1, 16, 16000, 4},
      {"8-bit stereo at 1000 Hz", Riff({Chunk("fmt ", FmtBody(1, 2, 1000, 8)), Chunk("data", {1, 2, 3, 4})}), 2, 8,
       1000, 2},
      {"192000 Hz", Riff({Chunk("fmt ", FmtBody(1, 2, 192000, 16)), Chunk("data", SomeData())}), 2, 16, 192000, 2},
      {"odd data last, without its pad byte", no_final_pad, 1, 8, 8000, 3},
      {"bytes after the RIFF size", trailing, 1, 16, 16000, 4},
      {"a partial frame at the end", Riff({Chunk("fmt ", FmtBody(1, 2, 16000, 16)), Chunk("data", {1, 2, 3, 4, 5, 6})}),
       2, 16, 16000, 1},
      {"no samples", Riff({Chunk("fmt ", Fmt16Mono()), Chunk("data", {})}), 1, 16, 16000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WaveFile wave = Parsed(c.file);
    EXPECT_EQ(wave.channels, c.channels);
    EXPECT_EQ(wave.bits, c.bits);
    EXPECT_EQ(wave.rate, c.rate);
    // After a failed parse the wave may have no channels, and frames() is not asked then.
    EXPECT_EQ(wave.channels == 0 ? 0 : wave.frames(), c.frames);
  }
}

TEST(WaveVoice, KeepsTheDurationAtEveryRate) {
  for (int rate : {1000, 8000, 11025, 16000, 22050, 44100, 48000, 192000}) {
    // The extra 7 samples keep lengths from coming out even: at 48000 Hz, 16007 samples make
    // 14706.4 frames at the mixer's rate, hence the tolerance of one frame.
    const int samples = rate == 16000 ? kSmackSamples : rate / 3 + 7;
    std::vector<uint8_t> file = Riff({Chunk("fmt ", FmtBody(1, 1, static_cast<uint32_t>(rate), 16)),
                                      Chunk("data", Pcm16(std::vector<int16_t>(static_cast<size_t>(samples), 100)))});
    WaveVoice voice(Parsed(file));
    size_t frames = RenderAll(voice).size() / 2;
    EXPECT_NEAR(static_cast<double>(frames), static_cast<double>(samples) * kMixRate / rate, 1.0) << rate << " Hz";
    if (rate == 16000) {
      EXPECT_NEAR(static_cast<double>(frames), 28338, 2) << "642.6 ms";
    }
  }
}

TEST(WaveVoice, KeepsThePitch) {
  // A second of 1 kHz: a thousand upward zero crossings after resampling.
  for (auto [rate, bits] : {std::pair{16000, 16}, std::pair{11025, 8}, std::pair{48000, 16}}) {
    belvo::formats::ByteWriter data;
    for (int i = 0; i < rate; ++i) {
      // The half-sample offset keeps the 16000 and 48000 Hz samples away from zero, where rounding
      // could decide their sign. At 16 samples a cycle the first lies at a sixteenth of pi.
      double s = std::sin(2 * std::numbers::pi * 1000.0 * (i + 0.5) / rate);
      if (bits == 8) {
        // 8-bit samples are unsigned with silence at 128, so the tone runs from 28 to 228.
        data.U8(static_cast<uint8_t>(128 + std::lround(100 * s)));
      } else {
        data.U16Le(static_cast<uint16_t>(static_cast<int16_t>(std::lround(20000 * s))));
      }
    }
    WaveVoice voice(Parsed(Riff({Chunk("fmt ", FmtBody(1, 1, static_cast<uint32_t>(rate), static_cast<uint16_t>(bits))),
                                 Chunk("data", data.Bytes())})));
    std::vector<float> out = RenderAll(voice);
    int crossings = 0;
    // Compares the left channel of neighbouring frames. The tone starts above zero, so its first
    // cycle has no upward crossing and 999 is a correct count too.
    for (size_t i = 2; i < out.size(); i += 2) crossings += out[i - 2] < 0 && out[i] >= 0;
    EXPECT_NEAR(crossings, 1000, 1) << rate << " Hz, " << bits << " bits";
  }
}

TEST(WaveVoice, DecodesSamplesAndChannels) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::vector<float> frames;  // left, right, ...
  };
  // At 44100 Hz frames map one to one, which leaves just the decoding to check. 0x0102 must give
  // 258; swapped bytes would give 513. At 22050 Hz the voice reads at 0, 0.5, 1 and 1.5, giving 0,
  // 0.25, 0.5 and the held 0.5. The divisors are powers of two, so exact comparison of floats
  // works.
  const Case cases[] = {
      {"8-bit is unsigned",
       Riff({Chunk("fmt ", FmtBody(1, 1, 44100, 8)), Chunk("data", {0, 128, 255})}),
       {-1, -1, 0, 0, 127 / 128.0f, 127 / 128.0f}},
      {"16-bit is signed little-endian",
       Riff({Chunk("fmt ", FmtBody(1, 1, 44100, 16)), Chunk("data", Pcm16({-32768, 0, 32767, 0x0102}))}),
       {-1, -1, 0, 0, 32767 / 32768.0f, 32767 / 32768.0f, 258 / 32768.0f, 258 / 32768.0f}},
      {"stereo keeps its channels",
       Riff({Chunk("fmt ", FmtBody(1, 2, 44100, 16)), Chunk("data", Pcm16({16384, -8192, -16384, 8192}))}),
       {0.5f, -0.25f, -0.5f, 0.25f}},
      {"halfway samples are interpolated, the last is held",
       Riff({Chunk("fmt ", FmtBody(1, 1, 22050, 16)), Chunk("data", Pcm16({0, 16384}))}),
       {0, 0, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    WaveVoice voice(Parsed(c.file));
    EXPECT_EQ(RenderAll(voice), c.frames) << c.what;
  }
}

// The mixer takes a voice slice by slice, so the fractional read position must carry over between
// calls without any drift: the floats are compared exactly.
TEST(WaveVoice, RendersTheSameInPiecesAsAtOnce) {
  const std::vector<uint8_t> kiss = KissWave(kSmackSamples);
  WaveVoice whole(Parsed(kiss));
  std::vector<float> at_once = RenderAll(whole);
  WaveVoice pieces(Parsed(kiss));
  std::vector<float> joined;
  std::vector<float> piece(2 * 1000);
  for (;;) {
    size_t frames = pieces.Render(piece.data(), 1000);
    joined.insert(joined.end(), piece.begin(), piece.begin() + static_cast<long>(2 * frames));
    // A short count marks the end. About 28337 frames do not divide by 1000, so the last piece is
    // a partial one and just its rendered part is joined.
    if (frames < 1000) break;
  }
  EXPECT_EQ(joined, at_once);
  EXPECT_EQ(pieces.Render(piece.data(), 1000), 0u) << "a finished voice stays finished";
}

TEST(WaveWriter, WritesSixteenBitStereoThatReadsBack) {
  // The process id keeps test runs going on at the same time from sharing a file.
  const std::string path = testing::TempDir() + "belvo-wave-" + std::to_string(getpid()) + ".wav";
  const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 1234};
  std::string error;
  ASSERT_TRUE(belvo::audio::WriteWaveFile(path, samples, error)) << error;
  std::ifstream in(path, std::ios::binary);
  // The parentheses around the first iterator are needed: without them the line would declare a
  // function instead of a vector.
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);

  EXPECT_EQ(file.size(), 44u + samples.size() * 2);
  WaveFile wave = Parsed(file);
  EXPECT_EQ(wave.channels, 2);
  EXPECT_EQ(wave.bits, 16);
  EXPECT_EQ(wave.rate, kMixRate);
  EXPECT_EQ(wave.data.size(), samples.size() * 2);
  // Comparing bytes checks sign and byte order at both extremes: -32768 must be stored as 00 80.
  EXPECT_EQ(std::vector<uint8_t>(wave.data.begin(), wave.data.end()), Pcm16(samples));

  EXPECT_FALSE(belvo::audio::WriteWaveFile("/nonexistent-dir/x.wav", samples, error));
  EXPECT_FALSE(error.empty());
  // Samples are interleaved left and right, so an odd count is refused.
  EXPECT_FALSE(belvo::audio::WriteWaveFile(path, std::vector<int16_t>{1, 2, 3}, error)) << "half a frame";
}

}  // namespace
