// The takes of a tune's plays as a takes file: each span rendered by
// RenderTake (audio/midi/tune_take.h), as the desktop renders the take of a
// play, and stored under the ticks the sequencer plays for it, with the
// tune's fingerprint (audio/midi/prerendered_tune_sound.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/midi/midi_song.h"

namespace taketool {

// A play's positions in the song's default time format, as MCI_PLAY's
// dwFrom and dwTo give them (sixteenths for a tick division).
struct Span {
  uint32_t from = 0;
  uint32_t to = 0;
};

// "FROM:TO"; nothing when it is not two numbers with FROM not after TO.
std::optional<Span> ParseSpan(std::string_view text);

// The takes file; nothing, with `problem`, when a span lies outside the
// song or the SoundFont does not load. Spans that play the same ticks make
// one take.
std::optional<std::vector<uint8_t>> RenderTakes(std::shared_ptr<const belvo::midi::MidiSong> song,
                                                const std::string& soundfont, const std::vector<Span>& spans,
                                                std::string& problem);

// Which SoundFont rendered the takes: a hash (FNV-1a, 64 bits) of its bytes;
// nothing when it does not read.
std::optional<uint64_t> SoundFontIdentity(const std::string& soundfont);

}  // namespace taketool
