// Reading the trace of belvo3-sim: flat JSON objects, one per line.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace belvo::testing {

struct TraceEvent {
  std::map<std::string, std::string> fields;  // strings unquoted, numbers and booleans as written

  int64_t Int(const std::string& key) const;
  const std::string& Str(const std::string& key) const;
  bool Has(const std::string& key) const { return fields.count(key) != 0; }
  int64_t t() const { return Int("t"); }
  const std::string& ev() const { return Str("ev"); }
};

// Parses every line; a line that is not a flat JSON object fails the test.
std::vector<TraceEvent> ParseTrace(const std::string& text);

// The events named `ev`, optionally only those whose field `key` equals `value`.
std::vector<TraceEvent> Select(const std::vector<TraceEvent>& events, const std::string& ev);
std::vector<TraceEvent> Select(const std::vector<TraceEvent>& events, const std::string& ev, const std::string& key,
                               int64_t value);
// The events at `t` or later.
std::vector<TraceEvent> Since(const std::vector<TraceEvent>& events, int64_t t);

}  // namespace belvo::testing
