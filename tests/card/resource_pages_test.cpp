// The executable's own resources once the layer has copied them out: their
// pages leave the process, and reading them again gives the stored bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/headless/headless_display.h"
#include "support/mapped_pages.h"
#include "win32.h"

namespace {

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A bitmap item holds its .bmp file without the 14-byte file header.
TEST(ResourcePages, BitmapsLeaveMemoryWhenLoadedAndReadBackAsStored) {
  static belvo::headless::HeadlessDisplay display({});
  belvo::SetDisplay(&display);
  for (const char* name : {"image1", "image3", "photomask"}) {
    HRSRC info = FindResourceA(nullptr, name, RT_BITMAP);
    ASSERT_NE(info, nullptr) << name;
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, info)));
    const size_t size = SizeofResource(nullptr, info);
    volatile uint8_t touched = 0;
    for (size_t i = 0; i < size; i += 512) touched = touched + data[i];  // every page in memory first

    HANDLE bitmap = LoadImageA(nullptr, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    ASSERT_NE(bitmap, nullptr) << name;
    const belvo::testing::PageCount pages = belvo::testing::MappedPages(data, size);
    EXPECT_GT(pages.whole, 30u) << name;
    EXPECT_EQ(pages.present, 0u) << name << ": pages still mapped after the copy";

    const std::vector<uint8_t> file = FileBytes(std::string(PROJECT_RES) + "/" + name + ".bmp");
    ASSERT_EQ(file.size(), size + 14) << name;
    EXPECT_TRUE(std::equal(data, data + size, file.begin() + 14)) << name << " reads back changed";
    // Loaded again from the pages read back: the same pixels as the first time.
    HANDLE again = LoadImageA(nullptr, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    BITMAP first{}, second{};
    ASSERT_NE(GetObjectA(bitmap, sizeof first, &first), 0);
    ASSERT_NE(GetObjectA(again, sizeof second, &second), 0);
    const size_t bytes = static_cast<size_t>(first.bmWidthBytes) * first.bmHeight;
    EXPECT_EQ(std::memcmp(first.bmBits, second.bmBits, bytes), 0) << name;
    DeleteObject(again);
    DeleteObject(bitmap);
  }
}

}  // namespace
