// The card's takes in a native program (card_takes.S.in), handed to the
// tune's sound (built_takes.h) by a static initialiser, before main: every
// program that links them plays the card's tune without a synthesizer, and
// no display's start-up needs to know about sound.
#include <cstddef>
#include <cstdint>
#include <span>

#include "audio/midi/built_takes.h"

extern "C" {
struct BelvoEmbeddedBytes {
  const uint8_t* begin;
  size_t size;
};
extern const BelvoEmbeddedBytes belvo_card_takes;
}

namespace {

struct HandTakesOver {
  HandTakesOver() { belvo::midi::SetBuiltTakes({belvo_card_takes.begin, belvo_card_takes.size}, true); }
} hand_takes_over;

}  // namespace
