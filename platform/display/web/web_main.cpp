// belvo-card.js: the card on the page. The page (belvo-card.html) hands the
// tune's takes over (web_takes.cpp), then calls main once the sealed card
// is opened; the card then runs on the web display, its sound going to the
// page's Web Audio (audio/web_output.h). Its named mutex is a Web Lock as
// well, so a second tab of the page does not run a second card. With ?test
// or ?trace in the page's query it runs for a test (web_test_mode.h).
#include "audio/output.h"
#include "audio/virtual_output.h"
#include "audio/web_output.h"
#include "core/trace.h"
#include "display/web/web_browser.h"
#include "display/web/web_display.h"
#include "display/web/web_test_mode.h"
#include "kernel32/mutex_claims.h"

int main() {
  belvo::web::TestMode test = belvo::web::ReadTestMode();
  if (test.problem) {
    belvo::web::ReportTestProblem(*test.problem);
    return 2;
  }
  const bool on_virtual_clock = test.clock.has_value();
  belvo::web::WebDisplay display(std::move(test.clock));
  belvo::DisplayInUse in_use(display);
  // The tune and the kiss go to the page's AudioContext; without one the card
  // is silent. The test mode has the sound of a machine without a sound
  // device, as belvo3-sim --no-audio.
  belvo::audio::WebOutput sound({[&display] { return display.NowMs(); }, [&display] { display.Wake(); }});
  belvo::audio::VirtualOutput tape(display, belvo::audio::VirtualOutput::Mode::kInaudible);
  if (on_virtual_clock) {
    belvo::audio::SetOutput(&tape);
  } else {
    belvo::audio::SetOutput(&sound);
  }
  if (test.trace) belvo::web::KeepTraceOnPage();
  belvo::kernel::SetMutexClaim(belvo::web::ClaimAcrossTabs);
  const int code = display.ExitStatus(WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOW));
  belvo::audio::SetOutput(nullptr);
  belvo::trace::Event("exit").Int("code", code);
  if (test.trace) belvo::web::EndTestRun(code);
  return code;
}
