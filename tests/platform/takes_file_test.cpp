// Takes files (formats/takes_file.h): what is written reads back the same,
// and what is broken is refused with its reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/takes_file.h"

namespace {

using belvo::formats::ReadTakesFile;
using belvo::formats::TakeRecord;
using belvo::formats::TakesFile;
using belvo::formats::WriteTakesFile;

// Two takes, their samples at both ends of 16 bits, a fingerprint with every byte set.
TakesFile TwoTakes() {
  TakesFile file;
  // Eight different bytes, so a swapped order or a lost half shows in the comparison.
  file.song = 0x8877665544332211ULL;
  // Ten samples are five stereo frames, and the 3 says that three of those five are played.
  file.takes.push_back(TakeRecord{19200, 48768, 3, {0, 1, -1, 32767, -32768, 2, 7, -7, 300, -300}});
  // Ticks from 2^40 up do not fit in 32 bits, so both ends of the span must be stored in full. One
  // frame with no play frames is the lower limit of what is valid.
  file.takes.push_back(TakeRecord{1ULL << 40, (1ULL << 40) + 5, 0, {5, -5}});
  return file;
}

// Overwrites four bytes in place, lowest first: 48000 is 0xBB80 and is stored as 80 BB 00 00. The
// bytes must already be there, as the vector does not grow.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(TakesFileTest, WhatIsWrittenReadsBackTheSame) {
  const TakesFile file = TwoTakes();
  const std::vector<uint8_t> bytes = WriteTakesFile(file);
  // A 24-byte file header, then for each take a 24-byte header and 4 bytes a frame: 24 + 44 + 28 =
  // 96.
  EXPECT_EQ(bytes.size(), 24u + (24 + 5 * 4) + (24 + 1 * 4));
  std::string problem;
  std::optional<TakesFile> read = ReadTakesFile(bytes, &problem);
  ASSERT_TRUE(read) << problem;
  EXPECT_EQ(read->song, file.song);
  ASSERT_EQ(read->takes.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read->takes[i].from_tick, file.takes[i].from_tick);
    EXPECT_EQ(read->takes[i].to_tick, file.takes[i].to_tick);
    EXPECT_EQ(read->takes[i].play_frames, file.takes[i].play_frames);
    EXPECT_EQ(read->takes[i].samples, file.takes[i].samples);
  }
  // Little-endian, as the header says: the first sample pair of the second take.
  EXPECT_EQ(bytes[bytes.size() - 4], 5);
  // The last sample is -5, 0xFFFB in 16 bits, with its low byte first.
  EXPECT_EQ(bytes[bytes.size() - 2], 0xFB);
  EXPECT_EQ(bytes[bytes.size() - 1], 0xFF);

  TakesFile none;
  // A file without takes is valid and is just the header. The problem argument may be left out.
  std::optional<TakesFile> empty = ReadTakesFile(WriteTakesFile(none));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->takes.empty());
}

TEST(TakesFileTest, RefusesWhatIsBrokenSayingWhy) {
  const std::vector<uint8_t> valid = WriteTakesFile(TwoTakes());
  // The offsets of the two take headers, 24 and 68. In each, the starting tick is at 0, the ending
  // tick at 8, the play frames at 16 and the frame count at 20.
  const size_t take1 = 24, take2 = 24 + 24 + 5 * 4;
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> change;
    const char* problem;
  };
  // Each change breaks one rule of a valid file. Writing 100 at offset 8 replaces the low half of
  // the ending tick, whose high half is already 0. The count 0xFFFFFFFF needs 4294967295 * 4 =
  // 17179869180 bytes, a product that has to be formed in 64 bits, since in 32 it would wrap.
  const Case cases[] = {
      {"a header cut short", [](auto& b) { b.resize(23); }, "shorter than the 24-byte takes header"},
      {"another tag", [](auto& b) { b[0] = 'R'; }, "not a takes file (no BTAK tag)"},
      {"another version", [](auto& b) { b[4] = 2; }, "takes file version 2; only 1 is read"},
      {"mono", [](auto& b) { b[6] = 1; },
       "takes of 1 channels of 16 bits at 44100 Hz; only 2 of 16 bits at 44100 Hz are read"},
      {"another rate", [](auto& b) { Put32(b, 8, 48000); },
       "takes of 2 channels of 16 bits at 48000 Hz; only 2 of 16 bits at 44100 Hz are read"},
      {"8 bits", [](auto& b) { b[12] = 8; },
       "takes of 2 channels of 8 bits at 44100 Hz; only 2 of 16 bits at 44100 Hz are read"},
      {"more takes than there are", [](auto& b) { b[14] = 3; }, "take 3: the file ends inside its 24-byte header"},
      {"a take header cut short", [&](auto& b) { b.resize(take2 + 10); },
       "take 2: the file ends inside its 24-byte header"},
      {"a span that ends before it starts", [&](auto& b) { Put32(b, take1 + 8, 100); },
       "take 1: ticks 19200 to 100 end before they start"},
      {"more play frames than frames", [&](auto& b) { Put32(b, take1 + 16, 6); }, "take 1: plays 6 frames of its 5"},
      {"frames past the end", [&](auto& b) { Put32(b, take2 + 20, 2); }, "take 2: 2 frames need 8 bytes, 4 remain"},
      {"frames past the end, to the top of 32 bits", [&](auto& b) { Put32(b, take2 + 20, 0xFFFFFFFF); },
       "take 2: 4294967295 frames need 17179869180 bytes, 4 remain"},
      {"a span taken twice",
       [&](auto& b) {
         // Copies both ticks, 8 bytes each, so the second take covers the same span while its
         // frames and length stay valid.
         for (size_t i = 0; i < 16; ++i) b[take2 + i] = b[take1 + i];
       },
       "take 2: a second take of ticks 19200 to 48768"},
      {"bytes after the last take", [](auto& b) { b.push_back(0); }, "1 bytes after the last take"},
  };
  for (const Case& c : cases) {
    // Each case starts from the valid bytes, as the changes edit and resize the vector in place.
    std::vector<uint8_t> bytes = valid;
    c.change(bytes);
    std::string problem;
    EXPECT_FALSE(ReadTakesFile(bytes, &problem)) << c.what;
    // The whole message is compared, so the take's number, counting from 1, and the figures in it
    // are checked too.
    EXPECT_EQ(problem, c.problem) << c.what;
  }
}

}  // namespace
