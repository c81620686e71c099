// The X11 display's pieces that need no server: icon images, the work area
// and the DPI setting. The pieces it shares with the other displays are
// tested in tests/platform/display_core_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <vector>

#include "display/x11/x11_icon_image.h"
#include "display/x11/x11_resource_dpi.h"
#include "display/x11/x11_work_area.h"
#include "formats/dib.h"

namespace belvo::x11 {
namespace {

// --- icons ------------------------------------------------------------------

// An icon DIB of `width` x `height` with `bits` per pixel: header, palette
// and zeroed rows; the caller fills them in.
std::vector<uint8_t> IconDib(int width, int height, int bits, int palette) {
  // DIB rows are padded to a multiple of 4 bytes, so colour and mask rows each need their own
  // stride: 3 pixels of 1 bit still take 4 bytes.
  size_t colour_row = formats::DibRowStride(width, bits);
  size_t mask_row = formats::DibRowStride(width, 1);
  formats::ByteWriter out;
  // The header's height counts the colour rows and the mask rows together, hence twice the image's
  // height.
  formats::WriteDibHeader(out, {.width = width, .height = height * 2, .bits_per_pixel = static_cast<uint16_t>(bits)});
  // A palette entry takes 4 bytes. A 2 x 2 image of 32 bits gets 2 * (8 + 4) = 24 zero bytes after
  // the 40-byte header. The zeroed mask marks every pixel as opaque until a test sets bits in it.
  out.Append(std::vector<uint8_t>(palette * 4 + (colour_row + mask_row) * height, 0));
  return out.Take();
}

TEST(IconImageTest, ThirtyTwoBitsWithAlphaAreFlippedTopDown) {
  std::vector<uint8_t> dib = IconDib(2, 2, 32, 0);
  // Bottom row first: blue opaque, then half-covered green; top row: red, nothing.
  uint8_t rows[] = {0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0x80, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0};
  // Without a palette the colour rows start right after the 40-byte header. Each pixel is stored
  // as blue, green, red, alpha.
  std::copy(std::begin(rows), std::end(rows), dib.begin() + 40);
  std::optional<ArgbImage> image = formats::DecodeIconImage({dib.data(), dib.size()});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 2);
  EXPECT_EQ(image->height, 2);
  // The top row comes first in the result. The half-covered green keeps its full 0xFF beside alpha
  // 0x80, so colours are not multiplied by their alpha.
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0xFFFF0000u, 0u, 0xFF0000FFu, 0x8000FF00u}));
}

TEST(IconImageTest, WithoutAlphaTheMaskDecides) {
  std::vector<uint8_t> dib = IconDib(2, 1, 32, 0);
  // Both alpha bytes are 0. Taken literally they would make the whole image invisible, so an image
  // with no alpha anywhere falls back on its mask.
  uint8_t row[] = {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0};
  std::copy(std::begin(row), std::end(row), dib.begin() + 40);
  // Two pixels of 4 bytes put the mask at 40 + 8 = 48. Mask bits run from the highest down, so
  // 0x40 is pixel 1, which comes out as 0 although it has a colour.
  dib[48] = 0x40;  // the mask's second pixel is transparent
  std::optional<ArgbImage> image = formats::DecodeIconImage({dib.data(), dib.size()});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0xFF302010u, 0u}));
}

TEST(IconImageTest, PalettedImagesLookUpTheirColours) {
  std::vector<uint8_t> dib = IconDib(3, 1, 4, 16);
  // Palette entries are blue, green, red and an unused byte. That last byte is 0 here, yet the
  // pixels are expected to be opaque, so it must not be read as alpha.
  uint8_t green[] = {0, 0xFF, 0, 0};
  std::copy(std::begin(green), std::end(green), dib.begin() + 40 + 2 * 4);  // palette entry 2
  // The 16 palette entries take 64 bytes, which puts the row at byte 104. The high half of each
  // byte is the left pixel, so 0x20 reads as entry 2, then entry 0, which is still black.
  dib[40 + 64] = 0x20;                                                      // pixels 2, 0
  dib[40 + 64 + 1] = 0x20;                                                  // pixel 2
  std::optional<ArgbImage> image = formats::DecodeIconImage({dib.data(), dib.size()});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0xFF00FF00u, 0xFF000000u, 0xFF00FF00u}));
}

TEST(IconImageTest, OneBitAndTwentyFourBitRowsSpanSeveralBytes) {
  // 10 pixels of 1 bit: two bytes of colour and two of mask in the row.
  std::vector<uint8_t> mono = IconDib(10, 1, 1, 2);
  // The two palette entries fill bytes 40 to 47, the padded colour row 48 to 51 and the padded
  // mask row 52 to 55. That is why pixel 8 is found in byte 49 and the mask bit of pixel 9 in byte
  // 53.
  std::fill_n(mono.begin() + 44, 3, 0xFF);  // palette entry 1 is white
  mono[48] = 0x80;                          // pixel 0 white, 1..7 black
  mono[49] = 0x80;                          // pixel 8 white
  mono[53] = 0x40;                          // the mask's pixel 9 is transparent
  std::optional<ArgbImage> image = formats::DecodeIconImage({mono.data(), mono.size()});
  ASSERT_TRUE(image);
  std::vector<uint32_t> expected(10, 0xFF000000u);
  expected[0] = expected[8] = 0xFFFFFFFFu;
  expected[9] = 0;
  EXPECT_EQ(image->pixels, expected);

  // 2 x 2 of 24 bits: rows of 6 bytes padded to 8, bottom row first; no alpha, so the mask decides.
  std::vector<uint8_t> rgb = IconDib(2, 2, 24, 0);
  // The second row's two padding bytes are left out, as IconDib has already zeroed them. The bytes
  // 1, 2, 3 are blue, green and red and become 0xFF030201 in the lower row.
  uint8_t rows[] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12};
  std::copy(std::begin(rows), std::end(rows), rgb.begin() + 40);
  image = formats::DecodeIconImage({rgb.data(), rgb.size()});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0xFF090807u, 0xFF0C0B0Au, 0xFF030201u, 0xFF060504u}));
}

// A copy of `bytes` with `patch` written from `offset` on.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t offset, std::vector<uint8_t> patch) {
  // The copy does not grow the vector, so the patch has to end within `bytes`.
  std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<long>(offset));
  return bytes;
}

// A copy of the first `size` bytes.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
  // `size` must not exceed the current length, or resize would append zeros instead of cutting.
  bytes.resize(size);
  return bytes;
}

TEST(IconImageTest, RefusesWhatItCannotRead) {
  // Header fields: width at byte 4, height (colour and mask rows) at 8, bits a pixel at 14,
  // compression at 16, colours used at 32.
  const std::vector<uint8_t> dib = IconDib(16, 16, 32, 0);  // 40 + 1024 colour + 64 mask bytes
  // These 40 bytes are as long as a bitmap info header, so the image is refused for its signature
  // and not for being too short.
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0,  0, 0x0D, 'I', 'H',
                                    'D',  'R', 0,   0,   0,    16,   0,    0,    0, 16, 8, 6,    0,   0,
                                    0,    0,   0,   0,   0,    0,    0,    0,    0, 0,  0, 0};
  // The table takes bytes 40 to 47 and the pixel is in byte 48, where a patch of 0x30 asks for
  // colour 3 of a table of 2.
  const std::vector<uint8_t> paletted = Patched(IconDib(1, 1, 4, 2), 32, {2});  // 2 colours used
  // Patched numbers are little-endian: {0x01, 0x04} is 0x0401 = 1025. Heights are patched as the
  // doubled row count, so {0x02, 0x08} is 2050 rows, or 1025 pixels. The cuts count from byte 40:
  // 540 bytes leave 500 for the colour rows.
  const struct {
    const char* what;
    std::vector<uint8_t> image;
    const char* problem;
  } cases[] = {
      {"empty", {}, "file ends inside the bitmap info header"},
      {"no whole header", Cut(dib, 39), "file ends inside the 40-byte bitmap info header"},
      {"a PNG", png, "is PNG-compressed; only DIB images are decoded"},
      {"run-length encoded", Patched(dib, 16, {1}),
       "is compressed (biCompression 1); only uncompressed (BI_RGB) images are decoded"},
      {"16 bits a pixel", Patched(dib, 14, {16}), "has 16 bits a pixel; only 1, 4, 8, 24 and 32 are decoded"},
      {"no width", Patched(dib, 4, {0}), "is 0 pixels wide; an icon image is 1 to 1024"},
      {"too wide", Patched(dib, 4, {0x01, 0x04}), "is 1025 pixels wide; an icon image is 1 to 1024"},
      {"an odd height: no mask half", Patched(dib, 8, {33}),
       "has a height of 33 rows, not a positive even number of colour and mask rows"},
      {"top-down", Patched(dib, 8, {0xE0, 0xFF, 0xFF, 0xFF}),
       "has a height of -32 rows, not a positive even number of colour and mask rows"},
      {"too high", Patched(dib, 8, {0x02, 0x08}), "is 1025 pixels high; an icon image is 1 to 1024"},
      {"more colours than 4 bits index", Patched(IconDib(1, 1, 4, 17), 32, {17}),
       "has a colour table of 17 entries; 4 bits a pixel index at most 16"},
      {"cut in the colour table", Cut(IconDib(2, 1, 8, 256), 140),
       "ends inside its colour table: it needs 1024 bytes from byte 40, 100 remain"},
      {"cut in the colour rows", Cut(dib, 540),
       "ends inside its colour rows: it needs 1024 bytes from byte 40, 500 remain"},
      {"cut in the mask", Cut(dib, dib.size() - 1),
       "ends inside its AND mask: it needs 64 bytes from byte 1064, 63 remain"},
      {"a colour past the table", Patched(paletted, 48, {0x30}),
       "has colour 3 at pixel (0, 0), past its colour table of 2"},
  };
  for (const auto& c : cases) {
    // A fresh string for each case keeps one case's message from standing in for the next one's.
    std::string problem;
    EXPECT_FALSE(formats::DecodeIconImage({c.image.data(), c.image.size()}, &problem)) << c.what;
    EXPECT_EQ(problem, c.problem) << c.what;
  }
  std::string problem;
  // The unpatched two-colour image decodes, which shows that the last case is refused for its
  // pixel and not for its short table.
  EXPECT_TRUE(formats::DecodeIconImage({paletted.data(), paletted.size()}, &problem)) << problem;
}

TEST(IconImageTest, TheCardsIconHasThreeSizes) {
  std::ifstream in(PROJECT_RES "/main.ico", std::ios::binary);
  std::vector<uint8_t> ico((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::optional<std::vector<formats::IconEntry>> entries = formats::ReadIconFile(ico);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 3u);
  std::vector<ArgbImage> images;
  for (const formats::IconEntry& entry : *entries) {
    std::optional<ArgbImage> image = formats::DecodeIconImage(entry.image);
    ASSERT_TRUE(image) << "image " << images.size();
    EXPECT_EQ(image->width, entry.width);
    int opaque = 0;
    // Only full alpha counts as opaque. At 48 x 48 more than 576 of the 2304 pixels must have it.
    for (uint32_t p : image->pixels) opaque += (p >> 24) == 0xFF;
    EXPECT_GT(opaque, image->width * image->height / 4) << "the heart fills much of it";
    EXPECT_EQ(image->pixels[0] >> 24, 0u) << "its corner is transparent";
    images.push_back(*image);
  }
  // The order matters below, where the offsets into the cardinals assume 48, 32, 16.
  EXPECT_EQ(images[0].width, 48);
  EXPECT_EQ(images[1].width, 32);
  EXPECT_EQ(images[2].width, 16);

  std::vector<unsigned long> cardinals = NetWmIcon(images);
  // Each image contributes its width, its height and then its pixels: 6 + 2304 + 1024 + 256 = 3590
  // values.
  ASSERT_EQ(cardinals.size(), 3u * 2 + 48 * 48 + 32 * 32 + 16 * 16);
  EXPECT_EQ(cardinals[0], 48u);
  EXPECT_EQ(cardinals[1], 48u);
  // The second image starts after the first one's 2 + 2304 values, at index 2306. The third starts
  // at 3332, so the next line reads its height at 3333.
  EXPECT_EQ(cardinals[2 + 48 * 48], 32u);
  EXPECT_EQ(cardinals[2 + 48 * 48 + 2 + 32 * 32 + 1], 16u);
  EXPECT_EQ(cardinals[2 + 100], images[0].pixels[100]);
}

// --- work area --------------------------------------------------------------

struct WorkAreaCase {
  const char* name;
  // Four numbers per desktop: left, top, width and height. `expected` holds edges instead, so a
  // left of 64 and a width of 1216 give a right edge of 1280.
  std::vector<long> workarea;
  // Counted from 0; nullopt stands for no current desktop being announced.
  std::optional<long> desktop;
  RECT expected;
};

// The case's name in test listings, not its bytes.
void PrintTo(const WorkAreaCase& c, std::ostream* out) { *out << c.name; }

class WorkAreaFromTest : public ::testing::TestWithParam<WorkAreaCase> {};

TEST_P(WorkAreaFromTest, TakesTheCurrentDesktopsArea) {
  const WorkAreaCase& c = GetParam();
  // The screen serves both as the limit an area is cut to and as the answer when no usable area is
  // left.
  RECT screen{0, 0, 1280, 1024};
  RECT got = WorkAreaFrom(c.workarea, c.desktop, screen);
  EXPECT_EQ(got.left, c.expected.left);
  EXPECT_EQ(got.top, c.expected.top);
  EXPECT_EQ(got.right, c.expected.right);
  EXPECT_EQ(got.bottom, c.expected.bottom);
}

// An index outside the list, negative or absent falls back on the first desktop. A list shorter
// than four numbers, an empty area or one wholly off the screen gives the whole screen. In
// CutToTheScreen the edges -10, 100, 1990 and 2100 are clipped to 0, 100, 1280 and 1024.
INSTANTIATE_TEST_SUITE_P(
    Areas, WorkAreaFromTest,
    ::testing::Values(
        WorkAreaCase{"NoneSet", {}, std::nullopt, {0, 0, 1280, 1024}},
        WorkAreaCase{"OneDesktop", {0, 0, 1280, 900}, std::nullopt, {0, 0, 1280, 900}},
        WorkAreaCase{"PanelOnTheLeft", {64, 0, 1216, 1024}, 0, {64, 0, 1280, 1024}},
        WorkAreaCase{"SecondDesktop", {0, 0, 1280, 1000, 0, 30, 1280, 700}, 1, {0, 30, 1280, 730}},
        WorkAreaCase{"DesktopOutOfRange", {0, 0, 1280, 1000, 0, 0, 1280, 700}, 5, {0, 0, 1280, 1000}},
        WorkAreaCase{"TwoDesktopsNoneCurrent", {0, 0, 1280, 1000, 0, 0, 1280, 700}, std::nullopt, {0, 0, 1280, 1000}},
        WorkAreaCase{"NegativeDesktop", {0, 0, 1280, 1000}, -1, {0, 0, 1280, 1000}},
        WorkAreaCase{"ShortList", {0, 0, 1280}, std::nullopt, {0, 0, 1280, 1024}},
        WorkAreaCase{"EmptyArea", {0, 0, 0, 900}, std::nullopt, {0, 0, 1280, 1024}},
        WorkAreaCase{"CutToTheScreen", {-10, 100, 2000, 2000}, 0, {0, 100, 1280, 1024}},
        WorkAreaCase{"OffTheScreen", {2000, 0, 100, 100}, 0, {0, 0, 1280, 1024}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- DPI --------------------------------------------------------------------

struct DpiCase {
  const char* name;
  const char* resources;
  std::optional<int> expected;
};

// GoogleTest finds this overload through the argument's type, so it has to stay in the namespace
// of DpiCase.
void PrintTo(const DpiCase& c, std::ostream* out) { *out << c.name; }

class XftDpiTest : public ::testing::TestWithParam<DpiCase> {};

TEST_P(XftDpiTest, ReadsTheSetting) { EXPECT_EQ(XftDpi(GetParam().resources), GetParam().expected); }

// Fractions are rounded, so 96.6 gives 97, and blanks around name and value are ignored. Values of
// 5 and 100000 are both refused. The name has to match exactly: neither a longer name nor the
// wildcard *dpi counts.
INSTANTIATE_TEST_SUITE_P(
    Resources, XftDpiTest,
    ::testing::Values(DpiCase{"Nothing", "", std::nullopt}, DpiCase{"Plain", "Xft.dpi:\t120\n", 120},
                      DpiCase{"AmongOthers", "Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n",
                              144},
                      DpiCase{"Fractional", "Xft.dpi: 96.6", 97},
                      DpiCase{"SpacesAndNoNewline", "  Xft.dpi  :  192  ", 192},
                      DpiCase{"LastOneCounts", "Xft.dpi: 96\nXft.dpi: 120\n", 120},
                      DpiCase{"NotANumber", "Xft.dpi: large\n", std::nullopt},
                      DpiCase{"OutOfRange", "Xft.dpi: 5\nXft.dpi: 100000\n", std::nullopt},
                      DpiCase{"OtherNames", "Xft.dpiX: 120\n*dpi: 120\n", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace belvo::x11
