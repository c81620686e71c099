// Bitmaps, icons and cursors from resources.
#include <cstring>
#include <map>
#include <vector>

#include "formats/icon.h"
#include "gdi32/packed_dib.h"
#include "kernel32/module_resources.h"
#include "user32/icons.h"
#include "win32.h"

// Bitmaps always come as DIB sections at their stored size.
extern "C" HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT) {
  // A width or height other than zero would ask for scaling, which is refused, as are icons and
  // cursors.
  if (type != IMAGE_BITMAP || width != 0 || height != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HRSRC info = FindResourceA(instance, name, RT_BITMAP);
  if (info == nullptr) return nullptr;
  const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(instance, info)));
  const DWORD size = SizeofResource(instance, info);
  HBITMAP bitmap = belvo::gdi::BitmapFromPackedDib(data, size);
  if (bitmap == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // The DIB section has its own copy of every pixel.
  belvo::res::CopiedOut({data, size});
  return bitmap;
}

namespace belvo::user32 {
namespace {

// Keyed by the handle's number. The map is never destroyed and nothing here erases from it, so a
// pointer from FindIcon stays good.
std::map<uintptr_t, Icon>& Icons() {
  static auto* icons = new std::map<uintptr_t, Icon>();
  return *icons;
}

}  // namespace

const Icon* FindIcon(HICON icon) {
  // The handle is only a number to look up and is never followed as an address; null or an unknown
  // one finds nothing.
  auto it = Icons().find(reinterpret_cast<uintptr_t>(icon));
  return it == Icons().end() ? nullptr : &it->second;
}

// Each image of the group directory is the RT_ICON item it names.
std::optional<Icon> ReadIconGroup(HINSTANCE instance, const uint8_t* group, size_t size) {
  if (group == nullptr) return std::nullopt;
  std::optional<std::vector<formats::IconEntry>> entries = formats::ReadIconGroup({group, size});
  if (!entries) return std::nullopt;
  Icon icon;
  for (const formats::IconEntry& entry : *entries) {
    IconImage image;
    image.width = entry.width;
    image.height = entry.height;
    image.bits_per_pixel = entry.bits_per_pixel;
    HRSRC info = FindResourceA(instance, MAKEINTRESOURCEA(entry.id), RT_ICON);
    // One missing image refuses the whole group, so a caller never gets a partly filled icon.
    if (info == nullptr) return std::nullopt;
    image.size = SizeofResource(instance, info);
    // The directory states each image's length as well: an entry that says 744 bytes for an item
    // of 740 is refused.
    if (image.size != entry.bytes) return std::nullopt;
    // Only the pointer is kept, so the resource's bytes must stay in place for as long as the icon
    // is used.
    image.data = static_cast<const uint8_t*>(LockResource(LoadResource(instance, info)));
    icon.images.push_back(image);
  }
  return icon;
}

}  // namespace belvo::user32

extern "C" HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
  if (instance == nullptr) return nullptr;  // no system icons are used
  HRSRC info = FindResourceA(instance, name, RT_GROUP_ICON);
  if (info == nullptr) return nullptr;
  const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(instance, info)));
  std::optional<belvo::user32::Icon> icon =
      belvo::user32::ReadIconGroup(instance, data, SizeofResource(instance, info));
  if (!icon) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // Handles are made up here: 0x20000, then 0x20004 and so on. Loading the same name twice gives
  // two handles with an entry each.
  static uintptr_t next = 0x20000;
  uintptr_t value = next;
  next += 4;
  belvo::user32::Icons()[value] = *icon;
  return reinterpret_cast<HICON>(value);
}

// Only the system's arrow is asked for; the display draws its own.
extern "C" HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
  // IDC_ARROW is a number in the form of a pointer, so comparing the pointers compares the ids; a
  // name given as text does not match.
  if (instance != nullptr || name != IDC_ARROW) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // The same value on each call, below the first icon handle of 0x20000, so it cannot be mistaken
  // for an icon's.
  return reinterpret_cast<HCURSOR>(uintptr_t{0x1FFF0});
}
