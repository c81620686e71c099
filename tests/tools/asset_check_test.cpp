// The asset check: the card's resources against the catalogue, item by item,
// and a broken asset stopping the build with one line naming it and its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "assetcheck/asset_checks.h"
#include "formats/res_file.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"
#include "tools/asset_fixtures.h"

namespace {

using belvo::formats::ResItem;
using belvo::formats::ResName;
using belvo::formats::ResNumber;
using fixtures::Bytes;

// The card's items, each as it would be stored; a case changes one of them.
struct Assets {
  Bytes image1 = fixtures::MakeDib({});
  Bytes image2 = fixtures::MakeDib({});
  Bytes image3 = fixtures::MakeDib({.width = 365, .height = 362});
  Bytes photomask = fixtures::MakeDib(fixtures::PhotomaskBmp());
  Bytes photo = fixtures::MakeJpeg({});
  Bytes melody = fixtures::MakeMidi({});
  Bytes kiss = fixtures::MakeWave({});
  // Holds the group directory and the images it names. Items() stores them as separate resources,
  // so a case can drop an image and leave the group naming it.
  fixtures::Icon icon = fixtures::MakeIcon(fixtures::MainIconImages());
  // Only type and name are used. Items() takes the language from `language` and the bytes from
  // `kiss`, so changing the other members here has no effect.
  ResItem kiss_type{ResName("WAVE"), ResName("KISS"), 0x0409, 0x1030, {}};
  // Shared by all the items, icon images included, so a case that changes it makes the whole set
  // differ; its expected line names just IMAGE1.
  uint16_t language = 0x0409;

  // Builds the list from the fields as they are now, so call it after the change. The numbers are
  // Windows resource types: 2 a bitmap, 3 an icon image, 10 RCDATA, 14 an icon group.
  std::vector<ResItem> Items() const {
    std::vector<ResItem> items = {
        {ResNumber(2), ResName("IMAGE1"), language, 0x1030, image1},
        {ResNumber(2), ResName("IMAGE2"), language, 0x1030, image2},
        {ResNumber(2), ResName("IMAGE3"), language, 0x1030, image3},
        {ResNumber(2), ResName("PHOTOMASK"), language, 0x1030, photomask},
        {ResNumber(10), ResName("PHOTO"), language, 0x1030, photo},
        {ResNumber(10), ResName("MELODY"), language, 0x1030, melody},
        {kiss_type.type, kiss_type.name, language, 0x1030, kiss},
        {ResNumber(14), ResName("MAIN"), language, 0x1010, icon.group},
    };
    // Icon images are numbered from 1 in their order, as MakeIcon numbers them in the group.
    // Another numbering here would leave the group naming images that are not stored.
    for (size_t i = 0; i < icon.images.size(); ++i)
      items.push_back({ResNumber(3), ResNumber(static_cast<uint16_t>(i + 1)), language, 0x1010, icon.images[i]});
    return items;
  }
};

// Flattens each difference to "item: what", in the order the check gives them. An empty list means
// the items pass.
std::vector<std::string> Report(const Assets& assets) {
  std::vector<std::string> lines;
  for (const assetcheck::Difference& d : assetcheck::CheckResources(assets.Items()))
    lines.push_back(d.item + ": " + d.what);
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

TEST(AssetCheck, TheCataloguesResourcesPass) {
  EXPECT_EQ(Report(Assets{}), std::vector<std::string>{});
  Assets grey_by_default;
  // Only the header's count becomes 0. MakeDib still writes the 256 entries, since
  // colour_table_entries is an option of its own.
  grey_by_default.photomask = fixtures::MakeDib([] {
    fixtures::Bmp b = fixtures::PhotomaskBmp();
    b.colours_used = 0;  // 0 means the full table of 256
    return b;
  }());
  EXPECT_EQ(Report(grey_by_default), std::vector<std::string>{});
}

// One broken asset: `change` is applied to a fresh Assets, and `expected` must equal one whole
// line of the report, item name included.
struct Case {
  std::string label;
  std::function<void(Assets&)> change;
  std::string expected;  // one line of the report
};

// One change may give several differences. Renaming KISS to BANNER makes one item unknown and
// another missing, so two cases share that change and each looks for its own line.
std::vector<Case> BrokenResources() {
  using namespace fixtures;
  // The JPEG cases capture these by value: the lambdas run after this function has returned, when
  // references to its locals would dangle.
  const Bytes good_jpeg = MakeJpeg({});
  // This is 20: 2 bytes of SOI and 18 of the JFIF segment. A cut 30 bytes further on leaves the 2
  // marker bytes and 28 more, fewer than the segment's length of 67.
  const size_t dqt = JpegDqtOffset({});
  return {
      // Items, types and languages.
      {"an item not in the catalogue", [](Assets& a) { a.kiss_type.name = ResName("BANNER"); },
       "BANNER: is not in the catalogue"},
      {"a catalogue item missing", [](Assets& a) { a.kiss_type.name = ResName("BANNER"); },
       "KISS: is missing: the catalogue lists it as WAVE"},
      {"the wave stored as RCDATA", [](Assets& a) { a.kiss_type.type = ResNumber(10); },
       "KISS: type is RCDATA, the catalogue says WAVE"},
      {"another language", [](Assets& a) { a.language = 0x0407; },
       "IMAGE1: language is 0x0407, the catalogue says 0x0409"},

      // Bitmaps.
      {"wrong width", [](Assets& a) { a.image1 = MakeDib({.width = 224}); },
       "IMAGE1: width is 224, the catalogue says 223"},
      {"wrong height", [](Assets& a) { a.image2 = MakeDib({.height = 199}); },
       "IMAGE2: height is 199, the catalogue says 200"},
      {"top-down rows", [](Assets& a) { a.image1 = MakeDib({.height = -200}); },
       "IMAGE1: rows are top-down, the catalogue says bottom-up"},
      {"24 bits per pixel", [](Assets& a) { a.image1 = MakeDib({.bits_per_pixel = 24}); },
       "IMAGE1: bits per pixel is 24, the catalogue says 32"},
      {"bitfields", [](Assets& a) { a.image3 = MakeDib({.width = 365, .height = 362, .compression = 3}); },
       "IMAGE3: compression is 3 (BI_BITFIELDS), the catalogue says 0 (BI_RGB)"},
      {"a colour table where none belongs",
       [](Assets& a) { a.image1 = MakeDib({.colours_used = 2, .colour_table_entries = 2}); },
       "IMAGE1: colour table has 2 entries, the catalogue says none"},
      {"pixels cut short", [](Assets& a) { a.image1 = MakeDib({.pixel_bytes = 223 * 200 * 4 - 1}); },
       "IMAGE1: the bitmap ends inside its pixels: 178399 of its 178400 bytes are present"},
      {"a colour table entry not grey",
       [](Assets& a) {
         Bmp b = PhotomaskBmp();
         b.non_grey_entry = 17;
         a.photomask = MakeDib(b);
       },
       "PHOTOMASK: colour table entry 17 is not grey 17: it is (17, 238, 17, 0) as red, green, blue, reserved"},
      {"a 16-entry colour table",
       [](Assets& a) {
         Bmp b = PhotomaskBmp();
         // The header's count and the entries written go to 16 together, so the pixels still start
         // where the header puts them and it is the table's size that differs.
         b.colours_used = b.colour_table_entries = 16;
         a.photomask = MakeDib(b);
       },
       "PHOTOMASK: colour table has 16 entries, the catalogue says 256"},
      {"mask rows not padded",
       [](Assets& a) {
         Bmp b = PhotomaskBmp();
         // A 500-pixel row at 8 bits takes 500 bytes, already a multiple of 4, so the full mask is
         // 500 x 436 = 218000 bytes and this is 4 short.
         b.pixel_bytes = 500 * 436 - 4;
         a.photomask = MakeDib(b);
       },
       "PHOTOMASK: the bitmap ends inside its pixels: 217996 of its 218000 bytes are present"},
      {"no header", [](Assets& a) { a.image1.resize(30); }, "IMAGE1: file ends inside the 40-byte bitmap info header"},

      // JPEG.
      {"a JPEG cut short inside a segment",
       [=](Assets& a) { a.photo = Bytes(good_jpeg.begin(), good_jpeg.begin() + dqt + 30); },
       "PHOTO: file ends inside the DQT segment at byte 20: its length is 67, 28 bytes remain"},
      {"a JPEG without its end", [=](Assets& a) { a.photo = Bytes(good_jpeg.begin(), good_jpeg.end() - 2); },
       "PHOTO: file ends inside the data of scan 1, before the EOI marker"},
      {"progressive", [](Assets& a) { a.photo = MakeJpeg({.frame_marker = 0xC2}); },
       "PHOTO: frame is progressive (SOF2), the catalogue says baseline (SOF0)"},
      {"JFIF 1.01", [](Assets& a) { a.photo = MakeJpeg({.jfif_version = 0x0101}); },
       "PHOTO: JFIF version is 1.01, the catalogue says 1.02"},
      {"another size", [](Assets& a) { a.photo = MakeJpeg({.width = 640, .height = 480}); },
       "PHOTO: width is 640, the catalogue says 500"},
      {"greyscale", [](Assets& a) { a.photo = MakeJpeg({.components = 1}); },
       "PHOTO: number of components is 1, the catalogue says 3"},
      {"chroma subsampled", [](Assets& a) { a.photo = MakeJpeg({.first_sampling = 0x22}); },
       "PHOTO: component 1 is sampled 2x2, the catalogue says 1x1"},
      {"not a JPEG", [](Assets& a) { a.photo = MakeWave({}); }, "PHOTO: does not start with the JPEG SOI marker FFD8"},

      // Standard MIDI File.
      {"another division", [](Assets& a) { a.melody = MakeMidi({.division = 480}); },
       "MELODY: division (ticks per quarter note) is 480, the catalogue says 1536"},
      {"six tracks", [](Assets& a) { a.melody = MakeMidi({.header_tracks = 6, .tracks = 6}); },
       "MELODY: number of tracks is 6, the catalogue says 7"},
      {"fewer tracks than announced", [](Assets& a) { a.melody = MakeMidi({.tracks = 6}); },
       "MELODY: the header announces 7 tracks, the file holds 6"},
      {"another tempo", [](Assets& a) { a.melody = MakeMidi({.tempo = 500000}); },
       "MELODY: tempo (microseconds per quarter note) is 500000, the catalogue says 720409"},
      {"a second tempo", [](Assets& a) { a.melody = MakeMidi({.tempo_in_second_track_too = true}); },
       "MELODY: a tempo event is in track 2, the catalogue says track 1"},
      {"3/4", [](Assets& a) { a.melody = MakeMidi({.numerator = 3}); },
       "MELODY: time signature in track 1 is 3/4, the catalogue says 4/4"},
      {"a track ending early", [](Assets& a) { a.melody = MakeMidi({.short_track = 3}); },
       "MELODY: track 3 ends at tick 49000, the catalogue says 49152"},
      {"no end of track",
       [](Assets& a) { a.melody = MakeMidi({.first_track_events = [](Bytes& e) {
                         e = {0x00, 0x90, 60, 100};
                       }}); },
       "MELODY: track 1 has no end-of-track event"},
      {"a data byte without running status",
       [](Assets& a) { a.melody = MakeMidi({.first_track_events = [](Bytes& e) {
                         // Byte 0 is the delta time. Byte 1, 0x40, has its top bit clear, so it is
                         // a data byte, and no status byte came before it in the track.
                         e = {0x00, 0x40, 0x40};
                       }}); },
       "MELODY: track 1, byte 1: a data byte with no running status"},
      {"not a MIDI file", [](Assets& a) { a.melody = MakeWave({}); }, "MELODY: does not start with an MThd chunk"},

      // WAVE.
      {"24 bits", [](Assets& a) { a.kiss = MakeWave({.bits_per_sample = 24}); },
       "KISS: bits per sample is 24, the catalogue says 16"},
      {"stereo", [](Assets& a) { a.kiss = MakeWave({.channels = 2}); },
       "KISS: number of channels is 2, the catalogue says 1"},
      {"22050 Hz", [](Assets& a) { a.kiss = MakeWave({.samples_per_second = 22050}); },
       "KISS: byte rate is 44100, the catalogue says 32000"},
      {"float", [](Assets& a) { a.kiss = MakeWave({.format_tag = 3}); }, "KISS: format is 3, the catalogue says 1"},
      {"another length", [](Assets& a) { a.kiss = MakeWave({.data_bytes = 20000}); },
       "KISS: \"data\" chunk size is 20000, the catalogue says 20562"},
      {"bytes after the RIFF form", [](Assets& a) { a.kiss = MakeWave({.trailing_bytes = 2}); },
       "KISS: RIFF size is 20610, the size less 8 is 20612"},
      {"a chunk past the end", [](Assets& a) { SetU32Le(a.kiss, 12 + 24 + 12 + 4, 30000); },
       "KISS: chunk length past the RIFF size"},

      // Icons.
      {"sizes in another order",
       [](Assets& a) {
         a.icon = MakeIcon({{.size = 32}, {.size = 48}, {.size = 16}});
       },
       "MAIN: image 1 is 32x32, the catalogue says 48x48"},
      {"two images",
       [](Assets& a) {
         a.icon = MakeIcon({{.size = 48}, {.size = 32}});
       },
       "MAIN: number of images is 2, the catalogue says 3"},
      {"24 bits",
       [](Assets& a) {
         a.icon = MakeIcon({{.size = 48}, {.size = 32, .bits_per_pixel = 24}, {.size = 16}});
       },
       "MAIN: image 2 bits per pixel is 24, the catalogue says 32"},
      {"no mask rows",
       [](Assets& a) {
         // Only the header's height changes; the mask rows are still written. The catalogue's 64
         // is 32 colour rows and 32 mask rows.
         a.icon = MakeIcon({{.size = 48}, {.size = 32, .doubled_height = false}, {.size = 16}});
       },
       "MAIN: image 2 bitmap height (colour and mask rows) is 32, the catalogue says 64"},
      {"a PNG image",
       [](Assets& a) {
         a.icon = MakeIcon({{.size = 48, .png = true}, {.size = 32}, {.size = 16}});
       },
       "MAIN: image 1 is PNG-compressed, the catalogue says a bitmap (DIB)"},
      {"an image missing", [](Assets& a) { a.icon.images.pop_back(); },
       "MAIN: image 3 names icon image 3, which is not stored"},
      {"a group that misstates a length",
       [](Assets& a) {
         // A 48 x 48 image takes 40 bytes of header, 48 x 4 x 48 = 9216 of colour and 8 x 48 = 384
         // of mask, 9640 in all. 9600 leaves out the header.
         a.icon = MakeIcon({{.size = 48, .group_bytes = 9600}, {.size = 32}, {.size = 16}});
       },
       "MAIN: image 1 is stored in 9640 bytes, its group says 9600"},
  };
}

// Each case gets a fresh Assets, so changes never add up. The expected line is searched for, and
// the report is not compared whole, because one change may bring further differences.
TEST(AssetCheck, BrokenResourcesNameWhatDiffers) {
  for (const Case& c : BrokenResources()) {
    Assets assets;
    c.change(assets);
    std::vector<std::string> report = Report(assets);
    EXPECT_NE(std::find(report.begin(), report.end(), c.expected), report.end())
        << c.label << ": expected \"" << c.expected << "\", got:" << Joined(report);
  }
}

// The check must go on after its first difference, and the order of the lines counts. The height
// of -199 gives two of them: the number of rows, without the sign, and their direction.
TEST(AssetCheck, ListsEveryDifferenceOfAnItem) {
  Assets assets;
  assets.image1 = fixtures::MakeDib({.width = 224, .height = -199});
  EXPECT_EQ(Report(assets), (std::vector<std::string>{
                                "IMAGE1: width is 224, the catalogue says 223",
                                "IMAGE1: height is 199, the catalogue says 200",
                                "IMAGE1: rows are top-down, the catalogue says bottom-up",
                            }));
}

// Checks the same assets with and without own_card: the changed tune and kiss pass with it and
// differ without it, which shows that the pass comes from the flag.
TEST(AssetCheck, AnOwnCardsTuneAndKissAreTheCardMakersToCheck) {
  // Another tune and kiss, as a card of one's own brings them (make card).
  Assets assets;
  assets.melody = fixtures::MakeMidi({.header_tracks = 2, .tracks = 2, .division = 480, .tempo = 500000});
  // Two 16-bit channels take 4 bytes a frame, so at 22050 Hz 88200 bytes are one second.
  assets.kiss = fixtures::MakeWave({.channels = 2, .samples_per_second = 22050, .data_bytes = 88200});
  std::vector<std::string> lines;
  for (const assetcheck::Difference& d : assetcheck::CheckResources(assets.Items(), /*own_card=*/true))
    lines.push_back(d.item + ": " + d.what);
  EXPECT_EQ(lines, std::vector<std::string>{});
  EXPECT_NE(Joined(Report(assets)).find("MELODY: division (ticks per quarter note) is 480"), std::string::npos)
      << Joined(Report(assets));
  EXPECT_NE(Joined(Report(assets)).find("KISS: number of channels is 2"), std::string::npos) << Joined(Report(assets));
  // The rest is held to the catalogue all the same.
  assets.image1 = fixtures::MakeDib({.width = 224});
  // A failed EXPECT above does not end the test, so lines may not be empty here, and leftovers
  // would spoil the last comparison.
  lines.clear();
  for (const assetcheck::Difference& d : assetcheck::CheckResources(assets.Items(), /*own_card=*/true))
    lines.push_back(d.item + ": " + d.what);
  EXPECT_EQ(lines, std::vector<std::string>{"IMAGE1: width is 224, the catalogue says 223"});
}

// ---- the build's own step: windres, then the check ----------------------------

namespace fs = std::filesystem;
using belvo::testing::RunTool;
using belvo::testing::ScratchDir;
using belvo::testing::WriteFile;

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Runs what the build runs on a copy of res/ with one file replaced.
belvo::testing::ToolResult BuildResources(const ScratchDir& scratch, const std::string& file,
                                          const std::string& contents) {
  // The copy comes first because it makes the directory WriteFile needs. Without options it takes
  // the files directly in res/ and not those in subdirectories.
  fs::copy(PROJECT_RES, scratch.File("res"));
  WriteFile(scratch.File("res/" + file), contents);
  std::string res = scratch.File("Belvo3.res");
  // The compiler serves as the preprocessor for the .rc: -E makes it stop after preprocessing and
  // -xc makes it read the input as C.
  belvo::testing::ToolResult windres =
      RunTool({BELVO_WINDRES, "--preprocessor=" BELVO_CXX, "--preprocessor-arg=-E", "--preprocessor-arg=-xc",
               "--preprocessor-arg=-DRC_INVOKED", "-O", "res", "-i", scratch.File("res/Belvo3.rc"), "-o", res},
              {}, std::chrono::seconds(60));
  // ASSERT cannot be used in a function that returns a value. After a windres failure the check
  // therefore still runs, and its result is returned.
  EXPECT_EQ(windres.status, 0) << windres.errors;
  return RunTool({ASSETCHECK, res, scratch.File("res/Belvo3.rc")}, {}, std::chrono::seconds(60));
}

// Belvo3.rc is replaced with its own text, so the resources are built from the card's files
// unchanged. Status 0 is not enough: the error output must be empty too.
TEST(AssetCheckStep, PassesTheCardsOwnAssets) {
  ScratchDir scratch("belvo-assets");
  belvo::testing::ToolResult check =
      BuildResources(scratch, "Belvo3.rc", belvo::testing::ReadFile(PROJECT_RES "/Belvo3.rc"));
  EXPECT_EQ(check.status, 0) << check.errors;
  EXPECT_EQ(check.errors, "");
}

TEST(AssetCheckStep, ABrokenAssetStopsTheBuildWithOneLineNamingItAndItsFile) {
  std::string photo = belvo::testing::ReadFile(PROJECT_RES "/photo.jpg");
  std::string melody = belvo::testing::ReadFile(PROJECT_RES "/melody.mid");
  // ReadFile gives "" for a file it cannot read. ASSERT ends the test in that case, before the
  // writes to bytes 12 and 13, which need at least 14 bytes.
  ASSERT_GT(photo.size(), 1000u);
  ASSERT_GT(melody.size(), 14u);
  // The division starts at byte 12, after 4 bytes of MThd, 4 of length, 2 of format and 2 of track
  // count. It is big-endian, so the high byte goes first.
  melody[12] = 0x01;  // division 480 = 0x01E0
  melody[13] = static_cast<char>(0xE0);
  struct Step {
    std::string file;
    std::string contents;
    std::string line;
  };
  // These are files as windres reads them, so the bitmap comes from MakeBmpFile with its file
  // header, where the resource cases above use the bare DIB.
  const std::vector<Step> steps = {
      {"image1.bmp", AsText(fixtures::MakeBmpFile({.width = 224})), "(IMAGE1): width is 224, the catalogue says 223"},
      {"photo.jpg", photo.substr(0, photo.size() / 2),
       "(PHOTO): file ends inside the data of scan 1, before the EOI marker"},
      {"kiss.wav", AsText(fixtures::MakeWave({.bits_per_sample = 24, .data_bytes = 20562 / 2 * 3})),
       "(KISS): bits per sample is 24, the catalogue says 16"},
      {"melody.mid", melody, "(MELODY): division (ticks per quarter note) is 480, the catalogue says 1536"},
  };
  for (const Step& step : steps) {
    // A fresh copy for each step, so a file broken by one step cannot fail the next.
    ScratchDir scratch("belvo-assets");
    belvo::testing::ToolResult check = BuildResources(scratch, step.file, step.contents);
    EXPECT_EQ(check.status, 1) << step.file;
    // The path is the one inside this step's scratch copy. The line break at the end is part of
    // the match, so a message that runs on after the expected words does not pass.
    const std::string expected = "assetcheck: " + scratch.File("res/" + step.file) + " " + step.line + "\n";
    EXPECT_NE(check.errors.find(expected), std::string::npos) << step.file << ": " << check.errors;
  }
}

}  // namespace
