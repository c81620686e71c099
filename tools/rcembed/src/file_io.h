// Reading inputs and writing the generated source without needless rewrites.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rcembed {

std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path, std::string& error);

// Leaves the file (and its timestamp) alone when it already holds `content`,
// so that an unchanged rc does not make the build recompile the generated
// source. Returns false and says why in `error` on failure.
bool write_file_if_changed(const std::filesystem::path& path, std::string_view content, std::string& error);

}  // namespace rcembed
