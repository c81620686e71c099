// Files of one test: a private directory removed with everything in it at
// the end, and whole-file reads and writes.
#pragma once

#include <chrono>
#include <string>

namespace belvo::testing {

class ScratchDir {
 public:
  // Under the system's temporary directory, named `prefix` and six random characters.
  explicit ScratchDir(const std::string& prefix = "belvo-test");
  ~ScratchDir();  // remove_all: links inside are removed, never followed
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The whole file, or "" when it cannot be read.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

// Whether `path` comes within `timeout` and is still there 50 ms later: the
// card's temporary files share their first name, and the photo's lasts only
// the few milliseconds it is read at the start, before the tune's is written.
bool WaitForFileThatStays(const std::string& path, std::chrono::milliseconds timeout);

}  // namespace belvo::testing
