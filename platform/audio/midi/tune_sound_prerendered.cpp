// The tune's sound of the page's build: the takes rendered at build time,
// from the takes file its start-up has set (prerendered_tune_sound.h).
#include "audio/midi/tune_sound_prerendered.h"

#include <utility>

#include "audio/midi/prerendered_tune_sound.h"
#include "audio/midi/tune_sound.h"

namespace belvo::midi {
namespace {

// Set once at start-up, read when a device opens, both on the card's thread.
std::vector<uint8_t>& TakesFileBytes() {
  static std::vector<uint8_t> bytes;
  return bytes;
}

}  // namespace

void SetPrerenderedTakes(std::vector<uint8_t> takes_file) { TakesFileBytes() = std::move(takes_file); }

std::unique_ptr<TuneSound> MakeTuneSound(std::shared_ptr<const MidiSong> song, NoTuneSound& why) {
  return PrerenderedTuneSound::Open(std::move(song), TakesFileBytes(), why);
}

}  // namespace belvo::midi
