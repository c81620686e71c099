/*
 * Chooses a SoundFont path by reading the first twelve bytes of each candidate; nothing past them
 * is examined.
 */
#include "winmm/sound_font.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace belvo::winmm {
namespace {

bool IsSoundFont(const char* path) {
  char head[12] = {};
  std::ifstream in(path, std::ios::binary);
  // A file shorter than twelve bytes fails here, so the comparisons see a full header. The size in
  // bytes 4 to 7 is not compared.
  if (!in.read(head, sizeof head)) return false;
  return std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "sfbk", 4) == 0;
}

}  // namespace

std::optional<std::string> FindSoundFont() {
  if (const char* chosen = std::getenv("BELVO_SOUNDFONT")) {
    if (IsSoundFont(chosen)) return std::string(chosen);
    return std::nullopt;
  }
  for (const char* path : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                           "/usr/share/sounds/sf2/default-GM.sf2"}) {
    if (IsSoundFont(path)) return std::string(path);
  }
  return std::nullopt;
}

}  // namespace belvo::winmm
