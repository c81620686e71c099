// The kiss the photo pops up with: a soft lip smack, a short "mwa" and an
// airy breath that fades out.
#pragma once

#include <cstdint>
#include <vector>

namespace assetgen {

inline constexpr std::uint32_t kKissSampleRate = 16000;
inline constexpr int kKissSamples = 10281;

// Mono 16-bit samples, peaking at about -3 dBFS.
std::vector<std::int16_t> RenderKiss();

}  // namespace assetgen
