// Where the sequencer finds its SoundFont: the places distributions and
// users keep one, the names in their order of preference, and the one line
// said when there is none or FluidSynth refuses it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "audio/midi/sound_font.h"

namespace {

using belvo::midi::FindSoundFont;
using belvo::midi::SoundFontPlaces;
using belvo::testing::ScratchDir;

// The explicit length of 12 is needed because the size field holds zero bytes, at which a plain C
// string would end. It covers the RIFF tag, four bytes of size and the sfbk form type.
const std::string kSoundFontHead = std::string("RIFF\x10\0\0\0sfbk", 12) + "LIST";

// Sets environment variables for one test and puts them back after.
class Environment {
 public:
  void Set(const char* name, const char* value) {
    // Just the first change of a name saves the old value. A second Set of the same name would
    // otherwise save the test's own value and restore that.
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      // The text is copied before the environment changes, as the pointer from getenv may not
      // outlive setenv. No value records that the variable was unset, which differs from set but
      // empty.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    // A null value removes the variable, so a test can ask for the unset case whatever the machine
    // running it has set.
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~Environment() {
    for (auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(SoundFontSearch, FindsTheFirstNameInAnyPlace) {
  struct Case {
    const char* what;
    std::vector<std::string> files;  // under the scratch directory; "!" first: not a SoundFont, "|": a pipe
    std::string expected;            // "": none found
  };
  // The name counts before the place: FluidR3_GM in the last directory beats TimGM6mb in the
  // first. The order of directories decides between files of the same name, and the .sf2 ending
  // comes before .sf3. Names are matched with their case.
  const Case cases[] = {
      {"nothing anywhere", {}, ""},
      {"Debian's place", {"debian/TimGM6mb.sf2"}, "debian/TimGM6mb.sf2"},
      {"Fedora's and Arch's place", {"fedora/default-GM.sf2"}, "fedora/default-GM.sf2"},
      {"only in the user's data", {"home/soundfonts/TimGM6mb.sf3"}, "home/soundfonts/TimGM6mb.sf3"},
      {"FluidR3_GM anywhere before TimGM6mb",
       {"debian/TimGM6mb.sf2", "home/soundfonts/FluidR3_GM.sf3"},
       "home/soundfonts/FluidR3_GM.sf3"},
      {"the first place with the name", {"fedora/TimGM6mb.sf2", "debian/TimGM6mb.sf2"}, "debian/TimGM6mb.sf2"},
      {".sf2 before .sf3", {"debian/TimGM6mb.sf3", "debian/TimGM6mb.sf2"}, "debian/TimGM6mb.sf2"},
      {"a file of the name that is no SoundFont",
       {"!debian/FluidR3_GM.sf2", "fedora/TimGM6mb.sf2"},
       "fedora/TimGM6mb.sf2"},
      {"a pipe of the name is passed over without waiting on it",
       {"|home/soundfonts/FluidR3_GM.sf2", "fedora/TimGM6mb.sf2"},
       "fedora/TimGM6mb.sf2"},
      {"other names are not ours", {"debian/Piano.sf2", "debian/timgm6mb.sf2"}, ""},
  };
  for (const Case& c : cases) {
    ScratchDir dir("belvo-soundfonts");
    SoundFontPlaces places;
    for (const char* place : {"debian", "fedora", "home/soundfonts"}) {
      // The order of pushing is the order of preference the cases rely on: debian, fedora, then
      // the user's directory.
      places.directories.push_back(dir.File(place));
      std::filesystem::create_directories(dir.File(place));
    }
    // Taken by value because the leading mark is cut off below, and the case table is const.
    for (std::string file : c.files) {
      if (file.front() == '|') {
        // Opening a pipe for reading blocks until someone writes to it. Nobody does here, so a
        // search that simply opened the file would hang the test.
        ASSERT_EQ(mkfifo(dir.File(file.substr(1)).c_str(), 0600), 0) << c.what;
        continue;
      }
      bool real = file.front() != '!';
      if (!real) file.erase(0, 1);
      // A file marked "!" gets a RIFF head without the sfbk type, so its name fits but its content
      // does not, and the search has to go on to the next candidate.
      belvo::testing::WriteFile(dir.File(file), real ? kSoundFontHead : "RIFF\x10\0\0\0WAVEfmt ");
    }
    belvo::midi::SoundFontSearch search = FindSoundFont(places);
    EXPECT_EQ(search.found.value_or(""), c.expected.empty() ? "" : dir.File(c.expected)) << c.what;
    // The list of places is complete even when the file turned up in the first of them.
    EXPECT_EQ(search.looked_in, places.directories) << c.what;
  }
}

TEST(SoundFontSearch, TheChosenFileIsTheOnlyOneTried) {
  ScratchDir dir("belvo-soundfonts");
  // This file has a name the search knows and lies in the one directory listed, so it would be
  // found if the search went on past the chosen file.
  belvo::testing::WriteFile(dir.File("TimGM6mb.sf2"), kSoundFontHead);
  belvo::testing::WriteFile(dir.File("mine.sf2"), kSoundFontHead);
  SoundFontPlaces places{dir.File("mine.sf2"), {dir.path()}};
  EXPECT_EQ(FindSoundFont(places).found, dir.File("mine.sf2"));
  places.chosen = dir.File("gone.sf2");
  EXPECT_EQ(FindSoundFont(places).found, std::nullopt);
  // When a file is chosen, what was looked in is that file's path and not the directories.
  EXPECT_EQ(FindSoundFont(places).looked_in, std::vector<std::string>{dir.File("gone.sf2")});
  // Neither a pipe nor a device is a SoundFont, and looking does not wait on them.
  ASSERT_EQ(mkfifo(dir.File("pipe.sf2").c_str(), 0600), 0);
  // A pipe would block on opening, /dev/zero gives zero bytes without end, and the last is a
  // directory: three things that exist under the chosen path but are not regular files.
  for (const std::string& odd : {dir.File("pipe.sf2"), std::string("/dev/zero"), dir.path()}) {
    places.chosen = odd;
    EXPECT_EQ(FindSoundFont(places).found, std::nullopt) << odd;
  }
}

TEST(SoundFontSearch, PlacesFromTheEnvironment) {
  struct Case {
    const char* what;
    const char* home;
    const char* data_home;
    const char* data_dirs;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> system = {"/usr/share/sounds/sf2", "/usr/share/soundfonts"};
  // Puts the expected extra places after the two system ones, which come first in each case.
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = system;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // In the second case /data/ loses its trailing slash, the empty entry and "rel" are dropped, and
  // /usr/share adds nothing because its two directories are already listed. In the third there is
  // no home and the empty XDG_DATA_HOME counts as unset, so no user's place appears.
  const Case cases[] = {
      {"the defaults", "/home/ann", nullptr, nullptr,
       with({"/home/ann/.local/share/sounds/sf2", "/home/ann/.local/share/soundfonts", "/usr/local/share/sounds/sf2",
             "/usr/local/share/soundfonts"})},
      {"set, empty entries and relative paths ignored, no repeats", "/home/ann", "/data/", "/opt/share::rel:/usr/share",
       with({"/data/sounds/sf2", "/data/soundfonts", "/opt/share/sounds/sf2", "/opt/share/soundfonts"})},
      {"empty means the default", nullptr, "", "",
       with({"/usr/local/share/sounds/sf2", "/usr/local/share/soundfonts"})},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so the variables are back as they were before the next case sets
    // its own.
    Environment env;
    // Cleared first, or a SoundFont set on the machine running the tests would show up as the
    // chosen one.
    env.Set("BELVO_SOUNDFONT", nullptr);
    env.Set("HOME", c.home);
    env.Set("XDG_DATA_HOME", c.data_home);
    env.Set("XDG_DATA_DIRS", c.data_dirs);
    SoundFontPlaces places = belvo::midi::SoundFontPlacesFromEnvironment();
    EXPECT_EQ(places.chosen, std::nullopt) << c.what;
    EXPECT_EQ(places.directories, c.expected) << c.what;
  }
  Environment env;
  env.Set("BELVO_SOUNDFONT", "/x/y.sf2");
  EXPECT_EQ(belvo::midi::SoundFontPlacesFromEnvironment().chosen, "/x/y.sf2");
}

}  // namespace
