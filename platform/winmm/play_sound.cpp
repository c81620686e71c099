// PlaySoundA: a "WAVE" resource of the module, played in the background.
//
// The card asks for one thing only: SND_RESOURCE | SND_ASYNC, optionally
// SND_NOSTOP. A new sound cuts off the one still playing and starts from its
// beginning; with SND_NOSTOP a playing sound is left alone and the call
// fails. PlaySoundA(NULL, ...) stops the sound. The call fails, and nothing
// is heard, when the resource is missing or not a PCM wave we can play, or
// when there is no sound output.
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "audio/output.h"
#include "core/trace.h"
#include "audio/wave_file.h"
#include "audio/wave_voice.h"
#include "win32.h"

namespace {

constexpr DWORD kResourceAsync = SND_RESOURCE | SND_ASYNC;

std::string TraceName(LPCSTR sound) {
  if (sound == nullptr) return "";
  if (!IS_INTRESOURCE(sound)) return sound;
  std::string number = "#";
  number += std::to_string(reinterpret_cast<uintptr_t>(sound));
  return number;
}

bool StopWave() {
  if (belvo::audio::Output* output = belvo::audio::CurrentOutput()) output->Stop(belvo::audio::kWaveSlot);
  return true;
}

bool PlayWaveResource(LPCSTR sound, HMODULE module, DWORD flags) {
  if ((flags & ~SND_NOSTOP) != kResourceAsync) return false;
  HRSRC info = FindResourceA(module, sound, "WAVE");
  if (info == nullptr) return false;
  const void* bytes = LockResource(LoadResource(module, info));
  if (bytes == nullptr) return false;
  std::span<const uint8_t> file(static_cast<const uint8_t*>(bytes), SizeofResource(module, info));
  std::optional<belvo::audio::WaveFile> wave = belvo::audio::ParseWaveFile(file);
  if (!wave) return false;

  belvo::audio::Output* output = belvo::audio::CurrentOutput();
  if (output == nullptr || !output->Audible()) return false;  // as Windows without a wave device
  if ((flags & SND_NOSTOP) != 0 && output->IsPlaying(belvo::audio::kWaveSlot)) return false;
  output->Play(belvo::audio::kWaveSlot, std::make_unique<belvo::audio::WaveVoice>(*wave));
  return true;
}

}  // namespace

extern "C" BOOL WINAPI PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags) {
  bool ok = sound == nullptr ? StopWave() : PlayWaveResource(sound, module, flags);
  belvo::trace::Event("sound").Str("name", TraceName(sound)).Uint("flags", flags).Bool("ok", ok);
  return ok ? TRUE : FALSE;
}
