/*
 * Converts parsed statements to resource items, one at a time in script order. Each file is read,
 * converted by kind and then compared with the catalogue; a failure is recorded as a problem and
 * the next statement still runs. Bitmaps lose their file header, raw data is stored as it is, and
 * an icon file becomes its images plus a group item.
 */
#include "rcembed/src/resource_builder.h"

#include <filesystem>

#include "rcembed/src/asset_checks.h"
#include "rcembed/src/bitmap_file.h"
#include "rcembed/src/icon_file.h"
#include "rcembed/src/icon_split.h"

namespace rcembed {
namespace {

// A type_id of 0 marks a named type, the one case where type_name is filled.
ResourceItem item_for(const RcStatement& statement, std::uint16_t type_id, std::vector<std::uint8_t> data) {
  ResourceItem item;
  item.type_id = type_id;
  if (type_id == 0) item.type_name = statement.custom_type;
  item.name_id = statement.name_id;
  item.name = statement.name;
  item.language = statement.language;
  item.data = std::move(data);
  item.source = statement.file;
  return item;
}

class Builder {
 public:
  Builder(const FileReader& read_file, const std::string& display_dir)
      : read_file_(read_file), display_dir_(display_dir) {}

  BuildResult run(std::span<const RcStatement> statements) {
    for (const RcStatement& statement : statements) add(statement);
    return std::move(result_);
  }

 private:
  void add(const RcStatement& statement) {
    // Set before anything can fail, because problem() attaches it to each message about this
    // statement.
    where_ = display_path(display_dir_, statement.file) + " (" + name_label(statement) + ")";
    std::string error;
    auto file = read_file_(statement.file, error);
    if (!file) return problem("cannot read the file: " + error);

    // Conversion first: it reports a malformed file once, and the catalogue
    // check then only runs on files that parse.
    if (!convert(statement, *file)) return;
    // A difference adds a problem but leaves the converted item in the result.
    for (std::string& difference : check_against_catalogue(name_label(statement), type_label(statement), *file)) {
      problem(std::move(difference));
    }
  }

  bool convert(const RcStatement& statement, const std::vector<std::uint8_t>& file) {
    switch (statement.kind) {
      case RcKind::bitmap: {
        auto dib = strip_bitmap_file_header(file);
        if (!dib) return fail(dib.error);
        result_.items.push_back(item_for(statement, kTypeBitmap, std::move(*dib.value)));
        return true;
      }
      case RcKind::rcdata:
        // The bytes are copied, not moved, because add still needs them for the catalogue check.
        result_.items.push_back(item_for(statement, kTypeRcData, file));
        return true;
      case RcKind::custom:
        result_.items.push_back(item_for(statement, 0, file));
        return true;
      case RcKind::icon:
        return convert_icon(statement, file);
    }
    return false;
  }

  bool convert_icon(const RcStatement& statement, const std::vector<std::uint8_t>& file) {
    auto icon = parse_icon_file(file);
    if (!icon) return fail(icon.error);
    std::size_t count = icon.value->images.size();
    // Tested before any item is added, so a refused icon leaves no partial set. From 65534, two
    // images fit (the last is 65535) and three do not.
    if (next_icon_id_ + count - 1 > 0xFFFF) return fail("too many icon images for 16-bit numbers");

    SplitIcon split = split_icon(*icon.value, static_cast<std::uint16_t>(next_icon_id_));
    for (std::vector<std::uint8_t>& image : split.images) {
      ResourceItem item;
      item.type_id = kTypeIcon;
      // Must follow the numbering split_icon was given above. If the first icon has 3 images they
      // take 1 to 3, and the next icon starts at 4.
      item.name_id = static_cast<std::uint16_t>(next_icon_id_++);
      item.language = statement.language;
      item.data = std::move(image);
      item.source = statement.file;
      result_.items.push_back(std::move(item));
    }
    result_.items.push_back(item_for(statement, kTypeGroupIcon, std::move(split.group_directory)));
    return true;
  }

  void problem(std::string what) { result_.problems.push_back({where_, std::move(what)}); }

  bool fail(std::string what) {
    problem(std::move(what));
    return false;
  }

  const FileReader& read_file_;
  const std::string& display_dir_;
  BuildResult result_;
  std::string where_;
  // Wider than 16 bits, so after 65535 it reaches 65536 and fails the range test instead of
  // wrapping to 0.
  std::size_t next_icon_id_ = 1;  // RT_ICON numbers run on across ICON statements
};

}  // namespace

BuildResult build_resources(std::span<const RcStatement> statements, const FileReader& read_file,
                            const std::string& display_dir) {
  return Builder(read_file, display_dir).run(statements);
}

std::string display_path(const std::string& display_dir, const std::string& file) {
  // Works on the text alone, without touching the disk: "res" and "../a.bmp" give "a.bmp".
  return (std::filesystem::path(display_dir) / file).lexically_normal().generic_string();
}

}  // namespace rcembed
