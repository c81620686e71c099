#include "win32.h"

// Only the type is set: an empty VARIANT owns nothing, so the rest is unused.
extern "C" void WINAPI VariantInit(VARIANT* variant) {
  if (variant != nullptr) V_VT(variant) = VT_EMPTY;
}
