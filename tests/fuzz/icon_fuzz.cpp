// Icons: an .ico file's directory and each image in it, an icon group
// directory, and single images as stored in RT_ICON items, to ARGB pixels.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "formats/icon.h"

namespace {

// A decoded image holds every pixel; a refused one says why.
void Decode(belvo::formats::ByteSpan image) {
  std::string problem;
  auto argb = belvo::formats::DecodeIconImage(image, &problem);
  if (!argb && problem.empty()) __builtin_trap();
  if (argb && argb->pixels.size() != static_cast<size_t>(argb->width) * argb->height) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace belvo::formats;
  ByteSpan bytes(data, size);
  if (auto entries = ReadIconFile(bytes))
    for (const IconEntry& entry : *entries) Decode(entry.image);
  (void)ReadIconGroup(bytes);
  Decode(bytes);
  return 0;
}
