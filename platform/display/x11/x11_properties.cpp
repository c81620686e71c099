/*
 * Wraps XGetWindowProperty and XChangeProperty for whole properties. Reading goes through Read,
 * which accepts any type; the item format is checked afterwards, and a failed request, a missing
 * property and a wrong format all come back empty. The writers replace the old value whole.
 */
#include "display/x11/x11_properties.h"

#include <X11/Xatom.h>

namespace belvo::x11 {
namespace {

// Counted in 32-bit units, whatever the property's format: 4194304 of them, or 16 MiB. Read takes
// one piece from the start, so this bounds what a reader returns.
constexpr long kMostItems = 1 << 22;  // far more than any property we read

struct Property {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned char* data = nullptr;
  // Xlib allocates the data, so it is freed here on every way out of a reader, the wrong format
  // included.
  ~Property() {
    if (data != nullptr) XFree(data);
  }
};

bool Read(::Display* display, Window window, Atom property, Property& out) {
  unsigned long remaining = 0;
  int status = XGetWindowProperty(display, window, property, 0, kMostItems, False, AnyPropertyType, &out.type,
                                  &out.format, &out.count, &remaining, &out.data);
  // For a missing property the request still succeeds, and the type comes back as 0 (None).
  return status == Success && out.type != 0 && out.data != nullptr;
}

}  // namespace

std::vector<long> ReadLongs(::Display* display, Window window, Atom property) {
  Property value;
  if (!Read(display, window, property, value) || value.format != 32) return {};
  const long* items = reinterpret_cast<const long*>(value.data);  // Xlib hands 32-bit items as longs
  return std::vector<long>(items, items + value.count);
}

std::optional<long> ReadLong(::Display* display, Window window, Atom property) {
  std::vector<long> items = ReadLongs(display, window, property);
  if (items.empty()) return std::nullopt;
  return items[0];
}

std::string ReadText(::Display* display, Window window, Atom property) {
  Property value;
  if (!Read(display, window, property, value) || value.format != 8) return {};
  return std::string(reinterpret_cast<const char*>(value.data), value.count);
}

void WriteLongs(::Display* display, Window window, Atom property, Atom type, const std::vector<unsigned long>& items) {
  XChangeProperty(display, window, property, type, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
}

void WriteText(::Display* display, Window window, Atom property, Atom type, const std::string& text) {
  XChangeProperty(display, window, property, type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

}  // namespace belvo::x11
