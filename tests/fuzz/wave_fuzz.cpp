// RIFF WAVE data as PlaySoundA takes it from a resource.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "audio/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string problem;
  auto wave = belvo::audio::ParseWaveFile(std::span<const uint8_t>(data, size), &problem);
  if (wave) {
    // The samples stay inside the bytes given: touch the first and the last.
    volatile uint8_t sum = 0;
    if (!wave->data.empty()) sum = wave->data.front() + wave->data.back();
    (void)sum;
    (void)wave->frames();
  }
  return 0;
}
