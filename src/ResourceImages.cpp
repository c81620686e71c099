#include "ResourceImages.h"

HBITMAP ImageFrame1 = nullptr;
HBITMAP ImageFrame2 = nullptr;
int FrameWidth = 0;
int FrameHeight = 0;
HBITMAP ImageBubble = nullptr;
HBITMAP ImageBubbleCanvas = nullptr;
int BubbleWidth = 0;
int BubbleHeight = 0;
HBITMAP ImagePhoto = nullptr;

namespace {

// A DIB section at its stored size, depth and row order.
HBITMAP LoadBitmapResource(const char* name) {
  return static_cast<HBITMAP>(
      LoadImageA(GetModuleHandleA(nullptr), name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_DEFAULTSIZE));
}

}  // namespace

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
}

void FreeImages() {
  DeleteObject(ImageFrame1);
  DeleteObject(ImageFrame2);
  DeleteObject(ImageBubble);
  DeleteObject(ImageBubbleCanvas);
  DeleteObject(ImagePhoto);
}
