// The resources of the platform tests: small bitmaps with known pixels, an
// icon group, a named type, a wave that plays and one that does not.
#include "platform/fixture_resources.h"

#include <cstring>

#include "formats/dib.h"
#include "formats/res_file.h"
#include "platform/wave_fixture.h"

// Builds a resource file in memory during static initialisation, for the platform tests to load
// from by name or number. MakePackedDib joins header, colour table and pixels; the constants hold
// entry contents, WriteResFile packs them into kRes, and belvo_module_res exposes that memory.
// Order matters: variables here are initialised from top to bottom, so a constant must stand below
// those it reads, and kRes below its entries.
std::vector<unsigned char> MakePackedDib(int width, int height, int bits, const std::vector<unsigned char>& table,
                                         const std::vector<unsigned char>& pixels) {
  belvo::formats::ByteWriter out;
  // The sizes come from the vectors, not from width and height, so nothing here checks that the
  // pixels fit the picture. A 12-byte table gives 12 / 4 = 3 colours; an empty one gives 0.
  belvo::formats::WriteDibHeader(out, {.width = width,
                                       .height = height,
                                       .bits_per_pixel = static_cast<uint16_t>(bits),
                                       .image_size = static_cast<uint32_t>(pixels.size()),
                                       .colours_used = static_cast<uint32_t>(table.size() / 4)});
  out.Append(table);
  out.Append(pixels);
  return out.Take();
}

// 3 by 2, bottom-up: the bottom row first in memory.
const std::vector<unsigned char> kTrueColour =
    MakePackedDib(3, 2, 32, {},
                  {
                      10, 11, 12, 0, 20, 21, 22, 128, 30, 31, 32, 255,  // bottom
                      40, 41, 42, 1, 50, 51, 52, 2,   60, 61, 62, 3,    // top
                  });
// 5 by 2, bottom-up, 8-bit with a 3-entry table; rows padded to 8 bytes.
const std::vector<unsigned char> kPalette = MakePackedDib(5, 2, 8, {1, 2, 3, 9, 40, 50, 60, 9, 200, 100, 0, 9},
                                                          {
                                                              0, 1, 2, 0, 1, 0, 0, 0,  // bottom
                                                              2, 2, 1, 1, 0, 0, 0, 0,  // top
                                                          });
// One byte short of what its header promises: 40 + 24 - 1 = 63 bytes. It shortens a copy, so
// kTrueColour stays whole.
const std::vector<unsigned char> kTruncated = [] {
  std::vector<unsigned char> dib = kTrueColour;
  dib.resize(dib.size() - 1);
  return dib;
}();
// An icon's DIB counts colour rows and mask rows in its height, so 4 means a 2 by 2 picture: 16
// bytes of colour and two mask rows padded to 4 bytes.
const std::vector<unsigned char> kIconImage = MakePackedDib(2, 4, 32, {}, std::vector<unsigned char>(16 + 8, 0));
const std::vector<unsigned char> kIconGroup = {
    0, 0, 1, 0, 1, 0, 2, 2, 0, 0, 1, 0, 32, 0, static_cast<unsigned char>(kIconImage.size()), 0, 0, 0, 7, 0};
// A packed DIB whose height is INT_MIN: refused, never allocated.
const std::vector<unsigned char> kHostile = {0x28, 0x00, 0x00, 0x00, 0xdf, 0x00, 0x00, 0x00, 0x00, 0x00,
                                             0x00, 0x80, 0x01, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00,
                                             0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0xff, 0x71, 0x2a, 0x2f,
                                             0x00, 0x20, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x34, 0x00};
// The array has a fifth byte, the terminating zero; kRes takes 4 so that the stored size is
// exactly 4.
const unsigned char kSound[] = "RIFF";
// One name in several languages.
const std::vector<unsigned char> kGerman = {'d', 'e'};
const std::vector<unsigned char> kEnglish = {'u', 's'};
const std::vector<unsigned char> kNeutral = {'x', 'x'};
const std::vector<unsigned char> kSmack = wave_fixture::KissWave(wave_fixture::kSmackSamples);

using belvo::formats::ResName;
using belvo::formats::ResNumber;

const std::vector<uint8_t> kRes = belvo::formats::WriteResFile({
    {ResNumber(2), ResName("TRUECOLOUR"), 0x0409, 0x1030, kTrueColour},
    {ResNumber(2), ResName("PALETTE"), 0x0409, 0x1030, kPalette},
    {ResNumber(2), ResName("TRUNCATED"), 0x0409, 0x1030, kTruncated},
    {ResNumber(2), ResName("HOSTILE"), 0x0409, 0x1030, kHostile},
    {ResNumber(3), ResNumber(7), 0x0409, 0x1010, kIconImage},
    {ResNumber(14), ResName("MAIN"), 0x0409, 0x1030, kIconGroup},
    {ResName("WAVE"), ResName("KISS"), 0x0409, 0x1030, {kSound, 4}},
    {ResName("WAVE"), ResName("SMACK"), 0x0409, 0x1030, kSmack},
    {ResName("TEXT"), ResName("LANGS"), 0x0407, 0x1030, kGerman},
    {ResName("TEXT"), ResName("LANGS"), 0x0409, 0x1030, kEnglish},
    {ResName("TEXT"), ResName("NEUTRAL"), 0x0409, 0x1030, kEnglish},
    {ResName("TEXT"), ResName("NEUTRAL"), 0x0000, 0x1030, kNeutral},
});

// Points into kRes without copying, so kRes must stay unchanged and be initialised first.
extern "C" const belvo::res::EmbeddedRes belvo_module_res = {kRes.data(), kRes.size()};
