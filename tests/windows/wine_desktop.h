// A desktop of the Wine test's own: a private Xvfb with no window manager, a
// fresh Wine prefix in a scratch directory, and the X tools a person would
// look at the card with.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/card_geometry.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"
#include "windows/screen_pixels.h"

namespace belvo::wine {

using namespace std::chrono_literals;
using testing::Child;
using testing::Ending;
using testing::EnvChanges;
using testing::kScreenHeight;
using testing::kScreenWidth;

struct WindowGeometry {
  unsigned long id = 0;
  std::string title;
  Rect rect;
  bool viewable = false;
  std::string Describe() const;
};

class WineDesktop {
 public:
  // Starts the server, makes the prefix and asks `probe_exe` in it what a
  // program is told; problem() says what failed.
  explicit WineDesktop(const std::string& probe_exe);
  ~WineDesktop();
  WineDesktop(const WineDesktop&) = delete;
  WineDesktop& operator=(const WineDesktop&) = delete;

  const std::string& problem() const { return problem_; }
  const std::string& display() const { return display_; }
  // What a program in the prefix is told: SPI_GETWORKAREA and GetTempPath,
  // the latter as the Unix path of that directory.
  const Rect& work_area() const { return work_area_; }
  const std::string& temp_dir() const { return temp_dir_; }
  // How long making the prefix took, for the log.
  double prefix_seconds() const { return prefix_seconds_; }

  // `wine exe` in the scratch directory; what it prints goes to Log(name).
  std::unique_ptr<Child> Start(const std::string& exe, const std::string& name);
  std::string Log(const std::string& name) const;
  // Ends every program in the prefix, as wineserver -k does.
  void EndAllPrograms();

  // Top-level windows whose title is exactly `title`, mapped or not.
  std::vector<WindowGeometry> WindowsTitled(const std::string& title);
  void Click(int x, int y, int button);
  ScreenPixels& screen() { return *screen_; }

 private:
  std::string Tool(const std::string& name, const std::string& package);
  bool StartServer();
  bool MakePrefix();
  bool ReadProbe(const std::string& probe_exe);
  EnvChanges WineEnvironment() const;

  // The scratch directory: the prefix, HOME, the logs; removed at the end
  // (remove_all removes the prefix's links to / without following them).
  belvo::testing::ScratchDir dir_{"belvo-wine"};
  std::string problem_;
  std::string xvfb_, xdotool_, xwininfo_, wine_, wineboot_, wineserver_;
  std::unique_ptr<Child> server_;
  std::string display_;
  std::unique_ptr<ScreenPixels> screen_;
  Rect work_area_;
  std::string temp_dir_;
  double prefix_seconds_ = 0;
};

}  // namespace belvo::wine
