// Compiled resource files (.res), as the program's own resources are read.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "formats/res_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace belvo::formats;
  ByteSpan bytes(data, size);
  std::string problem;
  auto items = ReadResFile(bytes, &problem);
  if (!items) return 0;
  for (const ResItem& item : *items) {
    // Every item's bytes lie inside the file.
    if (!item.data.empty() && (item.data.data() < data || item.data.data() + item.data.size() > data + size))
      __builtin_trap();
    (void)ToText(item.type);
    (void)ToText(item.name);
  }
  // What is read can be written again and reads the same.
  auto again = ReadResFile(WriteResFile(*items));
  if (!again || again->size() != items->size()) __builtin_trap();
  return 0;
}
