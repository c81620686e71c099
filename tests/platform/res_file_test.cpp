// Compiled resource files: what windres writes read back item by item, and
// the loader's choice among the languages of one name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/res_file.h"
#include "win32.h"

namespace {

using belvo::formats::ReadResFile;
using belvo::formats::ResItem;
using belvo::formats::ResName;
using belvo::formats::ResNumber;

const std::vector<uint8_t> kOdd = {1, 2, 3};  // a length that needs padding
const std::vector<uint8_t> kEmpty;
const std::vector<uint8_t> kLong(1000, 7);

// Numbers and text both stand as type and as name here, and the data lengths are 3, 0 and 1000, so
// one round trip covers each form. 65535 is the largest number 16 bits hold. The order matters:
// the refusal test below damages the first item by its offset.
std::vector<ResItem> Sample() {
  return {
      {ResNumber(2), ResName("IMAGE1"), 0x0409, 0x1030, kOdd},
      {ResName("WAVE"), ResName("K"), 0x0000, 0x1030, kEmpty},
      {ResNumber(3), ResNumber(65535), 0x0407, 0x1010, kLong},
  };
}

TEST(ResFile, ReadsBackWhatIsWritten) {
  std::vector<uint8_t> bytes = belvo::formats::WriteResFile(Sample());
  EXPECT_EQ(bytes.size() % 4, 0u);
  std::optional<std::vector<ResItem>> items = ReadResFile(bytes);
  ASSERT_TRUE(items);
  std::vector<ResItem> want = Sample();
  ASSERT_EQ(items->size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ((*items)[i].type, want[i].type) << i;
    EXPECT_EQ((*items)[i].name, want[i].name) << i;
    EXPECT_EQ((*items)[i].language, want[i].language) << i;
    EXPECT_EQ((*items)[i].memory_flags, want[i].memory_flags) << i;
    // With both ends given, std::equal compares the lengths too: the 3-byte item read back with
    // its padding as a fourth byte would fail.
    EXPECT_TRUE(std::equal((*items)[i].data.begin(), (*items)[i].data.end(), want[i].data.begin(), want[i].data.end()))
        << i;
  }
  EXPECT_EQ(belvo::formats::ToText((*items)[2].name), "#65535");
}

TEST(ResFile, RefusesRecordsCutShortOrOfImpossibleLengths) {
  const std::vector<uint8_t> whole = belvo::formats::WriteResFile(Sample());
  // Every cut inside a record is refused; a cut between records is a shorter file.
  for (size_t length = 0; length < whole.size(); ++length) {
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(length));
    std::string why;
    std::optional<std::vector<ResItem>> items = ReadResFile(cut, &why);
    // The loop stops one byte before the whole length, so a cut that still reads must have lost at
    // least the last item.
    if (items) {
      EXPECT_LT(items->size(), 3u) << length;
    } else {
      EXPECT_FALSE(why.empty()) << length;
    }
  }
  struct Case {
    const char* name;
    size_t offset;  // of a 32-bit field of the second record (the first item)
    uint32_t value;
  };
  const size_t item = 32;  // after the empty record that opens the file
  // 0xFFFFFFF0 is close enough to the top of 32 bits that a sum can wrap: adding 0x20 gives 0x10,
  // which would look like it fits. A header size of 8 covers no more than the two size fields
  // themselves.
  for (const Case& c :
       {Case{"data size past the end", item, 0xFFFFFFF0u}, Case{"header smaller than its fields", item + 4, 8},
        Case{"header past the end", item + 4, 0x7FFFFFFF}}) {
    std::vector<uint8_t> broken = whole;
    // Lowest byte first: 0x7FFFFFFF goes in as FF FF FF 7F.
    for (int i = 0; i < 4; ++i) broken[c.offset + i] = static_cast<uint8_t>(c.value >> (8 * i));
    std::string why;
    EXPECT_FALSE(ReadResFile(broken, &why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
  }
}

// Looks in the test program's own resources, so those must be linked into it. The length comes
// from SizeofResource, as resource data need not end in a zero. A missing resource and an empty
// one both give "".
std::string Contents(const char* name) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC info = FindResourceA(module, name, "TEXT");
  if (info == nullptr) return "";
  return std::string(static_cast<const char*>(LockResource(LoadResource(module, info))), SizeofResource(module, info));
}

TEST(ResFile, TheLoaderPrefersTheNeutralLanguageThenEnglishUs) {
  EXPECT_EQ(Contents("langs"), "us") << "0x0409 before 0x0407";
  EXPECT_EQ(Contents("neutral"), "xx") << "the neutral language before 0x0409";
  EXPECT_NE(FindResourceA(GetModuleHandleA(nullptr), "#7", RT_ICON), nullptr) << "#7 names the number 7";
  // The x keeps this from being a number; a parser that stopped after the 7 would find the icon
  // above.
  EXPECT_EQ(FindResourceA(GetModuleHandleA(nullptr), "#7x", RT_ICON), nullptr);
}

}  // namespace
