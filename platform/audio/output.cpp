/*
 * Holds the process-wide output pointer, atomic so that threads can share it.
 */
#include "audio/output.h"

#include <atomic>

namespace belvo::audio {
namespace {
std::atomic<Output*> current_output{nullptr};
}

void SetOutput(Output* output) { current_output.store(output); }

Output* CurrentOutput() { return current_output.load(); }

}  // namespace belvo::audio
