#include "audio/device_signs.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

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
// separated by spaces), else the user's server in its runtime directory.
void AddPulseSigns(std::string& signs) {
  std::string servers = Variable("PULSE_SERVER");
  if (servers.empty()) {
    std::string runtime = Variable("PULSE_RUNTIME_PATH");
    if (runtime.empty() && !Variable("XDG_RUNTIME_DIR").empty()) runtime = Variable("XDG_RUNTIME_DIR") + "/pulse";
    if (!runtime.empty()) AddSign(signs, runtime + "/native");
    return;
  }
  for (size_t start = 0; start < servers.size();) {
    size_t end = std::min(servers.find(' ', start), servers.size());
    std::string server = servers.substr(start, end - start);
    if (server.rfind("unix:", 0) == 0) server.erase(0, 5);
    if (server.rfind('/', 0) == 0) AddSign(signs, server);
    start = end + 1;
  }
}

void AddPipeWireSigns(std::string& signs) {
  std::string runtime = Variable("PIPEWIRE_RUNTIME_DIR");
  if (runtime.empty()) runtime = Variable("XDG_RUNTIME_DIR");
  std::string remote = Variable("PIPEWIRE_REMOTE");
  if (remote.empty()) remote = "pipewire-0";
  if (!runtime.empty()) AddSign(signs, remote.front() == '/' ? remote : runtime + "/" + remote);
}

// ALSA's playback devices: /dev/snd/pcmC<card>D<device>p.
void AddAlsaSigns(std::string& signs) {
  DIR* dir = opendir("/dev/snd");
  if (dir == nullptr) return;
  std::vector<std::string> devices;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.rfind("pcmC", 0) == 0 && name.back() == 'p') devices.push_back("/dev/snd/" + name);
  }
  closedir(dir);
  std::sort(devices.begin(), devices.end());
  for (const std::string& device : devices) AddSign(signs, device);
}

}  // namespace

std::string SoundDeviceSigns() {
  std::string signs;
  AddPulseSigns(signs);
  AddPipeWireSigns(signs);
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

}  // namespace belvo::audio
