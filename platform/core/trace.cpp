/*
 * Builds an event's JSON line inside the Event object: the constructor opens it with time and
 * name, each typed call appends a comma, key and value, and the destructor closes it and hands it
 * to the one process-wide sink.
 */
#include "core/trace.h"

#include <cstdio>

#include "core/display.h"

namespace belvo::trace {
namespace {
Sink& CurrentSink() {
  static Sink* sink = new Sink();  // never destroyed: events may come during exit
  return *sink;
}
}  // namespace

void SetSink(Sink sink) { CurrentSink() = std::move(sink); }

bool Enabled() { return static_cast<bool>(CurrentSink()); }

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

// Decided once per event: a sink set during its lifetime gets nothing of it, never a line without
// its opening.
Event::Event(std::string_view name) : enabled_(Enabled()) {
  if (!enabled_) return;
  // CurrentDisplay() aborts when none is set, so such events carry time 0.
  int64_t now = HasDisplay() ? CurrentDisplay().NowMs() : 0;
  line_ = "{\"t\":" + std::to_string(now) + ",\"ev\":";
  AppendJsonString(line_, name);
}

Event::~Event() {
  if (!enabled_) return;
  line_ += '}';
  CurrentSink()(line_);
}

void Event::Key(std::string_view key) {
  line_ += ',';
  AppendJsonString(line_, key);
  line_ += ':';
}

Event& Event::Int(std::string_view key, int64_t value) {
  if (enabled_) {
    Key(key);
    line_ += std::to_string(value);
  }
  return *this;
}

Event& Event::Uint(std::string_view key, uint64_t value) {
  if (enabled_) {
    Key(key);
    line_ += std::to_string(value);
  }
  return *this;
}

Event& Event::Str(std::string_view key, std::string_view value) {
  if (enabled_) {
    Key(key);
    AppendJsonString(line_, value);
  }
  return *this;
}

Event& Event::Bool(std::string_view key, bool value) {
  if (enabled_) {
    Key(key);
    line_ += value ? "true" : "false";
  }
  return *this;
}

}  // namespace belvo::trace
