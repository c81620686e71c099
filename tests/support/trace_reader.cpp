/*
 * Turns trace text into events and filters them. ParseTrace splits the text into lines, and
 * ParseLine walks each one with a single index that ParseString moves past every quoted string.
 * Values stay text in the event's fields; Int converts one when asked, and the filters return
 * copies in the order of the trace.
 */
#include "support/trace_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace belvo::testing {

int64_t TraceEvent::Int(const std::string& key) const {
  auto it = fields.find(key);
  if (it == fields.end()) throw std::runtime_error("trace event has no field " + key);
  // stoll throws on text that does not start with a number, such as true.
  return std::stoll(it->second);
}

const std::string& TraceEvent::Str(const std::string& key) const {
  auto it = fields.find(key);
  if (it == fields.end()) throw std::runtime_error("trace event has no field " + key);
  return it->second;
}

namespace {

bool ParseString(const std::string& line, size_t& i, std::string& out) {
  if (line[i] != '"') return false;
  ++i;
  while (i < line.size() && line[i] != '"') {
    if (line[i] == '\\' && i + 1 < line.size()) {
      char next = line[++i];
      if (next == 'u' && i + 4 < line.size()) {
        out += static_cast<char>(std::stoi(line.substr(i + 1, 4), nullptr, 16));
        i += 4;
      } else {
        out += next;
      }
    } else {
      out += line[i];
    }
    ++i;
  }
  if (i >= line.size()) return false;
  // Steps over the closing quote, so the caller's index is at the next character.
  ++i;
  return true;
}

bool ParseLine(const std::string& line, TraceEvent& event) {
  if (line.size() < 2 || line.front() != '{' || line.back() != '}') return false;
  size_t i = 1;
  // Stops before the closing brace, which was checked above.
  while (i < line.size() - 1) {
    std::string key, value;
    if (!ParseString(line, i, key) || line[i] != ':') return false;
    ++i;
    if (line[i] == '"') {
      if (!ParseString(line, i, value)) return false;
    } else {
      while (i < line.size() - 1 && line[i] != ',') value += line[i++];
    }
    event.fields[key] = value;
    if (line[i] == ',') ++i;
  }
  return true;
}

}  // namespace

std::vector<TraceEvent> ParseTrace(const std::string& text) {
  std::vector<TraceEvent> events;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    TraceEvent event;
    EXPECT_TRUE(ParseLine(line, event)) << "not a trace line: " << line;
    // EXPECT_TRUE does not stop the test, so a line that failed is still added, with the fields
    // read before the failure.
    events.push_back(event);
  }
  return events;
}

std::vector<TraceEvent> Select(const std::vector<TraceEvent>& events, const std::string& ev) {
  std::vector<TraceEvent> out;
  for (const TraceEvent& e : events)
    if (e.ev() == ev) out.push_back(e);
  return out;
}

std::vector<TraceEvent> Select(const std::vector<TraceEvent>& events, const std::string& ev, const std::string& key,
                               int64_t value) {
  std::vector<TraceEvent> out;
  // Has is asked first because Int throws when the field is missing.
  for (const TraceEvent& e : Select(events, ev))
    if (e.Has(key) && e.Int(key) == value) out.push_back(e);
  return out;
}

std::vector<TraceEvent> Since(const std::vector<TraceEvent>& events, int64_t t) {
  std::vector<TraceEvent> out;
  for (const TraceEvent& e : events)
    if (e.t() >= t) out.push_back(e);
  return out;
}

}  // namespace belvo::testing
