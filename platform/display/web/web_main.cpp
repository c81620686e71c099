// belvo-card.js: the card on the page. The page (belvo-card.html) calls main
// once the sealed card is opened; the card then runs on the web display,
// silent for now (no audio output).
#include "audio/output.h"
#include "display/web/web_display.h"

int main() {
  belvo::web::WebDisplay display;
  belvo::DisplayInUse in_use(display);
  belvo::audio::SetOutput(nullptr);
  return display.ExitStatus(WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOW));
}
