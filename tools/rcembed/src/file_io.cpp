/*
 * Loads whole files into memory and replaces a file only when its bytes differ. The writer uses
 * the reader for that comparison, then goes through a temporary file and a rename.
 */
#include "rcembed/src/file_io.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace rcembed {

std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "read error";
    return std::nullopt;
  }
  return bytes;
}

bool write_file_if_changed(const std::filesystem::path& path, std::string_view content, std::string& error) {
  std::string ignored;
  // A target that is missing or unreadable counts as changed, so the reason is dropped and the
  // write goes ahead.
  if (auto existing = read_file_bytes(path, ignored)) {
    if (std::string_view(reinterpret_cast<const char*>(existing->data()), existing->size()) == content) return true;
  }
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);

  // Written beside the target and renamed over it, so that an interrupted
  // build never leaves half a source behind.
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    // The stream lives in its own block so that it is closed before the rename.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot create " + temporary.string() + ": " + std::strerror(errno);
      return false;
    }
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Flushing pushes buffered bytes out while a failure can still be reported and the old target
    // is still in place.
    if (!out.flush()) {
      error = "cannot write " + temporary.string();
      return false;
    }
  }
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    // The message has to be built before the removal, which reuses ec and overwrites the rename's
    // error.
    error = "cannot replace " + path.string() + ": " + ec.message();
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace rcembed
