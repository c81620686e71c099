/*
 * Reads the test settings from the page's query and reports a run's trace and end on
 * window.belvoTest. ReadTestMode creates that object when ?test or ?trace is present, so it has to
 * run before the trace is kept or a problem is reported. Just ?test goes on to parse the time
 * limit and the script into a virtual clock; a mistake in either is returned as a problem instead.
 */
#include "display/web/web_test_mode.h"

#include <emscripten.h>

#include <charconv>
#include <vector>

#include "core/trace.h"

// The bodies are JavaScript, which clang-format would take for C++.
// clang-format off

// 2 for ?test, 1 for ?trace, else 0; window.belvoTest is made for either.
EM_JS(int, belvo_test_wanted, (), {
  var query = new URLSearchParams(location.search);
  var wanted = query.has('test') ? 2 : query.has('trace') ? 1 : 0;
  if (wanted) window.belvoTest = {trace : [], shots : {}, done : false, status : null, problem : null};
  return wanted;
});

// The bytes of the query's parameter `name` in UTF-8, -1 when it is absent.
EM_JS(int, belvo_query_length, (const char* name), {
  var value = new URLSearchParams(location.search).get(UTF8ToString(name));
  return value === null ? -1 : lengthBytesUTF8(value);
});

// The parameter must be present, which QueryParameter checks through the length first. `size`
// counts the closing zero byte.
EM_JS(void, belvo_query_copy, (const char* name, char* out, int size), {
  stringToUTF8(new URLSearchParams(location.search).get(UTF8ToString(name)), out, size);
});

// UTF8ToString makes a JavaScript string of its own, so the line's memory may go once the call
// returns.
EM_JS(void, belvo_keep_trace_line, (const char* line), { window.belvoTest.trace.push(UTF8ToString(line)); });

// The first end stands: after a virtual run has ended with 0, main's later call with the exit code
// changes nothing.
EM_JS(void, belvo_end_test_run, (int status), {
  var test = window.belvoTest;
  if (!test || test.done) return;
  test.status = status;
  test.done = true;
});

// Sets done but leaves status null, so a problem can be told from a finished run.
EM_JS(void, belvo_report_test_problem, (const char* problem), {
  var test = window.belvoTest;
  test.problem = UTF8ToString(problem);
  test.done = true;
  console.error('belvo-card test mode: ' + test.problem);
});

// clang-format on

namespace belvo::web {
namespace {

// An absent parameter gives nullopt, an empty one an empty string. The length is in UTF-8 bytes:
// "é" counts 2 and needs a buffer of 3 with the closing zero, which the returned string leaves
// out.
std::optional<std::string> QueryParameter(const char* name) {
  const int length = belvo_query_length(name);
  if (length < 0) return std::nullopt;
  std::vector<char> bytes(static_cast<size_t>(length) + 1);
  belvo_query_copy(name, bytes.data(), static_cast<int>(bytes.size()));
  return std::string(bytes.data(), static_cast<size_t>(length));
}

// The whole text has to be a number: "1500" is taken, while "1500ms", "-5", an empty text and a
// value too large for 64 bits give nullopt.
std::optional<int64_t> Milliseconds(const std::string& text) {
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// On the page a work area is its whole screen: a scripted one is the size
// the page takes.
std::optional<std::string> NotAPageSize(const std::vector<ScriptAction>& script) {
  for (const ScriptAction& action : script) {
    if (action.kind != ScriptAction::Kind::kWorkArea) continue;
    const RECT& area = action.work_area;
    // With left and top held at 0, right and bottom are the width and height, and RunAction passes
    // them on as such.
    if (area.left != 0 || area.top != 0 || area.right > 16384 || area.bottom > 16384)
      return "script line " + std::to_string(action.line) +
             ": on the page a work area is the whole screen, 0 0 WIDTH HEIGHT, at most 16384 each way";
  }
  return std::nullopt;
}

}  // namespace

// A problem returns at once with no clock set. The trace flag is set for both modes, since a test
// run keeps its trace too.
TestMode ReadTestMode() {
  TestMode mode;
  const int wanted = belvo_test_wanted();
  mode.trace = wanted > 0;
  if (wanted < 2) return mode;
  int64_t until_ms = 60000;  // belvo3-sim's default
  if (std::optional<std::string> until = QueryParameter("until")) {
    std::optional<int64_t> value = Milliseconds(*until);
    if (!value) {
      mode.problem = "until takes milliseconds, got '" + Printable(*until) + "'";
      return mode;
    }
    until_ms = *value;
  }
  // An absent script is parsed as an empty text.
  ParsedScript script = ParseScript(QueryParameter("script").value_or(""));
  if (script.error) {
    mode.problem = "script line " + std::to_string(script.error->line) + ": " + Printable(script.error->message) +
                   " in '" + Printable(script.error->text) + "'";
    return mode;
  }
  // The assignment is meant: it stores the problem and tests whether there is one. It comes before
  // the actions are moved into the clock below.
  if ((mode.problem = NotAPageSize(script.actions))) return mode;
  mode.clock.emplace(std::move(script.actions), until_ms);
  return mode;
}

void KeepTraceOnPage() {
  trace::SetSink([](const std::string& line) { belvo_keep_trace_line(line.c_str()); });
}

void EndTestRun(int status) {
  // Dropped before the run is marked done, so the trace on the page no longer grows once done is
  // true. After a virtual run's "stop", main's "exit" event therefore does not reach the page.
  trace::SetSink(nullptr);
  belvo_end_test_run(status);
}

void ReportTestProblem(const std::string& problem) { belvo_report_test_problem(problem.c_str()); }

}  // namespace belvo::web
