// Compiled resource files (.res), as windres and rc write them: one record
// an item, each a header naming its type, name and language, then its bytes.
//
// The first record of a 32-bit .res file is an empty one that marks the
// format; it is not an item. Numbers and names are kept as stored: named
// items are usually in upper case, the loader compares without case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/byte_reader.h"

namespace belvo::formats {

// A resource type or name: a number, or (when `name` is not empty) a name.
struct ResId {
  uint16_t number = 0;
  std::u16string name;

  bool IsNumber() const { return name.empty(); }
  bool operator==(const ResId&) const = default;
};

// A name or number for messages: "IMAGE1", "#3".
std::string ToText(const ResId& id);
ResId ResNumber(uint16_t number);
ResId ResName(std::string_view ascii);

struct ResItem {
  ResId type;
  ResId name;
  uint16_t language = 0;
  uint16_t memory_flags = 0;
  ByteSpan data;  // inside the bytes that were read
};

// Every item of a .res file, in file order; nothing, with `problem` set, when
// a record is cut short or its lengths do not add up.
std::optional<std::vector<ResItem>> ReadResFile(ByteSpan bytes, std::string* problem = nullptr);

// A .res file holding these items, as windres lays it out.
std::vector<uint8_t> WriteResFile(const std::vector<ResItem>& items);

}  // namespace belvo::formats
