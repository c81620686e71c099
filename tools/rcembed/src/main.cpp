// rcembed RCFILE OUTPUT.cpp: embeds the resources of an rc file into a C++
// source for the Linux build, after checking every asset against the card's
// catalogue. rcembed --check RCFILE only checks.
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "rcembed/src/file_io.h"
#include "rcembed/src/problem.h"
#include "rcembed/src/rc_parser.h"
#include "rcembed/src/resource_builder.h"
#include "rcembed/src/source_writer.h"

namespace fs = std::filesystem;

namespace {

int usage() {
  std::cerr << "usage: rcembed RCFILE OUTPUT.cpp\n"
               "       rcembed --check RCFILE\n";
  return 2;
}

// Messages name files relative to the working directory when they lie under
// it ("res/image1.bmp"), however the rc path was given.
std::string shown_path(const fs::path& path) {
  fs::path normal = path.lexically_normal();
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (!ec && normal.is_absolute()) {
    fs::path relative = normal.lexically_relative(cwd);
    if (!relative.empty() && *relative.begin() != "..") return relative.generic_string();
  }
  return normal.generic_string();
}

int report(const std::vector<rcembed::Problem>& problems) {
  for (const rcembed::Problem& problem : problems) std::cerr << rcembed::format_problem(problem) << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  bool check_only = !args.empty() && args[0] == "--check";
  if (check_only ? args.size() != 2 : args.size() != 2 || args[0].starts_with("-")) return usage();

  const fs::path rc_path(args[check_only ? 1 : 0]);
  const std::string rc_shown = shown_path(rc_path);

  std::string error;
  auto rc_bytes = rcembed::read_file_bytes(rc_path, error);
  if (!rc_bytes) return report({{rc_shown, "cannot read the file: " + error}});

  rcembed::RcScript script =
      rcembed::parse_rc(std::string_view(reinterpret_cast<const char*>(rc_bytes->data()), rc_bytes->size()));
  if (!script.errors.empty()) {
    std::vector<rcembed::Problem> problems;
    for (const rcembed::RcError& e : script.errors)
      problems.push_back({rc_shown + ":" + std::to_string(e.line), e.message});
    return report(problems);
  }

  const fs::path rc_dir = rc_path.parent_path();
  rcembed::FileReader read_asset = [&](const std::string& file, std::string& why) {
    return rcembed::read_file_bytes(rc_dir / file, why);
  };
  rcembed::BuildResult built =
      rcembed::build_resources(script.statements, read_asset, fs::path(rc_shown).parent_path().generic_string());
  if (!built.problems.empty()) return report(built.problems);
  if (check_only) return 0;

  const fs::path output(args[1]);
  std::string source = rcembed::write_resource_source(built.items, rc_shown);
  if (!rcembed::write_file_if_changed(output, source, error)) return report({{shown_path(output), error}});
  return 0;
}
