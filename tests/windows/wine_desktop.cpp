/*
 * Runs a private X display and a Wine prefix, and drives the X tools that find windows and click
 * in them. The constructor goes in a fixed order: tools, server, prefix, probe, because each step
 * uses what the one before it made. A failing step leaves its reason in problem_ and the steps
 * after it are skipped. Wine commands share display_ and the scratch directory through
 * WineEnvironment, while the X tools need the display alone. The destructor takes things down in
 * the opposite order, programs before the display they draw on.
 */
#include "windows/wine_desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace belvo::wine {

using testing::FindTool;
using testing::RunTool;
using testing::ToolResult;

namespace {

// The casts to unsigned char matter: isspace is undefined for a negative char. Text that is all
// blanks comes back empty.
std::string Trim(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  return text.substr(start);
}

// The number after `label` on the line that has it in xwininfo's output.
std::optional<int> Field(const std::string& text, const std::string& label) {
  size_t at = text.find(label);
  if (at == std::string::npos) return std::nullopt;
  // >> skips the blanks after the label and stops at the first character that is no digit, so
  // "Width: 312" followed by a newline gives 312.
  std::istringstream rest(text.substr(at + label.size()));
  int value = 0;
  if (!(rest >> value)) return std::nullopt;
  return value;
}

// The line Xvfb writes to the -displayfd descriptor once it takes
// connections: its display number.
std::string ReadDisplayNumber(int fd, std::chrono::milliseconds timeout) {
  std::string text;
  // Fixed once, so that several short reads share one timeout instead of each starting it anew.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (text.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A negative timeout would make poll wait for ever.
    if (left.count() <= 0) break;
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[64];
    ssize_t got = read(fd, buffer, sizeof buffer);
    // 0 is the end of the pipe: every write end is closed, as when Xvfb exits early, and waiting
    // longer would bring nothing.
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  // "99\n" becomes "99"; if nothing came the result is empty, which StartServer takes as a
  // failure.
  return Trim(text);
}

}  // namespace

// Gives, for example, "Belvo" 120x90+5+7 mapped. A value that xwininfo did not give shows as -1.
std::string WindowGeometry::Describe() const {
  std::ostringstream text;
  text << "\"" << title << "\" " << rect.width << "x" << rect.height << "+" << rect.x << "+" << rect.y
       << (viewable ? " mapped" : " unmapped");
  return text.str();
}

WineDesktop::WineDesktop(const std::string& probe_exe) {
  if (dir_.path().empty()) {
    problem_ = "cannot make a scratch directory";
    return;
  }
  xvfb_ = Tool("Xvfb", "xvfb");
  xdotool_ = Tool("xdotool", "xdotool");
  xwininfo_ = Tool("xwininfo", "x11-utils");
  wine_ = Tool("wine", "wine and wine32:i386");
  wineboot_ = Tool("wineboot", "wine");
  wineserver_ = Tool("wineserver", "wine");
  // Checked only after all six lookups, so that one message names every missing tool.
  if (!problem_.empty()) return;
  if (!StartServer()) return;
  // Times MakePrefix alone; prefix_seconds_ stays 0 if that fails.
  auto start = std::chrono::steady_clock::now();
  if (!MakePrefix()) return;
  prefix_seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ReadProbe(probe_exe);
}

// Programs end while their display is still there, then the connection closes, then the server
// goes. An empty display_ means that no Wine command has run. dir_ is the first member and so is
// destroyed last, after everything that writes into it.
WineDesktop::~WineDesktop() {
  if (!display_.empty()) EndAllPrograms();
  screen_.reset();
  server_.reset();
}

// Appends to problem_ rather than replacing it, which lets the constructor collect several missing
// tools.
std::string WineDesktop::Tool(const std::string& name, const std::string& package) {
  std::string path = FindTool(name);
  if (path.empty())
    problem_ += "the machine lacks " + name + " (Debian: " + package + "; scripts/install-deps installs it). ";
  return path;
}

bool WineDesktop::StartServer() {
  int fds[2];
  // O_CLOEXEC keeps the two ends from leaking into programs started later. Xvfb must get the write
  // end as its descriptor 3, the number given to -displayfd.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    problem_ = "no pipe for Xvfb's display number";
    return false;
  }
  // With -displayfd Xvfb picks a free display number itself, so it does not collide with servers
  // already running.
  server_ = std::make_unique<Child>(
      std::vector<std::string>{xvfb_, "-displayfd", "3", "-screen", "0",
                               std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24", "-nolisten",
                               "tcp"},
      EnvChanges{}, "", dir_.File("xvfb.log"), fds[1]);
  // While this process held its own copy of the write end, the read could not see the pipe end if
  // Xvfb died.
  close(fds[1]);
  std::string number = ReadDisplayNumber(fds[0], 20s);
  close(fds[0]);
  if (number.empty()) {
    problem_ = "Xvfb gave no display number within 20 s: " + belvo::testing::ReadFile(dir_.File("xvfb.log"));
    return false;
  }
  display_ = ":" + number;
  screen_ = std::make_unique<ScreenPixels>(display_);
  if (!screen_->ok()) problem_ = "cannot open the display " + display_ + " that Xvfb announced";
  // problem_ was empty on entry, so this is true just when the display opened.
  return problem_.empty();
}

// WINEPREFIX decides which wineserver a command talks to, so every Wine command has to use this
// environment to reach the same prefix. Call it after StartServer has set display_.
EnvChanges WineDesktop::WineEnvironment() const {
  return EnvChanges{
      {"DISPLAY", display_},
      {"HOME", dir_.File("home")},  // the prefix links its folders to HOME's: keep them in the scratch
      {"WINEPREFIX", dir_.File("prefix")},
      {"WINEDEBUG", "-all"},
      // No Mono or Gecko prompts, and no menu entries written for the prefix.
      {"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"},
  };
}

bool WineDesktop::MakePrefix() {
  std::filesystem::create_directories(dir_.File("home"));
  EnvChanges env = WineEnvironment();
  ToolResult boot = RunTool({wineboot_, "-i"}, env, 240s);
  if (boot.status != 0) {
    problem_ = "wineboot -i ended with " + std::to_string(boot.status) + ": " + boot.output + boot.errors;
    return false;
  }
  // Waits until the prefix's wineserver has exited, so that the processes wineboot started are
  // done and the registry is on disk.
  ToolResult settle = RunTool({wineserver_, "-w"}, env, 120s);
  if (settle.status != 0) {
    problem_ = "wineserver -w ended with " + std::to_string(settle.status) + ": " + settle.output + settle.errors;
    return false;
  }
  // With no window manager, Wine waits two seconds for one to withdraw each
  // window it hides; unmanaged windows are placed and removed directly.
  ToolResult managed = RunTool(
      {wine_, "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/t", "REG_SZ", "/d", "N", "/f"}, env,
      120s);
  if (managed.status != 0) {
    problem_ = "wine reg add (X11 Driver Managed=N) ended with " + std::to_string(managed.status) + ": " +
               managed.output + managed.errors;
    return false;
  }
  return true;
}

bool WineDesktop::ReadProbe(const std::string& probe_exe) {
  ToolResult probe = RunTool({wine_, probe_exe}, WineEnvironment(), 120s);
  std::istringstream lines(probe.output);
  bool have_work_area = false;
  // A line ending in \r\n still carries its \r here; >> and Trim both drop it.
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (name == "workarea") {
      int left = 0, top = 0, right = 0, bottom = 0;
      have_work_area = static_cast<bool>(words >> left >> top >> right >> bottom);
      // Edges become a size: "workarea 10 20 110 220" gives x 10, y 20, width 100, height 200.
      work_area_ = Rect{left, top, right - left, bottom - top};
    } else if (name == "temp") {
      // C:\users\...\Temp\ is dosdevices/c:/users/.../Temp, Wine's own mapping.
      std::string windows_path = Trim(line.substr(line.find("temp") + 4));
      // Only a path with a drive letter can be mapped. Any other leaves temp_dir_ as it was, and
      // an empty one is reported below.
      if (windows_path.size() < 3 || windows_path[1] != ':') continue;
      std::string unix_path = dir_.File("prefix") + "/dosdevices/" +
                              static_cast<char>(std::tolower(static_cast<unsigned char>(windows_path[0]))) + ":";
      for (char c : windows_path.substr(2)) unix_path += c == '\\' ? '/' : c;
      while (unix_path.back() == '/') unix_path.pop_back();
      temp_dir_ = unix_path;
    }
  }
  if (probe.status != 0 || !have_work_area || temp_dir_.empty())
    problem_ = "the probe " + probe_exe + " ended with " + std::to_string(probe.status) +
               " and printed: " + probe.output + probe.errors;
  return problem_.empty();
}

// The caller owns the Child. Log(name) reads the same path, so runs that should keep separate logs
// need separate names. The -1 stands where StartServer passes its pipe: there is no descriptor to
// hand over.
std::unique_ptr<Child> WineDesktop::Start(const std::string& exe, const std::string& name) {
  std::string log = dir_.File(name + ".log");
  std::filesystem::remove(log);  // what this run prints, not an earlier one's
  return std::make_unique<Child>(std::vector<std::string>{wine_, exe}, WineEnvironment(), log, log, -1, dir_.path());
}

std::string WineDesktop::Log(const std::string& name) const {
  return belvo::testing::ReadFile(dir_.File(name + ".log"));
}

// WINEPREFIX picks the server to kill, so Wine programs in other prefixes go on running.
void WineDesktop::EndAllPrograms() { RunTool({wineserver_, "-k"}, WineEnvironment(), 60s); }

std::vector<WindowGeometry> WineDesktop::WindowsTitled(const std::string& title) {
  std::vector<WindowGeometry> windows;
  EnvChanges env{{"DISPLAY", display_}};
  // xdotool matches without regard to case: the exact title is checked below.
  ToolResult search = RunTool({xdotool_, "search", "--name", "^" + title + "$"}, env, 20s);
  std::istringstream ids(search.output);
  for (unsigned long id = 0; ids >> id;) {
    ToolResult info = RunTool({xwininfo_, "-id", std::to_string(id)}, env, 20s);
    if (info.status != 0) continue;  // gone between the two calls
    WindowGeometry window;
    window.id = id;
    size_t open = info.output.find('"');
    // The closing quote is the one before the line's end, so quotes within a title stay part of
    // it. If there was no opening quote, open + 1 wraps to 0 and the check below leaves the title
    // empty.
    size_t close = info.output.find("\"\n", open + 1);
    if (open != std::string::npos && close != std::string::npos)
      window.title = info.output.substr(open + 1, close - open - 1);
    // xwininfo prints relative positions too; the absolute ones are screen coordinates, as Click
    // takes them.
    window.rect.x = Field(info.output, "Absolute upper-left X:").value_or(-1);
    window.rect.y = Field(info.output, "Absolute upper-left Y:").value_or(-1);
    window.rect.width = Field(info.output, "Width:").value_or(-1);
    window.rect.height = Field(info.output, "Height:").value_or(-1);
    window.viewable = info.output.find("Map State: IsViewable") != std::string::npos;
    if (window.title == title) windows.push_back(window);
  }
  return windows;
}

// One xdotool run does it all: the pointer moves, 50 ms pass, then the button is pressed and
// released. x and y are screen coordinates; button 1 is the left one.
void WineDesktop::Click(int x, int y, int button) {
  RunTool(
      {xdotool_, "mousemove", std::to_string(x), std::to_string(y), "sleep", "0.05", "click", std::to_string(button)},
      EnvChanges{{"DISPLAY", display_}}, 20s);
}

}  // namespace belvo::wine
