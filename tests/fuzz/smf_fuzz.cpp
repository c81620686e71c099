// Standard MIDI Files as the sequencer reads them from the tune's file.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/smf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace belvo::formats;
  SmfParse parsed = ParseSmf(std::span<const uint8_t>(data, size));
  if (parsed.file) {
    // Every sysex span must lie in the kept bytes.
    for (const MidiEvent& event : parsed.file->events)
      if (event.status == kSysEx) (void)parsed.file->SysExOf(event).size();
  }
  return 0;
}
