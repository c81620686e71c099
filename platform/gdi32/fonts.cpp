#include "gdi32/fonts.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>

#include "win32.h"

namespace belvo::gdi {
namespace {

constexpr int kDefaultEmPixels = 16;
// Taller requests are drawn at this height rather than rasterized huge.
constexpr int kMaxPixels = 4096;

// The font configuration is asked once per face, weight and alphabet: a
// card creates the same font for every bubble it draws.
const FontFile& CachedFontFile(const FaceWish& wish) {
  static auto* found = new std::map<std::tuple<std::string, int, bool>, FontFile>();  // lives until the process ends
  auto key = std::make_tuple(wish.family, wish.weight, wish.cyrillic);
  auto it = found->find(key);
  if (it == found->end()) it = found->emplace(key, LookUpFontFile(wish)).first;
  return it->second;
}

}  // namespace

const FontFile& Font::File() {
  if (!file) file = CachedFontFile({request.face, request.weight, request.char_set == RUSSIAN_CHARSET});
  return *file;
}

SizedFace* Font::Face() {
  if (!opened_) {
    opened_ = true;  // a file that fails to open is not tried again
    face_ = SizedFace::Open(File(), HeightOf(request));
  }
  return face_.get();
}

PixelHeight HeightOf(const LogicalFont& request) {
  if (request.height == 0) return {kDefaultEmPixels, false};
  // In 64 bits, so that the most negative int has a magnitude.
  int64_t magnitude = std::min<int64_t>(std::abs(int64_t{request.height}), kMaxPixels);
  return {static_cast<int>(magnitude), request.height > 0};
}

std::unique_ptr<Font> MakeFont(const LogicalFont& request) {
  auto font = std::make_unique<Font>();
  font->request = request;
  return font;
}

HGDIOBJ DefaultFont() {
  static HGDIOBJ handle = [] {
    LogicalFont request;
    request.height = -kDefaultEmPixels;
    request.weight = FW_NORMAL;
    request.char_set = RUSSIAN_CHARSET;
    request.face = "Comfortaa";
    std::unique_ptr<Font> font = MakeFont(request);
    font->stock = true;
    return Add(std::move(font));
  }();
  return handle;
}

}  // namespace belvo::gdi

extern "C" HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                                    DWORD underline, DWORD strike_out, DWORD char_set, DWORD out_precision,
                                    DWORD clip_precision, DWORD quality, DWORD pitch_and_family, LPCSTR face) {
  belvo::gdi::LogicalFont request;
  request.height = height;
  request.width = width;
  request.escapement = escapement;
  request.orientation = orientation;
  request.weight = weight;
  request.italic = italic;
  request.underline = underline;
  request.strike_out = strike_out;
  request.char_set = char_set;
  request.out_precision = out_precision;
  request.clip_precision = clip_precision;
  request.quality = quality;
  request.pitch_and_family = pitch_and_family;
  request.face = face != nullptr ? face : "";
  return static_cast<HFONT>(belvo::gdi::Add(belvo::gdi::MakeFont(request)));
}
