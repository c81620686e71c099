// The resources built into an executable on Linux.
//
// On Windows the linker puts them into the module's resource section; here a
// generated source file (made by tools/rcembed from res/Belvo3.rc) defines
// `belvo_module_resources`, and kernel32's FindResourceA searches that table.
// An executable that embeds nothing gets an empty table (a weak default).
#pragma once

#include <cstddef>
#include <cstdint>

namespace belvo::res {

struct Resource {
  uint16_t type_id;           // numeric type (RT_BITMAP = 2, ...), or 0 for a named type
  const char* type_name;      // the type's name in upper case when type_id is 0, else nullptr
  uint16_t name_id;           // numeric name (icon images 1, 2, 3), or 0 for a named item
  const char* name;           // the item's name in upper case when name_id is 0, else nullptr
  uint16_t language;          // 0x0409 for every item of the card
  const unsigned char* data;  // the item's bytes as the module stores them
  uint32_t size;              // their number
};

struct ResourceTable {
  const Resource* items;
  size_t count;
};

}  // namespace belvo::res

// Defined by the generated resource source of each executable.
extern const belvo::res::ResourceTable belvo_module_resources;
