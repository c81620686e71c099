/*
 * Turns a span of the tune into a voice and the frame at which its play ends. Open looks for a
 * SoundFont and gives either a sound or the reason there is none. PlayOn then asks the take store
 * first and falls back on a live MidiVoice; both kinds of voice share one synthesizer and one
 * TuneEchoes.
 */
#include "audio/midi/fluid_tune_sound.h"

#include <cstdlib>
#include <utility>

#include "audio/midi/midi_voice.h"
#include "audio/midi/sound_font.h"
#include "audio/midi/synth_ringing.h"
#include "audio/midi/take_voice.h"

namespace belvo::midi {
namespace {

std::string NoSoundFontLine(const SoundFontSearch& search) {
  // A search that looked in one place while BELVO_SOUNDFONT is set is reported as that variable's
  // failure.
  if (search.looked_in.size() == 1 && std::getenv("BELVO_SOUNDFONT") != nullptr)
    return "BELVO_SOUNDFONT names " + search.looked_in.front() + ", which is not a SoundFont; the tune is silent";
  std::string line = "no SoundFont found (FluidR3_GM, TimGM6mb or default-GM, .sf2 or .sf3, in ";
  for (size_t i = 0; i < search.looked_in.size(); ++i) line += (i > 0 ? ", " : "") + search.looked_in[i];
  return line + "); the tune is silent";
}

}  // namespace

std::unique_ptr<FluidTuneSound> FluidTuneSound::Open(std::shared_ptr<const MidiSong> song, NoTuneSound& why) {
  SoundFontSearch font = FindSoundFont();
  if (!font.found) {
    why = NoTuneSound{audio::SoundProblem::kNoSoundFont, NoSoundFontLine(font)};
    return nullptr;
  }
  return std::make_unique<FluidTuneSound>(std::move(song), *font.found);
}

// The SoundFont loads meanwhile; a play waits for it as the voice says. A
// take waits for the device's synthesizer first, so that two SoundFonts
// never load at once.
FluidTuneSound::FluidTuneSound(std::shared_ptr<const MidiSong> song, const std::string& soundfont)
    : song_(std::move(song)),
      synth_(DeviceSynth::Load(soundfont, song_->file())),
      takes_(soundfont, song_, TakeStore::kBudgetBytes, [synth = synth_] { synth->Wait(); }),
      echoes_(std::make_shared<TuneEchoes>()) {}

TuneSound::Play FluidTuneSound::PlayOn(uint64_t from, uint64_t to, audio::Output& output) {
  const bool may_wait = !output.RunsOnItsOwnClock();
  // Asked for even if a take is found below, because the take's voice gets a SynthRinging on this
  // same synthesizer.
  if (output.HeardNow()) synth_->Expect();
  if (auto take = takes_.Find(from, to, may_wait, output.HeardNow())) {
    // Read before the take is moved into the voice.
    const int64_t end_frame = take->play_frames;
    return Play{std::make_unique<TakeVoice>(std::move(take), echoes_, std::make_unique<SynthRinging>(synth_)),
                end_frame};
  }
  auto synthesized = std::make_unique<MidiVoice>(synth_, song_, from, to, may_wait, echoes_);
  const int64_t end_frame = synthesized->play_frames();
  return Play{std::move(synthesized), end_frame};
}

}  // namespace belvo::midi
