// Tests of tools/rcembed: the rc parser, the conversions windres makes (icon
// split, bitmap file header strip), the catalogue checks, and the items and
// source the generator writes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "rcembed/src/asset_checks.h"
#include "tools/asset_fixtures.h"
#include "rcembed/src/bitmap_file.h"
#include "rcembed/src/file_io.h"
#include "rcembed/src/icon_file.h"
#include "rcembed/src/icon_split.h"
#include "rcembed/src/rc_parser.h"
#include "rcembed/src/resource_builder.h"
#include "rcembed/src/source_writer.h"

namespace {

using fixtures::Bytes;
using namespace rcembed;

// Formats a report for a failure message, one indented line per entry, with a visible " (none)"
// when the report is empty.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "\n  " + line;
  return out.empty() ? " (none)" : out;
}

// ---- rc parser --------------------------------------------------------------

TEST(RcParser, ReadsStatementsAroundCommentsAndLanguage) {
  // Each literal but the last ends in one \n, so its place in this list is its line number,
  // counted from 1. The last statement has no line end at all, and the PHOTO line ends in \r\n;
  // both must still parse.
  const char* text =
      "// The card's resources.\n"
      "LANGUAGE 0x09, 0x01\n"
      "\n"
      "MAIN      ICON   \"main.ico\"   // the window icon\n"
      "/* a block comment\n"
      "   IGNORED BITMAP \"gone.bmp\"\n"
      "*/ image1 BITMAP \"image1.bmp\"\n"
      "7 RCDATA \"sub\\\\melody.mid\"\n"
      "KISS WAVE \"sounds/kiss.wav\"\n"
      "Clip \"Wave\" \"a//b.wav\"\n"
      "LANGUAGE 7, 1\n"
      "\tPHOTO RCDATA \"photo.jpg\"\r\n"
      "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n"
      "0x10 RCDATA \"sixteen.bin\"";
  RcScript script = parse_rc(text);
  // The streamed part runs only when the assertion fails, so front() is not called on an empty
  // list.
  ASSERT_TRUE(script.errors.empty()) << script.errors.front().line << ": " << script.errors.front().message;

  // One statement as the parser should return it. A numbered resource has name_id set and an empty
  // name; a named one has name_id 0. custom_type is filled only for RcKind::custom.
  struct Expected {
    int line;
    std::uint16_t name_id;
    std::string name;
    RcKind kind;
    std::string custom_type;
    std::string file;
    std::uint16_t language;
  };
  // Names and custom types come out in upper case, while file names keep theirs. The doubled
  // backslash in the melody path becomes one forward slash, but "a//b.wav" stays as written. A
  // language is the sublanguage shifted left by 10 bits, plus the language: 1 << 10 | 9 = 0x0409,
  // and 1 << 10 | 7 = 0x0407. Each LANGUAGE line holds until the next one.
  const std::vector<Expected> expected{
      {4, 0, "MAIN", RcKind::icon, "", "main.ico", 0x0409},
      {7, 0, "IMAGE1", RcKind::bitmap, "", "image1.bmp", 0x0409},
      {8, 7, "", RcKind::rcdata, "", "sub/melody.mid", 0x0409},
      {9, 0, "KISS", RcKind::custom, "WAVE", "sounds/kiss.wav", 0x0409},
      {10, 0, "CLIP", RcKind::custom, "WAVE", "a//b.wav", 0x0409},
      {12, 0, "PHOTO", RcKind::rcdata, "", "photo.jpg", 0x0407},
      {14, 16, "", RcKind::rcdata, "", "sixteen.bin", 0x0409},
  };
  // This must stop the test on a mismatch, because the loop indexes both lists by the same i.
  ASSERT_EQ(script.statements.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const RcStatement& got = script.statements[i];
    const Expected& want = expected[i];
    SCOPED_TRACE("statement on line " + std::to_string(want.line));
    EXPECT_EQ(got.line, want.line);
    EXPECT_EQ(got.name_id, want.name_id);
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.custom_type, want.custom_type);
    EXPECT_EQ(got.file, want.file);
    EXPECT_EQ(got.language, want.language);
  }
  // The labels are the readable forms: the custom type's own name for statement 3, and the number
  // as decimal text for statement 2, which has no name.
  EXPECT_EQ(type_label(script.statements[3]), "WAVE");
  EXPECT_EQ(name_label(script.statements[2]), "7");
}

// A script with no LANGUAGE line still gives each statement a language, 0x0409, rather than 0.
TEST(RcParser, LanguageDefaultsToEnglishUs) {
  RcScript script = parse_rc("IMAGE1 BITMAP \"image1.bmp\"\n");
  ASSERT_EQ(script.statements.size(), 1u);
  EXPECT_EQ(script.statements[0].language, 0x0409);
}

// Runs one small script per kind of error and checks the line number and the text of the message.
TEST(RcParser, ReportsEachBadLineWithItsNumber) {
  struct Case {
    std::string text;
    int line;
    std::string message;
  };
  const std::vector<Case> cases{
      {"// ok\nIMAGE1 BITMAP\n", 2, "expected LANGUAGE or a resource: NAME TYPE \"file\""},
      {"\n\nIMAGE1 BITMAP \"a.bmp\" DISCARDABLE\n", 3, "unexpected 'DISCARDABLE' after the file name"},
      {"LANGUAGE 9\n", 1, "LANGUAGE takes a language and a sublanguage"},
      {"LANGUAGE 0x400, 1\n", 1, "language 0x400 does not fit in 10 bits"},
      {"LANGUAGE LANG_KLINGON, 1\n", 1, "'LANG_KLINGON' is not a language number"},
      {"A RCDATA \"a\"\nIMAGE1 bitmap \"a.bmp\"\n", 2, "resource type keywords are upper case: write BITMAP"},
      {"POINTER CURSOR \"arrow.cur\"\n", 1, "CURSOR resources are not supported"},
      {"X 256 \"x.bin\"\n", 1, "numeric resource types are not supported"},
      {"X \"RCDATA\" \"x.bin\"\n", 1, "a custom type cannot be named RCDATA"},
      {"IMAGE1 BITMAP \"res\\image1.bmp\"\n", 1, "a single backslash in a file name"},
      {"IMAGE1 BITMAP \"\"\n", 1, "the file name is empty"},
      {"IMAGE1 BITMAP \"image1.bmp\n", 1, "the quoted string does not end on this line"},
      {"#include <windows.h>\n", 1, "preprocessor lines are not supported"},
      {"IMAGE-1 BITMAP \"a.bmp\"\n", 1, "unexpected character '-'"},
      {"0 RCDATA \"a.bin\"\n", 1, "resource number 0 is outside 1..65535"},
      {"1x2 RCDATA \"a.bin\"\n", 1, "'1x2' is neither a name nor a number"},
      {"A RCDATA \"a\"\n\n/* never\nclosed\n", 3, "the /* comment is never closed"},
      {"IMAGE1 BITMAP \"a.bmp\"\nB RCDATA \"b\"\nimage1 BITMAP \"c.bmp\"\n", 3,
       "IMAGE1 BITMAP is defined twice (first on line 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RcScript script = parse_rc(c.text);
    // One fault must give one error. A parser that stumbled on over the rest of the line or file
    // would give more.
    ASSERT_EQ(script.errors.size(), 1u);
    EXPECT_EQ(script.errors[0].line, c.line);
    // A substring match is enough, so a message may say more than the case lists.
    EXPECT_NE(script.errors[0].message.find(c.message), std::string::npos) << script.errors[0].message;
  }
}

// A duplicate needs the same name, type and language. Here the first MAIN has the default 0x0409
// and the second 0x0407.
TEST(RcParser, SameNameInAnotherLanguageIsNoDuplicate) {
  RcScript script = parse_rc("MAIN ICON \"a.ico\"\nLANGUAGE 7, 1\nMAIN ICON \"b.ico\"\n");
  EXPECT_TRUE(script.errors.empty());
  EXPECT_EQ(script.statements.size(), 2u);
}

TEST(RcParser, ReportsEveryBadLine) {
  RcScript script = parse_rc("A\nB RCDATA \"b\"\nC D\n");
  ASSERT_EQ(script.errors.size(), 2u);
  EXPECT_EQ(script.errors[0].line, 1);
  EXPECT_EQ(script.errors[1].line, 3);
}

// ---- bitmap file header -----------------------------------------------------

TEST(BitmapFile, StripsTheFileHeader) {
  // The expected result is the file from byte 14 on, unchanged, since the bitmap file header is 14
  // bytes long.
  Bytes file = fixtures::make_bmp({.width = 3, .height = 2, .bits_per_pixel = 24});
  auto dib = strip_bitmap_file_header(file);
  ASSERT_TRUE(dib) << dib.error;
  EXPECT_EQ(*dib.value, Bytes(file.begin() + 14, file.end()));
  EXPECT_EQ((*dib.value)[0], 40);  // the info header now comes first
}

// Each case spoils one thing in a copy of the same good file, so one exact message is expected
// from each.
TEST(BitmapFile, RejectsABrokenFileHeader) {
  Bytes good = fixtures::make_bmp({.width = 3, .height = 2, .bits_per_pixel = 24});
  Bytes not_bm = good;
  not_bm[0] = 'P';
  Bytes moved_pixels = good;
  // Byte 10 holds the offset of the pixels. A 24-bit bitmap without a colour table has them at 14
  // + 40 = 54, so 60 leaves an unexplained gap.
  fixtures::set_u32le(moved_pixels, 10, 60);
  // Ten bytes end inside the 14-byte file header. The thirty of the next case pass it, but end
  // before byte 54, where the info header is complete.
  Bytes short_header(good.begin(), good.begin() + 10);
  Bytes short_info(good.begin(), good.begin() + 30);

  const std::vector<std::pair<Bytes, std::string>> cases{
      {not_bm, "does not start with \"BM\": not a bitmap file"},
      {moved_pixels, "file header puts the pixels at byte 60, but the info header and colour table end at byte 54"},
      {short_header, "file ends inside the 14-byte bitmap file header"},
      {short_info, "file ends inside the 40-byte bitmap info header"},
  };
  for (const auto& [file, message] : cases) {
    auto dib = strip_bitmap_file_header(file);
    EXPECT_FALSE(dib);
    EXPECT_EQ(dib.error, message);
  }
}

// ---- icon split -------------------------------------------------------------

TEST(IconSplit, MakesOneIconPerImageAndAGroupDirectory) {
  // Two images of different sizes, so that a mixed-up order or size would show in the directory.
  Bytes file = fixtures::make_ico({{.size = 2}, {.size = 1, .bits_per_pixel = 32}});
  auto icon = parse_icon_file(file);
  ASSERT_TRUE(icon) << icon.error;
  // The second argument is the number for the first image. Later images count up from it, so the
  // two here become 5 and 6.
  SplitIcon split = split_icon(*icon.value, 5);

  ASSERT_EQ(split.images.size(), 2u);
  // An image is stored exactly as it stands in the icon file, without its directory entry.
  EXPECT_EQ(split.images[0], fixtures::icon_image_bytes({.size = 2}));
  EXPECT_EQ(split.images[1], fixtures::icon_image_bytes({.size = 1}));
  // The sum is the 40-byte info header, 4 bytes for each pixel, and one mask row per pixel row.
  // Mask rows hold one bit per pixel but are padded to 4 bytes, so even a one-pixel row takes 4.
  const std::size_t first_bytes = split.images[0].size();   // 40 + 2*2*4 + 2*4 = 64
  const std::size_t second_bytes = split.images[1].size();  // 40 + 1*1*4 + 1*4 = 48
  ASSERT_EQ(first_bytes, 64u);
  ASSERT_EQ(second_bytes, 48u);
  // A group entry has 14 bytes where the icon file's entry has 16: the 4-byte file offset at the
  // end gives way to a 2-byte resource number. All numbers are stored low byte first.
  const Bytes expected{
      0, 0, 1, 0, 2, 0,                            // reserved, type 1, two images
      2, 2, 0, 0, 1, 0, 32, 0, 64, 0, 0, 0, 5, 0,  // 2x2, 1 plane, 32 bpp, 64 bytes, RT_ICON 5
      1, 1, 0, 0, 1, 0, 32, 0, 48, 0, 0, 0, 6, 0,  // 1x1, ..., 48 bytes, RT_ICON 6
  };
  EXPECT_EQ(split.group_directory, expected);
}

TEST(IconSplit, FillsGroupEntriesAsWindresDoes) {
  // A zero plane count becomes 1, a zero bit count follows from the colour
  // count, and the reserved byte is always written as 0.
  Bytes file =
      fixtures::make_ico({{.size = 2, .colour_count = 16, .reserved = 5, .planes = 0, .directory_bit_count = 0},
                          {.size = 1, .colour_count = 3, .planes = 2, .directory_bit_count = 7}});
  auto icon = parse_icon_file(file);
  ASSERT_TRUE(icon) << icon.error;
  SplitIcon split = split_icon(*icon.value, 1);
  // 16 colours need 4 bits, as 2 to the power 4 is 16. The second entry's 3 colours, 2 planes and
  // 7 bits do not fit together, yet they are copied as given. The sizes stay 64 and 48 because the
  // directory fields leave the images themselves alone.
  const Bytes expected{
      0, 0, 1,  0, 2, 0,                           // header
      2, 2, 16, 0, 1, 0, 4, 0, 64, 0, 0, 0, 1, 0,  // planes 0 -> 1, 16 colours -> 4 bits, reserved 5 -> 0
      1, 1, 3,  0, 2, 0, 7, 0, 48, 0, 0, 0, 2, 0,  // given planes and bit count are kept
  };
  EXPECT_EQ(split.group_directory, expected);
}

TEST(IconFile, RejectsBrokenDirectories) {
  // The good file has a 6-byte header and two 16-byte entries, so image 1 starts at byte 38. It
  // takes 64 bytes, image 2 starts at 102 and takes 48, and the file ends at 150.
  Bytes good = fixtures::make_ico({{.size = 2}, {.size = 1}});
  Bytes cursor = good;
  // Byte 2 is the low byte of the type: 1 for an icon, 2 for a cursor.
  cursor[2] = 2;
  // One byte less leaves 149 of the 150, so the last image no longer fits.
  Bytes truncated(good.begin(), good.end() - 1);
  Bytes no_images{0, 0, 1, 0, 0, 0};
  // The second entry would end at 6 + 2 * 16 = 38, so 30 bytes cut it short.
  Bytes short_directory(good.begin(), good.begin() + 30);
  Bytes overlapping = good;
  // The offset is the last 4 bytes of the 16-byte entry, at 12. Byte 10 lies before 38, where the
  // directory ends.
  fixtures::set_u32le(overlapping, 6 + 12, 10);  // image 1's offset

  const std::vector<std::pair<Bytes, std::string>> cases{
      {cursor, "is a cursor file (type 2), not an icon"},
      {truncated, "file ends inside image 2: it is 48 bytes at byte 102, the file has 149"},
      {no_images, "icon directory lists no images"},
      {short_directory, "file ends inside the icon directory entry of image 2"},
      {overlapping, "image 1 starts at byte 10, inside the icon directory"},
  };
  for (const auto& [file, message] : cases) {
    auto icon = parse_icon_file(file);
    EXPECT_FALSE(icon);
    EXPECT_EQ(icon.error, message);
  }
}

// ---- catalogue checks -------------------------------------------------------

struct CatalogueCase {
  // Used only in failure messages. The name and rc_type below are what the rc script would say
  // about the file, and are passed to the check along with its bytes.
  std::string label;
  std::string name;
  std::string rc_type;
  Bytes file;
  std::string expected;  // a line of the report; empty: the file must pass
};

// Files that must give an empty report. The fixtures' default values already match the catalogue,
// which lets the failing cases below change one value at a time. IMAGE1 and IMAGE2 share a size,
// so both use the default bitmap.
std::vector<CatalogueCase> matching_assets() {
  return {
      {"image1", "IMAGE1", "BITMAP", fixtures::make_bmp({}), ""},
      {"image2", "IMAGE2", "BITMAP", fixtures::make_bmp({}), ""},
      {"image3", "IMAGE3", "BITMAP", fixtures::make_bmp({.width = 365, .height = 362}), ""},
      {"photomask", "PHOTOMASK", "BITMAP", fixtures::make_bmp(fixtures::photomask_bmp()), ""},
      {"photomask with biClrUsed 0", "PHOTOMASK", "BITMAP", fixtures::make_bmp([] {
         auto b = fixtures::photomask_bmp();
         // In a bitmap header, 0 colours used means the full table for the bit depth: 256 entries
         // at 8 bits. It must therefore pass just as an explicit 256 does.
         b.colours_used = 0;
         return b;
       }()),
       ""},
      {"photo", "PHOTO", "RCDATA", fixtures::make_jpeg({}), ""},
      {"melody", "MELODY", "RCDATA", fixtures::make_midi({}), ""},
      {"kiss", "KISS", "WAVE", fixtures::make_wave({}), ""},
      {"main icon", "MAIN", "ICON", fixtures::make_ico(fixtures::main_icon_images()), ""},
  };
}

TEST(CatalogueChecks, MatchingAssetsPass) {
  for (const CatalogueCase& c : matching_assets()) {
    // An empty report means a match. The check runs a second time only on failure, to print what
    // it found.
    EXPECT_TRUE(check_against_catalogue(c.name, c.rc_type, c.file).empty())
        << c.label << ":" << joined(check_against_catalogue(c.name, c.rc_type, c.file));
  }
}

template <class T, class Change>
T changed(T value, Change change) {
  // The value is a copy, so the change leaves the caller's object as it was. Returning it lets a
  // table row alter a file or a description in place.
  change(value);
  return value;
}

// One row per difference. A row names a single line that the report must contain, but the file may
// cause others. That is why some files appear twice, with another line each time: stereo, for one,
// changes both the channel count and the block align.
std::vector<CatalogueCase> mismatching_assets() {
  using namespace fixtures;
  // These three good files are cut or patched below for faults that the fixture options do not
  // offer, such as a length running past the end.
  const Bytes good_jpeg = make_jpeg({});
  // The DQT marker sits at dqt and its length, high byte first, at dqt + 2. Setting that high byte
  // to 0xFF turns 67 into 0xFF43 = 65347. Cutting the file at dqt + 30 leaves 28 bytes after the
  // two of the marker.
  const std::size_t dqt = jpeg_dqt_offset({});
  // Track 1's events start at byte 22, after the 14-byte file header and the 8-byte track header.
  // The messages for broken events count from there: a delta time at byte 22, and the status after
  // a one-byte delta at byte 23.
  const Bytes good_midi = make_midi({});
  // Its "data" chunk starts at byte 48 and holds 20562 bytes. With the 8-byte chunk header the
  // file has 20618, and the RIFF size, which leaves out the first 8, is 20610.
  const Bytes good_wave = make_wave({});

  return {
      // Items and types.
      {"name not in the catalogue", "BANNER", "BITMAP", make_bmp({}), "not in the catalogue"},
      {"listed under another type", "IMAGE1", "RCDATA", make_bmp({}), "type is RCDATA, the catalogue says BITMAP"},
      {"wave listed as rcdata", "KISS", "RCDATA", make_wave({}), "type is RCDATA, the catalogue says WAVE"},

      // Bitmaps.
      {"wrong width", "IMAGE1", "BITMAP", make_bmp({.width = 224}), "width is 224, the catalogue says 223"},
      {"wrong height", "IMAGE2", "BITMAP", make_bmp({.height = 199}), "height is 199, the catalogue says 200"},
      {"image3 has image1's size", "IMAGE3", "BITMAP", make_bmp({}), "width is 223, the catalogue says 365"},
      {"top-down rows", "IMAGE1", "BITMAP", make_bmp({.height = -200}),
       "rows are top-down, the catalogue says bottom-up"},
      {"24 bits per pixel", "IMAGE1", "BITMAP", make_bmp({.bits_per_pixel = 24}),
       "bits per pixel is 24, the catalogue says 32"},
      {"bitfields compression", "IMAGE1", "BITMAP",
       changed(make_bmp({.compression = 3, .pixel_bytes = 12 + 223 * 200 * 4}),
               [](Bytes& b) { set_u32le(b, 10, 14 + 40 + 12); }),
       "compression is 3 (BI_BITFIELDS), the catalogue says 0 (BI_RGB)"},
      {"a colour table where none belongs", "IMAGE1", "BITMAP",
       make_bmp({.colours_used = 2, .colour_table_entries = 2}), "colour table has 2 entries, the catalogue says none"},
      {"truncated pixel data", "IMAGE1", "BITMAP", make_bmp({.pixel_bytes = 223 * 200 * 4 - 1}),
       "file ends inside the pixel data: 178399 of its 178400 bytes are present"},
      {"non-grey colour table entry", "PHOTOMASK", "BITMAP",
       make_bmp(changed(photomask_bmp(), [](Bmp& b) { b.non_grey_entry = 17; })),
       "colour table entry 17 is not grey 17: it is (17, 238, 17, 0) as red, green, blue, reserved"},
      {"16-entry colour table", "PHOTOMASK", "BITMAP",
       make_bmp(changed(photomask_bmp(), [](Bmp& b) { b.colours_used = b.colour_table_entries = 16; })),
       "colour table has 16 entries, the catalogue says 256"},
      {"truncated colour table", "PHOTOMASK", "BITMAP",
       changed(make_bmp(photomask_bmp()), [](Bytes& b) { b.resize(14 + 40 + 500); }),
       "file ends inside the colour table"},
      {"mask rows not padded", "PHOTOMASK", "BITMAP",
       make_bmp(changed(photomask_bmp(), [](Bmp& b) { b.pixel_bytes = 500 * 436 - 4; })),
       "file ends inside the pixel data: 217996 of its 218000 bytes are present"},
      {"mask at 32 bits per pixel", "PHOTOMASK", "BITMAP", make_bmp({.width = 500, .height = 436}),
       "bits per pixel is 32, the catalogue says 8"},

      // JPEG.
      {"truncated JPEG segment", "PHOTO", "RCDATA", Bytes(good_jpeg.begin(), good_jpeg.begin() + dqt + 30),
       "file ends inside the DQT segment at byte 20: its length is 67, 28 bytes remain"},
      {"JPEG segment length past the end", "PHOTO", "RCDATA", changed(good_jpeg, [&](Bytes& b) { b[dqt + 2] = 0xFF; }),
       "file ends inside the DQT segment at byte 20: its length is 65347, 110 bytes remain"},
      {"progressive JPEG", "PHOTO", "RCDATA", make_jpeg({.frame_marker = 0xC2}),
       "frame is progressive (SOF2), the catalogue says baseline (SOF0)"},
      {"JFIF 1.01", "PHOTO", "RCDATA", make_jpeg({.jfif_version = 0x0101}),
       "JFIF version is 1.01, the catalogue says 1.02"},
      {"no JFIF segment", "PHOTO", "RCDATA", make_jpeg({.jfif = false}),
       "has no APP0 JFIF segment, the catalogue says JFIF 1.02"},
      {"12-bit JPEG", "PHOTO", "RCDATA", make_jpeg({.frame_marker = 0xC1, .precision = 12}),
       "sample precision is 12, the catalogue says 8"},
      {"JPEG of another size", "PHOTO", "RCDATA", make_jpeg({.width = 640, .height = 480}),
       "width is 640, the catalogue says 500"},
      {"greyscale JPEG", "PHOTO", "RCDATA", make_jpeg({.components = 1}),
       "number of components is 1, the catalogue says 3"},
      {"chroma subsampled JPEG", "PHOTO", "RCDATA", make_jpeg({.first_sampling = 0x22}),
       "component 1 is sampled 2x2, the catalogue says 1x1"},
      {"JPEG without EOI", "PHOTO", "RCDATA", Bytes(good_jpeg.begin(), good_jpeg.end() - 2),
       "file ends inside the data of scan 1, before the EOI marker"},
      {"not a JPEG", "PHOTO", "RCDATA", make_bmp({}), "does not start with the JPEG SOI marker FFD8"},

      // Standard MIDI File.
      {"SMF with 6 tracks", "MELODY", "RCDATA", make_midi({.header_tracks = 6, .tracks = 6}),
       "number of MTrk chunks is 6, the catalogue says 7"},
      {"SMF header track count", "MELODY", "RCDATA", make_midi({.header_tracks = 6, .tracks = 6}),
       "number of tracks in the MThd header is 6, the catalogue says 7"},
      {"SMF track length past the end", "MELODY", "RCDATA",
       changed(good_midi, [](Bytes& b) { set_u32be(b, last_track_length_offset(b), 1000); }),
       "file ends inside track 7: its chunk length is 1000, 17 bytes remain"},
      {"SMF division", "MELODY", "RCDATA", make_midi({.division = 480}),
       "division (ticks per quarter note) is 480, the catalogue says 1536"},
      {"SMF tempo", "MELODY", "RCDATA", make_midi({.tempo = 500000}),
       "tempo (microseconds per quarter note) is 500000, the catalogue says 720409"},
      {"SMF with a second tempo", "MELODY", "RCDATA", make_midi({.tempo_in_second_track_too = true}),
       "has 2 tempo events, the catalogue says one"},
      {"SMF tempo outside track 1", "MELODY", "RCDATA", make_midi({.tempo_in_second_track_too = true}),
       "a tempo event is in track 2, the catalogue says track 1"},
      {"SMF in 3/4", "MELODY", "RCDATA", make_midi({.numerator = 3}),
       "time signature in track 1 is 3/4, the catalogue says 4/4"},
      {"SMF in 4/8", "MELODY", "RCDATA", make_midi({.denominator_exponent = 3}),
       "time signature in track 1 is 4/8, the catalogue says 4/4"},
      {"SMF track ending early", "MELODY", "RCDATA", make_midi({.short_track = 3}),
       "track 3 ends at tick 49000, the catalogue says 49152"},
      {"SMF without time signature or tempo", "MELODY", "RCDATA",
       make_midi({.first_track_events = [](Bytes& e) { e = {0x83, 0x80, 0x00, 0xFF, 0x2F, 0x00}; }}),
       "has no time signature, the catalogue says 4/4"},
      {"SMF track without end-of-track", "MELODY", "RCDATA",
       make_midi({.first_track_events =
                      [](Bytes& e) {
                        // A delta time of 0 and a complete note-on (status, key, velocity), after
                        // which the track just stops.
                        e = {0x00, 0x90, 60, 100};
                      }}),
       "track 1: has no end-of-track event"},
      {"SMF bytes after end-of-track", "MELODY", "RCDATA",
       make_midi({.first_track_events = [](Bytes& e) { e = {0x83, 0x80, 0x00, 0xFF, 0x2F, 0x00, 0x00}; }}),
       "track 1: 1 bytes follow the end-of-track event"},
      {"SMF meta event past the track end", "MELODY", "RCDATA",
       make_midi({.first_track_events = [](Bytes& e) { e = {0x00, 0xFF, 0x01, 0x10, 'h', 'i'}; }}),
       "track 1: file ends inside a meta event at byte 23: its length is 16, 2 bytes remain in the track"},
      {"SMF sysex past the track end", "MELODY", "RCDATA",
       make_midi({.first_track_events =
                      [](Bytes& e) {
                        // The sysex event announces 5 bytes, but only 0x7E is left in the track.
                        e = {0x00, 0xF0, 0x05, 0x7E};
                      }}),
       "track 1: file ends inside a sysex event at byte 23: its length is 5, 1 bytes remain in the track"},
      {"SMF data byte without running status", "MELODY", "RCDATA",
       make_midi({.first_track_events =
                      [](Bytes& e) {
                        // After the delta time comes 0x40 = 64, which is below 0x80 and so is
                        // data. Running status would let it reuse an earlier status byte, but the
                        // track has had none.
                        e = {0x00, 0x40, 0x40};
                      }}),
       "track 1: data byte 64 at byte 23 with no running status"},
      {"SMF delta time longer than 4 bytes", "MELODY", "RCDATA",
       make_midi({.first_track_events =
                      [](Bytes& e) {
                        // A set top bit means that another byte follows. The fourth byte still has
                        // it set, so the number would need a fifth, and a delta time may have 4 at
                        // most.
                        e = {0x81, 0x81, 0x81, 0x81, 0x01};
                      }}),
       "track 1: a delta time at byte 22 is longer than 4 bytes"},
      {"SMF tempo event of the wrong length", "MELODY", "RCDATA",
       make_midi({.first_track_events = [](Bytes& e) { e = {0x00, 0xFF, 0x51, 0x02, 0x01, 0x02}; }}),
       "track 1: tempo event has length 2, not 3 at byte 23"},
      {"not a MIDI file", "MELODY", "RCDATA", make_wave({}), "does not start with \"MThd\": not a MIDI file"},

      // WAVE.
      {"WAVE chunk length past the end", "KISS", "WAVE",
       changed(good_wave, [](Bytes& b) { set_u32le(b, wave_data_length_offset(), 30000); }),
       "file ends inside the \"data\" chunk at byte 48: its length is 30000, 20562 bytes remain"},
      {"WAVE truncated inside a chunk header", "KISS", "WAVE",
       changed(good_wave,
               [](Bytes& b) {
                 // Keeps 12 bytes of RIFF header and chunks of 24 and 12 bytes, up to byte 48, and
                 // then 4 of the 8 bytes of the next chunk header.
                 b.resize(12 + 24 + 12 + 4);
                 // The file now has 52 bytes, so the RIFF size at byte 4 becomes 52 - 8 = 44. Left
                 // alone, it would be a second difference.
                 set_u32le(b, 4, 44);
               }),
       "file ends inside the chunk header at byte 48"},
      {"WAVE RIFF size", "KISS", "WAVE", make_wave({.riff_size = 100}),
       "RIFF size is 100, the file size less 8 is 20610"},
      {"WAVE in stereo", "KISS", "WAVE", make_wave({.channels = 2}), "number of channels is 2, the catalogue says 1"},
      {"WAVE block align follows the channels", "KISS", "WAVE", make_wave({.channels = 2}),
       "block align is 4, the catalogue says 2"},
      {"WAVE at 22050 Hz", "KISS", "WAVE", make_wave({.samples_per_second = 22050}),
       "sample rate is 22050, the catalogue says 16000"},
      {"WAVE byte rate follows the sample rate", "KISS", "WAVE", make_wave({.samples_per_second = 22050}),
       "byte rate is 44100, the catalogue says 32000"},
      {"8-bit WAVE", "KISS", "WAVE", make_wave({.bits_per_sample = 8}), "bits per sample is 8, the catalogue says 16"},
      {"float WAVE", "KISS", "WAVE", make_wave({.format_tag = 3}), "format is 3, the catalogue says 1"},
      {"WAVE data size", "KISS", "WAVE", make_wave({.data_bytes = 20000}),
       "\"data\" chunk size is 20000, the catalogue says 20562"},

      // Icons.
      {"icon sizes in the wrong order", "MAIN", "ICON", make_ico({{.size = 32}, {.size = 48}, {.size = 16}}),
       "image 1 is 32x32, the catalogue says 48x48"},
      {"icon image byte count", "MAIN", "ICON", make_ico({{.size = 32}, {.size = 48}, {.size = 16}}),
       "image 1 size in bytes is 4264, the catalogue says 9640"},
      {"icon with two images", "MAIN", "ICON", make_ico({{.size = 48}, {.size = 32}}),
       "number of images is 2, the catalogue says 3"},
      {"icon with a 256-pixel image", "MAIN", "ICON", make_ico({{.size = 0}, {.size = 32}, {.size = 16}}),
       "image 1 is 256x256, the catalogue says 48x48"},
      {"icon at 24 bits per pixel", "MAIN", "ICON",
       make_ico({{.size = 48}, {.size = 32, .bits_per_pixel = 24}, {.size = 16}}),
       "image 2 bits per pixel is 24, the catalogue says 32"},
      {"icon bitmap without mask rows", "MAIN", "ICON",
       make_ico({{.size = 48}, {.size = 32, .doubled_height = false}, {.size = 16}}),
       "image 2 bitmap height (colour and mask rows) is 32, the catalogue says 64"},
      {"icon with a PNG image", "MAIN", "ICON", make_ico({{.size = 48, .png = true}, {.size = 32}, {.size = 16}}),
       "image 1 is PNG-compressed, the catalogue says a bitmap (DIB)"},
      {"icon image short of its mask", "MAIN", "ICON",
       changed(make_ico(main_icon_images()),
               [](Bytes& b) {
                 // Byte 8 of an entry is the image's size, and the first entry follows the 6-byte
                 // header. A 48x48 image needs 40 + 48 * 48 * 4 + 48 * 8 = 9640 bytes, its mask
                 // rows being 6 bytes padded to 8.
                 set_u32le(b, 6 + 8, 9600);  // image 1 claims fewer bytes than its rows need
               }),
       "image 1 ends inside its pixels or mask: it has 9600 bytes of the 9640 they need"},
  };
}

TEST(CatalogueChecks, MismatchingAssetsNameWhatDiffers) {
  for (const CatalogueCase& c : mismatching_assets()) {
    std::vector<std::string> report = check_against_catalogue(c.name, c.rc_type, c.file);
    // The line must match in full, but its place in the report and the lines around it do not
    // matter.
    bool found = std::find(report.begin(), report.end(), c.expected) != report.end();
    EXPECT_TRUE(found) << c.label << ": expected \"" << c.expected << "\", got:" << joined(report);
  }
}

// Compares the whole report, unlike the table above: a first difference must not hide the next,
// and the order is fixed. A height of -199 counts as two differences, the size 199 and the
// direction of the rows.
TEST(CatalogueChecks, ListsEveryDifferenceOfAFile) {
  std::vector<std::string> report =
      check_against_catalogue("IMAGE1", "BITMAP", fixtures::make_bmp({.width = 224, .height = -199}));
  const std::vector<std::string> expected{
      "width is 224, the catalogue says 223",
      "height is 199, the catalogue says 200",
      "rows are top-down, the catalogue says bottom-up",
  };
  EXPECT_EQ(report, expected);
}

// ---- resource building and the generated source ------------------------------

class InMemoryFiles {
 public:
  // Adding a name again replaces its bytes, which lets a test swap a good file for a broken one.
  void add(const std::string& name, Bytes bytes) { files_[name] = std::move(bytes); }

  // The returned function holds a pointer to this object, so it must not be used after the object
  // is gone. It hands out a copy of the bytes and sets error only when the name is unknown.
  FileReader reader() const {
    return [this](const std::string& file, std::string& error) -> std::optional<Bytes> {
      auto it = files_.find(file);
      if (it == files_.end()) {
        // The builder puts this text at the end of its own message, as the PHOTO line in
        // ReportsProblemsByFileAndName shows.
        error = "No such file or directory";
        return std::nullopt;
      }
      return it->second;
    };
  }

 private:
  // Keyed by the file name as the parser returns it, with forward slashes and without the "res"
  // directory.
  std::map<std::string, Bytes> files_;
};

// The order of the statements decides the order of the built items. The doubled backslash before
// kiss.wav is read as a forward slash, so the file is found under "sounds/kiss.wav".
const char* const kFixtureRc =
    "// A small card.\n"
    "LANGUAGE 0x09, 0x01\n"
    "MAIN   ICON   \"main.ico\"\n"
    "IMAGE1 BITMAP \"image1.bmp\"\n"
    "MELODY RCDATA \"melody.mid\"\n"
    "KISS   WAVE   \"sounds\\\\kiss.wav\"\n";

// A card with one resource of each kind and the files behind it. Every file matches the catalogue,
// so a build with the default script reports no problems.
struct FixtureCard {
  InMemoryFiles files;
  Bytes icon = fixtures::make_ico(fixtures::main_icon_images());
  Bytes image = fixtures::make_bmp({});
  Bytes melody = fixtures::make_midi({});
  Bytes kiss = fixtures::make_wave({});

  // The members above are initialised before this body runs, so their bytes are ready to be copied
  // into files. The members stay available for the expected items.
  FixtureCard() {
    files.add("main.ico", icon);
    files.add("image1.bmp", image);
    files.add("melody.mid", melody);
    files.add("sounds/kiss.wav", kiss);
  }

  // Parses and builds in one step. "res" only goes in front of file names in problem texts; the
  // reader is asked for the bare name.
  BuildResult build(const char* rc = kFixtureRc) {
    RcScript script = parse_rc(rc);
    // A script error fails the test, but the build still goes on with the statements that were
    // read.
    EXPECT_TRUE(script.errors.empty());
    return build_resources(script.statements, files.reader(), "res");
  }
};

// Writes out by hand what the builder should make of kFixtureRc: seven items from four statements,
// because the icon becomes three images and a group.
std::vector<ResourceItem> expected_fixture_items(const FixtureCard& card) {
  auto image_bytes = [&](std::size_t i) {
    auto icon = parse_icon_file(card.icon);
    // The bytes are copied out because the parsed icon is gone when the lambda returns.
    return Bytes(icon.value->images[i].bytes.begin(), icon.value->images[i].bytes.end());
  };
  // Sizes are low byte first: 0xA8, 0x25 is 0x25A8 = 9640. The other two follow from the image
  // sizes: 40 + 32 * 32 * 4 + 32 * 4 = 4264 and 40 + 16 * 16 * 4 + 16 * 4 = 1128.
  const Bytes group{
      0,  0,  1, 0, 3, 0, 48, 48, 0,    0,    1, 0, 32, 0, 0xA8, 0x25, 0, 0, 1, 0,  // 9640 bytes, RT_ICON 1
      32, 32, 0, 0, 1, 0, 32, 0,  0xA8, 0x10, 0, 0, 2,  0,                          // 4264 bytes, RT_ICON 2
      16, 16, 0, 0, 1, 0, 32, 0,  0x68, 0x04, 0, 0, 3,  0,                          // 1128 bytes, RT_ICON 3
  };
  // The images come before the group that refers to them, and the rest follows in script order.
  // The bitmap loses its 14-byte file header; MIDI and WAVE files are kept whole. WAVE is a custom
  // type, so its type_id is 0 and the type name is set.
  return {
      {kTypeIcon, "", 1, "", 0x0409, image_bytes(0), "main.ico"},
      {kTypeIcon, "", 2, "", 0x0409, image_bytes(1), "main.ico"},
      {kTypeIcon, "", 3, "", 0x0409, image_bytes(2), "main.ico"},
      {kTypeGroupIcon, "", 0, "MAIN", 0x0409, group, "main.ico"},
      {kTypeBitmap, "", 0, "IMAGE1", 0x0409, Bytes(card.image.begin() + 14, card.image.end()), "image1.bmp"},
      {kTypeRcData, "", 0, "MELODY", 0x0409, card.melody, "melody.mid"},
      {0, "WAVE", 0, "KISS", 0x0409, card.kiss, "sounds/kiss.wav"},
  };
}

TEST(ResourceBuilder, StoresEachItemAsWindresDoes) {
  FixtureCard card;
  BuildResult result = card.build();
  EXPECT_TRUE(result.problems.empty()) << format_problem(result.problems.front());
  std::vector<ResourceItem> expected = expected_fixture_items(card);
  ASSERT_EQ(result.items.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    const ResourceItem& got = result.items[i];
    EXPECT_EQ(got.type_id, expected[i].type_id);
    EXPECT_EQ(got.type_name, expected[i].type_name);
    EXPECT_EQ(got.name_id, expected[i].name_id);
    EXPECT_EQ(got.name, expected[i].name);
    EXPECT_EQ(got.language, expected[i].language);
    // Comparing to a bool keeps a failure from printing the whole byte arrays.
    EXPECT_EQ(got.data == expected[i].data, true) << "data of " << got.data.size() << " bytes differs";
    EXPECT_EQ(got.source, expected[i].source);
  }
}

// Uses the same icon twice, in two languages. The image numbers must run on instead of starting
// again at 1, and each group must point at its own three images.
TEST(ResourceBuilder, NumbersIconImagesOnAcrossIconStatements) {
  FixtureCard card;
  BuildResult result = card.build("MAIN ICON \"main.ico\"\nLANGUAGE 7, 1\nMAIN ICON \"main.ico\"\n");
  EXPECT_TRUE(result.problems.empty());
  std::vector<std::uint16_t> icon_ids;
  std::vector<Bytes> groups;
  for (const ResourceItem& item : result.items) {
    if (item.type_id == kTypeIcon) icon_ids.push_back(item.name_id);
    if (item.type_id == kTypeGroupIcon) groups.push_back(item.data);
  }
  EXPECT_EQ(icon_ids, (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(groups.size(), 2u);
  // nId is the last word of each 14-byte entry after the 6-byte header.
  auto ids_in = [](const Bytes& group) {
    std::vector<unsigned> ids;
    // The first entry starts at byte 6 and its number at 6 + 12 = 18, low byte first. A group of
    // three images has 48 bytes, so the loop reads at 18, 32 and 46. The test on at + 1 keeps both
    // bytes inside the group.
    for (std::size_t at = 6 + 12; at + 1 < group.size(); at += 14) ids.push_back(group[at] | group[at + 1] << 8);
    return ids;
  };
  EXPECT_EQ(ids_in(groups[0]), (std::vector<unsigned>{1, 2, 3}));
  EXPECT_EQ(ids_in(groups[1]), (std::vector<unsigned>{4, 5, 6}));
  // The last item is the second statement's group, which stands under LANGUAGE 7, 1.
  EXPECT_EQ(result.items.back().language, 0x0407);
}

TEST(ResourceBuilder, ReportsProblemsByFileAndName) {
  FixtureCard card;
  // Replaces the good file that the constructor added, as does the next line. Four bytes of icon
  // are too few for the 6-byte header.
  card.files.add("image1.bmp", fixtures::make_bmp({.width = 224}));
  card.files.add("main.ico", Bytes{0, 0, 1, 0});
  // Four statements, each with another fault: a broken file, a wrong size, a name the catalogue
  // lacks, and a file that was never added. One failure must not stop the others from being
  // reported.
  BuildResult result = card.build(
      "MAIN ICON \"main.ico\"\n"
      "IMAGE1 BITMAP \"image1.bmp\"\n"
      "BANNER RCDATA \"melody.mid\"\n"
      "PHOTO RCDATA \"photo.jpg\"\n");
  std::vector<std::string> lines;
  for (const Problem& p : result.problems) lines.push_back(format_problem(p));
  // Problems come in script order, each with the directory and file, then the resource name in
  // brackets, then the reason.
  const std::vector<std::string> expected{
      "rcembed: res/main.ico (MAIN): file ends inside the 6-byte icon directory header",
      "rcembed: res/image1.bmp (IMAGE1): width is 224, the catalogue says 223",
      "rcembed: res/melody.mid (BANNER): not in the catalogue",
      "rcembed: res/photo.jpg (PHOTO): cannot read the file: No such file or directory",
  };
  EXPECT_EQ(lines, expected);
}

// Reads the generated source back: the bytes of each array and the fields of
// each table entry, so that the test sees what a compiler would.
struct ReadBack {
  // Bytes by array name. The items refer to these names, and the table holds the text between the
  // braces of the final definition.
  std::map<std::string, Bytes> arrays;
  std::vector<ResourceItem> items;
  std::string table;
};

// Reads line by line, with current naming the array that is open, or empty between arrays. An
// entry copies its bytes as soon as it is read, so the source must define an array before the
// entry that names it.
ReadBack read_back(const std::string& source) {
  ReadBack out;
  const std::regex array_start(R"(alignas\(8\) static const unsigned char (\w+)\[(\d+)\] = \{)");
  const std::regex hex_byte(R"(0x([0-9A-F]{2}),)");
  // Groups 1 and 4 are the type and name numbers, 3 and 6 the text inside the quotes, 7 the
  // language, 8 the array and 9 the size. Groups 2 and 5 serve only to allow nullptr in place of a
  // quoted text.
  const std::regex entry(
      R"re(\{(\d+), (nullptr|"([^"]*)"), (\d+), (nullptr|"([^"]*)"), 0x([0-9A-F]{4}), (nullptr|\w+), (\d+)\},)re");
  const std::regex table(R"(const belvo::res::ResourceTable belvo_module_resources = \{(.*)\};)");

  std::istringstream lines(source);
  std::string line;
  std::string current;
  // The size written in each array's brackets, compared with the bytes found once all lines are
  // read.
  std::map<std::string, std::size_t> declared;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (std::regex_search(line, m, array_start)) {
      current = m[1];
      declared[current] = std::stoul(m[2]);
    } else if (line == "};") {
      // The closing line of another table comes here too; current is then already empty and
      // clearing it changes nothing.
      current.clear();
    } else if (!current.empty()) {
      // Picks out all the bytes of a line, however many the writer puts on one.
      for (std::sregex_iterator it(line.begin(), line.end(), hex_byte), end; it != end; ++it) {
        out.arrays[current].push_back(static_cast<std::uint8_t>(std::stoul((*it)[1], nullptr, 16)));
      }
    } else if (std::regex_search(line, m, entry)) {
      ResourceItem item;
      item.type_id = static_cast<std::uint16_t>(std::stoul(m[1]));
      // When the source has nullptr here, group 3 did not take part in the match and gives an
      // empty string, which is how an item without a type name looks.
      item.type_name = m[3];
      item.name_id = static_cast<std::uint16_t>(std::stoul(m[4]));
      item.name = m[6];
      item.language = static_cast<std::uint16_t>(std::stoul(m[7], nullptr, 16));
      // With nullptr the data stays empty, and the check below then requires a written size of 0.
      if (m[8] != "nullptr") item.data = out.arrays[m[8]];
      EXPECT_EQ(item.data.size(), std::stoul(m[9]));
      out.items.push_back(item);
    } else if (std::regex_search(line, m, table)) {
      out.table = m[1];
    }
  }
  // Indexing creates an empty entry for an array in which no bytes were found, so that case fails
  // the comparison too.
  for (const auto& [name, size] : declared) EXPECT_EQ(out.arrays[name].size(), size) << name;
  return out;
}

// A round trip: the items read from the text must equal those the builder made, which covers the
// numbers, names, languages and all the bytes.
TEST(SourceWriter, WritesTheItemsTheBuilderMade) {
  FixtureCard card;
  BuildResult result = card.build();
  ASSERT_TRUE(result.problems.empty());
  std::string source = write_resource_source(result.items, "res/Belvo3.rc");

  ReadBack back = read_back(source);
  ASSERT_EQ(back.items.size(), result.items.size());
  for (std::size_t i = 0; i < result.items.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    ResourceItem want = result.items[i];
    // read_back leaves source empty, so it must be empty here for the items to compare equal.
    want.source.clear();  // only in the comments
    EXPECT_TRUE(back.items[i] == want);
  }
  // Seven items: three icon images, their group, the bitmap, the MIDI file and the wave.
  EXPECT_EQ(back.table, "resource_items, 7");

  // The header's extern declaration must come before the definition, which
  // gives the const table external linkage.
  std::size_t include = source.find("#include \"kernel32/module_resources.h\"");
  std::size_t definition = source.find("const belvo::res::ResourceTable belvo_module_resources");
  // Both texts must be found before their places are compared. npos is the largest value, so a
  // missing definition would pass the "less than" below.
  ASSERT_NE(include, std::string::npos);
  ASSERT_NE(definition, std::string::npos);
  EXPECT_LT(include, definition);
  EXPECT_NE(source.find("{0, \"WAVE\", 0, \"KISS\", 0x0409, "), std::string::npos);
  EXPECT_NE(source.find("// RT_BITMAP IMAGE1, from image1.bmp"), std::string::npos);
}

// C++ has no arrays of length 0, so a table without items and an item without bytes are both
// written as nullptr with a count of 0.
TEST(SourceWriter, HandlesEmptyTablesAndEmptyItems) {
  std::string empty = write_resource_source({}, "x.rc");
  EXPECT_NE(empty.find("const belvo::res::ResourceTable belvo_module_resources = {nullptr, 0};"), std::string::npos);

  // The first item has a name and no data. The second has a number for a name, and a quote in its
  // type name that must be escaped to keep the generated string whole.
  std::vector<ResourceItem> items{{kTypeRcData, "", 0, "NOTHING", 0x0409, {}, "empty.bin"},
                                  {0, "ODD\"TYPE", 3, "", 0x0409, {0xAB}, "odd.bin"}};
  std::string source = write_resource_source(items, "x.rc");
  EXPECT_NE(source.find("{10, nullptr, 0, \"NOTHING\", 0x0409, nullptr, 0},"), std::string::npos) << source;
  EXPECT_NE(source.find("{0, \"ODD\\\"TYPE\", 3, nullptr, 0x0409, resource_data_1, 1},"), std::string::npos) << source;
}

// Two separate builds must give identical text. Otherwise write_file_if_changed would see a change
// in every run and rewrite the output.
TEST(SourceWriter, SameItemsGiveTheSameText) {
  FixtureCard card;
  EXPECT_EQ(write_resource_source(card.build().items, "res/Belvo3.rc"),
            write_resource_source(card.build().items, "res/Belvo3.rc"));
}

// ---- output file --------------------------------------------------------------

TEST(FileIo, RewritesTheOutputOnlyWhenItChanges) {
  namespace fs = std::filesystem;
  // The process id keeps test runs that overlap out of each other's directory. The next line
  // clears whatever an earlier process with the same id may have left.
  fs::path dir = fs::temp_directory_path() / ("rcembed_test_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  // The "nested" directory does not exist yet, so the first write has to create it.
  fs::path output = dir / "nested" / "card_resources.cpp";
  std::string error;

  ASSERT_TRUE(write_file_if_changed(output, "first", error)) << error;
  // Setting the time back an hour makes any rewrite visible, even one that follows at once on a
  // file system with coarse time stamps.
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(output, old_time);

  ASSERT_TRUE(write_file_if_changed(output, "first", error)) << error;
  // The content is the same, so the file must keep its old time. Build tools that go by time then
  // see nothing new.
  EXPECT_EQ(fs::last_write_time(output), old_time);

  ASSERT_TRUE(write_file_if_changed(output, "second", error)) << error;
  EXPECT_NE(fs::last_write_time(output), old_time);
  auto bytes = read_file_bytes(output, error);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "second");
  // No temporary file may remain beside the output after a successful write.
  EXPECT_FALSE(fs::exists(output.string() + ".tmp"));
  fs::remove_all(dir);
}

}  // namespace
