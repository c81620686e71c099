#include "oleaut32/picture_object.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "gdi32/gdi_objects.h"
#include "oleaut32/interface_ids.h"
#include "oleaut32/picture_render.h"

namespace belvo::oleaut32 {
namespace {

constexpr int kDefaultDotsPerInch = 96;
constexpr SHORT kPictureTypeBitmap = 1;  // PICTYPE_BITMAP

// a * b / c rounded to the nearest, halves away from zero; c > 0.
int64_t MulDivRounded(int64_t a, int64_t b, int64_t c) {
  const int64_t product = a * b;
  return product >= 0 ? (product + c / 2) / c : -((-product + c / 2) / c);
}

// HIMETRIC is 0.01 mm: 2540 to the inch, 1000 to the centimetre. Never 0,
// so a picture always has an extent to map from.
LONG Himetric(int pixels, int unit, int density) {
  int64_t size = 0;
  if (unit == 1 && density > 0) {
    size = MulDivRounded(pixels, 2540, density);
  } else if (unit == 2 && density > 0) {
    size = MulDivRounded(pixels, 1000, density);
  } else {
    size = MulDivRounded(pixels, 2540, kDefaultDotsPerInch);
  }
  return static_cast<LONG>(std::max<int64_t>(size, 1));
}

class Picture final : public IDispatch, public IPicture {
 public:
  explicit Picture(formats::DecodedJpeg decoded)
      : pixels_(std::move(decoded.pixels)),
        width_(Himetric(pixels_.width, decoded.density.unit, decoded.density.x)),
        height_(Himetric(pixels_.height, decoded.density.unit, decoded.density.y)) {}

  // IUnknown, for both faces.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (SameIid(iid, IID_IPicture)) {
      *object = static_cast<IPicture*>(this);
    } else if (SameIid(iid, kIidUnknown) || SameIid(iid, kIidDispatch)) {
      *object = static_cast<IDispatch*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IPicture. The pixels are our own, not a GDI bitmap or palette.
  HRESULT STDMETHODCALLTYPE get_Handle(OLE_HANDLE* handle) override { return Give(handle, OLE_HANDLE{0}); }
  HRESULT STDMETHODCALLTYPE get_hPal(OLE_HANDLE* palette) override { return Give(palette, OLE_HANDLE{0}); }
  HRESULT STDMETHODCALLTYPE get_Type(SHORT* type) override { return Give(type, kPictureTypeBitmap); }
  HRESULT STDMETHODCALLTYPE get_Width(OLE_XSIZE_HIMETRIC* width) override { return Give(width, width_); }
  HRESULT STDMETHODCALLTYPE get_Height(OLE_YSIZE_HIMETRIC* height) override { return Give(height, height_); }

  // The source rectangle is in HIMETRIC with y pointing up: y_source is its
  // top edge measured from the picture's bottom and a negative cy_source runs
  // down from there, so (0, height, width, -height) is the whole picture
  // upright. Its edges are rounded to whole pixels first, so a rectangle a
  // HIMETRIC unit or so short still copies the pixels unshifted.
  HRESULT STDMETHODCALLTYPE Render(HDC dc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC x_source,
                                   OLE_YPOS_HIMETRIC y_source, OLE_XSIZE_HIMETRIC cx_source,
                                   OLE_YSIZE_HIMETRIC cy_source, LPCRECT) override {
    gdi::Bitmap* target = gdi::SelectedBitmap(dc);
    if (target == nullptr || cx == 0 || cy == 0 || cx_source == 0 || cy_source == 0) return E_INVALIDARG;
    if (target->bits_per_pixel != 32) return E_FAIL;
    const int64_t source_right = int64_t{x_source} + cx_source;
    const int64_t source_bottom = int64_t{y_source} + cy_source;
    Edges source;
    source.left = MulDivRounded(x_source, pixels_.width, width_);
    source.right = MulDivRounded(source_right, pixels_.width, width_);
    source.top = MulDivRounded(height_ - int64_t{y_source}, pixels_.height, height_);
    source.bottom = MulDivRounded(height_ - source_bottom, pixels_.height, height_);
    const Edges destination{x, y, int64_t{x} + cx, int64_t{y} + cy};
    DrawStretched(pixels_, source, *target, destination);
    return S_OK;
  }

 private:
  ~Picture() = default;

  template <typename T>
  static HRESULT Give(T* out, T value) {
    if (out == nullptr) return E_POINTER;
    *out = value;
    return S_OK;
  }

  std::atomic<ULONG> references_{1};
  PicturePixels pixels_;
  LONG width_;   // HIMETRIC
  LONG height_;  // HIMETRIC
};

}  // namespace

IDispatch* NewPicture(formats::DecodedJpeg decoded) { return new Picture(std::move(decoded)); }

}  // namespace belvo::oleaut32
