// The resources built into an executable on Linux.
//
// On Windows the linker puts them into the module's resource section. Here
// the build runs the same windres on the same script and assembles the .res
// file it writes, byte for byte, into the executable (kernel32/module_res.S.in),
// where `belvo_module_res` points at it; kernel32's FindResourceA reads its
// records. An executable that embeds nothing has no resources (a weak
// default), and a test may define its own .res bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace belvo::res {

struct EmbeddedRes {
  const uint8_t* data;
  size_t size;
};

// Says the layer has copied what it needs out of a resource's bytes (a
// bitmap into a DIB section, say): the whole pages of them that lie in the
// executable's own resource section leave the process's memory. They stay in
// the page cache, and a later read (the card may keep LockResource's
// pointer) faults them back unchanged. Bytes anywhere else (a test's .res
// on the heap) are left as they are.
void CopiedOut(std::span<const uint8_t> bytes);

}  // namespace belvo::res

extern "C" const belvo::res::EmbeddedRes belvo_module_res;
