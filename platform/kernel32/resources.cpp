// The module and its resources.
//
// The executable is the only module. Its resources come from the table that
// the build generates from res/Belvo3.rc; names and named types are compared
// without regard to ASCII letter case, so "melody" finds MELODY.
#include <strings.h>

#include "kernel32/module_resources.h"
#include "win32.h"

// An executable that embeds no resources still links.
__attribute__((weak)) extern const belvo::res::ResourceTable belvo_module_resources = {nullptr, 0};

namespace {

char module_marker;  // its address is the module handle

bool Matches(LPCSTR wanted, uint16_t id, const char* name) {
  if (IS_INTRESOURCE(wanted)) return id != 0 && id == static_cast<uint16_t>(reinterpret_cast<uintptr_t>(wanted));
  return name != nullptr && strcasecmp(wanted, name) == 0;
}

bool IsOurModule(HMODULE module) { return module == nullptr || module == reinterpret_cast<HMODULE>(&module_marker); }

const belvo::res::Resource* FromHandle(HRSRC info) { return reinterpret_cast<const belvo::res::Resource*>(info); }

}  // namespace

extern "C" HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
  if (name != nullptr) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(&module_marker);
}

extern "C" HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  if (!IsOurModule(module) || name == nullptr || type == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool type_seen = false;
  const belvo::res::ResourceTable& table = belvo_module_resources;
  for (size_t i = 0; i < table.count; ++i) {
    const belvo::res::Resource& item = table.items[i];
    if (!Matches(type, item.type_id, item.type_name)) continue;
    type_seen = true;
    if (Matches(name, item.name_id, item.name))
      return reinterpret_cast<HRSRC>(const_cast<belvo::res::Resource*>(&item));
  }
  SetLastError(type_seen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

// The data stay where the executable keeps them, so loading is just the address.
extern "C" HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC info) {
  if (!IsOurModule(module) || info == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return const_cast<unsigned char*>(FromHandle(info)->data);
}

extern "C" LPVOID WINAPI LockResource(HGLOBAL data) { return data; }

extern "C" DWORD WINAPI SizeofResource(HMODULE module, HRSRC info) {
  if (!IsOurModule(module) || info == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  return FromHandle(info)->size;
}

// There is nothing to free; as on Windows the call answers FALSE.
extern "C" BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }
