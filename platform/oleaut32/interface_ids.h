// The interface identifiers a picture answers to, and comparing them.
#pragma once

#include "win32.h"

namespace belvo::oleaut32 {

extern const IID kIidUnknown;   // {00000000-0000-0000-C000-000000000046}
extern const IID kIidDispatch;  // {00020400-0000-0000-C000-000000000046}

bool SameIid(const IID& a, const IID& b);

}  // namespace belvo::oleaut32
