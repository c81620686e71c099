// The module and its resources.
//
// The executable is the only module. Its resources are the records of the
// .res file built into it (kernel32/module_resources.h), found as the
// Windows loader finds them in a PE: by type, then name, then language.
// Names and named types are compared without regard to ASCII letter case, so
// "melody" finds MELODY, and "#3" names the number 3.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/memory_use.h"
#include "formats/res_file.h"
#include "kernel32/module_resources.h"
#include "win32.h"

// An executable that embeds no resources still links: the reference is weak,
// and the address is null then.
extern "C" const belvo::res::EmbeddedRes belvo_module_res __attribute__((weak));

#if !defined(__EMSCRIPTEN__)
// The bounds of module_res.S's read-only section, which the linker defines
// when the executable has it; null otherwise.
extern "C" const uint8_t __start_belvo_res[] __attribute__((weak));
extern "C" const uint8_t __stop_belvo_res[] __attribute__((weak));
#endif

namespace belvo::res {

void CopiedOut(std::span<const uint8_t> bytes) {
#if !defined(__EMSCRIPTEN__)
  if (__start_belvo_res == nullptr || bytes.empty()) return;
  const auto at = reinterpret_cast<uintptr_t>(bytes.data());
  const uintptr_t begin = std::max(at, reinterpret_cast<uintptr_t>(__start_belvo_res));
  const uintptr_t end = std::min(at + bytes.size(), reinterpret_cast<uintptr_t>(__stop_belvo_res));
  if (end > begin) DropReadOnlyPages({reinterpret_cast<const uint8_t*>(begin), end - begin});
#else
  (void)bytes;
#endif
}

}  // namespace belvo::res

namespace {

using belvo::formats::ResId;
using belvo::formats::ResItem;

constexpr uint16_t kLanguageNeutral = 0x0000;
constexpr uint16_t kUserLanguage = 0x0409;  // English (United States)

char module_marker;  // its address is the module handle

const std::vector<ResItem>& Items() {
  static const std::vector<ResItem> items = [] {
    const belvo::res::EmbeddedRes* res = &belvo_module_res;
    if (res == nullptr || res->data == nullptr) return std::vector<ResItem>();
    auto read = belvo::formats::ReadResFile({res->data, res->size});
    return read ? std::move(*read) : std::vector<ResItem>();
  }();
  return items;
}

char AsciiUpper(char16_t unit) { return unit >= u'a' && unit <= u'z' ? static_cast<char>(unit - 32) : unit; }

bool Matches(LPCSTR wanted, const ResId& id) {
  if (IS_INTRESOURCE(wanted))
    return id.IsNumber() && id.number == static_cast<uint16_t>(reinterpret_cast<uintptr_t>(wanted));
  std::string_view text(wanted);
  if (text.starts_with('#')) {
    unsigned number = 0;
    auto [end, error] = std::from_chars(text.data() + 1, text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() && id.IsNumber() && number == id.number;
  }
  if (id.IsNumber() || id.name.size() != text.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (AsciiUpper(static_cast<unsigned char>(text[i])) != AsciiUpper(id.name[i])) return false;
  return true;
}

bool IsOurModule(HMODULE module) { return module == nullptr || module == reinterpret_cast<HMODULE>(&module_marker); }

const ResItem* FromHandle(HRSRC info) { return reinterpret_cast<const ResItem*>(info); }

}  // namespace

extern "C" HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
  if (name != nullptr) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(&module_marker);
}

// Of the languages an item is stored in, the neutral one, then the user's,
// then the first stored.
extern "C" HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  if (!IsOurModule(module) || name == nullptr || type == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool type_seen = false;
  const ResItem* found = nullptr;
  for (const ResItem& item : Items()) {
    if (!Matches(type, item.type)) continue;
    type_seen = true;
    if (!Matches(name, item.name)) continue;
    if (item.language == kLanguageNeutral) {
      found = &item;
      break;
    }
    if (found == nullptr || (item.language == kUserLanguage && found->language != kUserLanguage)) found = &item;
  }
  if (found != nullptr) return reinterpret_cast<HRSRC>(const_cast<ResItem*>(found));
  SetLastError(type_seen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

// The data stay where the executable keeps them, so loading is just the address.
extern "C" HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC info) {
  if (!IsOurModule(module) || info == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return const_cast<uint8_t*>(FromHandle(info)->data.data());
}

extern "C" LPVOID WINAPI LockResource(HGLOBAL data) { return data; }

extern "C" DWORD WINAPI SizeofResource(HMODULE module, HRSRC info) {
  if (!IsOurModule(module) || info == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  return static_cast<DWORD>(FromHandle(info)->data.size());
}

// There is nothing to free; as on Windows the call answers FALSE.
extern "C" BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }
