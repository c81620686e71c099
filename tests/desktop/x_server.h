// The X server of a desktop test: a private Xvfb, started and ended.
#pragma once

#include <optional>
#include <string>

#include "support/child_process.h"

namespace belvo::desktop {

using namespace std::chrono_literals;

// A private Xvfb: 1280 x 1024 x 24 (or `size`, "WxH") with Composite, no TCP,
// on the first free display number (the server picks it and says when it
// accepts connections).
class XServer {
 public:
  explicit XServer(const std::string& size = "1280x1024");
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool ok() const { return !name_.empty(); }
  const std::string& problem() const { return problem_; }
  const std::string& name() const { return name_; }  // ":N"
  void Kill();

 private:
  std::optional<testing::Child> server_;
  std::string name_;
  std::string problem_;
};

}  // namespace belvo::desktop
