#include "audio/midi/built_takes.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "audio/notices.h"
#include "formats/packed_takes.h"

namespace belvo::midi {
namespace {

// Set before main, read when a device opens on the card's thread.
std::span<const uint8_t>& BuiltBytes() {
  static std::span<const uint8_t> bytes;
  return bytes;
}

}  // namespace

void SetBuiltTakes(std::span<const uint8_t> packed) { BuiltBytes() = packed; }

std::unique_ptr<TuneSound> OpenBuiltTakes(std::shared_ptr<const MidiSong> song,
                                          PrerenderedTuneSound::SpansWithoutTakes without) {
  if (BuiltBytes().empty()) return nullptr;
  std::string problem;
  std::optional<formats::PackedTakes> file = formats::ReadPackedTakes(BuiltBytes(), &problem);
  if (!file) {
    audio::TellOnce(audio::SoundProblem::kNoTakes, "the program's takes do not read (" + problem + ")");
    return nullptr;
  }
  if (file->song != TakesKey(*song)) return nullptr;
  std::vector<PrerenderedTake> takes;
  for (const formats::PackedTake& packed : file->takes) {
    auto load = [packed]() -> std::shared_ptr<const TuneTake> {
      std::string why;
      std::optional<std::vector<int16_t>> samples = formats::DecodePackedTake(packed, &why);
      if (!samples) {
        audio::TellOnce(audio::SoundProblem::kNoTakes,
                        "a take of the tune does not decode (" + why + "); it is silent");
        return nullptr;
      }
      auto take = std::make_shared<TuneTake>();
      take->from_tick = packed.from_tick;
      take->to_tick = packed.to_tick;
      take->play_frames = packed.play_frames;
      take->samples = std::move(*samples);
      return take;
    };
    takes.push_back(PrerenderedTake{packed.from_tick, packed.to_tick, packed.play_frames, std::move(load)});
  }
  return std::make_unique<PrerenderedTuneSound>(std::move(song), std::move(takes), std::move(without));
}

bool LiveTuneForced() {
  const char* live = std::getenv("BELVO_TUNE_LIVE");
  return live != nullptr && std::strcmp(live, "1") == 0;
}

}  // namespace belvo::midi
