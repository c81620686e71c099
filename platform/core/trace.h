// The trace: one JSON object per line for each thing a person would see or
// hear, each with "t" (milliseconds on the display's clock) and "ev".
//
// The layer writes events wherever they happen (a timer armed, a file
// written); a display that wants them installs a sink. Without a sink
// nothing is formatted at all.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace belvo::trace {

using Sink = std::function<void(const std::string& line)>;

void SetSink(Sink sink);
bool Enabled();

// Builds one event and hands it to the sink when it goes out of scope:
//   trace::Event("timer").Int("hwnd", 1).Int("id", 2).Int("ms", 30);
class Event {
 public:
  explicit Event(std::string_view name);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  Event& Int(std::string_view key, int64_t value);
  Event& Uint(std::string_view key, uint64_t value);
  Event& Str(std::string_view key, std::string_view value);
  Event& Bool(std::string_view key, bool value);

 private:
  void Key(std::string_view key);
  bool enabled_;
  std::string line_;
};

// JSON string escaping; bytes that are not ASCII are written as \u00XX.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace belvo::trace
