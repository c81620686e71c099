/*
 * Probes a fixed list of file names in system and per-user directories and reports the first file
 * whose header marks it as a SoundFont. SoundFontPlacesFromEnvironment turns environment variables
 * into an ordered list of directories without duplicates, and FindSoundFont walks that list,
 * opening candidates until one passes IsSoundFont. The places tried are returned even on failure,
 * so a caller can name them.
 */
#include "audio/midi/sound_font.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace belvo::midi {
namespace {

constexpr const char* kNames[] = {"FluidR3_GM", "TimGM6mb", "default-GM"};
constexpr const char* kExtensions[] = {".sf2", ".sf3"};

// Only a regular file counts. The open does not wait (a pipe with no writer
// would hold the card's thread for good, a device may never answer), and
// nothing is read before fstat has seen a regular file.
bool IsSoundFont(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  char head[12] = {};
  // The checks stop at the first that fails, so pread runs only once fstat has seen a regular
  // file. A file shorter than 12 bytes gives a short read and is refused before its bytes are
  // compared.
  bool sound_font = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                    pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
                    std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "sfbk", 4) == 0;
  close(fd);
  return sound_font;
}

std::string Variable(const char* name, const char* otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : otherwise;
}

void AddOnce(std::vector<std::string>& list, std::string directory) {
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  // A repeated directory keeps its earlier place in the search order: the default /usr/share in
  // XDG_DATA_DIRS adds nothing to the two paths listed first.
  if (std::find(list.begin(), list.end(), directory) == list.end()) list.push_back(std::move(directory));
}

// The base directory's two places; relative paths are ignored, as the XDG rules ask.
void AddDataDirectory(std::vector<std::string>& list, std::string_view base) {
  if (base.empty() || base.front() != '/') return;
  std::string root(base);
  if (root.back() != '/') root += '/';
  AddOnce(list, root + "sounds/sf2");
  AddOnce(list, root + "soundfonts");
}

}  // namespace

SoundFontPlaces SoundFontPlacesFromEnvironment() {
  SoundFontPlaces places;
  if (const char* chosen = std::getenv("BELVO_SOUNDFONT")) places.chosen = chosen;
  places.directories = {"/usr/share/sounds/sf2", "/usr/share/soundfonts"};
  const char* home = std::getenv("HOME");
  std::string data_home = Variable("XDG_DATA_HOME", "");
  if (data_home.empty() && home != nullptr && *home == '/') data_home = std::string(home) + "/.local/share";
  AddDataDirectory(places.directories, data_home);
  std::string dirs = Variable("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
  // min turns npos into the length, which ends the loop after the last piece: "/a:/b" (5
  // characters) gives 0 to 2, then 3 to 5, and start becomes 6.
  for (size_t start = 0; start <= dirs.size();) {
    size_t colon = std::min(dirs.find(':', start), dirs.size());
    AddDataDirectory(places.directories, std::string_view(dirs).substr(start, colon - start));
    start = colon + 1;
  }
  return places;
}

SoundFontSearch FindSoundFont(const SoundFontPlaces& places) {
  SoundFontSearch search;
  if (places.chosen) {
    search.looked_in = {*places.chosen};
    if (IsSoundFont(*places.chosen)) search.found = *places.chosen;
    return search;
  }
  search.looked_in = places.directories;
  // The name is the outer loop, so a preferred font in the last directory wins over a lesser one
  // in the first.
  for (const char* name : kNames) {
    for (const std::string& directory : places.directories) {
      for (const char* extension : kExtensions) {
        std::string path = directory + "/" + name + extension;
        if (IsSoundFont(path)) {
          search.found = std::move(path);
          return search;
        }
      }
    }
  }
  return search;
}

}  // namespace belvo::midi
