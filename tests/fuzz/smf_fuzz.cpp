// Standard MIDI Files as the sequencer reads them from the tune's file.
#include <cstddef>
#include <cstdint>
#include <span>

#include "winmm/smf_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  belvo::winmm::SmfParse parsed = belvo::winmm::ParseSmf(std::span<const uint8_t>(data, size));
  if (parsed.file) {
    // Every sysex span must lie in the kept bytes.
    for (const belvo::winmm::MidiEvent& event : parsed.file->events)
      if (event.status == belvo::winmm::kSysEx) (void)parsed.file->SysExOf(event).size();
  }
  return 0;
}
