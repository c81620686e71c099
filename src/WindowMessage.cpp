#include "WindowMessage.h"

#include "Cp1251.h"

HWND MessageWnd = nullptr;

namespace {
constexpr auto kFarewell = ToCp1251(u8"Покашка, Нирчик :)");
}

const char* const FarewellText = kFarewell.bytes;

void DestroyMessageWindow() { DestroyWindow(MessageWnd); }
