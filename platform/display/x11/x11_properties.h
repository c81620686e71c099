// Reading and writing window properties.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

namespace belvo::x11 {

// A property of 32-bit items (CARDINAL, ATOM, WINDOW...); empty when it is
// missing or of another format.
std::vector<long> ReadLongs(::Display* display, Window window, Atom property);
std::optional<long> ReadLong(::Display* display, Window window, Atom property);
// An 8-bit property (STRING, UTF8_STRING...); empty when missing.
std::string ReadText(::Display* display, Window window, Atom property);

void WriteLongs(::Display* display, Window window, Atom property, Atom type, const std::vector<unsigned long>& items);
void WriteText(::Display* display, Window window, Atom property, Atom type, const std::string& text);

}  // namespace belvo::x11
