// The Linux executables carry the same resources as Belvo3.exe: the .res
// bytes in belvo3-sim's own section, read back with objcopy, against the
// resource section of the PE that the Windows build links, item by item.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/res_file.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace {

using belvo::formats::ByteReader;
using belvo::formats::ByteSpan;
using belvo::formats::ResId;
using belvo::formats::ResItem;

// (type, name, language) -> bytes, for comparing two sets of items.
using Key = std::tuple<std::string, std::string, uint16_t>;
using Items = std::map<Key, std::vector<uint8_t>>;

// Turns a list of items into a map, so two lists can be compared whatever order they came in. If
// two items share type, name and language, the later one replaces the earlier.
Items Keyed(const std::vector<ResItem>& items) {
  Items keyed;
  for (const ResItem& item : items)
    keyed[{belvo::formats::ToText(item.type), belvo::formats::ToText(item.name), item.language}] =
        std::vector<uint8_t>(item.data.begin(), item.data.end());
  return keyed;
}

// The resource tree of a PE32 file: types, then names, then languages, each
// leaf pointing (by address in memory) at an item's bytes.
class PeResources {
 public:
  explicit PeResources(ByteSpan file) : file_(file) {}

  // Walks the PE headers to fill sections_, then base_, then reads the tree. The order matters,
  // because base_ and each leaf are found through FileOffset, which searches sections_.
  bool Read(std::vector<ResItem>& items) {
    ByteReader in(file_, 0x3C);
    uint32_t pe = in.U32Le();
    in.Seek(pe);
    if (!belvo::formats::IsTag(in.Take(4), "PE\0\0")) return false;
    in.Skip(2);
    uint16_t sections = in.U16Le();
    in.Skip(12);
    uint16_t optional_size = in.U16Le();
    in.Skip(2);
    const size_t optional = in.Offset();
    // The data directories start 96 bytes into a PE32 optional header. The 64-bit form has another
    // magic and starts them later, so the offset below would be wrong for it.
    if (in.U16Le() != 0x10B) return false;  // PE32
    // Directory entries are 8 bytes and the resources are entry 2, hence 96 + 2 * 8 = 112.
    in.Seek(optional + 96 + 2 * 8);         // the data directory of the resources
    uint32_t rsrc_rva = in.U32Le();
    // The section table follows the optional header, whose length the file itself gives. Each
    // section header takes 40 bytes: 8 skipped, 16 read, 16 skipped.
    in.Seek(optional + optional_size);
    for (uint16_t i = 0; i < sections; ++i) {
      in.Skip(8);
      uint32_t virtual_size = in.U32Le();
      uint32_t address = in.U32Le();
      uint32_t raw_size = in.U32Le();
      uint32_t raw_offset = in.U32Le();
      in.Skip(16);
      sections_.push_back({address, std::max(virtual_size, raw_size), raw_offset});
    }
    // FileOffset gives 0 for an address in no section. No resource can lie there, since the file's
    // own header does.
    base_ = FileOffset(rsrc_rva);
    return base_ != 0 && Directory(0, 0, ResId{}, ResId{}, items);
  }

 private:
  struct Section {
    uint32_t address;
    uint32_t size;
    uint32_t raw_offset;
  };

  // Maps an address in memory to a place in the file. With a section at 0x5000 stored at 0x2400,
  // address 0x5010 gives 0x2410. Testing rva >= s.address first keeps the unsigned subtraction
  // from wrapping.
  size_t FileOffset(uint32_t rva) const {
    for (const Section& s : sections_)
      if (rva >= s.address && rva - s.address < s.size) return s.raw_offset + (rva - s.address);
    return 0;
  }

  // A clear top bit means the field is a number. A set one means the other 31 bits are an offset
  // from base_ to a name: a 16-bit length, then that many 16-bit units.
  ResId Id(uint32_t field) const {
    if ((field & 0x80000000u) == 0) return belvo::formats::ResNumber(static_cast<uint16_t>(field));
    ByteReader in(file_, base_ + (field & 0x7FFFFFFFu));
    ResId id;
    for (uint16_t length = in.U16Le(); length > 0 && in.Has(2); --length) id.name.push_back(in.U16Le());
    return id;
  }

  // Reads one directory and recurses for the two upper levels. Level 0 entries are types, level 1
  // names, level 2 languages. On false, items may already hold some entries.
  bool Directory(uint32_t offset, int level, const ResId& type, const ResId& name, std::vector<ResItem>& items) {
    ByteReader in(file_, base_ + offset + 12);
    // Named and numbered entries are counted apart but stored in one run of 8-byte records, so the
    // sum is the loop count.
    uint32_t count = uint32_t{in.U16Le()} + in.U16Le();
    for (uint32_t i = 0; i < count; ++i) {
      if (!in.Has(8)) return false;
      uint32_t id = in.U32Le();
      uint32_t target = in.U32Le();
      bool subdirectory = (target & 0x80000000u) != 0;
      // Levels 0 and 1 must point at directories and level 2 at leaves. This also bounds the
      // recursion at three levels, even if offsets form a loop.
      if (subdirectory != (level < 2)) return false;
      if (level == 0 && !Directory(target & 0x7FFFFFFFu, 1, Id(id), name, items)) return false;
      if (level == 1 && !Directory(target & 0x7FFFFFFFu, 2, type, Id(id), items)) return false;
      if (level == 2) {
        // The leaf record is found relative to base_, but the address inside it is one in memory
        // and needs FileOffset.
        ByteReader leaf(file_, base_ + target);
        uint32_t rva = leaf.U32Le();
        uint32_t size = leaf.U32Le();
        size_t at = FileOffset(rva);
        if (at == 0 || at + size > file_.size()) return false;
        items.push_back({type, name, static_cast<uint16_t>(id), 0, file_.subspan(at, size)});
      }
    }
    return true;
  }

  ByteSpan file_;
  std::vector<Section> sections_;
  size_t base_ = 0;
};

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

TEST(EmbeddedResources, Belvo3SimCarriesTheResourcesOfBelvo3Exe) {
  std::string objcopy = belvo::testing::FindTool("objcopy");
  ASSERT_NE(objcopy, "") << "the machine lacks objcopy (Debian: binutils)";
  belvo::testing::ScratchDir scratch("belvo-res");
  belvo::testing::ToolResult copied = belvo::testing::RunTool(
      {objcopy, "-O", "binary", "--only-section=belvo_res", BELVO3_SIM, scratch.File("sim.res")}, {},
      std::chrono::seconds(60));
  ASSERT_EQ(copied.status, 0) << copied.errors;
  std::vector<uint8_t> sim_bytes = Bytes(belvo::testing::ReadFile(scratch.File("sim.res")));
  std::vector<uint8_t> exe_bytes = Bytes(belvo::testing::ReadFile(BELVO3_EXE));
  ASSERT_FALSE(exe_bytes.empty()) << BELVO3_EXE << " is not there: the windows_exe_builds_for_wine test builds it";

  std::string why;
  std::optional<std::vector<ResItem>> sim = belvo::formats::ReadResFile(sim_bytes, &why);
  ASSERT_TRUE(sim) << why;
  std::vector<ResItem> exe;
  ASSERT_TRUE(PeResources(exe_bytes).Read(exe)) << "Belvo3.exe's resource section cannot be read";

  Items sim_items = Keyed(*sim);
  Items exe_items = Keyed(exe);
  // The two loops below would both pass if an item were missing from both sides, so the count is
  // pinned: 4 + 2 + 1 + 3 + 1 = 11.
  EXPECT_EQ(sim_items.size(), 11u) << "four bitmaps, two RCDATA, the wave, three icon images and their group";
  // This loop checks presence and bytes. The one after it needs to check presence only, as shared
  // keys have been compared here.
  for (const auto& [key, bytes] : exe_items) {
    auto found = sim_items.find(key);
    const std::string label = std::get<0>(key) + " " + std::get<1>(key);
    ASSERT_NE(found, sim_items.end()) << label << " is in Belvo3.exe only";
    EXPECT_TRUE(found->second == bytes) << label << ": " << found->second.size() << " bytes in belvo3-sim, "
                                        << bytes.size() << " in Belvo3.exe";
  }
  for (const auto& [key, bytes] : sim_items)
    EXPECT_TRUE(exe_items.contains(key)) << std::get<0>(key) << " " << std::get<1>(key) << " is in belvo3-sim only";
}

}  // namespace
