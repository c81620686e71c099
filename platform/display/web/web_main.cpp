// belvo-card.js: the card on the page. The page (belvo-card.html) calls main
// once the sealed card is opened; the card then runs on the web display,
// silent for now (no audio output). Its named mutex is a Web Lock as well,
// so a second tab of the page does not run a second card.
#include "audio/output.h"
#include "display/web/web_browser.h"
#include "display/web/web_display.h"
#include "kernel32/mutex_claims.h"

int main() {
  belvo::web::WebDisplay display;
  belvo::DisplayInUse in_use(display);
  belvo::audio::SetOutput(nullptr);
  belvo::kernel::SetMutexClaim(belvo::web::ClaimAcrossTabs);
  return display.ExitStatus(WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOW));
}
