// Bitmap sizes from outside: every dimension is checked before any
// arithmetic, and a refused one gives NULL without an allocation for it.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "formats/byte_writer.h"
#include "formats/dib.h"
#include "gdi32/packed_dib.h"
#include "platform/test_display.h"
#include "win32.h"

namespace {

// Feeds impossible bitmap sizes to the calls that make bitmaps and expects a null result from
// them. PackedDib turns a row of kHostile into bytes with an unchecked header; the first test
// passes these to CreateDIBSection and BitmapFromPackedDib, the second takes a refused DIB from
// the resources and then a small good one, and the last calls CheckDibGeometry directly. The good
// sizes guard against a check that refuses everything.
struct Dimensions {
  const char* name;
  int32_t width;
  int32_t height;
  uint16_t bits;
  uint32_t colours_used;
};

// None of these is a bitmap the layer makes; each would overflow, wrap or
// allocate beyond its cap if computed unchecked.
const Dimensions kHostile[] = {
    {"height INT_MIN", 223, INT_MIN, 32, 0},
    {"width INT_MIN", INT_MIN, 1, 32, 0},
    {"negative width", -1, 1, 32, 0},
    {"zero width", 0, 1, 32, 0},
    {"zero height", 1, 0, 32, 0},
    {"INT_MAX by INT_MAX: bytes past 64 bits", INT_MAX, INT_MAX, 32, 0},
    {"INT_MAX by -INT_MAX", INT_MAX, -INT_MAX, 32, 0},
    {"65536 by 65536: bytes past 32 bits", 65536, 65536, 32, 0},
    {"a row past 32 bits", 0x40000000, 1, 32, 0},
    {"one side past the cap", 32769, 1, 32, 0},
    {"more pixels than the cap", 8193, 8193, 32, 0},
    {"an 8-bit table of 2^31 colours", 4, 4, 8, 0x80000000u},
    {"24 bits", 4, 4, 24, 0},
    {"0 bits", 4, 4, 0, 0},
};

// The dimensions go into the header as they are, so that the code under test is the first to judge
// them. The 1024 bytes are room for 256 colours of 4 bytes.
std::vector<uint8_t> PackedDib(const Dimensions& d) {
  belvo::formats::ByteWriter out;
  belvo::formats::WriteDibHeader(
      out, {.width = d.width, .height = d.height, .bits_per_pixel = d.bits, .colours_used = d.colours_used});
  out.Append(std::vector<uint8_t>(1024 + 64, 0));  // a colour table and some pixels, never enough
  return out.Take();
}

class HostileBitmaps : public ::testing::Test {
 protected:
  void SetUp() override { display_ = MakeTestDisplay(); }
  TestDisplay display_;
};

TEST_F(HostileBitmaps, CreateDibSectionAndPackedDibsGiveNull) {
  for (const Dimensions& d : kHostile) {
    // Room for the header and a full table of 256 colours, so that reading the table of an 8-bit
    // header stays inside the buffer.
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    std::vector<uint8_t> dib = PackedDib(d);
    std::memcpy(info.data(), dib.data(), sizeof(BITMAPINFOHEADER));
    // Starts as something other than null, so the null seen afterwards proves that the refused
    // call cleared it.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(
        CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits, nullptr, 0),
        nullptr)
        << d.name;
    EXPECT_EQ(bits, nullptr) << d.name;
    EXPECT_EQ(belvo::gdi::BitmapFromPackedDib(dib.data(), dib.size()), nullptr) << d.name;
  }
}

TEST_F(HostileBitmaps, LoadImageRefusesTheDibWhoseHeightIsIntMin) {
  EXPECT_EQ(LoadImageA(GetModuleHandleA(nullptr), "hostile", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), nullptr);
  // The same table still makes what it should: a small top-down bitmap.
  const Dimensions fine = {"3 by 2, top-down", 3, -2, 32, 0};
  // Two rows of 3 * 4 bytes need 24 bytes of pixels, which the zero filler supplies.
  std::vector<uint8_t> dib = PackedDib(fine);
  HBITMAP bitmap = belvo::gdi::BitmapFromPackedDib(dib.data(), dib.size());
  ASSERT_NE(bitmap, nullptr);
  BITMAP record{};
  ASSERT_EQ(GetObjectA(bitmap, sizeof record, &record), static_cast<int>(sizeof record));
  EXPECT_EQ(record.bmWidth, 3);
  EXPECT_EQ(record.bmHeight, 2);
  DeleteObject(bitmap);
}

TEST(DibGeometry, RefusesBeforeComputing) {
  // The magnitude of INT64_MIN does not fit in 64 signed bits, so merely negating it would
  // overflow.
  EXPECT_FALSE(belvo::formats::CheckDibGeometry(1, INT64_MIN, 32, INT_MAX, INT64_MAX));
  // Multiplying this width by 32 bits would overflow 64 bits, so it has to be refused first.
  EXPECT_FALSE(belvo::formats::CheckDibGeometry(INT64_MAX, 1, 32, INT_MAX, INT64_MAX));
  EXPECT_FALSE(belvo::formats::CheckDibGeometry(UINT32_MAX, UINT32_MAX, 32, INT_MAX, INT64_MAX)) << "stride past int";
  std::optional<belvo::formats::DibGeometry> shape = belvo::formats::CheckDibGeometry(5, -3, 8, 32768, 1 << 26);
  ASSERT_TRUE(shape);
  // Five 8-bit pixels take 5 bytes, rounded up to a multiple of 4: 8. Three such rows give the 24
  // bytes below.
  EXPECT_EQ(shape->stride, 8);
  EXPECT_EQ(shape->pixel_bytes, 24u);
  EXPECT_TRUE(shape->top_down);
}

}  // namespace
