#include "audio/device_signs.h"

#include <dirent.h>
#include <strings.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace belvo::audio {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

void AddSign(std::string& signs, const std::string& path) {
  struct stat info;
  if (path.empty() || stat(path.c_str(), &info) != 0) return;
  signs += path + ":" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_ctim.tv_sec) + "." +
           std::to_string(info.st_ctim.tv_nsec) + "\n";
}

// PULSE_SERVER's local sockets ("unix:/path" or "/path", among others
// separated by spaces), else the user's server in its runtime directory;
// then PipeWire's.
std::vector<std::string> ServerSockets() {
  std::vector<std::string> sockets;
  std::string servers = Variable("PULSE_SERVER");
  if (servers.empty()) {
    std::string runtime = Variable("PULSE_RUNTIME_PATH");
    if (runtime.empty() && !Variable("XDG_RUNTIME_DIR").empty()) runtime = Variable("XDG_RUNTIME_DIR") + "/pulse";
    if (!runtime.empty()) sockets.push_back(runtime + "/native");
  }
  for (size_t start = 0; start < servers.size();) {
    size_t end = std::min(servers.find(' ', start), servers.size());
    std::string server = servers.substr(start, end - start);
    if (server.rfind("unix:", 0) == 0) server.erase(0, 5);
    if (server.rfind('/', 0) == 0) sockets.push_back(server);
    start = end + 1;
  }
  std::string runtime = Variable("PIPEWIRE_RUNTIME_DIR");
  if (runtime.empty()) runtime = Variable("XDG_RUNTIME_DIR");
  std::string remote = Variable("PIPEWIRE_REMOTE");
  if (remote.empty()) remote = "pipewire-0";
  if (!runtime.empty()) sockets.push_back(remote.front() == '/' ? remote : runtime + "/" + remote);
  return sockets;
}

constexpr const char* kAlsaDevices = "/dev/snd";

// ALSA's playback devices: /dev/snd/pcmC<card>D<device>p.
void AddAlsaSigns(std::string& signs) {
  DIR* dir = opendir(kAlsaDevices);
  if (dir == nullptr) return;
  std::vector<std::string> devices;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.rfind("pcmC", 0) == 0 && name.back() == 'p') devices.push_back(std::string(kAlsaDevices) + "/" + name);
  }
  closedir(dir);
  std::sort(devices.begin(), devices.end());
  for (const std::string& device : devices) AddSign(signs, device);
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The nearest folder that exists on the way to `path`.
std::string NearestFolder(const std::string& path) {
  std::string folder = path;
  while (true) {
    size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos) return ".";
    folder.resize(slash);
    if (folder.empty()) return "/";
    if (IsFolder(folder)) return folder;
  }
}

}  // namespace

std::string SoundDeviceSigns() {
  std::string signs;
  for (const std::string& socket : ServerSockets()) AddSign(signs, socket);
  AddAlsaSigns(signs);
  return signs;
}

bool SignsCoverTheDrivers() {
  std::string asked = Variable("SDL_AUDIODRIVER");
  for (size_t start = 0; start < asked.size();) {
    size_t end = std::min(asked.find(',', start), asked.size());
    std::string name = asked.substr(start, end - start);
    bool known = false;
    for (const char* ours : {"pulseaudio", "pipewire", "alsa"}) known = known || strcasecmp(name.c_str(), ours) == 0;
    if (!known) return false;
    start = end + 1;
  }
  return true;
}

SignWatch::~SignWatch() {
  if (fd_ >= 0) close(fd_);
}

// A name made or moved into a watched folder may be a sign or a folder on
// the way to one; a watched folder that goes away takes its watch with it.
// Either way the caller looks again and arms the watch anew.
bool SignWatch::Arm() {
  if (fd_ >= 0) close(fd_);
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return false;
  std::vector<std::string> places = ServerSockets();
  places.push_back(std::string(kAlsaDevices) + "/pcm");
  for (const std::string& place : places) {
    if (inotify_add_watch(fd_, NearestFolder(place).c_str(), IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF) <
        0) {
      close(fd_);
      fd_ = -1;
      return false;
    }
  }
  return true;
}

void SignWatch::Drain() {
  alignas(inotify_event) char events[4096];
  while (fd_ >= 0 && read(fd_, events, sizeof events) > 0) {
  }
}

}  // namespace belvo::audio
