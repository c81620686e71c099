// The tune's takes that a native program carries (rendered and packed at
// build time: cmake/CardTakes.cmake, formats/packed_takes.h), and the live
// synthesizer forced instead of them.
//
// A program that links its card's takes hands them over before main
// (card_takes_built.cpp); a device opened on that tune then plays them,
// decoded as each span is first played, and loads no SoundFont and no
// synthesizer. A span the build did not render goes to the sound given for
// it (FluidSynth natively), made when such a span is first played.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "audio/midi/midi_song.h"
#include "audio/midi/prerendered_tune_sound.h"
#include "audio/midi/tune_sound.h"

namespace belvo::midi {

// The packed takes file; its bytes stay where they are for the process's
// life. `in_program_file`: they are read-only data mapped from the program's
// file, whose pages are let go once a take is decoded (core/memory_use.h).
void SetBuiltTakes(std::span<const uint8_t> packed, bool in_program_file = false);

// The carried takes of `song` (by TakesKey); null when the program carries
// none of it, or none that read.
std::unique_ptr<TuneSound> OpenBuiltTakes(std::shared_ptr<const MidiSong> song,
                                          PrerenderedTuneSound::SpansWithoutTakes without);

// BELVO_TUNE_LIVE=1: every tune is synthesized by FluidSynth, as if the
// program carried no takes (to hear, or compare, the live sound).
bool LiveTuneForced();

}  // namespace belvo::midi
