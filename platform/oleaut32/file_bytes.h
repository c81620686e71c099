// Reading a whole file into memory, so nothing stays open afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace belvo::oleaut32 {

// Files larger than this are not pictures we would decode.
inline constexpr size_t kMaxFileBytes = size_t{128} << 20;

enum class FileResult { kOk, kNotFound, kDenied, kNotAFile, kTooLarge, kReadError, kOutOfMemory };

FileResult ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);

}  // namespace belvo::oleaut32
