// The most bytes a card file may hold, by kind, checked before the file is
// read whole: a limit far above any such file a person makes, and far below
// what would fill the maker's memory.
#pragma once

#include <cstdint>
#include <string_view>

namespace cardmaker {

// Seventeen bubbles of a few lines each are a few kilobytes in all.
inline constexpr std::uintmax_t kMaxTextsBytes = 64 * 1024;
// Any photo a camera writes; it is fitted to the mask and written anew.
inline constexpr std::uintmax_t kMaxPhotoBytes = 32 * 1024 * 1024;
// The card's own tune is 2 KB: a megabyte holds hundreds of thousands of events.
inline constexpr std::uintmax_t kMaxTuneBytes = 1024 * 1024;
// Five seconds of 16-bit stereo at 48 kHz are under a megabyte.
inline constexpr std::uintmax_t kMaxKissBytes = 4 * 1024 * 1024;

// An art file (`resource` as the catalogue names it: IMAGE1..MAIN) holds
// exactly what its catalogue item takes: a bitmap's file and info headers,
// its colour table and its rows; an icon's directory and its images. 0 for
// a name the catalogue does not know.
std::uintmax_t MaxArtBytes(std::string_view resource);

}  // namespace cardmaker
