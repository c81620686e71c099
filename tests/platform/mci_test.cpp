// The MCI sequencer on the headless display: opening a tune, the end of a
// play on the virtual clock, superseded and aborted plays, refused opens and
// commands, the trace, and what the tape hears.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "user32/delayed_posts.h"
#include "winmm/mci_sequencer.h"
#include "audio/midi/midi_song.h"
#include "audio/midi/sound_font.h"
#include "audio/midi/tune_take.h"
#include "audio/output.h"
#include "audio/sdl_output.h"
#include "platform/smf_fixture.h"
#include "platform/test_clock.h"
#include "platform/test_display.h"
#include "core/trace.h"
#include "audio/virtual_output.h"
#include "win32.h"

namespace {

using belvo::audio::VirtualOutput;
using namespace smf_fixture;

// Drives the MCI sequencer through mciSendCommandA on a virtual clock and checks what comes back:
// result codes, notification messages, trace lines and rendered sound. The fixture gives each test
// a window, a tune file and an output, and closes leftover devices afterwards. A play's end
// reaches the window as a message, NoticeProc stores it with the virtual time, and RunUntil moves
// the clock by pumping messages up to a marker, kRunUntil. Nothing arrives in notices unless
// messages are dispatched, so a test pumps after a play before it compares. The sound tests read
// the tape back, and the last test swaps the tape for an SDL device with its own thread.
constexpr UINT kRunUntil = WM_USER + 99;
constexpr DWORD_PTR kOpenFlags =
    MCI_WAIT | MCI_OPEN_ELEMENT | MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID;  // what the card passes
// Both ends are given and a notice is asked for. The trace test sees this as flags 13: 1 for
// MCI_NOTIFY, 4 for MCI_FROM, 8 for MCI_TO.
constexpr DWORD_PTR kPlayFlags = MCI_NOTIFY | MCI_FROM | MCI_TO;

// One MM_MCINOTIFY as the window got it. The defaulted equality lets a test compare the whole
// list, so an extra, missing or reordered notice fails just as a wrong time does.
struct Notice {
  int64_t t;
  WPARAM code;
  LPARAM device;
  bool operator==(const Notice&) const = default;
};
// Lets googletest print the fields when two lists differ, instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Notice& n) {
  return out << "{t " << n.t << ", code " << n.code << ", device " << n.device << "}";
}

// Globals, because a window procedure is a plain function with no way to the fixture. SetUp resets
// both before the window exists.
std::vector<Notice> notices;
belvo::headless::HeadlessDisplay* clock_display = nullptr;

// The time is read at dispatch, not when the message was posted. It equals the moment of the event
// only because the pump takes messages while the clock stands there.
LRESULT CALLBACK NoticeProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == MM_MCINOTIFY) notices.push_back({clock_display->NowMs(), wparam, lparam});
  return DefWindowProcA(window, message, wparam, lparam);
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  // The stream is a temporary, so the file is flushed and closed when the statement ends and can
  // be opened at once. An existing file is truncated, and empty bytes leave an empty file.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Sixteenths of 24 ticks at the default tempo: 125 ms each. Events at positions.
struct At {
  int sixteenth;
  Bytes message;
};
// Builds a one-track file by turning positions into delta times: events at sixteenths 0, 0 and 4
// with the end at 8 get deltas 0, 0, 96 and 96. Events must be in ascending order and not after
// the end, or the difference goes negative and the unsigned cast makes it a huge delta.
Bytes TuneOf(const std::vector<At>& events, int end_sixteenth) {
  Bytes body;
  int tick = 0;
  for (const At& e : events) {
    body = Join({body, Delta(static_cast<uint32_t>(e.sixteenth * 24 - tick)), e.message});
    tick = e.sixteenth * 24;
  }
  body = Join({body, Delta(static_cast<uint32_t>(end_sixteenth * 24 - tick)), kEndOfTrack});
  return Join({Header(0, 1, 96), Track(body)});
}

// Loudness as a fraction of full scale, over both channels together. An empty range gives 0, which
// avoids dividing by zero.
double Rms(const std::vector<int16_t>& samples) {
  double sum = 0;
  for (int16_t s : samples) sum += double(s) * s;
  return samples.empty() ? 0 : std::sqrt(sum / samples.size()) / 32768.0;
}
// Widening to int before abs matters for -32768, whose magnitude does not fit in 16 bits. A result
// of 0 means digital silence, a stricter check than a small Rms.
int Peak(const std::vector<int16_t>& samples) {
  int peak = 0;
  for (int16_t s : samples) peak = std::max(peak, std::abs(int{s}));
  return peak;
}

class MciTest : public testing::Test {
 protected:
  void SetUp() override {
    clock_display = display_.get();
    notices.clear();
    // The window class belongs to the process while the fixture is made anew for each test. A
    // second registration of the same name would fail, so the flag outlives the fixture.
    static bool registered = false;
    if (!registered) {
      WNDCLASSEXA c{};
      c.cbSize = sizeof c;
      c.lpfnWndProc = NoticeProc;
      c.lpszClassName = "MciTestWindow";
      ASSERT_NE(RegisterClassExA(&c), 0);
      registered = true;
    }
    window_ = CreateWindowExA(0, "MciTestWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    UseTape(VirtualOutput::Mode::kUnrecorded);
    // Named like the card's temporary file: the extension says nothing.
    tune_path_ = testing::TempDir() + "belvo-mci-" + std::to_string(getpid()) + ".TMP";
    WriteBytes(tune_path_, LoopTune(1536, 720409, 128));  // the card's timing
    belvo::trace::SetSink([this](const std::string& line) { trace_.push_back(line); });
  }
  void TearDown() override {
    // Devices go first, while the output and the window they were using still exist. The sink is
    // cleared next because it captures this fixture.
    for (MCIDEVICEID id : opened_) mciSendCommandA(id, MCI_CLOSE, MCI_WAIT, 0);
    belvo::trace::SetSink(nullptr);
    belvo::audio::SetOutput(nullptr);
    DestroyWindow(window_);
    std::filesystem::remove(tune_path_);
  }

  // The output is detached before emplace, which destroys the old tape in place; otherwise the
  // registered pointer would refer to a dead object in between.
  void UseTape(VirtualOutput::Mode mode) {
    belvo::audio::SetOutput(nullptr);
    tape_.emplace(*display_, mode);
    belvo::audio::SetOutput(&*tape_);
  }

  MCIERROR Open(const std::string& path, MCIDEVICEID& id, DWORD_PTR flags = kOpenFlags,
                LPCSTR type = reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(MCI_DEVTYPE_SEQUENCER))) {
    // The block starts zeroed and the id is copied out even after a failure, so a refused open is
    // seen to leave id 0. Only successful opens are remembered for TearDown.
    MCI_OPEN_PARMSA open{};
    open.lpstrDeviceType = type;
    open.lpstrElementName = path.c_str();
    MCIERROR result = mciSendCommandA(0, MCI_OPEN, flags, reinterpret_cast<DWORD_PTR>(&open));
    id = open.wDeviceID;
    if (result == 0) opened_.push_back(id);
    return result;
  }
  MCIDEVICEID OpenTune() {
    MCIDEVICEID id = 0;
    EXPECT_EQ(Open(tune_path_, id), 0u);
    return id;
  }
  // Both positions are always filled in, but the flags decide whether they count: with MCI_TO
  // alone, the from value is ignored. The block is a local and is gone when this returns.
  MCIERROR Play(MCIDEVICEID id, DWORD from, DWORD to, DWORD_PTR flags = kPlayFlags) {
    MCI_PLAY_PARMS play{reinterpret_cast<DWORD_PTR>(window_), from, to};
    return mciSendCommandA(id, MCI_PLAY, flags, reinterpret_cast<DWORD_PTR>(&play));
  }
  MCIERROR Close(MCIDEVICEID id) {
    // Forgotten first, so that TearDown does not close it again. Erasing an id that is not listed
    // does nothing, which lets a test close the same device twice.
    std::erase(opened_, id);
    return mciSendCommandA(id, MCI_CLOSE, MCI_WAIT, 0);
  }

  // Dispatches the window's messages until the virtual clock reaches `ms`.
  void RunUntil(int64_t ms) {
    // The time is absolute, not a span. The marker ends the loop without being dispatched, and
    // messages due later stay queued for the next call. The clock then stands at the given moment,
    // so a following play starts there.
    belvo::user32::PostMessageAt(ms, window_, kRunUntil, 0, 0);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0 && msg.message != kRunUntil) DispatchMessageA(&msg);
  }

  // Picks lines by their quoted event name including the closing quote, so "mci" does not also
  // match "mcinotify".
  std::vector<std::string> TraceOf(const char* ev) const {
    std::vector<std::string> lines;
    for (const std::string& line : trace_)
      if (line.find(std::string("\"ev\":\"") + ev + "\"") != std::string::npos) lines.push_back(line);
    return lines;
  }

  // Declared before the tape, which is built on it: members are destroyed in reverse order, so the
  // tape goes first.
  TestDisplay display_ = MakeTestDisplay(1000000);
  std::optional<VirtualOutput> tape_;
  HWND window_ = nullptr;
  std::string tune_path_;
  std::vector<MCIDEVICEID> opened_;
  std::vector<std::string> trace_;
};

TEST_F(MciTest, APlayEndsAtItsLengthOnTheTempoMap) {
  MCIDEVICEID id = OpenTune();
  ASSERT_NE(id, 0u);
  // 13867.87 ms is reported at 13868, the nearest whole millisecond. The pump runs far past it, so
  // a second notice would show up in the comparison.
  EXPECT_EQ(Play(id, 50, 127), 0u);
  RunUntil(40000);
  // 77 sixteenths of 180102.25 us: 13867.87 ms.
  EXPECT_EQ(notices, (std::vector<Notice>{{13868, MCI_NOTIFY_SUCCESSFUL, LPARAM(id)}}));

  // From where the card loops: 126 sixteenths, 22692.88 ms.
  notices.clear();
  EXPECT_EQ(Play(id, 1, 127), 0u);
  RunUntil(80000);
  EXPECT_EQ(notices, (std::vector<Notice>{{40000 + 22693, MCI_NOTIFY_SUCCESSFUL, LPARAM(id)}}));
}

// Ids only grow. If a closed id were handed out again, a late command meant for the old device
// would reach the new one instead of being refused.
TEST_F(MciTest, DevicesHaveIdsOfTheirOwnNeverUsedAgain) {
  MCIDEVICEID first = OpenTune();
  MCIDEVICEID second = OpenTune();
  EXPECT_NE(first, 0u);
  EXPECT_GT(second, first);
  EXPECT_EQ(Close(first), 0u);
  MCIDEVICEID third = OpenTune();
  EXPECT_GT(third, second) << "a closed device's id is not given again";
  EXPECT_EQ(Close(first), MCIERR_INVALID_DEVICE_ID) << "closed already";
}

TEST_F(MciTest, ANewPlaySupersedesThePendingOne) {
  MCIDEVICEID id = OpenTune();
  ASSERT_EQ(Play(id, 50, 127), 0u);
  RunUntil(5000);
  // The new end is 5000 + 4862.76 = 9862.76, so 9863. The first play would have ended at 13868;
  // pumping on to 30000 shows that its success no longer comes.
  ASSERT_EQ(Play(id, 100, 127), 0u);  // 27 sixteenths: 4862.76 ms
  RunUntil(30000);
  EXPECT_EQ(notices, (std::vector<Notice>{{5000, MCI_NOTIFY_SUPERSEDED, LPARAM(id)},
                                          {9863, MCI_NOTIFY_SUCCESSFUL, LPARAM(id)}}));
}

TEST_F(MciTest, CloseAbortsThePendingPlay) {
  MCIDEVICEID id = OpenTune();
  ASSERT_EQ(Play(id, 50, 127), 0u);
  RunUntil(3000);
  EXPECT_EQ(Close(id), 0u);
  // The aborted notice still reaches the window after the device is gone, and the success once due
  // at 13868 does not follow it.
  RunUntil(30000);
  EXPECT_EQ(notices, (std::vector<Notice>{{3000, MCI_NOTIFY_ABORTED, LPARAM(id)}}));
}

TEST_F(MciTest, WithoutFromOrToAPlayGoesFromWhereItIsToTheEnd) {
  // The current position counts in whole sixteenths. After 5000 ms it is 27, and 73 sixteenths
  // more end at 18147.46; going on from exactly 27.76 would end at 18010, and starting again from
  // 0 at 23010.
  MCIDEVICEID id = OpenTune();
  ASSERT_EQ(Play(id, 0, 0, MCI_NOTIFY), 0u);             // 0 to 128: 23053.09 ms
  RunUntil(5000);                                        // 27.76 sixteenths in
  ASSERT_EQ(Play(id, 0, 100, MCI_NOTIFY | MCI_TO), 0u);  // 27 to 100: 13147.46 ms
  RunUntil(30000);
  EXPECT_EQ(notices, (std::vector<Notice>{{5000, MCI_NOTIFY_SUPERSEDED, LPARAM(id)},
                                          {18147, MCI_NOTIFY_SUCCESSFUL, LPARAM(id)}}));
  // With no flags both zeros are ignored. The trace shows the range the sequencer worked out, not
  // the one passed in: from 100, where the last play stopped, to 128, the tune's length.
  ASSERT_EQ(Play(id, 0, 0, 0), 0u) << "at the end already: an empty play, told to nobody";
  EXPECT_NE(TraceOf("mci").back().find("\"from\":100,\"to\":128"), std::string::npos) << TraceOf("mci").back();
}

TEST_F(MciTest, RefusedPlaysLeaveThePendingOneAlone) {
  MCIDEVICEID id = OpenTune();
  ASSERT_EQ(Play(id, 50, 127), 0u);
  struct Case {
    const char* what;
    DWORD from, to;
    DWORD_PTR flags;
    MCIERROR result;
  };
  const Case cases[] = {
      {"from after to", 60, 59, kPlayFlags, MCIERR_OUTOFRANGE},
      {"past the end", 50, 129, kPlayFlags, MCIERR_OUTOFRANGE},
      {"from past the end", 200, 0, MCI_FROM, MCIERR_OUTOFRANGE},
      {"a play that waits for its end", 50, 127, kPlayFlags | MCI_WAIT, MCIERR_UNSUPPORTED_FUNCTION},
  };
  // If one of these calls disturbed the pending play, its superseded notice would come from the
  // wrong call and the later list would change.
  for (const Case& c : cases) EXPECT_EQ(Play(id, c.from, c.to, c.flags), c.result) << c.what;
  EXPECT_EQ(mciSendCommandA(id, MCI_PLAY, MCI_NOTIFY, 0), MCIERR_NULL_PARAMETER_BLOCK);
  // An empty range is a valid play: it supersedes the pending one and succeeds in the same
  // millisecond. The superseded notice must come before the success, and there must be just one of
  // each.
  EXPECT_EQ(Play(id, 128, 128), 0u) << "the very end is in range";
  RunUntil(1000);
  EXPECT_EQ(notices,
            (std::vector<Notice>{{0, MCI_NOTIFY_SUPERSEDED, LPARAM(id)}, {0, MCI_NOTIFY_SUCCESSFUL, LPARAM(id)}}));
}

// A window that plays again on every success, as the card does, with a tune
// whose plays end as they begin (a quarter note of one microsecond): the
// clock still moves, one success a millisecond at most, while a tune of
// ordinary length keeps its ends where the tempo map puts them.
TEST_F(MciTest, PlaysThatEndAsTheyBeginLetTheClockMove) {
  struct Case {
    const char* what;
    uint32_t tempo;  // microseconds a quarter
    int64_t until;
    size_t successes;
    int64_t first, second;  // the first two ends
  };
  const Case cases[] = {
      {"1 us a quarter: 126 sixteenths last 31.5 us", 1, 10000, 10000, 0, 1},
      {"the card's tempo", 720409, 40000, 2, 13868, 13868 + 22693},
  };
  for (const Case& c : cases) {
    notices.clear();
    // The file is rewritten before the device is opened, so each case plays its own tempo. Times
    // are measured from start, because the clock carries on from the case before.
    WriteBytes(tune_path_, LoopTune(1536, c.tempo, 128));
    const int64_t start = display_->NowMs();
    MCIDEVICEID id = OpenTune();
    ASSERT_EQ(Play(id, 50, 127), 0u) << c.what;
    // The marker is posted by hand because RunUntil only dispatches, while this loop must also
    // answer each success with a new play.
    belvo::user32::PostMessageAt(start + c.until, window_, kRunUntil, 0, 0);
    MSG msg;
    // Bounded, so that a clock held at one moment fails the test instead of hanging it.
    while (notices.size() <= 2 * c.successes && GetMessageA(&msg, nullptr, 0, 0) > 0 && msg.message != kRunUntil) {
      // Dispatching first records the notice; the replay comes afterwards, when the old play has
      // already ended. That is why no superseded notice is expected in the list.
      DispatchMessageA(&msg);
      if (msg.message == MM_MCINOTIFY && msg.wParam == MCI_NOTIFY_SUCCESSFUL) {
        ASSERT_EQ(Play(id, 1, 127), 0u);
      }
    }
    // Fails if the loop stopped at its notice limit with the clock still short of the marker.
    EXPECT_EQ(display_->NowMs(), start + c.until) << c.what << ": the clock got there";
    EXPECT_EQ(notices.size(), c.successes) << c.what;
    for (size_t i = 1; i < notices.size(); ++i) {
      ASSERT_EQ(notices[i].code, WPARAM{MCI_NOTIFY_SUCCESSFUL}) << c.what;
      ASSERT_GT(notices[i].t, notices[i - 1].t) << c.what << ": two successes at one moment";
    }
    ASSERT_GE(notices.size(), 1u) << c.what;
    EXPECT_EQ(notices[0].t - start, c.first) << c.what;
    if (notices.size() > 1) {
      EXPECT_EQ(notices[1].t - start, c.second) << c.what;
    }
    // Closing aborts the play still pending. One more millisecond of pumping takes that notice off
    // the queue, and the next case's clear drops it, so it is not counted there.
    EXPECT_EQ(Close(id), 0u);
    RunUntil(display_->NowMs() + 1);
  }
}

TEST_F(MciTest, OpenFailsWithoutATuneAnInstrumentOrASoundOutput) {
  const std::string not_midi = tune_path_ + ".wav";
  const std::string empty = tune_path_ + ".empty";
  WriteBytes(not_midi, Join({Chunk("RIFF", {'W', 'A', 'V', 'E'})}));
  WriteBytes(empty, {});
  const char* saved_font = std::getenv("BELVO_SOUNDFONT");
  struct Case {
    const char* what;
    std::string path;
    const char* soundfont;  // nullptr: as the machine has it
    VirtualOutput::Mode tape;
    bool output;
    MCIERROR result;
  };
  using Mode = VirtualOutput::Mode;
  const Case cases[] = {
      {"no such file", tune_path_ + ".gone", nullptr, Mode::kUnrecorded, true, MCIERR_FILE_NOT_FOUND},
      {"a directory", testing::TempDir(), nullptr, Mode::kUnrecorded, true, MCIERR_INVALID_FILE},
      {"not a MIDI file", not_midi, nullptr, Mode::kUnrecorded, true, MCIERR_INVALID_FILE},
      {"an empty file", empty, nullptr, Mode::kUnrecorded, true, MCIERR_INVALID_FILE},
      {"no SoundFont there", tune_path_, "/nonexistent/font.sf2", Mode::kUnrecorded, true, MCIERR_SEQ_NOMIDIPRESENT},
      {"a SoundFont that is not one", tune_path_, not_midi.c_str(), Mode::kUnrecorded, true, MCIERR_SEQ_NOMIDIPRESENT},
      {"no sound output", tune_path_, nullptr, Mode::kUnrecorded, false, MCIERR_SEQ_NOMIDIPRESENT},
      {"an inaudible output", tune_path_, nullptr, Mode::kInaudible, true, MCIERR_SEQ_NOMIDIPRESENT},
  };
  // Each row changes one condition of an open that otherwise works, so the result code can be put
  // down to it. The SoundFont variable is put back after every row, or a bad path would spoil the
  // ones after it.
  for (const Case& c : cases) {
    if (c.soundfont) setenv("BELVO_SOUNDFONT", c.soundfont, 1);
    UseTape(c.tape);
    if (!c.output) belvo::audio::SetOutput(nullptr);
    MCIDEVICEID id = 0;
    EXPECT_EQ(Open(c.path, id), c.result) << c.what;
    EXPECT_EQ(id, 0u) << c.what;
    if (saved_font) {
      setenv("BELVO_SOUNDFONT", saved_font, 1);
    } else {
      unsetenv("BELVO_SOUNDFONT");
    }
  }
  // The last row left an inaudible output. With a working one back, the refusals below come from
  // the arguments alone.
  UseTape(Mode::kUnrecorded);
  struct BadCall {
    const char* what;
    DWORD_PTR flags;
    LPCSTR type;
    MCIERROR result;
  };
  // Flags decide which fields are read. A path is always passed, yet without MCI_OPEN_ELEMENT it
  // counts as missing; 523 is the sequencer's type number, yet without MCI_OPEN_TYPE it is ignored
  // and the .TMP extension decides.
  const BadCall calls[] = {
      {"a wave device", kOpenFlags, reinterpret_cast<LPCSTR>(514), MCIERR_INVALID_DEVICE_NAME},
      {"no file named", MCI_WAIT | MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, reinterpret_cast<LPCSTR>(523),
       MCIERR_MISSING_PARAMETER},
      {"no device type, a .TMP file", MCI_WAIT | MCI_OPEN_ELEMENT, nullptr, MCIERR_EXTENSION_NOT_FOUND},
      {"a type number without MCI_OPEN_TYPE", MCI_WAIT | MCI_OPEN_ELEMENT | MCI_OPEN_TYPE_ID,
       reinterpret_cast<LPCSTR>(523), MCIERR_EXTENSION_NOT_FOUND},
      {"an alias", kOpenFlags | MCI_OPEN_ALIAS, reinterpret_cast<LPCSTR>(523), MCIERR_UNSUPPORTED_FUNCTION},
      {"a type by another name", MCI_WAIT | MCI_OPEN_ELEMENT | MCI_OPEN_TYPE, "waveaudio", MCIERR_INVALID_DEVICE_NAME},
  };
  for (const BadCall& c : calls) {
    MCIDEVICEID id = 0;
    EXPECT_EQ(Open(tune_path_, id, c.flags, c.type), c.result) << c.what;
  }
  EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, kOpenFlags, 0), MCIERR_NULL_PARAMETER_BLOCK);
  MCIDEVICEID by_name = 0;
  // The name is matched without regard to the capital letter used here, and the string is read as
  // a name because MCI_OPEN_TYPE_ID is left out.
  EXPECT_EQ(Open(tune_path_, by_name, MCI_WAIT | MCI_OPEN_ELEMENT | MCI_OPEN_TYPE, "Sequencer"), 0u)
      << "the type may be named";
  std::string by_extension_path = tune_path_ + ".mid";
  std::filesystem::copy_file(tune_path_, by_extension_path);
  MCIDEVICEID by_extension = 0;
  EXPECT_EQ(Open(by_extension_path, by_extension, MCI_WAIT | MCI_OPEN_ELEMENT, nullptr), 0u)
      << "a .mid file needs no type";
  mciSendCommandA(by_extension, MCI_CLOSE, MCI_WAIT, 0);
  std::filesystem::remove(by_extension_path);
  std::filesystem::remove(not_midi);
  std::filesystem::remove(empty);
}

TEST_F(MciTest, CommandsToUnknownDevicesFailQuietly) {
  MCIDEVICEID id = OpenTune();
  ASSERT_EQ(Close(id), 0u);
  // Three ways to be unknown: zero, an id that was valid until its close, and one not yet given
  // out.
  for (MCIDEVICEID unknown : {MCIDEVICEID{0}, id, id + 1000}) {
    EXPECT_EQ(Play(unknown, 1, 2), MCIERR_INVALID_DEVICE_ID) << unknown;
    EXPECT_EQ(mciSendCommandA(unknown, MCI_CLOSE, MCI_WAIT, 0), MCIERR_INVALID_DEVICE_ID) << unknown;
  }
  // The device is open this time, so the error is about the command and not the id.
  MCIDEVICEID open = OpenTune();
  EXPECT_EQ(mciSendCommandA(open, 0x0808 /* stop */, MCI_WAIT, 0), MCIERR_UNRECOGNIZED_COMMAND);
  // Pumping gives a wrongly posted notice the chance to arrive; without it the list would be empty
  // whatever the sequencer did.
  RunUntil(100);
  EXPECT_TRUE(notices.empty());
}

TEST_F(MciTest, EveryCommandAndNotificationIsTraced) {
  // Moves the clock off zero, so that the times in the trace are seen to come from the clock. The
  // first play then ends at 250 + 180.10, traced as 430.
  display_->Wait(250);
  MCIDEVICEID id = OpenTune();
  ASSERT_EQ(Play(id, 126, 127), 0u);  // 180.10 ms
  RunUntil(1000);
  ASSERT_EQ(Play(id, 1, 127), 0u);
  RunUntil(2000);
  ASSERT_EQ(Close(id), 0u);
  // The id is already closed, yet the expected result is 261, MCIERR_UNRECOGNIZED_COMMAND, and not
  // the invalid device error: the command is judged before the device.
  mciSendCommandA(id, 0x0808, 0, 0);
  const std::string d = std::to_string(id);
  const std::string w = std::to_string(reinterpret_cast<uintptr_t>(window_));
  // The open's flags 12802 are 0x3202: wait 0x2, element 0x200, type id 0x1000 and type 0x2000.
  // Command 2056 is 0x0808.
  EXPECT_EQ(TraceOf("mci"),
            (std::vector<std::string>{
                R"({"t":250,"ev":"mci","cmd":"open","device":)" + d + R"(,"flags":12802,"result":0})",
                R"({"t":250,"ev":"mci","cmd":"play","device":)" + d + R"(,"from":126,"to":127,"flags":13,"result":0})",
                R"({"t":1000,"ev":"mci","cmd":"play","device":)" + d + R"(,"from":1,"to":127,"flags":13,"result":0})",
                R"({"t":2000,"ev":"mci","cmd":"close","device":)" + d + R"(,"flags":2,"result":0})",
                R"({"t":2000,"ev":"mci","cmd":"other","command":2056,"device":)" + d + R"(,"flags":0,"result":261})",
            }));
  // Code 1 is a success, and code 4 is the abort caused by closing at 2000, halfway through the
  // second play.
  EXPECT_EQ(TraceOf("mcinotify"), (std::vector<std::string>{
                                      R"({"t":430,"ev":"mcinotify","hwnd":)" + w + R"(,"code":1,"device":)" + d + "}",
                                      R"({"t":2000,"ev":"mcinotify","hwnd":)" + w + R"(,"code":4,"device":)" + d + "}",
                                  }));
}

// What the tape hears: the play's sound at its moment, and nothing that
// began before its start.
class MciSoundTest : public MciTest {
 protected:
  void SetUp() override {
    MciTest::SetUp();
    // Replaces the base fixture's unrecorded tape before a device is opened, so that RenderTo has
    // something to return.
    UseTape(VirtualOutput::Mode::kRecording);
  }
  // Writes over the tune the base fixture left at the same path, so TearDown removes it as usual.
  MCIDEVICEID OpenBytes(const Bytes& tune) {
    WriteBytes(tune_path_, tune);
    return OpenTune();
  }
};

TEST_F(MciSoundTest, AStartAndAnEndHeardOnTheFrame) {
  MCIDEVICEID id = OpenBytes(TuneOf({{0, {0xC0, 0}}, {0, {0x90, 60, 110}}, {4, {0x80, 60, 0}}}, 8));
  display_->Wait(1000);
  ASSERT_EQ(Play(id, 0, 8), 0u);  // 1000 ms
  RunUntil(9000);
  EXPECT_EQ(notices, (std::vector<Notice>{{2000, MCI_NOTIFY_SUCCESSFUL, LPARAM(id)}}));
  std::vector<int16_t> mix = tape_->RenderTo(0, 9000);
  const size_t start = VirtualOutput::FrameAt(1000);
  // Samples are interleaved, so 2 * frame is the left channel. The value stays 0 if nothing passes
  // the threshold, and the check against start then fails too.
  size_t first_heard = 0;
  for (size_t frame = 0; frame < mix.size() / 2 && first_heard == 0; ++frame)
    if (std::abs(int{mix[2 * frame]}) > 100) first_heard = frame;
  EXPECT_GE(first_heard, start) << "nothing before the play";
  EXPECT_LT(first_heard, start + 441) << "the note within 10 ms of the start";
  EXPECT_GT(Rms(tape_->RenderTo(1000, 1500)), 0.01) << "clearly heard";
  EXPECT_EQ(Peak(tape_->RenderTo(8000, 9000)), 0) << "released, faded, and the voice gone";
  EXPECT_FALSE(tape_->IsPlaying(belvo::winmm::kMidiSlot));
}

TEST_F(MciSoundTest, APlayStartsFromTheChasedStateWithoutEarlierNotes) {
  struct Case {
    const char* what;
    Bytes tune;
    DWORD from;
    bool heard;
  };
  const Bytes organ = {0xC0, 19};
  // The last two rows form a pair: they differ only in a volume set before the play's start, so
  // silence in one and sound in the other shows that earlier controllers are applied. Starting at
  // 4, the note at 8 sounds 500 ms into the play.
  const Case cases[] = {
      {"a note held from the start, played from the start",
       TuneOf({{0, organ}, {0, {0x90, 60, 110}}, {16, {0x80, 60, 0}}}, 16), 0, true},
      {"the same note, played from after its start",
       TuneOf({{0, organ}, {0, {0x90, 60, 110}}, {16, {0x80, 60, 0}}}, 16), 4, false},
      {"a later note at full volume",
       TuneOf({{0, organ}, {0, {0xB0, 7, 127}}, {8, {0x90, 60, 110}}, {16, {0x80, 60, 0}}}, 16), 4, true},
      {"a later note after a volume of 0",
       TuneOf({{0, organ}, {0, {0xB0, 7, 0}}, {8, {0x90, 60, 110}}, {16, {0x80, 60, 0}}}, 16), 4, false},
  };
  for (const Case& c : cases) {
    MCIDEVICEID id = OpenBytes(c.tune);
    const int64_t start = display_->NowMs();
    ASSERT_EQ(Play(id, c.from, 16), 0u) << c.what;
    // 2000 ms covers every row: the longest range is 16 sixteenths of 125 ms.
    RunUntil(start + 2000);
    double loudness = Rms(tape_->RenderTo(start, start + 2000));
    if (c.heard) {
      EXPECT_GT(loudness, 0.01) << c.what;
    } else {
      EXPECT_LT(loudness, 0.0001) << c.what;
    }
    ASSERT_EQ(Close(id), 0u);
    RunUntil(start + 9000);  // past any tail
  }
}

TEST_F(MciSoundTest, CloseStopsTheSoundAtOnce) {
  MCIDEVICEID id = OpenBytes(TuneOf({{0, {0xC0, 19}}, {0, {0x90, 60, 110}}, {32, {0x80, 60, 0}}}, 32));
  // The note would last 32 sixteenths, 4000 ms. Closing at 1500 must leave exact zeros from that
  // frame on, with no release or reverb tail.
  ASSERT_EQ(Play(id, 0, 32), 0u);
  RunUntil(1500);
  ASSERT_EQ(Close(id), 0u);
  RunUntil(3000);
  EXPECT_GT(Rms(tape_->RenderTo(500, 1500)), 0.01);
  EXPECT_EQ(Peak(tape_->RenderTo(1500, 3000)), 0);
}

// A play asked for again is its take: the first time it is synthesized on
// the device's own synthesizer, exactly as the take rendered meanwhile on a
// synthesizer of its own has it; from then on the tape is the take, with
// what the takes before it still have ringing added under it.
TEST_F(MciSoundTest, ARepeatIsThePlaysTakeWithTheTakesBeforeRingingUnderIt) {
  // An organ chord held to the end (its release and reverb ring on into the
  // next play) and a piano note that ends with the play.
  const Bytes tune = TuneOf({{0, {0xC0, 19}},
                             {0, {0x90, 60, 110}},
                             {0, {0x90, 64, 100}},
                             {8, {0xC1, 0}},
                             {12, {0x91, 72, 120}},
                             {16, {0x80, 60, 0}},
                             {16, {0x80, 64, 0}},
                             {16, {0x81, 72, 0}}},
                            16);
  MCIDEVICEID id = OpenBytes(tune);
  // Starts are 2000 ms apart, so the seventh is 12 s after the first. That leaves several repeats
  // after the point where the first play's own tail is over.
  constexpr int kPlays = 7;
  std::vector<int64_t> starts;
  for (int play = 0; play < kPlays; ++play) {
    starts.push_back(display_->NowMs());
    ASSERT_EQ(Play(id, 0, 16), 0u);
    RunUntil(starts.back() + 2000);  // its end, where the card plays it again
  }
  RunUntil(starts.back() + 9000);
  ASSERT_EQ(notices.size(), size_t{kPlays});
  const std::vector<int16_t> mix = tape_->RenderTo(0, starts.back() + 9000);

  auto song = std::make_shared<const belvo::midi::MidiSong>(*belvo::formats::ParseSmf(tune).file);
  std::optional<std::string> font = belvo::midi::FindSoundFont().found;
  ASSERT_TRUE(font);
  std::atomic<bool> stop{false};
  // Renders the same range independently of the device, to have something to compare the tape
  // with. The 88200 play frames are 2 s at 44100 a second; the frames beyond them are the tail.
  auto take = belvo::midi::RenderTake(*font, song, 0, song->TickAt(16), stop);
  ASSERT_TRUE(take);
  ASSERT_EQ(take->play_frames, 88200);
  ASSERT_GT(take->frames(), take->play_frames) << "a tail";

  std::vector<int64_t> at;
  for (int64_t ms : starts) at.push_back(static_cast<int64_t>(VirtualOutput::FrameAt(ms)));
  // The first play, synthesized: the take's frames to the bit.
  size_t differing = 0;
  for (int64_t i = 0; i < 2 * take->play_frames; ++i) differing += mix[2 * at[0] + i] != take->samples[i];
  EXPECT_EQ(differing, 0u) << "of " << 2 * take->play_frames << " samples of the first play";
  // Five seconds after the first take began, what the first play left on the
  // device's synthesizer is over; from there on the tape is takes alone.
  const int64_t from = at[1] + 5 * 44100;
  const int64_t to = at.back() + take->play_frames;
  differing = 0;
  for (int64_t frame = from; frame < to; ++frame) {
    for (int channel = 0; channel < 2; ++channel) {
      // The play that holds the frame, then the earlier takes still ringing, the oldest first.
      int own = 1;
      while (own + 1 < kPlays && at[own + 1] <= frame) ++own;
      float sum = static_cast<float>(take->samples[2 * (frame - at[own]) + channel]) * (1.0f / 32768.0f);
      for (int earlier = 1; earlier < own; ++earlier) {
        const int64_t offset = frame - at[earlier];
        if (offset < take->frames()) sum += static_cast<float>(take->samples[2 * offset + channel]) * (1.0f / 32768.0f);
      }
      differing += mix[2 * frame + channel] != belvo::audio::ToSample16(sum);
    }
  }
  EXPECT_EQ(differing, 0u) << "of " << 2 * (to - from) << " samples of the repeats";
}

// On the sound device's own thread, while the card's thread plays, replaces
// and closes (ASan and the mixer's lock are watching).
TEST_F(MciTest, PlaysOnTheSoundDevicesThread) {
  const char* saved = std::getenv("SDL_AUDIODRIVER");
  // Copied into a string, because the setenv that follows may invalidate the pointer getenv
  // returned.
  std::string saved_driver = saved ? saved : "";
  // Set before the device is made, since SDL picks its driver when audio is initialized. The dummy
  // driver needs no sound hardware.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  {
    TestClock clock;  // the virtual clock is the card thread's alone
    belvo::audio::SdlOutput device(clock.clock());
    ASSERT_TRUE(device.Audible()) << device.problem();
    belvo::audio::SetOutput(&device);
    MCIDEVICEID id = OpenTune();
    // Waits in real time, because the device's thread does not follow the virtual clock. The
    // ten-second limit turns a device that has stopped rendering into a failure instead of a hang.
    auto wait_for_frames = [&](uint64_t more) {
      uint64_t target = device.frames_rendered() + more;
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (device.frames_rendered() < target && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return device.frames_rendered() >= target;
    };
    // No messages are pumped here, so each play is still pending when the next replaces it.
    // Waiting for 2048 more frames makes sure the other thread has really rendered in between.
    for (DWORD from : {50u, 1u, 100u, 120u}) {
      ASSERT_EQ(Play(id, from, 127), 0u);
      EXPECT_TRUE(device.IsPlaying(belvo::winmm::kMidiSlot));
      EXPECT_TRUE(wait_for_frames(2048)) << "the device renders";
    }
    EXPECT_EQ(Close(id), 0u);
    EXPECT_FALSE(device.IsPlaying(belvo::winmm::kMidiSlot)) << "closing takes the voice away";
    // Detached before the block ends and the device is destroyed, so that the registered output
    // does not outlive it.
    belvo::audio::SetOutput(nullptr);
  }
  if (saved) {
    setenv("SDL_AUDIODRIVER", saved_driver.c_str(), 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }
}

}  // namespace
