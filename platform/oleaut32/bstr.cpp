/*
 * Allocates, measures and frees counted strings; callers hold a pointer just past the prefix, so
 * measuring and freeing step back over it.
 */
#include "oleaut32/bstr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Prefix = uint32_t;

Prefix* PrefixOf(BSTR text) { return reinterpret_cast<Prefix*>(text) - 1; }

}  // namespace

namespace belvo::oleaut32 {

size_t BstrLength(BSTR text) { return text == nullptr ? 0 : *PrefixOf(text) / sizeof(OLECHAR); }

}  // namespace belvo::oleaut32

extern "C" BSTR WINAPI SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  const size_t length = std::char_traits<OLECHAR>::length(text);
  // The longest text accepted, 2147483644 characters, needs a block of 4294967294 bytes, so
  // neither the count nor a 32-bit size_t wraps.
  if (length > (UINT32_MAX - sizeof(Prefix)) / sizeof(OLECHAR) - 1) return nullptr;
  void* block = std::malloc(sizeof(Prefix) + (length + 1) * sizeof(OLECHAR));
  if (block == nullptr) return nullptr;
  auto* prefix = static_cast<Prefix*>(block);
  *prefix = static_cast<Prefix>(length * sizeof(OLECHAR));
  auto* characters = reinterpret_cast<OLECHAR*>(prefix + 1);
  std::memcpy(characters, text, (length + 1) * sizeof(OLECHAR));
  return characters;
}

extern "C" void WINAPI SysFreeString(BSTR text) {
  // malloc returned the prefix's address, not the characters', so free must get that one.
  if (text != nullptr) std::free(PrefixOf(text));
}
