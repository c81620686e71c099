// JPEG data through the picture object as the card uses it: decoded, asked
// for its size and rendered, upside down as the card does, into a DIB section.
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "formats/jpeg_reader.h"
#include "oleaut32/picture_object.h"
#include "win32.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace belvo::oleaut32;
  using namespace belvo::formats;
  DecodedJpeg decoded;
  if (DecodeJpeg(std::span<const uint8_t>(data, size), decoded) != JpegResult::kOk) return 0;
  IDispatch* dispatch = NewPicture(std::move(decoded));
  IPicture* picture = nullptr;
  if (dispatch->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&picture)) == S_OK && picture != nullptr) {
    OLE_XSIZE_HIMETRIC width = 0;
    OLE_YSIZE_HIMETRIC height = 0;
    picture->get_Width(&width);
    picture->get_Height(&height);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 64;
    info.bmiHeader.biHeight = -48;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, target);
    RECT bounds{};
    picture->Render(dc, 0, 0, 64, 48, 0, height, width - 1, -height, &bounds);
    picture->Render(dc, -5, 7, 300, 2, width, 0, -width, height, &bounds);  // mirrored, partly outside
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(target);
    picture->Release();
  }
  dispatch->Release();
  return 0;
}
