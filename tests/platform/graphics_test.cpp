// Bitmaps, device contexts, copying and layered presentation.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gdi32/pixel_memory.h"
#include "platform/test_display.h"
#include "win32.h"

namespace {

// Drives bitmaps, device contexts, copying, icons and layered windows through the Win32 calls and
// compares the resulting bytes. Bitmaps come from MakeDib or from the program's resources; their
// pixels are read through the section pointer or BitsOf, and what a layered window shows is read
// from the test display's virtual screen. Row order is the recurring point: memory rows and
// upright rows differ in a bottom-up bitmap. A bitmap must be selected out of its device context
// before DeleteObject accepts it, so the tests put the previous object back first.
struct Bits {
  BITMAP info{};
  // Rows count in memory order, not from the top of the picture. In a 3-wide 32-bit bitmap, at(1,
  // 2) is 1 * 12 + 2 * 4 = 20 bytes in.
  const BYTE* at(int memory_row, int column) const {
    return static_cast<const BYTE*>(info.bmBits) + memory_row * info.bmWidthBytes + column * (info.bmBitsPixel / 8);
  }
};

// The pixel pointer in the result belongs to the bitmap, so it is good only until the bitmap is
// deleted. If the query fails, the test is marked failed and the record may still be all zero.
Bits BitsOf(HANDLE bitmap) {
  Bits bits;
  EXPECT_EQ(GetObjectA(bitmap, sizeof bits.info, &bits.info), static_cast<int>(sizeof(BITMAP)));
  return bits;
}

// A positive height makes a bottom-up section, a negative one a top-down section. The zeroed
// header leaves the compression at BI_RGB. The caller deletes the bitmap; on refusal the result is
// null.
HBITMAP MakeDib(int width, int height, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

class Graphics : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture object for each test, so no windows or pixels carry over
  // through display_.
  void SetUp() override { display_ = MakeTestDisplay(); }
  TestDisplay display_;
};

TEST_F(Graphics, DibSectionsHaveRowsWithoutGapsAndZeroedPixels) {
  void* bits = nullptr;
  HBITMAP top_down = MakeDib(3, -5, &bits);
  ASSERT_NE(top_down, nullptr);
  Bits b = BitsOf(top_down);
  EXPECT_EQ(b.info.bmWidth, 3);
  // The minus sign chose the row order and is not reported back: -5 reads as 5.
  EXPECT_EQ(b.info.bmHeight, 5);
  EXPECT_EQ(b.info.bmWidthBytes, 12);
  EXPECT_EQ(b.info.bmBitsPixel, 32);
  EXPECT_EQ(b.info.bmBits, bits);
  // 5 rows of 3 * 4 = 12 bytes make the 60 bytes compared.
  EXPECT_EQ(std::vector<BYTE>(static_cast<BYTE*>(bits), static_cast<BYTE*>(bits) + 60), std::vector<BYTE>(60, 0));
  EXPECT_TRUE(DeleteObject(top_down));
  EXPECT_EQ(GetObjectA(top_down, sizeof b.info, &b.info), 0) << "a deleted bitmap is gone";
  for (int bad_height : {0}) EXPECT_EQ(MakeDib(3, bad_height, &bits), nullptr);
  EXPECT_EQ(MakeDib(-1, 3, &bits), nullptr);
  // 100000 * 100000 * 4 is 40,000,000,000 bytes, which does not fit in 32 bits; a wrapped product
  // could pass for a modest size.
  EXPECT_EQ(MakeDib(100000, 100000, &bits), nullptr) << "absurd sizes are refused, not allocated";
}

// Small sections come from the heap and large ones (64 KiB and more) are
// mapped: each starts zeroed, a second one made where a written one was too.
TEST_F(Graphics, DibSectionsOfEverySizeStartZeroedAfterOthersWereWrittenAndFreed) {
  // The sizes straddle the 65536-byte limit: 60 bytes, 127 * 128 * 4 = 65024 just below it, 128 *
  // 128 * 4 = 65536 exactly on it, and 872000 well above. Both row orders occur.
  const struct { int width, height; } sizes[] = {{3, 5}, {127, -128}, {128, 128}, {436, -500}};
  for (int round = 0; round < 2; ++round) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
      void* bits = nullptr;
      HBITMAP bitmap = MakeDib(size.width, size.height, &bits);
      ASSERT_NE(bitmap, nullptr);
      // Widened before multiplying, and the height made positive, since a top-down size is given
      // as negative.
      const size_t bytes = static_cast<size_t>(size.width) * std::abs(size.height) * 4;
      const BYTE* first = static_cast<BYTE*>(bits);
      EXPECT_EQ(std::count(first, first + bytes, 0), static_cast<std::ptrdiff_t>(bytes));
      std::memset(bits, 0xA5, bytes);  // every byte is ours to write
      EXPECT_TRUE(DeleteObject(bitmap));
    }
  }
}

TEST_F(Graphics, LoadImageKeepsStoredSizeDepthRowOrderAndFourthByte) {
  // The name is stored in upper case and asked for in lower case. With 0 by 0 and no
  // LR_DEFAULTSIZE, the stored size is kept.
  HANDLE loaded = LoadImageA(GetModuleHandleA(nullptr), "truecolour", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  ASSERT_NE(loaded, nullptr);
  Bits b = BitsOf(loaded);
  EXPECT_EQ(b.info.bmWidth, 3);
  EXPECT_EQ(b.info.bmHeight, 2);
  EXPECT_EQ(b.info.bmBitsPixel, 32);
  // Memory row 0 is the stored first row, the bottom of the picture.
  EXPECT_EQ(std::vector<BYTE>(b.at(0, 1), b.at(0, 1) + 4), (std::vector<BYTE>{20, 21, 22, 128}));
  // Memory row 1, column 2 is the last pixel stored, the right end of the top row.
  EXPECT_EQ(std::vector<BYTE>(b.at(1, 2), b.at(1, 2) + 4), (std::vector<BYTE>{60, 61, 62, 3}));

  HANDLE again = LoadImageA(GetModuleHandleA(nullptr), "TRUECOLOUR", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  ASSERT_NE(again, nullptr);
  // The first bitmap is still alive here, so the two addresses cannot match through reuse of freed
  // memory.
  EXPECT_NE(BitsOf(again).info.bmBits, b.info.bmBits) << "each load has pixel memory of its own";

  // One missing pixel byte is enough for a refusal; no partly filled bitmap comes back.
  EXPECT_EQ(LoadImageA(nullptr, "truncated", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), nullptr);
  EXPECT_EQ(LoadImageA(nullptr, "missing", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), nullptr);
  DeleteObject(loaded);
  DeleteObject(again);
}

TEST_F(Graphics, BitBltExpandsEightBitPixelsThroughTheColourTableUpright) {
  HANDLE palette = LoadImageA(nullptr, "palette", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(BitsOf(palette).info.bmBitsPixel, 8);
  void* bits = nullptr;
  HBITMAP target = MakeDib(5, -2, &bits);  // top-down
  // Fills the 5 * 2 * 4 = 40 bytes with a value the expected pixels do not contain, so a pixel the
  // copy skipped would show.
  std::memset(bits, 0xEE, 40);
  HDC screen = GetDC(nullptr);
  HDC from = CreateCompatibleDC(screen);
  HDC to = CreateCompatibleDC(screen);
  HGDIOBJ old_from = SelectObject(from, palette);
  HGDIOBJ old_to = SelectObject(to, target);
  // SelectObject returns the object it replaced, and a new memory context already holds a default
  // bitmap; null would mean the palette bitmap was not selected.
  ASSERT_NE(old_from, nullptr);
  EXPECT_TRUE(BitBlt(to, 0, 0, 5, 2, from, 0, 0, SRCCOPY));
  // The stored top row (indices 2 2 1 1 0) lands in the first row of the top-down target.
  const BYTE* out = static_cast<BYTE*>(bits);
  // Index 2 gives 200, 100, 0 and index 1 gives 40, 50, 60. The fourth byte comes out as 0,
  // although the table entries carry 9 there.
  EXPECT_EQ(std::vector<BYTE>(out, out + 20),
            (std::vector<BYTE>{200, 100, 0, 0, 200, 100, 0, 0, 40, 50, 60, 0, 40, 50, 60, 0, 1, 2, 3, 0}));
  // The second output row is the stored bottom row, indices 0 and 1 first. The padding bytes after
  // its five pixels must not count as pixels.
  EXPECT_EQ(std::vector<BYTE>(out + 20, out + 28), (std::vector<BYTE>{1, 2, 3, 0, 40, 50, 60, 0}));

  // A bitmap still selected cannot be deleted; once deselected it can.
  EXPECT_FALSE(DeleteObject(target));
  // Putting the default bitmaps back frees both bitmaps for deletion and sets up the refused copy
  // below.
  SelectObject(to, old_to);
  SelectObject(from, old_from);
  EXPECT_TRUE(DeleteObject(target));
  EXPECT_TRUE(DeleteObject(palette));
  EXPECT_FALSE(BitBlt(to, 0, 0, 5, 2, from, 0, 0, SRCCOPY)) << "nothing selected any more";
  DeleteDC(from);
  DeleteDC(to);
  ReleaseDC(nullptr, screen);
  // A second deletion must be answered with FALSE, so a stale handle has to be recognised.
  EXPECT_FALSE(DeleteDC(from));
}

LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// A layered popup of a class of its own, shown.
HWND ShowLayeredWindow(const char* class_name, int x, int y, int width, int height) {
  WNDCLASSEXA c{};
  c.cbSize = sizeof c;
  c.lpfnWndProc = PlainProc;
  c.lpszClassName = class_name;
  RegisterClassExA(&c);
  HWND window =
      CreateWindowExA(WS_EX_LAYERED, class_name, "", WS_POPUP, x, y, width, height, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(window, SW_SHOW);
  return window;
}

// Pages handed over ahead serve the large sections while they last; the
// first that does not fit, or a window shown, ends the reserve and its rest
// is unmapped.
TEST_F(Graphics, LargeDibSectionsAreCutFromTheReserveUntilOneDoesNotFitOrAWindowIsShown) {
  constexpr size_t kSection = 128 * 128 * 4;  // 64 KiB: the smallest that is mapped
  // 2 * 65536 + 32768 bytes: room for two sections and a half, so the third is the one that does
  // not fit.
  constexpr size_t kReserve = 2 * kSection + 32 * 1024;
  void* reserve = mmap(nullptr, kReserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(reserve, MAP_FAILED);
  // From here the pages belong to the pixel memory, which unmaps what it does not hand out; the
  // test must not call munmap on them itself.
  belvo::gdi::AddPixelReserve(static_cast<uint8_t*>(reserve), kReserve);
  const auto* start = static_cast<const uint8_t*>(reserve);
  // The fourth section lies outside too, because the third ended the reserve.
  const bool inside[] = {true, true, false, false};
  std::vector<HBITMAP> made;
  for (size_t i = 0; i < std::size(inside); ++i) {
    SCOPED_TRACE(i);
    void* bits = nullptr;
    made.push_back(MakeDib(128, -128, &bits));
    ASSERT_NE(made.back(), nullptr);
    const auto* first = static_cast<const uint8_t*>(bits);
    // Tests both ends, so a section that began inside the reserve but ran past it would not count
    // as inside.
    EXPECT_EQ(first >= start && first + kSection <= start + kReserve, inside[i]);
    EXPECT_EQ(std::count(first, first + kSection, 0), static_cast<std::ptrdiff_t>(kSection));
    std::memset(bits, 0x5A, kSection);
  }
  // Cleared first, so that ENOMEM below can come only from this msync call.
  errno = 0;
  // msync fails with ENOMEM on an unmapped page, which lets the test ask without touching the
  // memory. The address is where the unused 32 KiB began.
  EXPECT_EQ(msync(const_cast<uint8_t*>(start) + 2 * kSection, 4096, MS_ASYNC), -1) << "the rest is unmapped";
  EXPECT_EQ(errno, ENOMEM);
  // Sections cut from the reserve and sections mapped on their own must both go through the
  // ordinary DeleteObject.
  for (HBITMAP bitmap : made) EXPECT_TRUE(DeleteObject(bitmap));

  // A window shown ends a reserve that every section fitted in.
  void* second = mmap(nullptr, kReserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(second, MAP_FAILED);
  belvo::gdi::AddPixelReserve(static_cast<uint8_t*>(second), kReserve);
  void* bits = nullptr;
  HBITMAP kept = MakeDib(128, 128, &bits);
  // The first section cut lies at the very start of the reserve, so the rest begins at kSection,
  // where msync looks below.
  EXPECT_EQ(bits, second);
  HWND window = ShowLayeredWindow("ReserveEnds", 0, 0, 10, 10);
  errno = 0;
  EXPECT_EQ(msync(static_cast<uint8_t*>(second) + kSection, 4096, MS_ASYNC), -1) << "the rest is unmapped";
  EXPECT_EQ(errno, ENOMEM);
  std::memset(bits, 0x5A, kSection);  // the section itself stays
  EXPECT_TRUE(DeleteObject(kept));
  DestroyWindow(window);
}

TEST_F(Graphics, LayeredWindowShowsThePushedPixelsUpright) {
  HWND window = ShowLayeredWindow("LayeredTest", 40, 50, 3, 2);
  HANDLE bitmap = LoadImageA(nullptr, "truecolour", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  SIZE size{3, 2};
  POINT origin{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 128, AC_SRC_ALPHA};
  EXPECT_TRUE(UpdateLayeredWindow(window, nullptr, nullptr, &size, memory, &origin, 0, &blend, ULW_ALPHA));
  // The bitmap goes back out of the context so that it can be selected into another one below and
  // deleted at the end.
  SelectObject(memory, previous);
  DeleteDC(memory);

  belvo::headless::ScreenWindow* shown = display_->screen().Find(window);
  ASSERT_NE(shown, nullptr);
  // 3 * 2 pixels of 4 bytes make 24. The constant alpha of 128 is not worked into them: the first
  // pixel keeps its fourth byte of 1, and AlphaAt applies the constant.
  ASSERT_EQ(shown->pixels.size(), 24u);
  // Top row first: the stored second row.
  EXPECT_EQ(std::vector<uint8_t>(shown->pixels.begin(), shown->pixels.begin() + 4),
            (std::vector<uint8_t>{40, 41, 42, 1}));
  // Screen point (42, 51) is window pixel (2, 1), bottom right, stored with 255; (40, 51) is pixel
  // (0, 1), stored with 0.
  EXPECT_EQ(belvo::headless::VirtualScreen::AlphaAt(*shown, 42, 51), 128) << "255 scaled by the constant 128";
  EXPECT_EQ(belvo::headless::VirtualScreen::AlphaAt(*shown, 40, 51), 0);
  EXPECT_EQ(display_->screen().WindowAt(42, 51), shown);
  EXPECT_EQ(display_->screen().WindowAt(40, 51), nullptr) << "clicks pass where nothing is shown";

  // The same pixels again with only the constant changed, so the missing hit at (42, 51) is due to
  // the constant alone.
  blend.SourceConstantAlpha = 0;
  memory = CreateCompatibleDC(nullptr);
  previous = SelectObject(memory, bitmap);
  UpdateLayeredWindow(window, nullptr, nullptr, &size, memory, &origin, 0, &blend, ULW_ALPHA);
  EXPECT_EQ(display_->screen().WindowAt(42, 51), nullptr) << "a window presented at alpha 0 takes no clicks";
  SelectObject(memory, previous);
  DeleteDC(memory);
  DeleteObject(bitmap);
  DestroyWindow(window);
}

// The source point and size choose the part of the bitmap that is pushed;
// what lies outside the bitmap is transparent, and without AC_SRC_ALPHA
// every pushed pixel is opaque. Whole rows of a top-down bitmap are handed
// over without a copy; the pushed picture is the same either way.
TEST_F(Graphics, LayeredWindowTakesThePartOfTheBitmapAtTheSourcePoint) {
  HWND window = ShowLayeredWindow("LayeredPartTest", 0, 0, 1, 1);
  const int width = 3, height = 3;
  for (bool top_down : {false, true}) {
    void* bits = nullptr;
    HBITMAP bitmap = MakeDib(width, top_down ? -height : height, &bits);
    // The pixel in column x of upright row y.
    auto stored = [&](int x, int y) {
      // Turns an upright row into a memory row. With height 3, bottom-up, pixel (1, 0) lies in
      // memory row 2, at (2 * 3 + 1) * 4 = 28 bytes.
      return static_cast<BYTE*>(bits) + ((top_down ? y : height - 1 - y) * width + x) * 4;
    };
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        BYTE* p = stored(x, y);
        // The first byte, 10 * y + x, differs for each pixel, so a shifted or flipped row cannot
        // match by chance. The largest byte is 200 + 22 = 222, so none wraps.
        p[0] = static_cast<BYTE>(10 * y + x);
        p[1] = static_cast<BYTE>(100 + p[0]);
        p[2] = static_cast<BYTE>(150 + p[0]);
        p[3] = static_cast<BYTE>(200 + p[0]);
      }
    struct Case {
      POINT origin;
      SIZE size;
      BYTE format;
    };
    // The cases cover the whole bitmap, whole rows from further down, one row past the bottom, a
    // part starting inside, a frame around the bitmap, a part wholly outside, and a narrower piece
    // of whole height.
    for (const Case& c :
         {Case{{0, 0}, {3, 3}, AC_SRC_ALPHA}, Case{{0, 1}, {3, 2}, AC_SRC_ALPHA}, Case{{0, 2}, {3, 2}, AC_SRC_ALPHA},
          Case{{0, 0}, {3, 3}, 0}, Case{{1, 1}, {3, 2}, AC_SRC_ALPHA}, Case{{-2, -1}, {6, 4}, AC_SRC_ALPHA},
          Case{{5, 0}, {2, 2}, AC_SRC_ALPHA}, Case{{-1, 0}, {5, 2}, 0}, Case{{0, 0}, {2, 3}, AC_SRC_ALPHA}}) {
      HDC memory = CreateCompatibleDC(nullptr);
      HGDIOBJ previous = SelectObject(memory, bitmap);
      BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, c.format};
      SIZE size = c.size;
      POINT origin = c.origin;
      EXPECT_TRUE(UpdateLayeredWindow(window, nullptr, nullptr, &size, memory, &origin, 0, &blend, ULW_ALPHA));
      SelectObject(memory, previous);
      DeleteDC(memory);
      belvo::headless::ScreenWindow* shown = display_->screen().Find(window);
      ASSERT_NE(shown, nullptr);
      ASSERT_EQ(shown->pixels.size(), static_cast<size_t>(c.size.cx) * c.size.cy * 4);
      for (int y = 0; y < c.size.cy; ++y)
        for (int x = 0; x < c.size.cx; ++x) {
          // Maps a pushed pixel to its source. From origin (-2, -1), pixel (2, 1) takes bitmap
          // pixel (0, 0), while pixel (0, 0) falls outside and stays zero.
          int from_x = c.origin.x + x, from_y = c.origin.y + y;
          std::vector<uint8_t> expected(4, 0);
          if (from_x >= 0 && from_x < width && from_y >= 0 && from_y < height) {
            expected.assign(stored(from_x, from_y), stored(from_x, from_y) + 4);
            // Only pixels inside the bitmap become opaque; outside it the fourth byte stays 0 even
            // without AC_SRC_ALPHA.
            if (c.format == 0) expected[3] = 255;
          }
          auto at = shown->pixels.begin() + (y * c.size.cx + x) * 4;
          EXPECT_EQ(std::vector<uint8_t>(at, at + 4), expected)
              << (top_down ? "top-down" : "bottom-up") << " pixel " << x << "," << y << " from " << c.origin.x << ","
              << c.origin.y;
        }
    }
    DeleteObject(bitmap);
  }
  DestroyWindow(window);
}

TEST_F(Graphics, IconGroupFindsItsImagesAndCursorIsTheArrow) {
  // The group stored as MAIN leads to the icon image stored under number 7, so both resources must
  // be found.
  EXPECT_NE(LoadIconA(GetModuleHandleA(nullptr), "main"), nullptr);
  EXPECT_EQ(LoadIconA(GetModuleHandleA(nullptr), "nothing"), nullptr);
  EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
}

}  // namespace
