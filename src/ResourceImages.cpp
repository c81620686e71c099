#include "ResourceImages.h"

#include <string>

HBITMAP ImageFrame1 = nullptr;
HBITMAP ImageFrame2 = nullptr;
int FrameWidth = 0;
int FrameHeight = 0;
HBITMAP ImageBubble = nullptr;
HBITMAP ImageBubbleCanvas = nullptr;
int BubbleWidth = 0;
int BubbleHeight = 0;
HBITMAP ImagePhoto = nullptr;

const RECT BubbleRects[5] = {
    {308, 345, 325, 362},                                              // the smallest circle, nearest the artwork
    {270, 326, 297, 353}, {228, 288, 267, 327}, {182, 222, 237, 277},  // the largest circle
    {34, 30, 312, 190},                                                // the text, inside the bubble's body
};

namespace {

// A DIB section at its stored size, depth and row order.
HBITMAP LoadBitmapResource(const char* name) {
  return static_cast<HBITMAP>(
      LoadImageA(GetModuleHandleA(nullptr), name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_DEFAULTSIZE));
}

const COLORREF kLoveColour = RGB(174, 0, 0);     // dark red
const COLORREF kPlainColour = RGB(23, 35, 151);  // dark blue

// The canvas pixel at storage index i, with its picture coordinates: the
// bubble is stored bottom row first.
POINT PointOfIndex(long long i, int width, int height) {
  return POINT{static_cast<LONG>(i % width), static_cast<LONG>(height - 1 - i / width)};
}

// Draws the text into the canvas. Glyphs leave alpha 0 where they paint;
// those pixels then take the bubble's own alpha back, so the text keeps the
// bubble's slight translucency.
void DrawBubbleText(const std::string& markedText, bool red, BYTE* canvas, const BYTE* bubble, int width, int height) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  SelectObject(memory, ImageBubbleCanvas);
  std::string text = markedText;
  if (!text.empty() && text[0] == '@') text.erase(0, 1);
  RECT area = BubbleRects[4];
  SetBkMode(memory, TRANSPARENT);
  SetTextColor(memory, red ? kLoveColour : kPlainColour);
  HFONT font =
      CreateFontA(-MulDiv(16, GetDeviceCaps(memory, LOGPIXELSY), 72), 0, 0, 0, FW_THIN, 0, 0, 0, RUSSIAN_CHARSET,
                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FF_SCRIPT | DEFAULT_PITCH, "Comic Sans MS");
  HGDIOBJ previousFont = SelectObject(memory, font);

  RECT measured = area;
  DrawTextA(memory, text.c_str(), static_cast<int>(text.size()), &measured, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
  int shift = ((area.bottom - area.top) - (measured.bottom - measured.top)) / 2;  // truncates toward zero
  area.top += shift;
  area.bottom += shift;
  DrawTextA(memory, text.c_str(), static_cast<int>(text.size()), &area, DT_WORDBREAK | DT_CENTER);

  SelectObject(memory, previousFont);
  DeleteObject(font);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);

  long long count = static_cast<long long>(width) * height;
  for (long long i = 0; i < count; ++i) {
    if (canvas[4 * i + 3] == 0 && PtInRect(&area, PointOfIndex(i, width, height)))
      canvas[4 * i + 3] = bubble[4 * i + 3];
    // The picture stays premultiplied: where ink lands on the bubble's thin
    // edge (a large font reaches it), no colour may exceed the alpha there.
    BYTE* pixel = canvas + 4 * i;
    for (int b = 0; b < 3; ++b)
      if (pixel[b] > pixel[3]) pixel[b] = pixel[3];
  }
}

}  // namespace

void RenderBubble(int Step, const char* Text, bool Red) {
  BITMAP canvasInfo{};
  BITMAP bubbleInfo{};
  if (GetObjectA(ImageBubbleCanvas, sizeof canvasInfo, &canvasInfo) == 0 ||
      GetObjectA(ImageBubble, sizeof bubbleInfo, &bubbleInfo) == 0)
    return;
  int width = canvasInfo.bmWidth;
  int height = canvasInfo.bmHeight;
  BYTE* canvas = static_cast<BYTE*>(canvasInfo.bmBits);
  const BYTE* bubble = static_cast<const BYTE*>(bubbleInfo.bmBits);
  // Only the four circles have rectangles: a step past them shows all four.
  int circles = Step < 0 ? 0 : (Step > 4 ? 4 : Step);

  long long count = static_cast<long long>(width) * height;
  for (long long i = 0; i < count; ++i) {
    bool shown = Step == 5;
    if (!shown) {
      POINT point = PointOfIndex(i, width, height);
      for (int r = 0; r < circles && !shown; ++r) shown = PtInRect(&BubbleRects[r], point) != FALSE;
    }
    for (int b = 0; b < 4; ++b) canvas[4 * i + b] = shown ? bubble[4 * i + b] : 0;
  }
  if (Step == 5 && Text != nullptr && Text[0] != '\0') DrawBubbleText(Text, Red, canvas, bubble, width, height);
}

char* ExtractResourceToTempFile(const char* Prefix, const char* ResourceName) {
  char* buffer = new char[MAX_PATH + 1]();
  GetTempPathA(MAX_PATH, buffer);
  // The directory and the result share the buffer; with a unique number of 1
  // only the name is formed, so every caller gets the same path.
  GetTempFileNameA(buffer, Prefix, 1, buffer);

  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC info = FindResourceA(module, ResourceName, RT_RCDATA);
  HGLOBAL data = LoadResource(module, info);
  // Nothing below can leave early, so the data are released on every path.
  void* bytes = LockResource(data);
  HANDLE file = CreateFileA(buffer, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD count = SizeofResource(module, info);
  DWORD written = 0;
  WriteFile(file, bytes, count, &written, nullptr);
  CloseHandle(file);
  FreeResource(data);
  return buffer;
}

void PremultiplyAlpha(HBITMAP bitmap) {
  BITMAP info{};
  if (GetObjectA(bitmap, sizeof info, &info) == 0) return;
  long long count = static_cast<long long>(info.bmWidth) * info.bmHeight;
  if (count <= 0) return;
  BYTE* pixel = static_cast<BYTE*>(info.bmBits);
  for (long long i = 0; i < count; ++i, pixel += 4) {
    int alpha = pixel[3];
    pixel[0] = static_cast<BYTE>(MulDiv(pixel[0], alpha, 255));
    pixel[1] = static_cast<BYTE>(MulDiv(pixel[1], alpha, 255));
    pixel[2] = static_cast<BYTE>(MulDiv(pixel[2], alpha, 255));
  }
}

namespace {

// A 32-bit header with rows top-down, the shape of the photo and its mask copy.
BITMAPINFO TopDownHeader(int width, int height) {
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof header.bmiHeader;
  header.bmiHeader.biWidth = width;
  header.bmiHeader.biHeight = -height;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  return header;
}

// The decoded photo drawn upright at the mask's size. The HIMETRIC axis
// points up, so the source starts at the top edge and runs down.
void DrawPhoto(IPicture* picture, int width, int height) {
  OLE_XSIZE_HIMETRIC hmWidth = 0;
  OLE_YSIZE_HIMETRIC hmHeight = 0;
  picture->get_Width(&hmWidth);
  picture->get_Height(&hmHeight);
  RECT bounds{0, 0, 0, 0};  // matters only for metafile targets
  HDC screen = GetDC(nullptr);
  HDC target = CreateCompatibleDC(screen);
  SelectObject(target, ImagePhoto);
  picture->Render(target, 0, 0, width, height, 0, hmHeight, hmWidth - 1, -hmHeight, &bounds);
  DeleteDC(target);
  ReleaseDC(nullptr, screen);
}

// The 8-bit mask expanded through its grey colour table into a 32-bit
// top-down copy, so its rows line up with the photo's.
HBITMAP ExpandMask(HBITMAP mask, int width, int height, BYTE** copyBits) {
  BITMAPINFO header = TopDownHeader(width, height);
  void* bits = nullptr;
  HBITMAP copy = CreateDIBSection(nullptr, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC screen = GetDC(nullptr);
  HDC source = CreateCompatibleDC(screen);
  HDC target = CreateCompatibleDC(screen);
  SelectObject(source, mask);
  SelectObject(target, copy);
  BitBlt(target, 0, 0, width, height, source, 0, 0, SRCCOPY);
  DeleteDC(source);
  DeleteDC(target);
  ReleaseDC(nullptr, screen);
  *copyBits = static_cast<BYTE*>(bits);
  return copy;
}

// The photo is decoded from the temporary file, which goes as soon as the
// decoder has read it, cut out by the mask (its grey becomes the alpha) and
// premultiplied. If it cannot be decoded, ImagePhoto stays empty.
void LoadPhoto() {
  char* path = ExtractResourceToTempFile("belvo3-jpeg", "photo");
  WCHAR widePath[MAX_PATH + 1] = {};
  MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, MAX_PATH + 1);
  VARIANT fileName;
  VariantInit(&fileName);
  V_VT(&fileName) = VT_BSTR;
  V_BSTR(&fileName) = SysAllocString(widePath);

  IDispatch* picture = nullptr;
  HRESULT result = OleLoadPictureFile(fileName, &picture);
  DeleteFileA(path);
  delete[] path;

  IPicture* ipicture = nullptr;
  if (result == S_OK) {
    picture->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&ipicture));
    HBITMAP mask = LoadBitmapResource("photomask");
    BITMAP maskInfo{};
    GetObjectA(mask, sizeof maskInfo, &maskInfo);
    int maskWidth = maskInfo.bmWidth;
    int maskHeight = maskInfo.bmHeight;

    BITMAPINFO header = TopDownHeader(maskWidth, maskHeight);
    void* photoBits = nullptr;
    ImagePhoto = CreateDIBSection(nullptr, &header, DIB_RGB_COLORS, &photoBits, nullptr, 0);
    if (ipicture != nullptr) DrawPhoto(ipicture, maskWidth, maskHeight);  // no interface, no drawing, no crash

    BYTE* copyBits = nullptr;
    HBITMAP maskCopy = ExpandMask(mask, maskWidth, maskHeight, &copyBits);
    DeleteObject(mask);
    long long count = static_cast<long long>(maskWidth) * maskHeight;
    BYTE* photo = static_cast<BYTE*>(photoBits);
    for (long long i = 0; i < count && photo != nullptr && copyBits != nullptr; ++i)
      photo[4 * i + 3] = copyBits[4 * i + 2];  // the grey level, no flip, no shift
    DeleteObject(maskCopy);
  }
  if (ipicture != nullptr) ipicture->Release();
  if (picture != nullptr) picture->Release();
  PremultiplyAlpha(ImagePhoto);
  SysFreeString(V_BSTR(&fileName));
}

}  // namespace

void LoadImages() {
  ImageFrame1 = LoadBitmapResource("image1");
  ImageFrame2 = LoadBitmapResource("image2");
  ImageBubble = LoadBitmapResource("image3");
  ImageBubbleCanvas = LoadBitmapResource("image3");  // a second bitmap with pixels of its own

  PremultiplyAlpha(ImageFrame1);
  PremultiplyAlpha(ImageFrame2);
  PremultiplyAlpha(ImageBubble);

  BITMAP info{};
  GetObjectA(ImageFrame1, sizeof info, &info);
  FrameWidth = info.bmWidth;
  FrameHeight = info.bmHeight;
  info = BITMAP{};
  GetObjectA(ImageBubble, sizeof info, &info);
  BubbleWidth = info.bmWidth;
  BubbleHeight = info.bmHeight;

  LoadPhoto();
}

void FreeImages() {
  DeleteObject(ImageFrame1);
  DeleteObject(ImageFrame2);
  DeleteObject(ImageBubble);
  DeleteObject(ImageBubbleCanvas);
  DeleteObject(ImagePhoto);
}
