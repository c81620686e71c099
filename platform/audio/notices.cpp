/*
 * Prints a problem to standard error the first time its kind is reported.
 */
#include "audio/notices.h"

#include <errno.h>

#include <array>
#include <atomic>
#include <cstdio>

namespace belvo::audio {
namespace {
std::array<std::atomic<bool>, static_cast<size_t>(SoundProblem::kCount)> told{};
}

bool TellOnce(SoundProblem problem, const std::string& text) {
  // Reading and setting are one step, so only one of several threads prints.
  if (told[static_cast<size_t>(problem)].exchange(true)) return false;
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
  return true;
}

}  // namespace belvo::audio
