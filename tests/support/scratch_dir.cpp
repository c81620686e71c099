/*
 * Makes and removes a test's directory, and reads, writes and waits for files.
 */
#include "support/scratch_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace belvo::testing {

ScratchDir::ScratchDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place, so pattern is the real path only after it succeeds.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // With an error_code, remove_all does not throw a file error out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

bool WaitForFileThatStays(const std::string& path, std::chrono::milliseconds timeout) {
  using namespace std::chrono_literals;
  for (auto deadline = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(5ms);
    if (!std::filesystem::exists(path)) continue;
    // A file gone at the second look counts as not come, and the polling goes on until the
    // deadline.
    std::this_thread::sleep_for(50ms);
    if (std::filesystem::exists(path)) return true;
  }
  return false;
}

}  // namespace belvo::testing
