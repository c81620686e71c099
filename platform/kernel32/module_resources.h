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

namespace belvo::res {

struct EmbeddedRes {
  const uint8_t* data;
  size_t size;
};

}  // namespace belvo::res

extern "C" const belvo::res::EmbeddedRes belvo_module_res;
