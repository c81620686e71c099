// RIFF WAVE data as PlaySoundA takes it from a resource: the file format,
// then what the layer's player accepts of it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "audio/wave_file.h"
#include "formats/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  std::string problem;
  auto wave = belvo::formats::ReadWave(bytes, &problem);
  volatile uint8_t touched = 0;
  // The samples stay inside the bytes given: touch the first and the last.
  if (wave && !wave->data.empty()) touched = wave->data.front() + wave->data.back();
  auto playable = belvo::audio::ParseWaveFile(bytes, &problem);
  if (playable && !playable->data.empty()) touched = playable->data.back() + playable->frames();
  (void)touched;
  return 0;
}
