/*
 * Scans the resource text line by line and keeps the last acceptable Xft.dpi; a malformed or
 * out-of-range line leaves an earlier value standing.
 */
#include "display/x11/x11_resource_dpi.h"

#include <charconv>
#include <cmath>

namespace belvo::x11 {
namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<int> XftDpi(std::string_view resources) {
  std::optional<int> dpi;
  while (!resources.empty()) {
    size_t end = resources.find('\n');
    std::string_view line = resources.substr(0, end);
    // The last line may lack its newline: the rest is then consumed whole, which ends the loop.
    resources.remove_prefix(end == std::string_view::npos ? resources.size() : end + 1);
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || Trimmed(line.substr(0, colon)) != "Xft.dpi") continue;
    std::string_view value = Trimmed(line.substr(colon + 1));
    double number = 0;
    auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The whole value must be a number: "96.5" passes and rounds to 97, "96 dpi" is skipped.
    if (error != std::errc() || rest != value.data() + value.size()) continue;
    if (number >= 24 && number <= 960) dpi = static_cast<int>(std::lround(number));
  }
  return dpi;
}

}  // namespace belvo::x11
