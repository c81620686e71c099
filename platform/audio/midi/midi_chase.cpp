/*
 * Works out what a synthesizer must be sent to stand where the song would have left it at a tick,
 * without playing the notes before it. ChaseTo folds the earlier events into one ChannelState per
 * channel, which keeps the latest values, and Emit turns each state into messages. Their order
 * matters: a bank goes before its program, and a parameter's selection before its value. System
 * exclusive events are not folded but listed by their index in the file.
 */
#include "audio/midi/midi_chase.h"

#include <algorithm>
#include <array>

namespace belvo::midi {
namespace {

constexpr int kBankMsb = 0;
constexpr int kDataEntryMsb = 6;
constexpr int kBankLsb = 32;
constexpr int kDataEntryLsb = 38;
constexpr int kDataIncrement = 96;
constexpr int kDataDecrement = 97;
constexpr int kNrpnLsb = 98;
constexpr int kNrpnMsb = 99;
constexpr int kRpnLsb = 100;
constexpr int kRpnMsb = 101;
constexpr int kFirstModeMessage = 120;
constexpr int kResetAllControllers = 121;
// Lies outside the 0 to 127 of a data byte, so a controller set to 0 still differs from one never
// set; the fields are signed and wider than a byte for this.
constexpr int16_t kUnset = -1;
constexpr uint8_t kNullSelection = 127;

struct Parameter {
  bool registered = true;
  uint8_t msb = 0;
  uint8_t lsb = 0;
  int16_t value_msb = kUnset;
  int16_t value_lsb = kUnset;
};

struct ChannelState {
  ChannelState() { controllers.fill(kUnset); }

  std::array<int16_t, 128> controllers;
  int16_t program = kUnset;
  int16_t program_bank_msb = kUnset;  // the bank when the program was chosen
  int16_t program_bank_lsb = kUnset;
  int32_t pitch_bend = kUnset;
  int16_t pressure = kUnset;
  std::vector<Parameter> parameters;  // in the order first set
  bool registered_selected_last = true;
};

// What reset-all-controllers leaves alone.
bool KeptByReset(int controller) {
  return controller == kBankMsb || controller == kBankLsb || controller == 7 || controller == 39 || controller == 10 ||
         controller == 42 || (controller >= 70 && controller <= 79) || (controller >= 91 && controller <= 95);
}

// These controllers mean something only in sequence, so Emit leaves them out of its plain
// controller loop and replays them as parameters and selections.
bool IsParameterMachinery(int controller) {
  return controller == kDataEntryMsb || controller == kDataEntryLsb ||
         (controller >= kDataIncrement && controller <= kRpnMsb);
}

uint8_t OrNull(int16_t value) { return value == kUnset ? kNullSelection : static_cast<uint8_t>(value); }

// Files the value under the parameter selected at this moment. Controllers 101=0, 100=0, 6=12 make
// the registered parameter 0/0 with an MSB of 12; a later 38=50 adds the LSB to the same entry.
// Setting a parameter again overwrites its value but keeps its place in the order.
void DataEntry(ChannelState& state, int controller, uint8_t value) {
  bool registered = state.registered_selected_last;
  uint8_t msb = OrNull(state.controllers[registered ? kRpnMsb : kNrpnMsb]);
  uint8_t lsb = OrNull(state.controllers[registered ? kRpnLsb : kNrpnLsb]);
  if (msb == kNullSelection && lsb == kNullSelection) return;  // no parameter selected
  auto it = std::find_if(state.parameters.begin(), state.parameters.end(), [&](const Parameter& p) {
    return p.registered == registered && p.msb == msb && p.lsb == lsb;
  });
  if (it == state.parameters.end()) it = state.parameters.insert(state.parameters.end(), {registered, msb, lsb});
  (controller == kDataEntryMsb ? it->value_msb : it->value_lsb) = value;
}

void Controller(ChannelState& state, int controller, uint8_t value) {
  if (controller == kResetAllControllers) {
    // The selected parameter numbers are forgotten here too, so data entry after a reset is
    // ignored until a new selection. Values already entered in `parameters`, and the program with
    // its bank, stay.
    for (int c = 0; c < kFirstModeMessage; ++c)
      if (!KeptByReset(c)) state.controllers[c] = kUnset;
    state.pitch_bend = kUnset;
    state.pressure = kUnset;
    return;
  }
  if (controller >= kFirstModeMessage || controller == kDataIncrement || controller == kDataDecrement) return;
  if (controller == kDataEntryMsb || controller == kDataEntryLsb) {
    DataEntry(state, controller, value);
    return;
  }
  if (controller == kNrpnLsb || controller == kNrpnMsb) state.registered_selected_last = false;
  if (controller == kRpnLsb || controller == kRpnMsb) state.registered_selected_last = true;
  state.controllers[controller] = value;
}

void Emit(const ChannelState& state, uint8_t channel, std::vector<ChannelMessage>& out) {
  const uint8_t control = static_cast<uint8_t>(0xB0 | channel);
  auto cc = [&](int controller, int value) {
    out.push_back({control, static_cast<uint8_t>(controller), static_cast<uint8_t>(value)});
  };
  // Without a program change these stay unset, so the comparisons below send whatever bank is
  // selected. For bank 1, program 5, bank 2 the output repeats just that: the program is taken
  // from bank 1 and bank 2 is left pending.
  int16_t bank_msb = kUnset;
  int16_t bank_lsb = kUnset;
  if (state.program != kUnset) {
    bank_msb = state.program_bank_msb;
    bank_lsb = state.program_bank_lsb;
    if (bank_msb != kUnset) cc(kBankMsb, bank_msb);
    if (bank_lsb != kUnset) cc(kBankLsb, bank_lsb);
    out.push_back({static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(state.program), 0});
  }
  // A bank select after the last program change waits for the next one.
  if (state.controllers[kBankMsb] != bank_msb && state.controllers[kBankMsb] != kUnset)
    cc(kBankMsb, state.controllers[kBankMsb]);
  if (state.controllers[kBankLsb] != bank_lsb && state.controllers[kBankLsb] != kUnset)
    cc(kBankLsb, state.controllers[kBankLsb]);

  for (int c = 0; c < kFirstModeMessage; ++c) {
    if (c == kBankMsb || c == kBankLsb || IsParameterMachinery(c) || state.controllers[c] == kUnset) continue;
    cc(c, state.controllers[c]);
  }

  // Each parameter is selected afresh before its value, which leaves the synthesizer's selection
  // on the last one replayed.
  for (const Parameter& p : state.parameters) {
    cc(p.registered ? kRpnMsb : kNrpnMsb, p.msb);
    cc(p.registered ? kRpnLsb : kNrpnLsb, p.lsb);
    // The LSB first: a synthesizer takes the value when the MSB arrives.
    if (p.value_lsb != kUnset) cc(kDataEntryLsb, p.value_lsb);
    if (p.value_msb != kUnset) cc(kDataEntryMsb, p.value_msb);
  }
  // The selection as the file left it, the pair written last going last;
  // after parameters were replayed that pair is sent even when null.
  auto select = [&](bool registered, bool needed) {
    int msb = registered ? kRpnMsb : kNrpnMsb;
    int lsb = registered ? kRpnLsb : kNrpnLsb;
    bool set = state.controllers[msb] != kUnset || state.controllers[lsb] != kUnset;
    if (!set && !needed) return;
    cc(msb, OrNull(state.controllers[msb]));
    cc(lsb, OrNull(state.controllers[lsb]));
  };
  select(!state.registered_selected_last, false);
  // Were nothing sent here after a replay, a data entry later in the song would change the last
  // parameter replayed; the null pair 127/127 prevents that when the song had nothing selected.
  select(state.registered_selected_last, !state.parameters.empty());

  // Splits the 14 bits back into two data bytes, low seven first: 8192 becomes 0 and 64.
  if (state.pitch_bend != kUnset) {
    out.push_back({static_cast<uint8_t>(0xE0 | channel), static_cast<uint8_t>(state.pitch_bend & 0x7F),
                   static_cast<uint8_t>(state.pitch_bend >> 7)});
  }
  if (state.pressure != kUnset)
    out.push_back({static_cast<uint8_t>(0xD0 | channel), static_cast<uint8_t>(state.pressure), 0});
}

}  // namespace

Chase ChaseTo(const SmfFile& file, uint64_t tick) {
  Chase chase;
  std::array<ChannelState, 16> channels;
  // Events at `tick` itself are left out, for whoever plays on from there. The loop stops at the
  // first event that is not earlier, so it relies on the events being in tick order.
  for (size_t i = 0; i < file.events.size() && file.events[i].tick < tick; ++i) {
    const MidiEvent& e = file.events[i];
    // Taken out before the channel is looked up, as a system exclusive message has none. The index
    // refers to this file's event list.
    if (e.status == formats::kSysEx) {
      chase.sysex.push_back(i);
      continue;
    }
    ChannelState& state = channels[e.channel()];
    switch (e.kind()) {
      case 0xB0:
        Controller(state, e.data1, e.data2);
        break;
      case 0xC0:
        state.program = e.data1;
        // The bank is captured now because a later bank select does not alter a program already
        // chosen.
        state.program_bank_msb = state.controllers[kBankMsb];
        state.program_bank_lsb = state.controllers[kBankLsb];
        break;
      case 0xD0:
        state.pressure = e.data1;
        break;
      case 0xE0:
        state.pitch_bend = e.data1 | e.data2 << 7;
        break;
      default:
        break;  // notes and key pressure belong to notes, which are not carried over
    }
  }
  for (uint8_t channel = 0; channel < 16; ++channel) Emit(channels[channel], channel, chase.messages);
  return chase;
}

}  // namespace belvo::midi
