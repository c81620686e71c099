// The main block: one copy at a time, the pictures, the windows, the loop.
#include "ResourceImages.h"
#include "Window.h"
#include "WindowMessage.h"
#include "WindowPhoto.h"
#include "win32.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The mutex is never released: it lives as long as this process.
  CreateMutexA(nullptr, TRUE, "belvo_14feb2008");
  if (GetLastError() == ERROR_ALREADY_EXISTS) return 0;

  LoadImages();
  CreateMainWindow();
  CreateMessageWindow();
  CreatePhotoWindow();
  RunMessageLoop();

  // Windows already gone with their owner make these calls fail quietly.
  DestroyPhotoWindow();
  DestroyMessageWindow();
  DestroyMainWindow();
  FreeImages();
  return 0;
}
