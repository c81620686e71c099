// Turns the statements of an rc script into resource items, reading each
// named file, converting it the way windres stores it and checking it
// against the catalogue.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rcembed/src/problem.h"
#include "rcembed/src/rc_parser.h"
#include "rcembed/src/resource_item.h"

namespace rcembed {

// Reads a file named in the rc (a path relative to the rc's directory); on
// failure returns nothing and says why in `error`.
using FileReader = std::function<std::optional<std::vector<std::uint8_t>>(const std::string& file, std::string& error)>;

struct BuildResult {
  std::vector<ResourceItem> items;
  std::vector<Problem> problems;  // the items are not to be written if any
};

// `display_dir` is how messages name the rc's directory ("res"), so that a
// problem reads "res/image1.bmp (IMAGE1): ...".
BuildResult build_resources(std::span<const RcStatement> statements, const FileReader& read_file,
                            const std::string& display_dir);

// How messages name a file of the rc: display_dir/file, normalised.
std::string display_path(const std::string& display_dir, const std::string& file);

}  // namespace rcembed
