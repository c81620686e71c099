// assetgen OUTDIR: writes the card's bitmaps, icon, photo, kiss and tune. The output is
// byte-for-byte reproducible so the committed copies can be checked.
// assetgen --theme-icons OUT.ico: the icon at every size of the desktop's icon theme.
// assetgen --card-photo FILE.png: the photo of the example card with a photo
// of its own (examples/cards/roses).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "assetgen/bmp_writer.h"
#include "assetgen/bubble.h"
#include "assetgen/card_photo.h"
#include "assetgen/heart.h"
#include "assetgen/icon.h"
#include "assetgen/jpeg_writer.h"
#include "assetgen/kiss.h"
#include "assetgen/mask.h"
#include "assetgen/melody.h"
#include "assetgen/photo.h"
#include "assetgen/wav_writer.h"
#include "formats/png.h"

namespace {

constexpr int kArtworkWidth = 223;
constexpr int kArtworkHeight = 200;
constexpr double kHeartWidth = 198.0;  // resting heart
constexpr double kBeatGrowth = 1.07;   // the beat frame is this much larger
constexpr double kEdgeSoftness = 1.4;  // px; a little softer than a plain 1 px ramp
constexpr int kPhotoQuality = 90;

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", path.string().c_str());
    return false;
  }
  return true;
}

// The icon sizes: those built into the card, and those of the desktop's icon theme.
std::vector<assetgen::Image> IconImages(std::initializer_list<int> sizes) {
  std::vector<assetgen::Image> images;
  for (int size : sizes) images.push_back(assetgen::RenderIcon(size));
  return images;
}

// Through the layer's PNG writer, the one the screen shots use.
int WriteCardPhoto(const char* path) {
  const assetgen::Image photo = assetgen::RenderCardPhoto();
  std::vector<std::uint8_t> rgb;
  rgb.reserve(photo.pixels.size() * 3);
  for (const assetgen::Pixel& p : photo.pixels) rgb.insert(rgb.end(), {p.r, p.g, p.b});
  std::string error;
  if (!belvo::formats::WritePng(path, photo.width, photo.height, belvo::formats::PngPixels::kRgb, rgb, error)) {
    std::fprintf(stderr, "assetgen: cannot write %s: %s\n", path, error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The theme's icons are drawn at each of their sizes, never scaled from a smaller one.
  if (argc == 3 && std::string_view(argv[1]) == "--theme-icons")
    return WriteFile(argv[2], assetgen::EncodeIco(IconImages({256, 128, 64, 48, 32, 16}))) ? 0 : 1;
  if (argc == 3 && std::string_view(argv[1]) == "--card-photo") return WriteCardPhoto(argv[2]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: assetgen OUTDIR\n       assetgen --theme-icons OUT.ico\n       assetgen --card-photo FILE.png\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "assetgen: cannot create %s: %s\n", dir.string().c_str(), ec.message().c_str());
    return 1;
  }

  using namespace assetgen;
  const HeartLook resting{.width = kHeartWidth, .edge_softness = kEdgeSoftness};
  const HeartLook beating{.width = kHeartWidth * kBeatGrowth, .glow = 1.0, .edge_softness = kEdgeSoftness};
  const Image rest = RenderHeart(kArtworkWidth, kArtworkHeight, resting);
  const Image beat = RenderHeart(kArtworkWidth, kArtworkHeight, beating);

  const bool ok = WriteFile(dir / "image1.bmp", EncodeBmp32(rest)) &&
                  WriteFile(dir / "image2.bmp", EncodeBmp32(beat)) &&
                  WriteFile(dir / "image3.bmp", EncodeBmp32(RenderBubble())) &&
                  WriteFile(dir / "photomask.bmp", EncodeBmp8Grey(RenderPhotoMask())) &&
                  WriteFile(dir / "main.ico", EncodeIco(IconImages({48, 32, 16}))) &&
                  WriteFile(dir / "photo.jpg", EncodeJpeg(RenderPhoto(), kPhotoQuality)) &&
                  WriteFile(dir / "kiss.wav", EncodeWavMono16(RenderKiss(), kKissSampleRate)) &&
                  WriteFile(dir / "melody.mid", RenderMelody());
  return ok ? 0 : 1;
}
