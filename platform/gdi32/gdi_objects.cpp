// GDI objects: the handle table, bitmaps, and DeleteObject.
#include "gdi32/gdi_objects.h"

#include <map>

namespace belvo::gdi {
namespace {

// Owns the objects; the map's key is the handle's numeric value. Counting from 0x10000 keeps
// handles from being null.
struct Table {
  std::map<uintptr_t, std::unique_ptr<GdiObject>> objects;
  uintptr_t next = 0x10000;
};

Table& Objects() {
  static Table* table = new Table();  // lives until the process ends
  return *table;
}

// Bitmaps larger than this are refused rather than allocated.
constexpr int64_t kMaxPixels = int64_t{1} << 26;
// At 32 bits a pixel the area limit comes to 2^28 bytes, 256 MiB, which still fits an int.
constexpr int kMaxSide = 1 << 15;

}  // namespace

// Ownership passes to the table. The first call yields 0x10000, the second 0x10004.
HGDIOBJ Add(std::unique_ptr<GdiObject> object) {
  Table& table = Objects();
  uintptr_t value = table.next;
  table.next += 4;  // never reused
  table.objects[value] = std::move(object);
  return reinterpret_cast<HGDIOBJ>(value);
}

// The pointer is borrowed: it stays good while other objects come and go, and dangles once Take's
// result for this handle is destroyed.
GdiObject* Find(HGDIOBJ handle) {
  Table& table = Objects();
  auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == table.objects.end() ? nullptr : it->second.get();
}

// The object is moved out before its entry is erased, so it outlives the entry; a caller that
// drops the result destroys it.
std::unique_ptr<GdiObject> Take(HGDIOBJ handle) {
  Table& table = Objects();
  auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == table.objects.end()) return nullptr;
  std::unique_ptr<GdiObject> object = std::move(it->second);
  table.objects.erase(it);
  return object;
}

// Walks the whole table, since objects keep no count of the contexts that hold them.
bool IsSelected(HGDIOBJ handle) {
  for (auto& [value, object] : Objects().objects) {
    auto* dc = dynamic_cast<DeviceContext*>(object.get());
    if (dc != nullptr && (dc->bitmap == handle || dc->font == handle)) return true;
  }
  return false;
}

// Made on the first call and kept. Its one pixel is zero, so it reads entry 0, black.
HGDIOBJ DefaultBitmap() {
  static HGDIOBJ handle = [] {
    static const RGBQUAD black_and_white[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    std::unique_ptr<Bitmap> bitmap = MakeBitmap(1, 1, 8, black_and_white, 2);
    bitmap->stock = true;
    return Add(std::move(bitmap));
  }();
  return handle;
}

std::optional<formats::DibGeometry> CheckBitmapGeometry(int width, int signed_height, int bits_per_pixel) {
  if (bits_per_pixel != 32 && bits_per_pixel != 8) return std::nullopt;
  return formats::CheckDibGeometry(width, signed_height, bits_per_pixel, kMaxSide, kMaxPixels);
}

// The colour table is copied, so the caller's array may go afterwards; for 32 bits it is ignored.
std::unique_ptr<Bitmap> MakeBitmap(int width, int signed_height, int bits_per_pixel, const RGBQUAD* colours,
                                   size_t colour_count) {
  std::optional<formats::DibGeometry> geometry = CheckBitmapGeometry(width, signed_height, bits_per_pixel);
  if (!geometry) return nullptr;
  if (bits_per_pixel == 8 && (colours == nullptr || colour_count == 0 || colour_count > 256)) return nullptr;

  auto bitmap = std::make_unique<Bitmap>();
  bitmap->width = geometry->width;
  bitmap->height = geometry->height;
  bitmap->top_down = geometry->top_down;
  bitmap->bits_per_pixel = bits_per_pixel;
  bitmap->stride = geometry->stride;
  if (bits_per_pixel == 8) {
    bitmap->colours.assign(colours, colours + colour_count);
    // With 256 entries, whatever byte a pixel holds is a valid index.
    bitmap->colours.resize(256, RGBQUAD{0, 0, 0, 0});  // indices past the table read black
  }
  bitmap->bits = ZeroedPixelMemory(geometry->pixel_bytes);
  if (!bitmap->bits) return nullptr;
  return bitmap;
}

// Gives nullptr too when the handle is not a context or its bitmap handle finds no bitmap.
Bitmap* SelectedBitmap(HDC dc) {
  DeviceContext* context = Find<DeviceContext>(dc);
  return context == nullptr ? nullptr : Find<Bitmap>(context->bitmap);
}

}  // namespace belvo::gdi

// Deleting an object that a context still holds fails, as on Windows.
extern "C" BOOL WINAPI DeleteObject(HGDIOBJ object) {
  belvo::gdi::GdiObject* found = belvo::gdi::Find(object);
  if (found == nullptr || dynamic_cast<belvo::gdi::DeviceContext*>(found) != nullptr) return FALSE;
  // Stock is tested before selection, so deleting a stock object reports success even while a
  // context holds it.
  if (found->stock) return TRUE;
  if (belvo::gdi::IsSelected(object)) return FALSE;
  belvo::gdi::Take(object);
  return TRUE;
}
