/*
 * Sets up a headless display with a screen DC, a memory DC and one font, and keeps them for as
 * long as the object lives. Measure then lays out texts in that memory DC without drawing them.
 * The display is installed before the first DC is requested and removed only after the last is
 * released.
 */
#include "cardmaker/text_fit.h"

#include <memory>

#include "display/headless/headless_display.h"
#include "gdi32/font_lookup.h"
#include "win32.h"

namespace cardmaker {

namespace {
// As the card's bubble asks for it.
const char kCardFace[] = "Comic Sans MS";
const int kPointSize = 16;
}  // namespace

struct TextMeasure::State {
  std::unique_ptr<belvo::headless::HeadlessDisplay> display;
  HDC screen = nullptr;
  HDC memory = nullptr;
  HFONT font = nullptr;
  HGDIOBJ previous_font = nullptr;
};

TextMeasure::TextMeasure() : state_(new State) {
  state_->display = std::make_unique<belvo::headless::HeadlessDisplay>(belvo::headless::HeadlessConfig{});
  belvo::SetDisplay(state_->display.get());
  state_->screen = GetDC(nullptr);
  state_->memory = CreateCompatibleDC(state_->screen);
  // A negative height asks for character height, not cell height: 16 points at 96 dpi is 16 * 96 /
  // 72, rounded to 21 pixels.
  state_->font = CreateFontA(-MulDiv(kPointSize, GetDeviceCaps(state_->memory, LOGPIXELSY), 72), 0, 0, 0, FW_THIN, 0, 0,
                             0, RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                             FF_SCRIPT | DEFAULT_PITCH, kCardFace);
  state_->previous_font = SelectObject(state_->memory, state_->font);
  face_ = belvo::gdi::LookUpFontFile({kCardFace, FW_THIN, true}).family;
}

TextMeasure::~TextMeasure() {
  // The font must leave the DC before it is deleted.
  SelectObject(state_->memory, state_->previous_font);
  DeleteObject(state_->font);
  DeleteDC(state_->memory);
  ReleaseDC(nullptr, state_->screen);
  belvo::SetDisplay(nullptr);
  delete state_;
}

TextExtent TextMeasure::Measure(const std::string& cp1251) const {
  std::string text = cp1251;
  if (!text.empty() && text[0] == '@') text.erase(0, 1);
  RECT area{0, 0, kTextAreaWidth, kTextAreaHeight};
  // DT_CALCRECT only resizes the rectangle; a word wider than 278 pixels can widen it beyond the
  // text area.
  DrawTextA(state_->memory, text.c_str(), static_cast<int>(text.size()), &area, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
  return {area.right - area.left, area.bottom - area.top};
}

}  // namespace cardmaker
