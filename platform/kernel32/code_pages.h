// Our ANSI code page: UTF-8 that carries any byte string losslessly.
//
// Linux paths are bytes, usually but not always UTF-8. Valid UTF-8 decodes to
// UTF-16 as usual (with surrogate pairs above U+FFFF); each byte that does not
// start a valid sequence becomes the lone surrogate U+DC80 + byte (0x80..0xFF
// only, since ASCII is always valid). Valid UTF-8 never decodes to a
// surrogate, so the bytes can always be told apart and given back exactly.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace belvo::kernel {

// The exact bytes a UTF-16 string from the ANSI code page stands for; nothing
// when it holds a lone surrogate that no byte maps to.
std::optional<std::string> AnsiFromWide(std::u16string_view wide);

}  // namespace belvo::kernel
