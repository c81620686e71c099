// The page's test mode, asked for in its query (README.md):
//   belvo-card.html?test&until=MS&script=TEXT   the card at once, on a virtual clock, driven by the script
//   belvo-card.html?trace                       the card as ever, its trace kept
// What a test reads is on window.belvoTest: the trace's lines (trace), the
// shots as PNG data URLs by name (shots), and once the run is over, done
// and the status (status) or what the query got wrong (problem).
#pragma once

#include <optional>
#include <string>

#include "display/web/web_virtual_clock.h"

namespace belvo::web {

struct TestMode {
  bool trace = false;                    // ?trace or ?test: the trace is kept on the page
  std::optional<WebVirtualClock> clock;  // ?test: the run's clock with its script
  std::optional<std::string> problem;    // a query the page cannot run
};

// Reads the page's query; makes window.belvoTest when it asks for a test.
TestMode ReadTestMode();

// From now on the trace's lines go to window.belvoTest.trace.
void KeepTraceOnPage();

// The run is over with `status` (the card's, or 0 where the run stopped at
// its end): the trace is complete and window.belvoTest.done true. Only the
// first end counts.
void EndTestRun(int status);

// The query cannot run: window.belvoTest.problem says why, on the console too.
void ReportTestProblem(const std::string& problem);

}  // namespace belvo::web
