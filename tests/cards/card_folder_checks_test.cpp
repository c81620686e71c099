// The checks of a card folder, before anything is built: each broken folder
// stops `make card` with exit status 2 and a line naming the file, and
// leaves no build-card/NAME/ behind; warnings let the card through.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "formats/dib.h"
#include "platform/smf_fixture.h"
#include "platform/wave_fixture.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace {

using belvo::testing::ReadFile;
using belvo::testing::RunTool;
using belvo::testing::ScratchDir;
using belvo::testing::ToolResult;
using belvo::testing::WriteFile;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string DefaultTexts() { return ReadFile(PROJECT_ROOT "/res/texts.txt"); }

// The default texts with their first block in place of `block`.
std::string WithFirstBlock(const std::string& block) {
  // The search finds the first separator and the tail keeps it, so "!" becomes "!\n---\n" followed
  // by the second block and the rest. The block is given without its final newline.
  std::string texts = DefaultTexts();
  return block + "\n" + texts.substr(texts.find("---\n"));
}

// Built from the range and not from a pointer, so zero bytes are kept.
std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A 32-bit bottom-up BMP of `width` x `height`, all transparent.
std::string Bmp32(int width, int height) {
  // Four bytes a pixel make every row a multiple of four, so the rows need no padding. A 223x200
  // picture has 178400 bytes of pixels and, with 54 bytes of headers, makes a file of 178454.
  const uint32_t pixels = static_cast<uint32_t>(width) * height * 4;
  const uint32_t offset = belvo::formats::kBmpFileHeaderSize + belvo::formats::kInfoHeaderSize;
  belvo::formats::ByteWriter out;
  belvo::formats::WriteBmpFileHeader(out, offset + pixels, offset);
  belvo::formats::DibHeader header;
  header.width = width;
  header.height = height;
  header.bits_per_pixel = 32;
  header.image_size = pixels;
  header.pels_per_meter = 2835;
  belvo::formats::WriteDibHeader(out, header);
  std::vector<uint8_t> bytes = out.Take();
  // The added zeros are the pixels, and a zero alpha is what makes them transparent.
  bytes.resize(bytes.size() + pixels, 0);
  return Bytes(bytes);
}

// A tune of `quarters` quarter notes at 480 ticks a quarter, with a tempo.
std::string Tune(int quarters, uint32_t microseconds_per_quarter = 500000) {
  // The fixture takes the length in sixteenths, four to a quarter: 32 quarters are the 128
  // sixteenths that a card plays, 16 are too short and 40 too long.
  return Bytes(smf_fixture::LoopTune(480, microseconds_per_quarter, quarters * 4));
}

std::string Wave(int bits, int channels, int rate, int frames) {
  using namespace wave_fixture;
  // Multiplied out before the division by 8, in size_t: 48000 frames of 16-bit stereo are 192000
  // bytes, which at 8000 frames a second last 6 s.
  std::vector<uint8_t> data(static_cast<size_t>(frames) * channels * bits / 8, 0);
  return Bytes(Riff({Chunk("fmt ", FmtBody(1, channels, rate, bits)), Chunk("data", data)}));
}

// Runs the whole build script, with its output sent to `out`, so that a test can see whether a
// refused card leaves anything there. Check below runs the checker alone and is enough where only
// the messages matter.
ToolResult MakeCard(const std::string& card, const std::string& out) {
  return RunTool({PROJECT_ROOT "/scripts/make-card", card},
                 {{"BELVO_CARD_OUT", out}, {"BELVO_CARDMAKER", CARDMAKER}, {"BELVO_CARD_FILM", "0"}}, 60s);
}

ToolResult Check(const std::string& card) { return RunTool({CARDMAKER, "check", card}, {}, 60s); }

// One file that spoils a card. The name also becomes the card's folder, so it must be unique
// within the table. The contents are a std::string because one case holds a zero byte, which a
// plain char pointer would end at.
struct BrokenCard {
  const char* name;
  const char* file;
  std::string contents;
  const char* says;  // part of the line that names the file
};

TEST(CardFolderChecks, EachBrokenFolderStopsWithStatus2AndALineNamingItsFileAndBuildsNothing) {
  std::string texts = DefaultTexts();
  std::string cyrillic_hello = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // "Привет"
  std::string snowman_texts = texts;
  snowman_texts.replace(snowman_texts.find(cyrillic_hello), cyrillic_hello.size(), "\xE2\x98\x83");  // U+2603
  // The default texts hold 17 blocks, so one more makes 18. Columns count characters from 1: the
  // carriage return after "Hel" is at 4, the zero byte after "farewell" at 9, and the two bytes C2
  // 85 are the single character U+0085 at 1. The zero byte needs the explicit length 9, or the
  // string would end before it. The tempos 62499 and 16000001 lie one microsecond outside the
  // accepted range, at either end.
  const std::vector<BrokenCard> cases = {
      {"eighteen", "texts.txt", texts + "---\none more\n", "holds 18 blocks"},
      {"snowman", "texts.txt", snowman_texts,
       ":1 (block 1): character \xE2\x98\x83 (U+2603) is outside code page 1251"},
      {"lone-cr", "texts.txt", "Hel\rlo" + texts,
       ":1 (block 1): control character U+000D at column 4 (a carriage return alone)"},
      {"nul", "texts.txt", texts + std::string("farewell\0", 9), "control character U+0000 at column 9"},
      {"c1-control", "texts.txt", "\xC2\x85" + texts, "control character U+0085 at column 1"},
      {"red-mark-alone", "texts.txt", WithFirstBlock("!"),
       ":1 (block 1): holds the red mark \"!\" and no text; a text of one exclamation mark is written \"!!\""},
      {"red-photo-mark-alone", "texts.txt", WithFirstBlock("@!"), "written \"@!!\""},
      {"red-mark-before-photo", "texts.txt", WithFirstBlock("!@Hello"),
       ":1 (block 1): begins with \"!@\"; a red text that brings up the photo begins with \"@!\""},
      {"deep-kiss", "kiss.wav", Wave(24, 1, 16000, 8000), "not 8 or 16 bits"},
      {"long-kiss", "kiss.wav", Wave(16, 2, 8000, 8000 * 6), "lasts 6.00 s"},
      {"four-bars", "tune.mid", Tune(16), "is 64 sixteenths long"},
      {"no-tempo", "tune.mid",
       Bytes(smf_fixture::Join({smf_fixture::Header(0, 1, 480), smf_fixture::Track({0x00, 0xFF, 0x2F, 0x00})})),
       "has no tempo event"},
      {"microsecond-tempo", "tune.mid", Tune(32, 1),
       "has a tempo of 1 microsecond a quarter note (track 1, tick 0); the card takes a quarter note of 62500 to "
       "16000000 microseconds"},
      {"fast-tempo", "tune.mid", Tune(32, 62499), "has a tempo of 62499 microseconds"},
      {"slow-tempo", "tune.mid", Tune(32, 16000001), "has a tempo of 16000001 microseconds"},
      {"small-heart", "image1.bmp", Bmp32(100, 100), "width is 100, the catalogue says 223"},
      {"not-a-photo", "photo.png", "just text", "is not a PNG file"},
  };
  ScratchDir dir("belvo-cardcheck");
  // One output directory serves all the cases, so anything a case leaves is still there to be
  // reported in the cases after it.
  const std::string out = dir.File("build-card");
  for (const BrokenCard& c : cases) {
    const std::string card = dir.File(c.name);
    fs::create_directory(card);
    WriteFile(card + "/" + c.file, c.contents);
    ToolResult made = MakeCard(card, out);
    EXPECT_EQ(made.status, 2) << c.name << ": " << made.errors;
    // The message must give the path just as it was passed in. No colon follows here, because some
    // complaints go on with a line number and others do not.
    const std::string names_file = "cardmaker: " + card + "/" + c.file;
    EXPECT_NE(made.errors.find(names_file), std::string::npos) << c.name << ": no line names " << names_file << ":\n"
                                                               << made.errors;
    EXPECT_NE(made.errors.find(c.says), std::string::npos) << c.name << ": no line says \"" << c.says << "\":\n"
                                                           << made.errors;
    // The length 2 is needed, as the literal would otherwise end at its zero byte and the search
    // would look for nothing. The "nul" and "lone-cr" cases put these very bytes in the texts, and
    // the messages have to name them as U+0000 and U+000D instead.
    EXPECT_EQ(made.errors.find_first_of(std::string("\0\r", 2)), std::string::npos)
        << c.name << ": a control byte printed raw";
    EXPECT_FALSE(fs::exists(out + "/" + c.name)) << c.name << " left " << out << "/" << c.name;
    // Looks for leftovers under other names than the card's, such as a half-built folder. The
    // directory may not exist at all, and directory_iterator throws on a missing path.
    if (fs::exists(out)) {
      for (const auto& entry : fs::directory_iterator(out))
        ADD_FAILURE() << c.name << " left " << entry.path() << " in " << out;
    }
  }
}

// Makes a file of `bytes` zero bytes that takes no room on the disk.
std::function<void(const std::string&, const std::string&)> Sparse(uintmax_t bytes) {
  // The size is captured by value because the function is called long after Sparse has returned.
  // The second parameter goes unused and is there to fit OddFile::make.
  return [bytes](const std::string& path, const std::string&) {
    WriteFile(path, "");
    fs::resize_file(path, bytes);
  };
}

// A file that cannot be described by its contents alone, so each case makes its own. `make` gets
// the path inside the card folder and a second path beside that folder, for a link that leads out
// of it.
struct OddFile {
  const char* name;
  const char* file;
  std::function<void(const std::string& path, const std::string& outside)> make;
  const char* says;
};

// The file's kind, place and size have to be settled before it is read: /dev/zero has no end, and
// opening a pipe that nobody writes to would wait for ever.
TEST(CardFolderChecks, FilesThatAreNotRegularFilesOfTheFolderAreRefusedWithoutReadingThem) {
  // The Sparse cases are one byte over their limits, for example (32 << 20) + 1 = 33554433 against
  // 33554432. The "loop" link names itself and the "dangling" one names a missing file, and both
  // give the same message.
  const std::vector<OddFile> cases = {
      {"device", "texts.txt", [](auto& p, auto&) { fs::create_symlink("/dev/zero", p); },
       "is a link to /dev/zero, which is not in the card folder"},
      {"folder", "photo.png", [](auto& p, auto&) { fs::create_directory(p); }, "is not a regular file"},
      {"pipe", "kiss.wav", [](auto& p, auto&) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "is not a regular file"},
      {"loop", "texts.txt", [](auto& p, auto&) { fs::create_symlink(fs::path(p).filename(), p); },
       "is a link that leads to no file"},
      {"dangling", "tune.mid", [](auto& p, auto&) { fs::create_symlink("gone.mid", p); },
       "is a link that leads to no file"},
      {"outside", "tune.mid",
       [](auto& p, auto& outside) {
         // A tune of the right length, 128 sixteenths, so its place outside the folder is the
         // reason left to refuse it.
         WriteFile(outside, Tune(32));
         fs::create_symlink(outside, p);
       },
       "which is not in the card folder"},
      {"sparse-photo", "photo.png",
       [](auto& p, auto&) {
         WriteFile(p, "");
         // Shifted as uintmax_t, because 8 << 30 does not fit in an int. It gives the 8589934592
         // of the message.
         fs::resize_file(p, uintmax_t{8} << 30);
       },
       "is 8589934592 bytes, more than the 33554432 a card takes"},
      {"long-texts", "texts.txt", [](auto& p, auto&) { WriteFile(p, std::string(70000, 'a')); },
       "is 70000 bytes, more than the 65536 a card takes"},
      {"big-photo", "photo.jpg", Sparse((32 << 20) + 1), "is 33554433 bytes, more than the 33554432 a card takes"},
      {"big-tune", "tune.mid", Sparse((1 << 20) + 1), "is 1048577 bytes, more than the 1048576 a card takes"},
      {"big-kiss", "kiss.wav", Sparse((4 << 20) + 1), "is 4194305 bytes, more than the 4194304 a card takes"},
      {"big-heart", "image1.bmp",
       [](auto& p, auto&) { WriteFile(p, Bmp32(223, 200) + "x"); },  // the catalogue's 223x200 and a byte more
       "is 178455 bytes, more than the 178454 a card takes"},
      {"big-mask", "photomask.bmp", Sparse(219078 + 1), "is 219079 bytes, more than the 219078 a card takes"},
      {"big-icon", "main.ico", Sparse(15086 + 1), "is 15087 bytes, more than the 15086 a card takes"},
  };
  ScratchDir dir("belvo-cardcheck");
  for (const OddFile& c : cases) {
    const std::string card = dir.File(c.name);
    fs::create_directory(card);
    c.make(card + "/" + c.file, dir.File(std::string(c.name) + "-outside.mid"));
    ToolResult checked = Check(card);
    EXPECT_EQ(checked.status, 2) << c.name << ": " << checked.errors;
    // The colon and space right after the file name mean that no line number comes between: the
    // complaint is about the file as a whole.
    const std::string line = "cardmaker: " + card + "/" + c.file + ": ";
    EXPECT_NE(checked.errors.find(line), std::string::npos) << c.name << ": no line names the file:\n"
                                                            << checked.errors;
    EXPECT_NE(checked.errors.find(c.says), std::string::npos) << c.name << ": no line says \"" << c.says << "\":\n"
                                                              << checked.errors;
  }
  // A link to a file of the folder itself is the file.
  const std::string card = dir.File("linked");
  fs::create_directory(card);
  WriteFile(card + "/mine.txt", DefaultTexts());
  // A relative target is resolved from the folder that holds the link, so this one stays inside
  // the card.
  fs::create_symlink("mine.txt", card + "/texts.txt");
  ToolResult linked = Check(card);
  EXPECT_EQ(linked.status, 0) << linked.errors;
}

// A red mark where the card takes one: the checker lets it through without a
// word, and the build's header of the texts (cmake/CardTexts.cmake) leaves
// the mark out of the text and draws exactly the marked texts in red.
TEST(CardFolderChecks, RedMarksAreLeftOutOfTheTextsTheyColour) {
  // A block as it stands in texts.txt, and what the header must make of it. `literal` is C++
  // source text, not the characters it stands for: the line break in "Hi\n!there" has to appear as
  // a backslash and an r, hence the doubled backslash.
  struct Marked {
    const char* block;
    bool red;
    const char* literal;  // the text in the header
  };
  const Marked cases[] = {
      {"!Hi", true, "Hi"},       {"@!Hi", true, "@Hi"},                 // the photo's mark stays
      {"!!Hi", true, "!Hi"},                                            // one mark is taken, the second is drawn
      {"@@!Hi", false, "@@!Hi"},                                        // "!" counts only first or right after one "@"
      {"Hi!", false, "Hi!"},     {"Hi\n!there", false, "Hi\\r!there"},  // nor at the start of a later line
      {"!\nHi", true, "\\rHi"},
  };
  std::string texts;
  std::string flags;
  // Fills all 16 texts: the seven cases first, then nine of "plain", which are not red. The flags
  // are built alongside as the header's initialiser, here "true, true, true, false, false, false,
  // true" and nine more "false".
  for (int i = 0; i < 16; ++i) {
    const bool from_case = i < static_cast<int>(std::size(cases));
    texts += std::string(from_case ? cases[i].block : "plain") + "\n---\n";
    flags += std::string(i > 0 ? ", " : "") + (from_case && cases[i].red ? "true" : "false");
  }
  // The seventeenth block is the farewell. It has no separator after it, and its red flag is
  // expected in a constant of its own, outside the array of 16.
  texts += "!Bye\n";
  ScratchDir dir("belvo-cardcheck");
  WriteFile(dir.File("texts.txt"), texts);
  ToolResult checked = Check(dir.path());
  EXPECT_EQ(checked.status, 0) << checked.errors;
  // Status 0 alone would also allow warnings, so the output must be empty too.
  EXPECT_EQ(checked.errors, "");

  // Runs the build's own script on the same texts. The header is written into the card folder only
  // now, after the check, so texts.txt was the one file there when the checker had to stay silent.
  ToolResult made = RunTool({CMAKE_COMMAND, "-DTEXTS=" + dir.File("texts.txt"), "-DOUTPUT=" + dir.File("card_texts.h"),
                             "-P", PROJECT_ROOT "/cmake/CardTexts.cmake"},
                            {}, 60s);
  ASSERT_EQ(made.status, 0) << made.errors;
  const std::string header = ReadFile(dir.File("card_texts.h"));
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The text's number is its place in the file counted from 0, so "@!Hi", the second block, must
    // give kText1 = ToCp1251(u8"@Hi"). Comparing the whole line, up to the semicolon, also catches
    // a mark left in or a character lost.
    const std::string line =
        "constexpr auto kText" + std::to_string(i) + " = ToCp1251(u8\"" + cases[i].literal + "\");\n";
    EXPECT_NE(header.find(line), std::string::npos) << cases[i].block << ": no line " << line << header;
  }
  EXPECT_NE(header.find("constexpr auto kFarewell = ToCp1251(u8\"Bye\");\n"), std::string::npos) << header;
  EXPECT_NE(header.find("constexpr bool kTextRed[16] = {" + flags + "};\n"), std::string::npos) << header;
  EXPECT_NE(header.find("constexpr bool kFarewellRed = true;\n"), std::string::npos) << header;
}

// Puts files that earn a warning and files that earn none into one card, then checks that the
// status is still 0, that the first kind is named with its reason and that the second is not named
// at all.
TEST(CardFolderChecks, WarningsLetTheCardThrough) {
  ScratchDir dir("belvo-cardcheck");
  std::string texts = DefaultTexts();
  // The second block grows far past the bubble's six or so lines.
  std::string long_text(60, ' ');
  for (int i = 0; i < 40; ++i) long_text += "words ";
  texts.insert(texts.find("\n---\n") + 5, "Many " + long_text + "\n");
  WriteFile(dir.File("texts.txt"), texts);
  // 40 quarters are 160 sixteenths, or 40 * 480 = 19200 ticks. A tune that is too long is cut and
  // brings a warning, while one that is too short is refused.
  WriteFile(dir.File("tune.mid"), Tune(40));
  // Two seconds of 8-bit stereo, which is within what a card takes, so the kiss must not be
  // mentioned.
  WriteFile(dir.File("kiss.wav"), Wave(8, 2, 22050, 22050 * 2));
  WriteFile(dir.File("image1.bmp"), Bmp32(223, 200));  // the catalogue's size to the byte
  WriteFile(dir.File("notes.md"), "about this card");
  ToolResult checked = Check(dir.path());
  EXPECT_EQ(checked.status, 0) << checked.errors;
  const std::string texts_line = "cardmaker: " + dir.File("texts.txt") + ":4 (block 2): warning: the wrapped text is ";
  EXPECT_NE(checked.errors.find(texts_line), std::string::npos) << checked.errors;
  EXPECT_NE(
      checked.errors.find("the face our layer draws with; Windows draws with Comic Sans MS, whose metrics differ"),
      std::string::npos)
      << checked.errors;
  EXPECT_NE(checked.errors.find(dir.File("tune.mid") + ": warning: is 160 sixteenths long (19200 ticks at 480 a "
                                                       "quarter); only its first 128 sixteenths are heard"),
            std::string::npos)
      << checked.errors;
  EXPECT_NE(checked.errors.find(dir.File("notes.md") + ": warning: is not a file a card takes"), std::string::npos)
      << checked.errors;
  // The search is for the path alone, so any message about this file would fail, whatever it said.
  EXPECT_EQ(checked.errors.find(dir.File("kiss.wav")), std::string::npos) << checked.errors;
  EXPECT_EQ(checked.errors.find(dir.File("image1.bmp")), std::string::npos) << checked.errors;
  // The example card passes without a word.
  ToolResult res = Check(PROJECT_ROOT "/examples/cards/english");
  EXPECT_EQ(res.status, 0) << res.errors;
  EXPECT_EQ(res.errors, "");
}

}  // namespace
