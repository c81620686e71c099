// assetcheck RES RC: checks the items of the .res file that windres made from
// the resource script RC against the card's catalogue, one line a difference:
//
//   assetcheck: res/image1.bmp (IMAGE1): width is 224, the catalogue says 223
//
// and exits 1 when there is any, so that a broken asset stops the build.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "assetcheck/asset_checks.h"
#include "formats/res_file.h"

namespace fs = std::filesystem;

namespace {

// Paths under the working directory are shown relative to it ("res/image1.bmp").
std::string ShownPath(const fs::path& path) {
  fs::path normal = path.lexically_normal();
  std::error_code error;
  fs::path here = fs::current_path(error);
  if (!error && normal.is_absolute()) {
    fs::path relative = normal.lexically_relative(here);
    if (!relative.empty() && *relative.begin() != "..") return relative.generic_string();
  }
  return normal.generic_string();
}

// For the messages only: the file that each `NAME TYPE "file"` line of the
// script names, by NAME. windres has read the script; this just says where
// an item came from.
std::map<std::string, std::string> AssetFiles(const fs::path& rc) {
  std::map<std::string, std::string> files;
  std::ifstream in(rc);
  for (std::string line; std::getline(in, line);) {
    size_t name_end = line.find_first_of(" \t");
    size_t open = line.find('"');
    size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (line.starts_with("//") || name_end == 0 || close == std::string::npos || name_end > open) continue;
    std::string name = line.substr(0, name_end);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    files[name] = ShownPath(rc.parent_path() / line.substr(open + 1, close - open - 1));
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  // --own-card: a card of one's own, whose tune and kiss the card maker checked.
  const bool own_card = argc == 4 && std::string(argv[1]) == "--own-card";
  if (argc != 3 && !own_card) {
    std::cerr << "usage: assetcheck [--own-card] RESFILE RCFILE\n";
    return 2;
  }
  const fs::path res = fs::absolute(argv[argc - 2]);
  const fs::path rc = fs::absolute(argv[argc - 1]);
  std::ifstream in(res, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    std::cerr << "assetcheck: " << ShownPath(res) << ": cannot be read\n";
    return 1;
  }
  std::string why;
  std::optional<std::vector<belvo::formats::ResItem>> items = belvo::formats::ReadResFile(bytes, &why);
  if (!items) {
    std::cerr << "assetcheck: " << ShownPath(res) << ": not a resource file: " << why << "\n";
    return 1;
  }
  std::vector<assetcheck::Difference> differences = assetcheck::CheckResources(*items, own_card);
  const std::map<std::string, std::string> files = AssetFiles(rc);
  for (const assetcheck::Difference& difference : differences) {
    auto file = files.find(difference.item);
    std::cerr << "assetcheck: " << (file != files.end() ? file->second : ShownPath(rc)) << " (" << difference.item
              << "): " << difference.what << "\n";
  }
  return differences.empty() ? 0 : 1;
}
