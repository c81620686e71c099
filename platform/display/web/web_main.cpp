// belvo-card.js: the card on the page. The page (belvo-card.html) hands the
// tune's takes over (web_takes.cpp), then calls main once the sealed card
// is opened; the card then runs on the web display, its sound going to the
// page's Web Audio (audio/web_output.h). Its named mutex is a Web Lock as
// well, so a second tab of the page does not run a second card.
#include "audio/output.h"
#include "audio/web_output.h"
#include "display/web/web_browser.h"
#include "display/web/web_display.h"
#include "kernel32/mutex_claims.h"

int main() {
  belvo::web::WebDisplay display;
  belvo::DisplayInUse in_use(display);
  // The tune and the kiss go to the page's AudioContext; without one the card is silent.
  belvo::audio::WebOutput sound({[&display] { return display.NowMs(); }, [&display] { display.Wake(); }});
  belvo::audio::SetOutput(&sound);
  belvo::kernel::SetMutexClaim(belvo::web::ClaimAcrossTabs);
  const int status = display.ExitStatus(WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOW));
  belvo::audio::SetOutput(nullptr);
  return status;
}
