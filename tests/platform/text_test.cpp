// Text: code page 1251, line breaking, fonts, and DrawTextA into 32-bit DIB
// sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gdi32/code_page_1251.h"
#include "gdi32/fonts.h"
#include "gdi32/line_breaking.h"
#include "platform/test_display.h"
#include "win32.h"

namespace {

// ---- Line breaking, with every character 10 pixels wide --------------------

constexpr int kCharWidth = 10;

// In the cases '~' stands for a no-break space.
std::u32string Characters(std::string_view text) {
  // One character for each byte, which holds for the plain ASCII of the cases.
  std::u32string out;
  for (char c : text) out.push_back(c == '~' ? U'\u00A0' : static_cast<char32_t>(c));
  return out;
}

// The reverse of Characters, so that a failure prints the lines as the cases write them.
std::string Readable(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) out.push_back(c == U'\u00A0' ? '~' : static_cast<char>(c));
  return out;
}

struct BreakCase {
  const char* text;
  int max_width;
  bool word_break;
  std::vector<std::string> lines;
};

TEST(LineBreaking, BreaksAtSpacesOnlyWhenTheNextWordWouldOverflow) {
  // At 10 pixels a character "aaa bbb" is 70 wide: it fits in 70, but in 69 neither it nor "bbb
  // ccc" does, and three lines result. CR followed by LF is one break, while LF followed by CR is
  // two with an empty line between. A break at the very end opens no further line.
  const BreakCase cases[] = {
      {"aaa bbb ccc", 70, true, {"aaa bbb", "ccc"}},  // "aaa bbb" fits exactly
      {"aaa bbb ccc", 69, true, {"aaa", "bbb", "ccc"}},
      {"aaa bbb ccc", 1000, true, {"aaa bbb ccc"}},
      {"aa~bb cc", 40, true, {"aa~bb", "cc"}},  // a no-break space holds its word together
      {"a bb~cc", 50, true, {"a", "bb~cc"}},
      {"x verylongword y", 50, true, {"x", "verylongword", "y"}},  // too wide: alone and whole
      {"aa   bb", 30, true, {"aa", "bb"}},                         // every space of the break goes
      {"aa bb  ", 1000, true, {"aa bb"}},                          // so do those ending a paragraph
      {"  aa", 1000, true, {"  aa"}},                              // those opening one stay
      {"aa\rbb", 1000, true, {"aa", "bb"}},
      {"aa\nbb", 1000, true, {"aa", "bb"}},
      {"aa\r\nbb", 1000, true, {"aa", "bb"}},
      {"aa\n\rbb", 1000, true, {"aa", "", "bb"}},
      {"aa\r\n\r\nbb", 1000, true, {"aa", "", "bb"}},
      {"aa \rbb", 1000, true, {"aa", "bb"}},
      {"aa\r\n", 1000, true, {"aa"}},
      {"", 1000, true, {}},
      {"aaa bbb ccc", 10, false, {"aaa bbb ccc"}},  // without word breaking only CR and LF break
      {"aaa bbb\rccc", 10, false, {"aaa bbb", "ccc"}},
  };
  // Stands in for a font's measuring, so the breaks depend on the lengths in the cases alone.
  auto fixed_width = [](std::u32string_view run) { return static_cast<int>(run.size()) * kCharWidth; };
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" in " << c.max_width);
    std::u32string text = Characters(c.text);
    std::vector<std::string> lines;
    for (const belvo::gdi::TextLine& line : belvo::gdi::BreakLines(text, c.max_width, c.word_break, fixed_width)) {
      // A line is a pair of offsets into the text, so the text has to stay alive and unchanged
      // while the lines are read.
      std::u32string_view run = std::u32string_view(text).substr(line.begin, line.end - line.begin);
      lines.push_back(Readable(run));
      // Spaces dropped at a break must not count: "aa" out of "aa   bb" is 20 wide, not 50.
      EXPECT_EQ(line.width, static_cast<int>(run.size()) * kCharWidth) << "the width is that of what is drawn";
    }
    EXPECT_EQ(lines, c.lines);
  }
}

// ---- Code page 1251 ------------------------------------------------------------

TEST(CodePage1251, MapsTheCardsLettersAndSigns) {
  // 0x98 has no character in this code page and becomes the replacement character U+FFFD.
  const std::pair<unsigned char, char32_t> cases[] = {
      {'A', U'A'},       {'\r', U'\r'},     {0xC0, U'А'},      {0xDF, U'Я'},      {0xE0, U'а'},
      {0xFF, U'я'},      {0xA8, U'Ё'},      {0xB8, U'ё'},      {0xAB, U'«'},      {0xBB, U'»'},
      {0x96, U'\u2013'}, {0x97, U'\u2014'}, {0x85, U'\u2026'}, {0xA0, U'\u00A0'}, {0x98, U'\uFFFD'},
  };
  for (auto [byte, expected] : cases) {
    EXPECT_EQ(belvo::gdi::Cp1251ToUnicode(byte), expected) << "byte " << int{byte};
  }
  // The 64 letters from 0xC0 to 0xFF follow the Unicode order without a gap, so one offset from
  // U+0410 covers them.
  for (int byte = 0xC0; byte <= 0xFF; ++byte) {
    EXPECT_EQ(belvo::gdi::Cp1251ToUnicode(static_cast<unsigned char>(byte)), U'А' + (byte - 0xC0));
  }
  EXPECT_EQ(belvo::gdi::DecodeCp1251("\xDF \x97\xA0\xEC\xFB!"), U"Я —\u00A0мы!");
}

// ---- Fonts and DrawTextA ------------------------------------------------------

// UTF-8 written as code page 1251, the way the card stores its texts.
std::string Cp1251(std::u8string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    char32_t code = utf8[i];
    // The first byte tells how many follow: from 0xE0 two, from 0xC0 one, below that none.
    // Sequences of four bytes are not handled; the texts here need at most three.
    size_t extra = code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
    if (extra > 0) code &= extra == 2 ? 0x0F : 0x1F;
    // Each following byte adds its low six bits. For D0 AF the first byte leaves 0x10, and (0x10
    // << 6) | 0x2F is 0x42F, the letter Я.
    for (size_t k = 1; k <= extra; ++k) code = (code << 6) | (utf8[i + k] & 0x3F);
    i += extra + 1;
    int byte = 0;
    while (byte < 256 && belvo::gdi::Cp1251ToUnicode(static_cast<unsigned char>(byte)) != code) ++byte;
    EXPECT_LT(byte, 256) << "not in code page 1251: " << static_cast<uint32_t>(code);
    out.push_back(static_cast<char>(byte));
  }
  return out;
}

const std::string& CardText() {
  // Converted at the first call and kept, so the reference stays valid for later callers.
  static const std::string text = Cp1251(u8"Я — музыкальная поздравительная валентика! =)");
  return text;
}
constexpr COLORREF kBlue = RGB(23, 35, 151);
// The same colour as it lies in memory: blue, green, red, and 0 in the fourth byte.
constexpr std::array<BYTE, 4> kBluePixel = {151, 35, 23, 0};

// A 32-bit DIB section filled with a pattern that has no 0 in any fourth byte.
struct Canvas {
  HBITMAP handle = nullptr;
  BYTE* bits = nullptr;
  int width = 0;
  int height = 0;
  bool top_down = true;
  // What was first put in the bitmap, kept with the top row first whatever the bitmap's own row
  // order.
  std::vector<BYTE> pattern;

  Canvas(int w, int h, bool top_down_rows = true) : width(w), height(h), top_down(top_down_rows) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height asks for a bitmap whose first row in memory is the top one.
    info.bmiHeader.biHeight = top_down ? -h : h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* memory = nullptr;
    // The pixel memory belongs to the bitmap and goes when the handle is deleted, so bits is valid
    // just as long as handle.
    handle = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    bits = static_cast<BYTE*>(memory);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Setting the top bit keeps the fourth byte from being 0. Drawing writes 0 there, so a
        // painted pixel counts as changed even where its colour happens to match the pattern.
        pattern.insert(pattern.end(), {static_cast<BYTE>(x * 3), static_cast<BYTE>(y * 5), static_cast<BYTE>(x + y),
                                       static_cast<BYTE>(0x80 | (x & 0x7F))});
      }
    }
    // Copied row by row through picture coordinates, because a bottom-up bitmap has its rows in
    // the opposite order. Rows of 4-byte pixels need no padding, so width * 4 is the full row.
    for (int y = 0; y < height; ++y) std::copy_n(Original(0, y), width * 4, Pixel(0, y));
  }
  ~Canvas() { DeleteObject(handle); }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  // Picture coordinates: y counts from the top whatever the row order.
  size_t Offset(int x, int y, bool rows_top_down) const {
    // In a bottom-up bitmap 80 rows high, the top row, y = 0, is row 79 in memory.
    return (static_cast<size_t>(rows_top_down ? y : height - 1 - y) * width + x) * 4;
  }
  BYTE* Pixel(int x, int y) { return bits + Offset(x, y, top_down); }
  const BYTE* Original(int x, int y) const { return &pattern[Offset(x, y, true)]; }
  bool Changed(int x, int y) { return !std::equal(Original(x, y), Original(x, y) + 4, Pixel(x, y)); }
};

class Text : public testing::Test {
 protected:
  void SetUp() override {
    // The display is made before the contexts are asked for, and as a member it outlives TearDown,
    // which gives them back.
    display_ = MakeTestDisplay();
    screen_ = GetDC(nullptr);
    memory_ = CreateCompatibleDC(screen_);
    SetBkMode(memory_, TRANSPARENT);
    SetTextColor(memory_, kBlue);
  }
  void TearDown() override {
    // The context goes before the fonts, since a font that is still selected refuses to be
    // deleted.
    DeleteDC(memory_);
    ReleaseDC(nullptr, screen_);
    for (HFONT font : fonts_) DeleteObject(font);
  }

  // The card's font, at its size on the display.
  HFONT MakeFont(const char* face, int weight = FW_THIN) {
    // 16 points at the display's resolution: 16 * 96 / 72 = 21.3, rounded to 21. The minus sign
    // asks for the height of the em and not of the whole line.
    int height = -MulDiv(16, GetDeviceCaps(memory_, LOGPIXELSY), 72);
    HFONT font = CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             PROOF_QUALITY, FF_SCRIPT | DEFAULT_PITCH, face);
    fonts_.push_back(font);
    return font;
  }
  // Reaches the object behind a handle to look at its chosen file and measures. The handle must
  // belong to a font that still exists, as the result is used without a check.
  static belvo::gdi::Font& FontBehind(HFONT font) { return *belvo::gdi::Find<belvo::gdi::Font>(font); }

  // Selects the canvas and the font and draws; returns what DrawTextA returns.
  int Draw(Canvas& canvas, HFONT font, const std::string& text, RECT rect, UINT format) {
    // Both old objects are put back before returning, so the canvas can delete its bitmap and the
    // context does not keep a font from one drawing to the next.
    HGDIOBJ old_bitmap = SelectObject(memory_, canvas.handle);
    HGDIOBJ old_font = SelectObject(memory_, font);
    int height = DrawTextA(memory_, text.c_str(), -1, &rect, format);
    SelectObject(memory_, old_font);
    SelectObject(memory_, old_bitmap);
    return height;
  }

  TestDisplay display_;
  HDC screen_ = nullptr;
  HDC memory_ = nullptr;
  std::vector<HFONT> fonts_;
};

// The right and bottom edges lie outside, as is usual for a RECT.
bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

TEST_F(Text, TheFontHeightFollowsTheDisplaysResolution) {
  const std::pair<int, int> cases[] = {{96, -21}, {120, -27}};
  for (auto [dpi, height] : cases) {
    belvo::headless::HeadlessConfig config;
    config.dpi = dpi;
    belvo::headless::HeadlessDisplay display(config);
    // The contexts were made under the fixture's display, yet they report the resolution of the
    // one now in use. This object is declared after the display, so it ends first and the display
    // is still there when the old one is set again.
    belvo::DisplayInUse in_use(display);
    EXPECT_EQ(GetDeviceCaps(memory_, LOGPIXELSY), dpi);
    EXPECT_EQ(GetDeviceCaps(screen_, LOGPIXELSX), dpi);
    EXPECT_EQ(-MulDiv(16, GetDeviceCaps(memory_, LOGPIXELSY), 72), height);
    EXPECT_EQ(GetDeviceCaps(memory_, 8), 0) << "nothing else is told";
  }
}

TEST_F(Text, ContextsGiveBackWhatTheyHadAndKeepSelectedFonts) {
  // Both setters return the previous value, so each line checks the effect of the one before it,
  // starting from what SetUp chose.
  EXPECT_EQ(SetBkMode(memory_, OPAQUE), TRANSPARENT);
  EXPECT_EQ(SetBkMode(memory_, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetBkMode(memory_, 7), 0) << "no such mode";
  EXPECT_EQ(SetTextColor(memory_, RGB(174, 0, 0)), kBlue);
  EXPECT_EQ(SetTextColor(memory_, kBlue), RGB(174, 0, 0));

  HFONT font = MakeFont("Comic Sans MS");
  HGDIOBJ stock = SelectObject(memory_, font);
  ASSERT_NE(stock, nullptr) << "a memory context starts with a font";
  // A refused deletion must leave the font usable, which the next line confirms by getting the
  // same handle back.
  EXPECT_FALSE(DeleteObject(font)) << "still selected";
  EXPECT_EQ(SelectObject(memory_, stock), font);
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_EQ(SelectObject(memory_, font), nullptr) << "deleted";
  // The font is already deleted, so its handle is taken off the list that TearDown goes through.
  fonts_.clear();

  // Deleting a stock object reports success but has no effect: the handle can still be selected,
  // and text can still be measured with it.
  EXPECT_TRUE(DeleteObject(stock));
  EXPECT_EQ(SelectObject(memory_, stock), stock) << "a stock font outlives DeleteObject";
  RECT rect{0, 0, 100, 100};
  EXPECT_GT(DrawTextA(memory_, "\xC0", -1, &rect, DT_CALCRECT), 0);
}

TEST_F(Text, MissingFacesFallBackAndWeightsTakeTheNearestStyle) {
  struct Case {
    const char* face;
    int weight;
    const char* family;
    const char* file_part;
  };
  // A family without the weight asked for gives its nearest one: thin becomes Regular in Klee One
  // and Light in Comfortaa. An unknown face falls back to Comfortaa, and the weight is then
  // matched within that family.
  const Case cases[] = {
      {"Klee One", FW_NORMAL, "Klee One", "Regular"},
      {"Klee One", FW_THIN, "Klee One", "Regular"},  // its lightest
      {"Comfortaa", FW_THIN, "Comfortaa", "Light"},
      {"Comfortaa", 700, "Comfortaa", "Bold"},
      {"No Such Face 123", FW_THIN, "Comfortaa", "Light"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.face << " at " << c.weight);
    belvo::gdi::Font& font = FontBehind(MakeFont(c.face, c.weight));
    EXPECT_EQ(font.File().family, c.family);
    EXPECT_NE(font.File().path.find(c.file_part), std::string::npos) << font.File().path;
  }

  Canvas canvas(300, 60);
  Draw(canvas, MakeFont("No Such Face 123"), Cp1251(u8"Жёлтый"), {0, 0, 300, 60}, 0);
  int painted = 0;
  for (int y = 0; y < canvas.height; ++y) {
    // A changed pixel adds 1. The limit of 100 tells real letters from an empty picture without
    // fixing their shape.
    for (int x = 0; x < canvas.width; ++x) painted += canvas.Changed(x, y);
  }
  EXPECT_GT(painted, 100) << "Cyrillic letters are drawn";
}

TEST_F(Text, MeasuringGivesLinesTimesLineHeightAsDrawingDoes) {
  HFONT font = MakeFont("Comic Sans MS");
  SelectObject(memory_, font);
  const int line_height = FontBehind(font).Face()->line_height();
  EXPECT_GT(line_height, 21) << "the em of 21 pixels plus the face's leading";

  // The rectangle starts with no height, so the bottom edge afterwards comes wholly from the
  // measuring.
  RECT one{10, 20, 310, 20};
  EXPECT_EQ(DrawTextA(memory_, "\xDF", -1, &one, DT_CALCRECT | DT_WORDBREAK | DT_CENTER), line_height);
  EXPECT_EQ(one.bottom, 20 + line_height);
  RECT three{10, 20, 310, 20};
  // The lone CR and the CR LF pair each make one break, so three letters stand on three lines.
  EXPECT_EQ(DrawTextA(memory_, "\xE0\r\xE1\r\n\xE2", -1, &three, DT_CALCRECT | DT_WORDBREAK), 3 * line_height);

  const RECT bubble{20, 10, 420, 200};
  // A copy, because DT_CALCRECT writes its result into the rectangle and the original is needed
  // for comparison.
  RECT measured = bubble;
  int height = DrawTextA(memory_, CardText().c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
  EXPECT_EQ(height % line_height, 0);
  EXPECT_GE(height, 2 * line_height) << "the text is wrapped";
  EXPECT_EQ(measured.bottom, bubble.top + height);
  EXPECT_EQ(measured.right, bubble.right) << "the width is kept when every line fits";
  EXPECT_EQ(measured.left, bubble.left);
  EXPECT_EQ(measured.top, bubble.top);
  RECT drawn = bubble;
  // Without DT_CALCRECT the call draws, and it must report the same height as measuring did. The
  // context holds its small starting bitmap here, so nothing of the text needs to be visible.
  EXPECT_EQ(DrawTextA(memory_, CardText().c_str(), -1, &drawn, DT_WORDBREAK | DT_CENTER), height);

  const std::string word = Cp1251(u8"поздравительная");
  RECT word_alone = bubble;
  DrawTextA(memory_, word.c_str(), -1, &word_alone, DT_CALCRECT);
  // One pixel wide, so the word cannot fit and cannot be broken either. The rectangle grows to the
  // right until it holds the word, and both start at 20, so their right edges can be compared.
  RECT narrow{20, 10, 21, 10};
  EXPECT_EQ(DrawTextA(memory_, word.c_str(), -1, &narrow, DT_CALCRECT | DT_WORDBREAK), line_height);
  EXPECT_EQ(narrow.right, word_alone.right) << "as wide as the word that does not fit";

  RECT unwrapped = bubble;
  EXPECT_EQ(DrawTextA(memory_, CardText().c_str(), -1, &unwrapped, DT_CALCRECT), line_height);
  EXPECT_GT(unwrapped.right - unwrapped.left, 300) << "one line as wide as the text";
  RECT part = bubble;
  // The first letter of the text is one byte in code page 1251, so a length of 1 measures exactly
  // that letter.
  DrawTextA(memory_, CardText().c_str(), 1, &part, DT_CALCRECT);
  RECT letter = bubble;
  DrawTextA(memory_, "\xDF", -1, &letter, DT_CALCRECT);
  EXPECT_EQ(part.right, letter.right) << "a length counts bytes";
}

TEST_F(Text, PaintsTheTextColourWhereGlyphsCoverAndNothingElse) {
  Canvas canvas(340, 120);
  const RECT bubble{20, 10, 320, 110};
  RECT measured = bubble;
  HFONT font = MakeFont("Comic Sans MS");
  // Measuring works on whatever font the context holds. Draw selects the same one again for
  // itself.
  SelectObject(memory_, font);
  int height = DrawTextA(memory_, CardText().c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
  ASSERT_EQ(Draw(canvas, font, CardText(), bubble, DT_WORDBREAK | DT_CENTER), height);

  // The top starts below the picture and the bottom above it, so the first painted pixel sets
  // both.
  int painted = 0, full = 0, top = canvas.height, bottom = -1;
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      if (!canvas.Changed(x, y)) continue;
      SCOPED_TRACE(testing::Message() << "at " << x << "," << y);
      ++painted;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      const BYTE* pixel = canvas.Pixel(x, y);
      const BYTE* before = canvas.Original(x, y);
      ASSERT_TRUE(Inside(bubble, x, y));
      ASSERT_EQ(pixel[3], 0) << "painted pixels have alpha 0";
      for (int c = 0; c < 3; ++c) {
        // Smooth edges blend text and background, so each channel must lie between the two. A
        // value outside that range would mean a wrong colour or an overflow in the blending.
        ASSERT_GE(pixel[c], std::min(before[c], kBluePixel[c])) << "a mix of text and background";
        ASSERT_LE(pixel[c], std::max(before[c], kBluePixel[c])) << "a mix of text and background";
      }
      full += std::equal(pixel, pixel + 4, kBluePixel.begin());
    }
  }
  EXPECT_GT(painted, 1000);
  EXPECT_GT(full, 50) << "fully covered pixels are the text colour";
  // Ink above the first baseline and on the last line.
  const int ascent = FontBehind(font).Face()->ascent();
  EXPECT_GE(top, bubble.top);
  EXPECT_LT(top, bubble.top + ascent);
  // The lowest ink has to be on the last line, which shows that the wrapped text was drawn to its
  // end and not just its first line.
  EXPECT_GE(bottom, bubble.top + height - FontBehind(font).Face()->line_height());
  EXPECT_LT(bottom, bubble.top + height);
}

TEST_F(Text, ClipsToTheRectangleAndTheBitmap) {
  HFONT font = MakeFont("Comic Sans MS");
  const std::string word = Cp1251(u8"Поздравительная");
  const int ascent = FontBehind(font).Face()->ascent();
  // The first rectangle is 40 pixels wide, and a word too wide for its line is kept whole, so
  // letters are cut at both sides. The other two reach beyond the 200 by 80 bitmap, where drawing
  // must stop at the bitmap's edge as well.
  const RECT rects[] = {
      {100, 20, 140, 20 + ascent},  // narrower than the word, through the middle of its letters
      {-40, -10, 60, 30},           // past the top left corner
      {150, 40, 400, 200},          // past the bottom right corner
  };
  for (const RECT& rect : rects) {
    SCOPED_TRACE(testing::Message() << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom);
    Canvas canvas(200, 80);
    Draw(canvas, font, word, rect, DT_WORDBREAK | DT_CENTER);
    int inside = 0, outside = 0;
    for (int y = 0; y < canvas.height; ++y) {
      for (int x = 0; x < canvas.width; ++x) {
        if (canvas.Changed(x, y)) ++(Inside(rect, x, y) ? inside : outside);
      }
    }
    // Something must show inside too, or drawing nothing would pass as perfect clipping.
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
  }
}

TEST_F(Text, CentresEachLineOrStartsItAtTheLeft) {
  HFONT font = MakeFont("Comic Sans MS");
  const RECT rect{40, 0, 240, 60};
  const std::string text = Cp1251(u8"ЖЖ");
  auto painted_columns = [&](UINT format) {
    Canvas canvas(280, 60);
    Draw(canvas, font, text, rect, format);
    // With nothing painted these stay at 280 and -1, which the check that first is not beyond last
    // turns into a failure.
    int first = canvas.width, last = -1;
    for (int y = 0; y < canvas.height; ++y) {
      for (int x = 0; x < canvas.width; ++x) {
        if (canvas.Changed(x, y)) first = std::min(first, x), last = std::max(last, x);
      }
    }
    return std::pair{first, last};
  };
  auto [first, last] = painted_columns(DT_CENTER | DT_WORDBREAK);
  ASSERT_LE(first, last);
  // The last column belongs to the ink, hence the + 1: columns 130 to 149 have their middle at
  // 140, which is the middle of 40 and 240. The tolerance leaves room for the space a glyph keeps
  // at its sides.
  EXPECT_NEAR((first + last + 1) / 2.0, (rect.left + rect.right) / 2.0, 2.0);
  EXPECT_NEAR(painted_columns(DT_WORDBREAK).first, rect.left, 3);
}

TEST_F(Text, BothRowOrdersShowTheSamePicture) {
  HFONT font = MakeFont("Comic Sans MS");
  Canvas top_down(300, 80, true), bottom_up(300, 80, false);
  Draw(top_down, font, CardText(), {0, 0, 300, 80}, DT_WORDBREAK | DT_CENTER);
  Draw(bottom_up, font, CardText(), {0, 0, 300, 80}, DT_WORDBREAK | DT_CENTER);
  int painted = 0;
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 300; ++x) {
      // Pixel takes picture coordinates, so the same x and y name the same place in both bitmaps
      // although the bytes lie in different rows.
      ASSERT_TRUE(std::equal(top_down.Pixel(x, y), top_down.Pixel(x, y) + 4, bottom_up.Pixel(x, y))) << x << "," << y;
      painted += top_down.Changed(x, y);
    }
  }
  // Two untouched canvases would be equal as well, so some ink is required.
  EXPECT_GT(painted, 0);
}

TEST_F(Text, WithoutAFaceOrA32BitBitmapNothingIsDrawn) {
  // What CreateFontA makes on a machine without fonts.
  auto no_font = std::make_unique<belvo::gdi::Font>();
  // An empty font file, so the font has no face to load and text has no height.
  no_font->file = belvo::gdi::FontFile{};
  // The object list takes over the font and returns a handle for it. It is not in fonts_, so the
  // test has to delete it itself.
  HGDIOBJ faceless = belvo::gdi::Add(std::move(no_font));
  Canvas canvas(100, 40);
  RECT rect{0, 0, 100, 40};
  RECT measured = rect;
  SelectObject(memory_, faceless);
  EXPECT_EQ(DrawTextA(memory_, CardText().c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK), 0);
  EXPECT_EQ(measured.bottom, measured.top);
  HGDIOBJ old_bitmap = SelectObject(memory_, canvas.handle);
  EXPECT_EQ(DrawTextA(memory_, CardText().c_str(), -1, &rect, DT_WORDBREAK), 0);
  // The canvas is taken out before it is compared and later destroyed, and the context is back on
  // its own starting bitmap for the second half.
  SelectObject(memory_, old_bitmap);
  // The pattern can be compared straight with the memory because this canvas is top-down, the
  // order in which the pattern is kept.
  EXPECT_TRUE(std::equal(canvas.pattern.begin(), canvas.pattern.end(), canvas.bits));

  // The stock 1 by 1 bitmap a context starts with has 8 bits a pixel.
  HFONT font = MakeFont("Comic Sans MS");
  SelectObject(memory_, font);
  measured = rect;
  int height = DrawTextA(memory_, CardText().c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_GT(height, 0);
  EXPECT_EQ(DrawTextA(memory_, CardText().c_str(), -1, &rect, DT_WORDBREAK), height) << "measured all the same";
  // Selecting the default font leaves neither of the test's fonts in the context, so both can be
  // deleted.
  SelectObject(memory_, belvo::gdi::DefaultFont());
  DeleteObject(faceless);
}

}  // namespace
