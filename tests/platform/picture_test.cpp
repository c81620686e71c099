// Pictures from files: the ANSI code page, BSTRs, OleLoadPictureFile and IPicture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "display/pictures_ahead.h"
#include "formats/res_file.h"
#include "oleaut32/bstr.h"
#include "oleaut32/decoded_ahead.h"
#include "kernel32/code_pages.h"
#include "formats/jpeg_reader.h"
#include "formats/jpeg_writer.h"
#include "win32.h"

namespace {

namespace fs = std::filesystem;

// Channels are plain ints so Near can subtract them without wrapping; EncodeJpeg narrows each to a
// byte, so a colour function has to stay within 0 to 255.
struct Rgb {
  int r, g, b;
};

// The literal is too large for a signed 32-bit HRESULT. The cast turns it into the negative value
// that compares equal to what the loader returns.
constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x800A0035L);
constexpr DWORD kErrorInsufficientBuffer = 122;
constexpr IID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kIidDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kIidOther = {0x12345678, 0x1234, 0x1234, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}};

// Quality 100 and no chroma subsampling, so colours survive within a few levels.
std::vector<uint8_t> EncodeJpeg(int width, int height, const std::function<Rgb(int, int)>& colour, int density_unit = 0,
                                int x_density = 1, int y_density = 1) {
  // WriteJpeg is given packed RGB, three bytes a pixel, rows from the top down, so the outer loop
  // has to run over y.
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Rgb c = colour(x, y);
      rgb.insert(rgb.end(), {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b)});
    }
  }
  return belvo::formats::WriteJpeg(width, height, rgb,
                                   {.quality = 100,
                                    .density_unit = static_cast<uint8_t>(density_unit),
                                    .x_density = static_cast<uint16_t>(x_density),
                                    .y_density = static_cast<uint16_t>(y_density)});
}

// The reference: the decoded pixels, before the picture object renders them.
belvo::formats::BgrxPixels DecodeReference(const std::vector<uint8_t>& jpeg) {
  belvo::formats::DecodedJpeg decoded;
  // An EXPECT, because a gtest ASSERT cannot be used in a function that returns a value. After a
  // failed decode the caller still gets whatever pixels are there, but the test is already marked
  // failed.
  EXPECT_EQ(belvo::formats::DecodeJpeg(jpeg, decoded), belvo::formats::JpegResult::kOk);
  return decoded.pixels;
}

// 40 x 30 in four quadrants of 20 x 15.
constexpr int kWidth = 40, kHeight = 30;
// The four colours differ from each other by far more than the tolerances used below, so a swapped
// or flipped quadrant cannot pass as JPEG loss.
constexpr Rgb kTopLeft{200, 30, 30}, kTopRight{30, 200, 30}, kBottomLeft{30, 30, 200}, kBottomRight{220, 220, 40};
// Halves by integer division: for 40 x 30 the left half is x 0 to 19 and the top half y 0 to 14,
// so pixel (20, 15) is the first of kBottomRight.
Rgb Quadrant(int x, int y, int width, int height) {
  bool left = x < width / 2, top = y < height / 2;
  return top ? (left ? kTopLeft : kTopRight) : (left ? kBottomLeft : kBottomRight);
}
// Encoded once and returned by reference. Callers rely on each call giving the same vector:
// FakeAhead takes begin() and end() from separate calls, and the test of pictures decoded ahead
// keeps its address.
const std::vector<uint8_t>& QuadrantsJpeg() {
  static const std::vector<uint8_t> jpeg =
      EncodeJpeg(kWidth, kHeight, [](int x, int y) { return Quadrant(x, y, kWidth, kHeight); });
  return jpeg;
}

// Replaces an existing file of that name. The stream is flushed and closed when it goes out of
// scope, so the bytes can be read as soon as this returns.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// As the card does it: the ANSI path through MultiByteToWideChar into a BSTR.
HRESULT LoadPicture(const std::string& path, IDispatch** picture) {
  // The first call only measures. A source length of -1 counts the terminating zero too, so the
  // buffer ends in the zero that SysAllocString needs to find the end of the path.
  std::vector<WCHAR> wide(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0)));
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size())),
            static_cast<int>(wide.size()));
  VARIANT name;
  VariantInit(&name);
  V_VT(&name) = VT_BSTR;
  V_BSTR(&name) = SysAllocString(wide.data());
  // The caller owns the name and frees it straight after the load, so a picture that is used later
  // must not depend on this string.
  HRESULT result = OleLoadPictureFile(name, picture);
  SysFreeString(V_BSTR(&name));
  return result;
}

// QueryInterface adds a reference, so the caller then owns two, one on `picture` and one on the
// result, and has to release both. On failure the result is null unless the call wrote something
// else.
IPicture* PictureOf(IDispatch* picture) {
  IPicture* ipicture = nullptr;
  EXPECT_EQ(picture->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&ipicture)), S_OK);
  return ipicture;
}

// A 32-bit DIB selected into a memory DC, every byte preset to `fill`.
struct Canvas {
  // A negative `signed_height` asks for a top-down DIB, a positive one for bottom-up; `height`
  // keeps the absolute value. The default fill of 0xAB works as a marker: Render writes 0 to the
  // fourth byte, so a pixel whose fourth byte is still 0xAB was not drawn.
  Canvas(int width, int signed_height, uint8_t fill = 0xAB) : width(width), height(std::abs(signed_height)) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = signed_height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    dc = CreateCompatibleDC(nullptr);
    // The DC's own bitmap is kept so that the destructor can put it back.
    previous = SelectObject(dc, bitmap);
    top_down = signed_height < 0;
    std::fill_n(static_cast<uint8_t*>(bits), static_cast<size_t>(width) * height * 4, fill);
  }
  // The order matters: GDI does not delete a bitmap that is still selected into a DC, so the old
  // one is selected again first.
  ~Canvas() {
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  // Blue, green, red, fourth byte of the pixel `y` rows below the top.
  const uint8_t* At(int x, int y) const {
    // Bottom-up bitmaps store the lowest row first. In a 40 x 30 one, y = 0 lies in memory row 29,
    // at byte offset 29 * 40 * 4 = 4640. Rows of 32-bit pixels need no padding, so the stride is
    // just width * 4.
    int memory_row = top_down ? y : height - 1 - y;
    return static_cast<const uint8_t*>(bits) + (static_cast<size_t>(memory_row) * width + x) * 4;
  }
  int width, height;
  bool top_down;
  void* bits = nullptr;
  HBITMAP bitmap;
  HDC dc;
  HGDIOBJ previous;
};

::testing::AssertionResult Near(const uint8_t* bgrx, Rgb expected, int tolerance) {
  // Each channel has to be within the tolerance by itself; the differences are not summed. The
  // fourth byte is not looked at, so tests that care about it check it separately. The input is in
  // blue, green, red order, hence index 2 for red.
  if (std::abs(bgrx[2] - expected.r) <= tolerance && std::abs(bgrx[1] - expected.g) <= tolerance &&
      std::abs(bgrx[0] - expected.b) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  // The braces widen each byte to int; a uint8_t would be streamed as a character instead of a
  // number.
  return ::testing::AssertionFailure() << "rgb " << int{bgrx[2]} << "," << int{bgrx[1]} << "," << int{bgrx[0]}
                                       << " expected " << expected.r << "," << expected.g << "," << expected.b;
}

class PictureFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time from writing to, or removing,
    // each other's files.
    dir_ = fs::temp_directory_path() / ("belvo_picture_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A loaded picture, seen as IPicture; the file is gone again.
  IPicture* Load(const std::vector<uint8_t>& jpeg) {
    std::string path = (dir_ / "picture.jpg").string();
    WriteBytes(path, jpeg);
    IDispatch* picture = nullptr;
    EXPECT_EQ(LoadPicture(path, &picture), S_OK);
    // Removed before the picture is used, so a test that renders it also shows that nothing is
    // read from the file later.
    fs::remove(path);
    if (picture == nullptr) return nullptr;
    IPicture* ipicture = PictureOf(picture);
    // Drops the load's own reference, leaving the one from PictureOf. The caller's single Release
    // therefore destroys the picture.
    picture->Release();
    return ipicture;
  }

  // Render with the card's own arguments for a destination of `width` x `height`.
  static HRESULT RenderWhole(IPicture* picture, HDC dc, int x, int y, int width, int height) {
    OLE_XSIZE_HIMETRIC hm_width = 0;
    OLE_YSIZE_HIMETRIC hm_height = 0;
    picture->get_Width(&hm_width);
    picture->get_Height(&hm_height);
    RECT bounds = {0, 0, 0, 0};
    // Source coordinates are in HIMETRIC with y running upward, so an upright picture starts at
    // its full height and has a negative source height. For 40 x 30 pixels at 96 dpi, 1058 x 794,
    // the source is x 0, y 794, width 1057, height -794.
    return picture->Render(dc, x, y, width, height, 0, hm_height, hm_width - 1, -hm_height, &bounds);
  }

  fs::path dir_;
};

TEST(AnsiCodePage, EveryByteStringRoundTripsThroughUtf16) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string wide;
  };
  // A byte that is not part of valid UTF-8 becomes 0xDC00 plus the byte, so 0xFF gives 0xDCFF. The
  // bytes ED B2 80 would decode to 0xDC80, the very unit that stands for a stray 0x80, so they are
  // escaped one by one to keep the way back unambiguous. The last literals are split because A is
  // a hex digit and would be read as part of the escape before it.
  const Case cases[] = {
      {"ascii path", "/tmp/bel1.TMP", u"/tmp/bel1.TMP"},
      {"utf-8 cyrillic", "/tmp/\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE.jpg", u"/tmp/\u0444\u043E\u0442\u043E.jpg"},
      {"invalid bytes", "a\xFF\xC0z", u"a\xDCFF\xDCC0z"},
      {"outside the bmp", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"an encoded surrogate is not utf-8", "\xED\xB2\x80", u"\xDCED\xDCB2\xDC80"},
      {"overlong", "\xC0\xAF\xE0\x80\xAF", u"\xDCC0\xDCAF\xDCE0\xDC80\xDCAF"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
      {"cut short",
       "\xE2\x82"
       "A\xE2\x82\xAC",
       u"\xDCE2\xDC82"
       "A\u20AC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One unit more than the text for the terminating zero, which the returned count includes. The
    // filler is not zero, so the comparison below only ends in the right place if the terminator
    // was really written.
    std::vector<WCHAR> wide(c.wide.size() + 1, u'#');
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, c.bytes.c_str(), -1, wide.data(), static_cast<int>(wide.size())),
              static_cast<int>(c.wide.size() + 1));
    EXPECT_EQ(std::u16string(wide.data()), c.wide);
    EXPECT_EQ(belvo::kernel::AnsiFromWide(c.wide), c.bytes);
  }
  // Every string of one or two bytes comes back as it was.
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      std::string bytes{static_cast<char>(first), static_cast<char>(second)};
      // Two bytes give one unit or two: D1 84 is a single character, while FF C0 becomes two
      // escapes. The length is passed explicitly, so zero bytes are converted like the others and
      // no terminator is added.
      WCHAR wide[4];
      int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), 2, wide, 4);
      ASSERT_GT(length, 0);
      // ASSERT stops at the first mismatch, which would otherwise be reported for up to 65536
      // pairs.
      ASSERT_EQ(belvo::kernel::AnsiFromWide(std::u16string_view(wide, static_cast<size_t>(length))), bytes)
          << first << " " << second;
    }
  }
  // A high surrogate counts only with a low one after it, and the escapes use low surrogates
  // alone, so this unit has no byte form.
  EXPECT_FALSE(belvo::kernel::AnsiFromWide(u"a\xD800z")) << "no bytes give a lone high surrogate";
  // Bytes below 0x80 are ASCII and convert directly, so 0xDC7F is never produced and has nothing
  // to go back to.
  EXPECT_FALSE(belvo::kernel::AnsiFromWide(u"\xDC7F")) << "nor an escape below 0x80";
}

TEST(AnsiCodePage, LengthsAndBufferSizes) {
  const char* text =
      "\xD1\x84"
      "ab";  // three characters
  // Four bytes make three characters, since D1 84 is one, and the zero makes four units. With an
  // explicit length of 3 the bytes D1 84 61 give two.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), 4) << "the size needed, with the zero";
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 3, nullptr, 0), 2) << "an explicit length adds no zero";
  WCHAR wide[4] = {u'#', u'#', u'#', u'#'};
  // Cleared first, so that an error left by an earlier call cannot satisfy the check.
  SetLastError(0);
  // Room for three units where four are needed: the call fails as a whole and does not store a
  // shortened text.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 3), 0);
  EXPECT_EQ(GetLastError(), kErrorInsufficientBuffer);
  EXPECT_EQ(wide[0], u'#') << "too small a buffer gets nothing";
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a\0b", 3, wide, 4), 3) << "a zero inside a length is converted";
  // Both strings are built with a length; the constructor without one would stop at the zero in
  // the middle.
  EXPECT_EQ(std::u16string(wide, 3), std::u16string(u"a\0b", 3));

  struct Bad {
    UINT code_page;
    const char* text;
    int length;
    int wide_length;
  };
  // Each entry has one thing wrong: a null source, a source length of 0, a negative length other
  // than -1, a negative buffer size, and a code page other than CP_ACP. The rest of each entry is
  // valid, so the error can only come from that argument.
  for (const Bad& bad : {Bad{CP_ACP, nullptr, -1, 4}, Bad{CP_ACP, "a", 0, 4}, Bad{CP_ACP, "a", -2, 4},
                         Bad{CP_ACP, "a", -1, -1}, Bad{1251, "a", -1, 4}}) {
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(bad.code_page, 0, bad.text, bad.length, wide, bad.wide_length), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

TEST(AutomationStrings, BstrIsACountedCopyAndVariantInitEmpties) {
  BSTR text = SysAllocString(u"\u0444ab");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"\u0444ab");
  EXPECT_EQ(belvo::oleaut32::BstrLength(text), 3u);
  // The terminator lies beyond the counted length, so the three characters are followed by a zero
  // at index 3.
  EXPECT_EQ(text[3], u'\0');
  SysFreeString(text);
  BSTR empty = SysAllocString(u"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(belvo::oleaut32::BstrLength(empty), 0u);
  SysFreeString(empty);
  // Null in gives null out, and freeing null does nothing, so callers need no check of their own.
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  SysFreeString(nullptr);

  VARIANT variant;
  // Marked as a string although no pointer was ever stored. VariantInit has to overwrite the type
  // without freeing the old contents, or it would free an uninitialised pointer.
  V_VT(&variant) = VT_BSTR;
  VariantInit(&variant);
  EXPECT_EQ(V_VT(&variant), VT_EMPTY);
}

TEST_F(PictureFiles, LoadedPictureAnswersForItsInterfacesAndGoesWithItsLastRelease) {
  std::string path = (dir_ / "picture.jpg").string();
  WriteBytes(path, QuadrantsJpeg());
  IDispatch* picture = nullptr;
  ASSERT_EQ(LoadPicture(path, &picture), S_OK);
  ASSERT_NE(picture, nullptr);

  IPicture* ipicture = PictureOf(picture);
  ASSERT_NE(ipicture, nullptr);
  // COM identity: asking for IUnknown has to give the same pointer whichever interface is asked.
  // Each successful query adds a reference, and the Release after it keeps the count at two for
  // the checks at the end.
  for (const IID& iid : {kIidUnknown, kIidDispatch}) {
    void* view = nullptr;
    EXPECT_EQ(picture->QueryInterface(iid, &view), S_OK);
    EXPECT_EQ(view, picture) << "IUnknown and IDispatch are the dispatch face";
    static_cast<IUnknown*>(view)->Release();
    EXPECT_EQ(ipicture->QueryInterface(iid, &view), S_OK);
    EXPECT_EQ(view, picture) << "also when asked through IPicture";
    static_cast<IUnknown*>(view)->Release();
  }
  // Starts as a non-null value, so the null seen afterwards must have been written by the failed
  // call.
  void* other = &other;
  EXPECT_EQ(picture->QueryInterface(kIidOther, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(picture->QueryInterface(IID_IPicture, nullptr), E_POINTER);

  SHORT type = 0;
  EXPECT_EQ(ipicture->get_Type(&type), S_OK);
  EXPECT_EQ(type, 1) << "PICTYPE_BITMAP";
  // The load and PictureOf hold one reference each, so AddRef makes three. The releases then
  // alternate between the two interfaces; with separate counts the returned numbers would not run
  // 2, 1, 0.
  EXPECT_EQ(ipicture->AddRef(), 3u) << "one count for both faces";
  EXPECT_EQ(picture->Release(), 2u);
  EXPECT_EQ(ipicture->Release(), 1u);
  EXPECT_EQ(picture->Release(), 0u);  // LeakSanitizer sees that it is gone
}

TEST_F(PictureFiles, SizeIsInHimetricFromTheJfifDensity) {
  struct Case {
    const char* name;
    int unit, x_density, y_density;
    LONG width, height;  // for 40 x 30 pixels
  };
  // An inch is 2540 HIMETRIC units, so the size is pixels * 2540 / dpi, rounded to nearest. At 96
  // dpi, 40 pixels are 1058.3, giving 1058, and 30 are 793.75, giving 794. In unit 2, 100 dots a
  // centimetre make 40 pixels 0.4 cm, or 400 units. Without a usable density 96 dpi is assumed.
  const Case cases[] = {
      {"no physical size: 96 dpi", 0, 1, 1, 1058, 794}, {"300 dpi", 1, 300, 300, 339, 254},
      {"72 by 144 dpi", 1, 72, 144, 1411, 529},         {"100 dots a centimetre", 2, 100, 100, 400, 300},
      {"zero density: 96 dpi", 1, 0, 0, 1058, 794},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The colour does not matter here; only the density in the header changes the result.
    IPicture* picture = Load(EncodeJpeg(
        kWidth, kHeight,
        [](int, int) {
          return Rgb{9, 9, 9};
        },
        c.unit, c.x_density, c.y_density));
    ASSERT_NE(picture, nullptr);
    OLE_XSIZE_HIMETRIC width = 0;
    OLE_YSIZE_HIMETRIC height = 0;
    EXPECT_EQ(picture->get_Width(&width), S_OK);
    EXPECT_EQ(picture->get_Height(&height), S_OK);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    picture->Release();
  }
}

TEST_F(PictureFiles, CardRenderCopiesThePixelsUprightIntoEitherRowOrder) {
  IPicture* picture = Load(QuadrantsJpeg());
  ASSERT_NE(picture, nullptr);
  const belvo::formats::BgrxPixels reference = DecodeReference(QuadrantsJpeg());
  // Canvas::At hides the row order, so the same expectations hold for both runs, and a renderer
  // that ignored the sign of the height would fail one of them.
  for (int signed_height : {-kHeight, kHeight}) {
    SCOPED_TRACE(signed_height < 0 ? "top-down" : "bottom-up");
    Canvas canvas(kWidth, signed_height);
    EXPECT_EQ(RenderWhole(picture, canvas.dc, 0, 0, kWidth, kHeight), S_OK);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t* expected = reference.At(x, y);  // blue, green, red
        const uint8_t* pixel = canvas.At(x, y);
        // Compared with the decoder's output, not with the colours that were encoded, so JPEG loss
        // plays no part and a tolerance of 1 is enough. The reference is stored blue first, hence
        // the reversed indices.
        ASSERT_TRUE(Near(pixel, {expected[2], expected[1], expected[0]}, 1)) << x << "," << y;
        // The canvas was filled with 0xAB, so a zero shows that the fourth byte is written and not
        // left as it was.
        ASSERT_EQ(pixel[3], 0) << x << "," << y;
      }
    }
    // The loop above would miss an error shared by decoder and renderer, such as both being upside
    // down. These points check against the encoded colours, well away from the quadrant edges at x
    // = 20 and y = 15, with a wider tolerance for JPEG loss.
    EXPECT_TRUE(Near(canvas.At(3, 3), kTopLeft, 6));
    EXPECT_TRUE(Near(canvas.At(36, 3), kTopRight, 6));
    EXPECT_TRUE(Near(canvas.At(3, 26), kBottomLeft, 6));
    EXPECT_TRUE(Near(canvas.At(36, 26), kBottomRight, 6));
  }
  picture->Release();
}

TEST_F(PictureFiles, RenderScalesPlacesClipsAndFlips) {
  IPicture* picture = Load(QuadrantsJpeg());
  ASSERT_NE(picture, nullptr);
  OLE_XSIZE_HIMETRIC hm_width = 0;
  OLE_YSIZE_HIMETRIC hm_height = 0;
  picture->get_Width(&hm_width);
  picture->get_Height(&hm_height);

  {
    SCOPED_TRACE("twice the size: the quadrant edges move to the middle");
    // Doubling moves the quadrant edges to x = 40 and y = 30. The sample points lie two or three
    // pixels to each side, so an error of a few pixels in the scale or the origin shows up as the
    // wrong colour.
    Canvas canvas(80, -60);
    EXPECT_EQ(RenderWhole(picture, canvas.dc, 0, 0, 80, 60), S_OK);
    EXPECT_TRUE(Near(canvas.At(37, 27), kTopLeft, 8));
    EXPECT_TRUE(Near(canvas.At(42, 27), kTopRight, 8));
    EXPECT_TRUE(Near(canvas.At(37, 32), kBottomLeft, 8));
    EXPECT_TRUE(Near(canvas.At(42, 32), kBottomRight, 8));
    EXPECT_TRUE(Near(canvas.At(0, 0), kTopLeft, 8));
    EXPECT_TRUE(Near(canvas.At(79, 59), kBottomRight, 8));
  }
  {
    SCOPED_TRACE("placed at (10, 5) in a larger bitmap, the rest untouched");
    Canvas canvas(60, 40);
    EXPECT_EQ(RenderWhole(picture, canvas.dc, 10, 5, kWidth, kHeight), S_OK);
    EXPECT_TRUE(Near(canvas.At(10, 5), kTopLeft, 8));
    EXPECT_TRUE(Near(canvas.At(49, 34), kBottomRight, 8));
    // The picture covers x 10 to 49 and y 5 to 34. The first four points are direct neighbours of
    // its corner pixels and catch an overrun by a single column or row; the last two are corners
    // of the bitmap.
    const std::pair<int, int> outside[] = {{9, 5}, {10, 4}, {50, 34}, {49, 35}, {0, 0}, {59, 39}};
    for (auto [x, y] : outside) EXPECT_EQ(canvas.At(x, y)[3], 0xAB) << x << "," << y;
  }
  {
    SCOPED_TRACE("hanging over the bitmap's top-left corner: clipped");
    Canvas canvas(kWidth, -kHeight);
    // Shifted by exactly one quadrant, so only the bottom right one remains visible, at x 0 to 19
    // and y 0 to 14. Pixel (20, 15) lies past the picture's end and keeps its fill.
    EXPECT_EQ(RenderWhole(picture, canvas.dc, -20, -15, kWidth, kHeight), S_OK);
    EXPECT_TRUE(Near(canvas.At(0, 0), kBottomRight, 8));
    EXPECT_TRUE(Near(canvas.At(19, 14), kBottomRight, 8));
    EXPECT_EQ(canvas.At(20, 15)[3], 0xAB);
  }
  {
    SCOPED_TRACE("a positive source height runs upward: upside down");
    Canvas canvas(kWidth, -kHeight);
    RECT bounds = {0, 0, 0, 0};
    // Starting at y 0, the bottom edge, and going up puts the picture's last row at the top of the
    // destination. Left and right stay as they are.
    EXPECT_EQ(picture->Render(canvas.dc, 0, 0, kWidth, kHeight, 0, 0, hm_width, hm_height, &bounds), S_OK);
    EXPECT_TRUE(Near(canvas.At(3, 3), kBottomLeft, 6));
    EXPECT_TRUE(Near(canvas.At(36, 26), kTopRight, 6));
  }
  {
    SCOPED_TRACE("the right half of the source, stretched over the whole bitmap");
    Canvas canvas(kWidth, -kHeight);
    RECT bounds = {0, 0, 0, 0};
    // With a width of 1058 the source starts at 529 and is 529 wide. Subtracting, instead of
    // halving twice, keeps the right edge exact for an odd width as well.
    EXPECT_EQ(picture->Render(canvas.dc, 0, 0, kWidth, kHeight, hm_width / 2, hm_height, hm_width - hm_width / 2,
                              -hm_height, &bounds),
              S_OK);
    EXPECT_TRUE(Near(canvas.At(0, 0), kTopRight, 8));
    EXPECT_TRUE(Near(canvas.At(39, 29), kBottomRight, 8));
  }
  {
    SCOPED_TRACE("a source twice the picture's width: the part past its edge is left alone");
    Canvas canvas(2 * kWidth, -kHeight);
    RECT bounds = {0, 0, 0, 0};
    // The source is 2116 units wide but the picture ends at 1058, halfway, so its 40 columns land
    // on destination columns 0 to 39 at their original size. Column 40 and those after it have no
    // source pixels and must not be filled.
    EXPECT_EQ(picture->Render(canvas.dc, 0, 0, 2 * kWidth, kHeight, 0, hm_height, 2 * hm_width, -hm_height, &bounds),
              S_OK);
    EXPECT_TRUE(Near(canvas.At(39, 29), kBottomRight, 8));
    EXPECT_EQ(canvas.At(39, 29)[3], 0);
    EXPECT_EQ(canvas.At(40, 29)[3], 0xAB);
  }
  picture->Release();
}

TEST_F(PictureFiles, RenderNeedsA32BitBitmapSelected) {
  IPicture* picture = Load(QuadrantsJpeg());
  ASSERT_NE(picture, nullptr);
  // The failing calls are only required not to return S_OK; which error they give is left open.
  EXPECT_NE(RenderWhole(picture, nullptr, 0, 0, kWidth, kHeight), S_OK) << "no DC";
  HDC plain = CreateCompatibleDC(nullptr);
  // A new memory DC holds a 1 x 1 monochrome bitmap until another is selected, so there is a
  // bitmap here but not a 32-bit one.
  EXPECT_NE(RenderWhole(picture, plain, 0, 0, kWidth, kHeight), S_OK) << "only the stock 1 x 1 bitmap";
  DeleteDC(plain);
  Canvas canvas(kWidth, -kHeight);
  EXPECT_NE(RenderWhole(picture, canvas.dc, 0, 0, 0, kHeight), S_OK) << "an empty destination";
  EXPECT_EQ(canvas.At(0, 0)[3], 0xAB);
  picture->Release();
}

TEST_F(PictureFiles, BrokenFilesGiveAFailureAndNoPicture) {
  const std::vector<uint8_t>& good = QuadrantsJpeg();
  std::vector<uint8_t> random(3000);
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 generator(7);
  for (uint8_t& byte : random) byte = static_cast<uint8_t>(generator());
  // `length` must not exceed the size of the good file, as the iterator range is not checked.
  auto truncated = [&](size_t length) { return std::vector<uint8_t>(good.begin(), good.begin() + length); };
  // The frame header's height and width, set to the largest a JPEG can state.
  std::vector<uint8_t> huge = good;
  // After the marker FF C0 come two bytes of length, one of precision, then height and width, high
  // byte first. That puts the height at i + 5 and i + 6 and the width at i + 7 and i + 8. The loop
  // bound keeps i + 8 inside the vector.
  for (size_t i = 0; i + 8 < huge.size(); ++i) {
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      huge[i + 5] = huge[i + 7] = 0xFF;
      huge[i + 6] = huge[i + 8] = 0xDC;  // 65500
      break;
    }
  }
  // Fails if no FF C0 marker was found; the case below would otherwise be testing an intact file.
  ASSERT_NE(huge, good);

  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    HRESULT expected;
  };
  std::vector<Case> cases = {
      {"empty", {}, CTL_E_INVALIDPICTURE},
      {"random bytes", random, CTL_E_INVALIDPICTURE},
      {"just the start marker", truncated(2), CTL_E_INVALIDPICTURE},
      {"header claiming 65500 x 65500", huge, CTL_E_INVALIDPICTURE},
      {"valid but wider than 8192",
       EncodeJpeg(8193, 8,
                  [](int, int) {
                    return Rgb{1, 2, 3};
                  }),
       CTL_E_INVALIDPICTURE},
  };
  // The last length removes only the two-byte end marker: even a file with all its image data is
  // refused when that is missing.
  for (size_t length : {size_t{20}, size_t{200}, good.size() / 2, good.size() - 2})
    cases.push_back({"truncated to " + std::to_string(length), truncated(length), CTL_E_INVALIDPICTURE});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = (dir_ / "broken.jpg").string();
    WriteBytes(path, c.bytes);
    // A dummy non-null value, never dereferenced. The loader has to set the pointer to null on
    // failure, which a null start value could not show.
    IDispatch* picture = reinterpret_cast<IDispatch*>(&picture);
    EXPECT_EQ(LoadPicture(path, &picture), c.expected);
    EXPECT_EQ(picture, nullptr);
  }

  IDispatch* picture = reinterpret_cast<IDispatch*>(&picture);
  EXPECT_EQ(LoadPicture((dir_ / "missing.jpg").string(), &picture), kFileNotFound);
  EXPECT_EQ(picture, nullptr);
  picture = reinterpret_cast<IDispatch*>(&picture);
  EXPECT_NE(LoadPicture(dir_.string(), &picture), S_OK) << "a directory";
  EXPECT_EQ(picture, nullptr);

  // A variant of type VT_EMPTY carries no file name, so the load must fail and still clear the
  // output pointer.
  VARIANT not_a_name;
  VariantInit(&not_a_name);
  picture = reinterpret_cast<IDispatch*>(&picture);
  EXPECT_NE(OleLoadPictureFile(not_a_name, &picture), S_OK);
  EXPECT_EQ(picture, nullptr);
  V_VT(&not_a_name) = VT_BSTR;
  V_BSTR(&not_a_name) = nullptr;
  EXPECT_EQ(OleLoadPictureFile(not_a_name, &picture), kFileNotFound) << "a null BSTR is the empty name";
  EXPECT_EQ(OleLoadPictureFile(not_a_name, nullptr), E_POINTER);

  // The other side of the limit: 8193 pixels across is refused above, 8192 must load.
  WriteBytes(dir_ / "widest.jpg", EncodeJpeg(8192, 8, [](int, int) { return Rgb{1, 2, 3}; }));
  ASSERT_EQ(LoadPicture((dir_ / "widest.jpg").string(), &picture), S_OK) << "8192 is still allowed";
  picture->Release();
}

TEST_F(PictureFiles, FoundByAnyBytePathAndClosedBeforeItReturns) {
  auto open_descriptors = [] {
    // Iterating over the directory opens a descriptor of its own, but it is counted both before
    // and after, so the comparison still holds.
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
  };
  // Plain ASCII, valid UTF-8, and bytes that are not UTF-8. The last name only reaches the file if
  // the loader turns the escapes 0xDCFF and 0xDCC0 back into the original bytes.
  for (const char* name : {"bel1.TMP", "\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE.jpg", "\xFF\xC0.jpg"}) {
    SCOPED_TRACE(name);
    std::string path = dir_.string() + "/" + name;
    WriteBytes(path, QuadrantsJpeg());
    const auto before = open_descriptors();
    IDispatch* picture = nullptr;
    ASSERT_EQ(LoadPicture(path, &picture), S_OK);
    EXPECT_EQ(open_descriptors(), before) << "the file is not held open";
    EXPECT_EQ(unlink(path.c_str()), 0);

    // Drawn from memory, with the file already gone.
    IPicture* ipicture = PictureOf(picture);
    // Each name gets a fresh canvas, so pixels from an earlier round cannot make this one pass.
    Canvas canvas(kWidth, -kHeight);
    EXPECT_EQ(RenderWhole(ipicture, canvas.dc, 0, 0, kWidth, kHeight), S_OK);
    EXPECT_TRUE(Near(canvas.At(3, 3), kTopLeft, 6));
    ipicture->Release();
    picture->Release();
  }
}

// A lookup that answers for the quadrants' bytes with a 2 x 1 picture of its
// own, so a picture that came from it is told apart from one decoded.
std::optional<belvo::formats::DecodedJpeg> FakeAhead(std::span<const uint8_t> bytes) {
  // The form with four iterators also compares the lengths, so a mere prefix of the file does not
  // match. An empty optional makes the loader decode the file itself.
  if (!std::equal(bytes.begin(), bytes.end(), QuadrantsJpeg().begin(), QuadrantsJpeg().end())) return std::nullopt;
  belvo::formats::DecodedJpeg decoded;
  decoded.pixels.width = 2;
  decoded.pixels.height = 1;
  // Two pixels of four bytes each, in blue, green, red, zero order as Render writes them, so the
  // test can compare the bytes exactly.
  decoded.pixels.bgrx = {10, 20, 30, 0, 40, 50, 60, 0};
  return decoded;
}

TEST_F(PictureFiles, LoadTakesThePictureDecodedAheadForTheSameBytesOnly) {
  belvo::oleaut32::SetDecodedAheadLookup(FakeAhead);
  IPicture* ahead = Load(QuadrantsJpeg());
  const std::vector<uint8_t> other = EncodeJpeg(8, 6, [](int, int) { return Rgb{90, 90, 90}; });
  IPicture* decoded = Load(other);
  // Reset before the assertions: a failed ASSERT returns at once and would leave the fake in place
  // for the tests that follow.
  belvo::oleaut32::SetDecodedAheadLookup(nullptr);
  ASSERT_NE(ahead, nullptr);
  ASSERT_NE(decoded, nullptr);

  Canvas canvas(2, -1);
  // The file holds a 40 x 30 picture, so getting exactly these eight bytes at 2 x 1 shows that the
  // pixels came from the lookup.
  EXPECT_EQ(RenderWhole(ahead, canvas.dc, 0, 0, 2, 1), S_OK);
  EXPECT_EQ(std::vector<uint8_t>(canvas.At(0, 0), canvas.At(0, 0) + 8),
            (std::vector<uint8_t>{10, 20, 30, 0, 40, 50, 60, 0}));
  OLE_XSIZE_HIMETRIC width = 0;
  decoded->get_Width(&width);
  EXPECT_EQ(width, 212) << "other bytes are decoded from the file: 8 pixels at 96 dpi";
  ahead->Release();
  decoded->Release();
}

// Resources holding two JPEG items beside one that is not a JPEG.
std::vector<uint8_t> ResourcesWithPictures(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second,
                                           const std::vector<uint8_t>& not_jpeg) {
  using belvo::formats::ResName;
  return belvo::formats::WriteResFile({{ResName("BELVO3-JPEG"), ResName("PHOTO"), 0x0409, 0x1030, first},
                                       {ResName("BELVO3-JPEG"), ResName("SECOND"), 0x0409, 0x1030, second},
                                       {ResName("BELVO3-MIDI"), ResName("TUNE"), 0x0409, 0x1030, not_jpeg}});
}

TEST(PicturesAhead, EachJpegResourceIsHandedOverOnceWithThePixelsOfADecodeNow) {
  // The largest values are 15 * 15 = 225 and 8 * 25 = 200, so the colours stay within a byte.
  const std::vector<uint8_t> second = EncodeJpeg(16, 9, [](int x, int y) { return Rgb{x * 15, y * 25, 100}; });
  const std::vector<uint8_t> not_jpeg = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  const std::vector<uint8_t> res = ResourcesWithPictures(QuadrantsJpeg(), second, not_jpeg);
  belvo::DecodeResourcePicturesAhead(res);

  // Taken in the opposite order to the resources, so a store that simply handed out its pictures
  // in sequence would fail.
  for (const std::vector<uint8_t>* bytes : {&second, &QuadrantsJpeg()}) {
    std::optional<belvo::formats::DecodedJpeg> taken = belvo::oleaut32::TakeDecodedAhead(*bytes);
    ASSERT_TRUE(taken.has_value());
    const belvo::formats::BgrxPixels reference = DecodeReference(*bytes);
    EXPECT_EQ(taken->pixels.width, reference.width);
    EXPECT_EQ(taken->pixels.height, reference.height);
    // Compared without tolerance: decoding ahead must not change a single byte against decoding on
    // demand.
    EXPECT_EQ(taken->pixels.bgrx, reference.bgrx) << "the very pixels of the decoder";
    EXPECT_FALSE(belvo::oleaut32::TakeDecodedAhead(*bytes).has_value()) << "handed over once";
  }
  // One bit flipped in the middle, with the length unchanged, so a match on size alone would be
  // caught.
  std::vector<uint8_t> changed = QuadrantsJpeg();
  changed[changed.size() / 2] ^= 1;
  EXPECT_FALSE(belvo::oleaut32::TakeDecodedAhead(changed).has_value()) << "a byte differs";
  EXPECT_FALSE(belvo::oleaut32::TakeDecodedAhead(not_jpeg).has_value()) << "not a picture";
  // The lookup outlives this test, so it is cleared to let later loads decode their own files.
  belvo::oleaut32::SetDecodedAheadLookup(nullptr);
}

}  // namespace
