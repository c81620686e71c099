#include "winmm/mci_sequencer.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "user32/delayed_posts.h"
#include "core/display.h"
#include "audio/midi/midi_song.h"
#include "audio/midi/tune_sound.h"
#include "audio/notices.h"
#include "audio/output.h"
#include "formats/smf.h"
#include "core/trace.h"

namespace belvo::winmm {
namespace {

using midi::MidiSong;
using midi::NoTuneSound;
using midi::TempoMap;
using midi::TuneSound;

constexpr DWORD_PTR kOpenFlags = MCI_NOTIFY | MCI_WAIT | MCI_OPEN_ELEMENT | MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID;
constexpr DWORD_PTR kPlayFlags = MCI_NOTIFY | MCI_FROM | MCI_TO;
constexpr DWORD_PTR kCloseFlags = MCI_NOTIFY | MCI_WAIT;
constexpr off_t kLargestFile = 64 << 20;  // far beyond any tune; keeps a stray file from filling memory

struct PendingNotify {
  HWND window = nullptr;
  user32::DelayedPostId post = 0;
};

struct Device {
  MCIDEVICEID id = 0;
  std::shared_ptr<const MidiSong> song;
  std::unique_ptr<TuneSound> sound;
  // The latest play, on the display's clock.
  bool played = false;
  uint64_t from_tick = 0;
  uint64_t to_tick = 0;
  int64_t start_ms = 0;
  int64_t end_ms = 0;
  std::optional<PendingNotify> pending;
  // The moment the device's latest success notification was posted (-1:
  // none yet), written on the card's thread as it is posted.
  std::shared_ptr<std::atomic<int64_t>> notified_ms = std::make_shared<std::atomic<int64_t>>(-1);
};

struct Devices {
  std::mutex lock;
  std::map<MCIDEVICEID, std::unique_ptr<Device>> open;
  MCIDEVICEID next_id = 1;
  // Whose play the "midi" slot holds, and on which output.
  MCIDEVICEID slot_owner = 0;
  audio::Output* slot_output = nullptr;
};

// Never destroyed: a device left open at exit keeps its sound to the end.
Devices& TheDevices() {
  static auto* devices = new Devices();
  return *devices;
}

void TraceNotify(HWND window, WPARAM code, MCIDEVICEID id) {
  trace::Event("mcinotify")
      .Int("hwnd", static_cast<int64_t>(reinterpret_cast<uintptr_t>(window)))
      .Uint("code", code)
      .Uint("device", id);
}

void NotifyNow(HWND window, WPARAM code, MCIDEVICEID id) {
  TraceNotify(window, code, id);
  PostMessageA(window, MM_MCINOTIFY, code, static_cast<LPARAM>(id));
}

// The pending notification, if it has not been posted yet, is told `code` instead.
void EndPending(Device& device, WPARAM code) {
  if (!device.pending) return;
  PendingNotify pending = *device.pending;
  device.pending.reset();
  if (user32::CancelDelayedPost(pending.post)) NotifyNow(pending.window, code, device.id);
}

// Which device an open names. With MCI_OPEN_TYPE the type given does, as a
// number with MCI_OPEN_TYPE_ID or else as a name. Without it the element's
// extension does, as on Windows: a number alone is not looked at.
MCIERROR CheckSequencerType(DWORD_PTR flags, const MCI_OPEN_PARMSA& parameters) {
  LPCSTR type = parameters.lpstrDeviceType;
  if (flags & MCI_OPEN_TYPE) {
    bool sequencer = (flags & MCI_OPEN_TYPE_ID)
                         ? LOWORD(type) == MCI_DEVTYPE_SEQUENCER
                         : type != nullptr && !IS_INTRESOURCE(type) && strcasecmp(type, "sequencer") == 0;
    return sequencer ? 0 : MCIERR_INVALID_DEVICE_NAME;
  }
  if (!(flags & MCI_OPEN_ELEMENT) || parameters.lpstrElementName == nullptr) return MCIERR_MISSING_PARAMETER;
  std::string name = parameters.lpstrElementName;
  size_t slash = name.rfind('/');
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return MCIERR_EXTENSION_NOT_FOUND;
  std::string extension = name.substr(dot + 1);
  for (const char* midi : {"mid", "midi", "rmi"})
    if (strcasecmp(extension.c_str(), midi) == 0) return 0;
  return MCIERR_EXTENSION_NOT_FOUND;
}

MCIERROR ReadWholeFile(const char* path, std::vector<uint8_t>& bytes) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return MCIERR_FILE_NOT_FOUND;
  struct stat info;
  MCIERROR result = 0;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kLargestFile) {
    result = MCIERR_INVALID_FILE;
  } else {
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
      ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (got != bytes.size()) result = MCIERR_INVALID_FILE;
  }
  close(fd);
  return result;
}

// Where the latest play has got to at `now`.
uint32_t CurrentPosition(const Device& device, int64_t now) {
  if (!device.played) return 0;
  if (now >= device.end_ms) return device.song->PositionAt(device.to_tick);
  const TempoMap& tempo = device.song->tempo();
  TempoMap::Exact elapsed = TempoMap::Exact(std::max<int64_t>(now - device.start_ms, 0)) * 1000 * tempo.scale();
  uint64_t tick = std::min(tempo.TickAt(tempo.TimeAt(device.from_tick) + elapsed), device.to_tick);
  return device.song->PositionAt(tick);
}

}  // namespace

MCIERROR OpenSequencer(DWORD_PTR flags, MCI_OPEN_PARMSA* parameters, MCIDEVICEID& opened) {
  opened = 0;
  if (parameters == nullptr) return MCIERR_NULL_PARAMETER_BLOCK;
  if (flags & ~kOpenFlags) return MCIERR_UNSUPPORTED_FUNCTION;  // aliases, sharing, element ids
  if (MCIERROR type = CheckSequencerType(flags, *parameters)) return type;
  if (!(flags & MCI_OPEN_ELEMENT) || parameters->lpstrElementName == nullptr) return MCIERR_MISSING_PARAMETER;

  audio::Output* output = audio::CurrentOutput();
  if (output == nullptr || !output->Audible()) return MCIERR_SEQ_NOMIDIPRESENT;  // as without a MIDI device
  std::vector<uint8_t> bytes;
  if (MCIERROR read = ReadWholeFile(parameters->lpstrElementName, bytes)) return read;
  formats::SmfParse parsed = formats::ParseSmf(bytes);
  if (!parsed.file) return MCIERR_INVALID_FILE;
  auto device = std::make_unique<Device>();
  device->song = std::make_shared<const MidiSong>(std::move(*parsed.file));
  NoTuneSound why;
  device->sound = midi::MakeTuneSound(device->song, why);
  if (!device->sound) {
    audio::TellOnce(why.problem, why.line);
    return MCIERR_SEQ_NOMIDIPRESENT;  // as without a MIDI device
  }
  Devices& devices = TheDevices();
  std::lock_guard guard(devices.lock);
  device->id = devices.next_id++;
  opened = device->id;
  devices.open.emplace(opened, std::move(device));
  parameters->wDeviceID = opened;
  if (flags & MCI_NOTIFY) NotifyNow(reinterpret_cast<HWND>(parameters->dwCallback), MCI_NOTIFY_SUCCESSFUL, opened);
  return 0;
}

MCIERROR PlaySequencer(MCIDEVICEID id, DWORD_PTR flags, const MCI_PLAY_PARMS* parameters, PlaySpan& span) {
  if (parameters != nullptr) {
    span.from = (flags & MCI_FROM) ? parameters->dwFrom : 0;
    span.to = (flags & MCI_TO) ? parameters->dwTo : 0;
  }
  Devices& devices = TheDevices();
  std::lock_guard guard(devices.lock);
  auto it = devices.open.find(id);
  if (it == devices.open.end()) return MCIERR_INVALID_DEVICE_ID;
  Device& device = *it->second;
  // A play that waits would hold the card's thread, and its clock, for the whole tune.
  if (flags & ~kPlayFlags) return MCIERR_UNSUPPORTED_FUNCTION;
  if ((flags & kPlayFlags) && parameters == nullptr) return MCIERR_NULL_PARAMETER_BLOCK;

  const MidiSong& song = *device.song;
  const int64_t now = CurrentDisplay().NowMs();
  span.from = (flags & MCI_FROM) ? parameters->dwFrom : CurrentPosition(device, now);
  span.to = (flags & MCI_TO) ? parameters->dwTo : song.length();
  if (span.from > span.to || span.to > song.length()) return MCIERR_OUTOFRANGE;

  EndPending(device, MCI_NOTIFY_SUPERSEDED);
  device.from_tick = song.PlayTickAt(span.from);
  device.to_tick = song.PlayTickAt(span.to);
  device.start_ms = now;
  device.end_ms = now + song.tempo().MillisecondsBetween(device.from_tick, device.to_tick);
  device.played = true;
  std::shared_ptr<const audio::HeardEnd> heard_end;
  if (audio::Output* output = audio::CurrentOutput()) {
    TuneSound::Play play = device.sound->PlayOn(device.from_tick, device.to_tick, *output);
    heard_end = output->PlayWithEnd(kMidiSlot, std::move(play.voice), play.end_frame);
    devices.slot_owner = id;
    devices.slot_output = output;
  }
  if (flags & MCI_NOTIFY) {
    HWND window = reinterpret_cast<HWND>(parameters->dwCallback);
    auto posted = [window, id, notified = device.notified_ms] {
      notified->store(CurrentDisplay().NowMs());
      TraceNotify(window, MCI_NOTIFY_SUCCESSFUL, id);
    };
    // The notification's rule (mci_sequencer.h): the heard end on a sound
    // device, the tempo map's end on the display's clock for the tape; never
    // at the moment of the device's previous success (a tune of a few
    // microseconds would otherwise hold the clock at that moment for ever).
    const int64_t notified = device.notified_ms->load();
    const int64_t earliest = notified >= now ? notified + 1 : now;
    user32::DelayedPostId post = heard_end
                                     ? user32::PostMessageWhen(
                                           [heard_end, earliest] {
                                             const int64_t at = heard_end->at_ms.load();
                                             return at < 0 ? at : std::max(at, earliest);
                                           },
                                           window, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, static_cast<LPARAM>(id), posted)
                                     : user32::PostMessageAt(std::max(device.end_ms, earliest), window, MM_MCINOTIFY,
                                                             MCI_NOTIFY_SUCCESSFUL, static_cast<LPARAM>(id), posted);
    device.pending = PendingNotify{window, post};
  }
  return 0;
}

MCIERROR CloseSequencer(MCIDEVICEID id, DWORD_PTR flags, const MCI_GENERIC_PARMS* parameters) {
  std::unique_ptr<Device> closing;  // goes after the lock, with its sound
  Devices& devices = TheDevices();
  std::lock_guard guard(devices.lock);
  auto it = devices.open.find(id);
  if (it == devices.open.end()) return MCIERR_INVALID_DEVICE_ID;
  if (flags & ~kCloseFlags) return MCIERR_UNSUPPORTED_FUNCTION;
  if ((flags & MCI_NOTIFY) && parameters == nullptr) return MCIERR_NULL_PARAMETER_BLOCK;

  if (devices.slot_owner == id) {
    // An output set since the play is another one: the old one is not ours to touch.
    if (devices.slot_output == audio::CurrentOutput() && devices.slot_output != nullptr)
      devices.slot_output->Stop(kMidiSlot);
    devices.slot_owner = 0;
    devices.slot_output = nullptr;
  }
  EndPending(*it->second, MCI_NOTIFY_ABORTED);
  if (flags & MCI_NOTIFY) NotifyNow(reinterpret_cast<HWND>(parameters->dwCallback), MCI_NOTIFY_SUCCESSFUL, id);
  closing = std::move(it->second);
  devices.open.erase(it);
  return 0;
}

}  // namespace belvo::winmm
