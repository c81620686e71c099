#include "WindowPhoto.h"

HWND PhotoWnd = nullptr;

void DestroyPhotoWindow() { DestroyWindow(PhotoWnd); }
