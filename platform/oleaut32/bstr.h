// BSTRs as on Windows: a 32-bit byte count just before the characters, and a
// zero after them that the count leaves out.
#pragma once

#include <cstddef>

#include "win32.h"

namespace belvo::oleaut32 {

// Characters in a BSTR from SysAllocString, by its count (0 for nullptr).
size_t BstrLength(BSTR text);

}  // namespace belvo::oleaut32
