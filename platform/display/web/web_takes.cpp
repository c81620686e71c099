// The tune's takes as the page hands them to belvo-card.js before main: the
// page decodes the compressed takes it carries, rebuilds the takes file
// (formats/takes_file.h) with each take's frames, writes it into the room
// asked for, and sets it for the tune's sound (tune_sound_prerendered.h).
#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "audio/midi/tune_sound_prerendered.h"

namespace {

std::vector<uint8_t>& HandedTakes() {
  static std::vector<uint8_t> bytes;
  return bytes;
}

}  // namespace

// Room for a takes file of `size` bytes, which the page then writes.
extern "C" EMSCRIPTEN_KEEPALIVE uint8_t* belvo_takes_buffer(size_t size) {
  HandedTakes().assign(size, 0);
  return HandedTakes().data();
}

// The takes file written: the tune's sound plays from it.
extern "C" EMSCRIPTEN_KEEPALIVE void belvo_takes_set() { belvo::midi::SetPrerenderedTakes(std::move(HandedTakes())); }
