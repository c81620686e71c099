#include "WindowMessage.h"

#include "ResourceImages.h"
#include "Window.h"

HWND MessageWnd = nullptr;

// The card's sixteen texts and its farewell, stored in code page 1251, made
// from res/texts.txt at build time (kText0..kText15, kFarewell), and which of
// them are red (kTextRed, kFarewellRed). A no-break space keeps the words it
// joins on one line; byte 13 ends a line. A text that begins with "@" brings
// up the photo; the mark is never drawn.
#include "Cp1251.h"
#include "card_texts.h"

const char* const MessageTexts[MessageTextCount] = {
    kText0.bytes,  kText1.bytes,  kText2.bytes,  kText3.bytes,  kText4.bytes,  kText5.bytes,
    kText6.bytes,  kText7.bytes,  kText8.bytes,  kText9.bytes,  kText10.bytes, kText11.bytes,
    kText12.bytes, kText13.bytes, kText14.bytes, kText15.bytes,
};

const char* const FarewellText = kFarewell.bytes;

const bool MessageTextRed[MessageTextCount] = {
    kTextRed[0], kTextRed[1], kTextRed[2],  kTextRed[3],  kTextRed[4],  kTextRed[5],  kTextRed[6],  kTextRed[7],
    kTextRed[8], kTextRed[9], kTextRed[10], kTextRed[11], kTextRed[12], kTextRed[13], kTextRed[14], kTextRed[15],
};

const bool FarewellTextRed = kFarewellRed;

namespace {

const UINT_PTR kTimerGrowth = 1;
const UINT kFirstStepMs = 100;  // from UM_GROW to the smallest circle
const UINT kStepMs = 70;        // between the later steps
const int kFullStep = 5;

// The bubble stands 260 px left of centre, its bottom 150 px above the work
// area's bottom, so the trail starts just left of the resting artwork.
const int kLeftOfCentre = 260;
const int kAboveBottom = 150;

const DWORD kMessageExStyle = WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST;

TWindowParams* ParamsOf(HWND window) {
  return reinterpret_cast<TWindowParams*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

void OnCreate(HWND window) {
  auto* params = new TWindowParams{0, std::string(), -1, false};
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(params));
  SetWindowPos(window, nullptr, 0, 0, BubbleWidth, BubbleHeight, SWP_NOMOVE | SWP_NOZORDER);
  SendMessageA(window, UM_SHOWSTEP, 0, 0);
  SendMessageA(window, WM_WININICHANGE, 0, 0);
}

void OnDestroy(HWND window) {
  delete ParamsOf(window);
  PostQuitMessage(0);
}

// As for the main window, the work area's left is not added.
void PlaceOverWorkArea(HWND window) {
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  int x = (work.right - work.left - BubbleWidth) / 2 - kLeftOfCentre;
  int y = work.bottom - BubbleHeight - kAboveBottom;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void OnGrowthTick(HWND window) {
  KillTimer(window, kTimerGrowth);
  TWindowParams* params = ParamsOf(window);
  params->Step += 1;
  if (params->Step >= kFullStep) {
    SendMessageA(window, UM_SHOWSTEP, kFullStep, 0);
  } else {
    SendMessageA(window, UM_SHOWSTEP, static_cast<WPARAM>(params->Step), 0);
    SetTimer(window, kTimerGrowth, kStepMs, nullptr);
  }
}

void OnSetText(HWND window, const char* text, bool red) {
  TWindowParams* params = ParamsOf(window);
  params->Text = text != nullptr ? text : "";
  params->TextRed = red;
  SendMessageA(window, UM_SHOWSTEP, static_cast<WPARAM>(params->Step), 0);
}

LRESULT OnNextText(HWND window) {
  TWindowParams* params = ParamsOf(window);
  params->TextIndex += 1;
  if (params->TextIndex > MessageTextCount - 1) params->TextIndex = 0;
  const char* text = MessageTexts[params->TextIndex];
  SendMessageA(window, UM_SETTEXT, reinterpret_cast<WPARAM>(text), MessageTextRed[params->TextIndex] ? 1 : 0);
  return text[0] == '@' ? 1 : 0;
}

}  // namespace

void CreateMessageWindow() {
  RegisterCardClass("BelvoWindowMessage", MessageWindowProc);
  MessageWnd = CreateWindowExA(kMessageExStyle, "BelvoWindowMessage", "Message", WS_POPUP, 0, 0, 0, 0, MainWnd, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  ShowWindow(MessageWnd, SW_SHOW);
  UpdateWindow(MessageWnd);
}

void DestroyMessageWindow() { DestroyWindow(MessageWnd); }

LRESULT CALLBACK MessageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      OnCreate(window);
      return 0;
    case WM_DESTROY:
      OnDestroy(window);
      return 0;
    case WM_WININICHANGE:
      PlaceOverWorkArea(window);
      return 0;
    case WM_TIMER:
      if (wParam == kTimerGrowth) OnGrowthTick(window);
      return 0;
    case UM_SHOWSTEP:
      RenderBubble(static_cast<int>(wParam), ParamsOf(window)->Text.c_str(), ParamsOf(window)->TextRed);
      PresentLayered(window, ImageBubbleCanvas, BubbleWidth, BubbleHeight, 255);
      return 0;
    case UM_GROW:
      ParamsOf(window)->Step = 0;
      SetTimer(window, kTimerGrowth, kFirstStepMs, nullptr);
      return 0;
    case UM_SETTEXT:
      OnSetText(window, reinterpret_cast<const char*>(wParam), lParam != 0);
      return 0;
    case UM_NEXTTEXT:
      return OnNextText(window);
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
