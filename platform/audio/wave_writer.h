// Writes a mix as a RIFF WAVE file: 16-bit PCM, stereo, kMixRate.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace belvo::audio {

// `samples` are interleaved stereo frames. False, with `error` set, when the
// file cannot be written.
bool WriteWaveFile(const std::string& path, std::span<const int16_t> samples, std::string& error);

}  // namespace belvo::audio
