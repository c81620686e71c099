// The tune on the headless display, read back through the trace: its first
// play from sixteenth 50, the loop from sixteenth 1 at each successful end,
// the close and the deleted file when the card goes; and the card without
// sound, and a run that records its mix.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "WindowMessage.h"
#include "support/sim_process.h"

namespace belvo::testing {
namespace {

struct Span {
  int64_t t, from, to;
  bool operator==(const Span&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Span& s) {
  return out << "{t " << s.t << ": " << s.from << ".." << s.to << "}";
}

std::vector<Span> Plays(const std::vector<TraceEvent>& trace) {
  std::vector<Span> plays;
  for (const TraceEvent& e : trace)
    if (e.ev() == "mci" && e.Str("cmd") == "play") plays.push_back({e.t(), e.Int("from"), e.Int("to")});
  return plays;
}

// The index of the first event at or after `from` that `matches`, or -1.
template <typename Match>
int IndexOf(const std::vector<TraceEvent>& trace, Match matches, size_t from = 0) {
  for (size_t i = from; i < trace.size(); ++i)
    if (matches(trace[i])) return static_cast<int>(i);
  return -1;
}

bool IsMci(const TraceEvent& e, const char* cmd) { return e.ev() == "mci" && e.Str("cmd") == cmd; }

// The tune's temporary file: the one written just before the sequencer opens it.
std::string TunePath(const std::vector<TraceEvent>& trace) {
  int open = IndexOf(trace, [](const TraceEvent& e) { return IsMci(e, "open"); });
  for (int i = open; i >= 0; --i)
    if (trace[i].ev() == "file" && trace[i].Str("op") == "write") return trace[i].Str("path");
  return "";
}

// After the close, the tune's file goes.
void ExpectCloseThenDelete(const std::vector<TraceEvent>& trace, int64_t device, int64_t result, int64_t at) {
  const std::string tune = TunePath(trace);
  ASSERT_NE(tune, "");
  int close = IndexOf(trace, [](const TraceEvent& e) { return IsMci(e, "close"); });
  ASSERT_GE(close, 0);
  EXPECT_EQ(trace[close].t(), at);
  EXPECT_EQ(trace[close].Int("device"), device);
  EXPECT_EQ(trace[close].Int("result"), result);
  int deleted = IndexOf(
      trace, [&](const TraceEvent& e) { return e.ev() == "file" && e.Str("op") == "delete" && e.Str("path") == tune; },
      static_cast<size_t>(close));
  ASSERT_GE(deleted, 0) << "the tune's file is deleted after the close";
  EXPECT_EQ(trace[deleted].Str("ok"), "true");
  EXPECT_EQ(trace[deleted].t(), at);
}

TEST(MelodyRoad, PlaysFromFiftyThenLoopsFromOneUntilTheCardCloses) {
  SimResult run = RunSim({"--until", "60000"}, "40000 close BelvoWindow\n");
  ASSERT_EQ(run.exit_status, 0) << run.error_output;

  auto opens = Select(run.trace, "mci");
  ASSERT_FALSE(opens.empty());
  const TraceEvent& open = opens[0];
  EXPECT_EQ(open.Str("cmd"), "open");
  EXPECT_EQ(open.t(), 0);
  EXPECT_EQ(open.Int("result"), 0);
  EXPECT_EQ(open.Int("flags"), MCI_WAIT | MCI_OPEN_ELEMENT | MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID);
  const int64_t device = open.Int("device");
  EXPECT_NE(device, 0);

  // 77 sixteenths at 720409 us a quarter end at 13868; 126 take 22693 more.
  EXPECT_EQ(Plays(run.trace), (std::vector<Span>{{0, 50, 127}, {13868, 1, 127}, {36561, 1, 127}}));
  for (const TraceEvent& play : Select(run.trace, "mci", "device", device)) EXPECT_EQ(play.Int("result"), 0);
  auto notices = Select(run.trace, "mcinotify");
  ASSERT_EQ(notices.size(), 3u);
  std::vector<std::pair<int64_t, int64_t>> told;  // (t, code)
  for (const TraceEvent& e : notices) {
    told.push_back({e.t(), e.Int("code")});
    EXPECT_EQ(e.Int("hwnd"), 1) << "to the main window";
    EXPECT_EQ(e.Int("device"), device);
  }
  EXPECT_EQ(told, (std::vector<std::pair<int64_t, int64_t>>{{13868, 1}, {36561, 1}, {40000, 4}}))
      << "the play pending at the close is aborted";
  // Each successful end comes before the play it starts.
  for (int64_t t : {13868, 36561}) {
    int notice = IndexOf(run.trace, [&](const TraceEvent& e) { return e.ev() == "mcinotify" && e.t() == t; });
    int play = IndexOf(run.trace, [&](const TraceEvent& e) { return IsMci(e, "play") && e.t() == t; });
    EXPECT_LT(notice, play) << t;
  }
  ExpectCloseThenDelete(run.trace, device, 0, 40000);
  EXPECT_EQ(run.trace.back().ev(), "exit");
}

TEST(MelodyRoad, WithoutSoundTheCardGoesOnSilently) {
  SimResult run = RunSim({"--no-audio", "--until", "20000"}, "3000 lclick 959 940\n10000 close BelvoWindow\n");
  ASSERT_EQ(run.exit_status, 0) << run.error_output;
  auto mci = Select(run.trace, "mci");
  ASSERT_EQ(mci.size(), 2u) << "an open that fails and the close of no device";
  EXPECT_EQ(mci[0].Str("cmd"), "open");
  EXPECT_EQ(mci[0].Int("result"), MCIERR_SEQ_NOMIDIPRESENT);
  EXPECT_EQ(mci[0].Int("device"), 0);
  EXPECT_TRUE(Plays(run.trace).empty());
  EXPECT_TRUE(Select(run.trace, "mcinotify").empty());
  ExpectCloseThenDelete(run.trace, 0, MCIERR_INVALID_DEVICE_ID, 10000);
  // The card itself is as before: the click grows the bubble.
  auto grows = Select(run.trace, "send", "msg", UM_GROW);
  ASSERT_FALSE(grows.empty());
  EXPECT_EQ(grows[0].t(), 3000);
  EXPECT_EQ(Select(run.trace, "destroy").size(), 3u);
}

TEST(MelodyRoad, AudioRecordsTheMixToTheRunsEnd) {
  struct Case {
    const char* what;
    std::string script;
    int64_t end_ms;
  };
  const Case cases[] = {
      {"stopped by --until", "", 3000},
      {"ended by the card", "2000 close BelvoWindow\n", 2000},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string wav = dir.File("mix.wav");
    SimResult run = RunSim({"--until", "3000", "--audio", wav}, c.script);
    ASSERT_EQ(run.exit_status, 0) << c.what << ": " << run.error_output;
    ASSERT_TRUE(std::filesystem::exists(wav)) << c.what;
    EXPECT_EQ(std::filesystem::file_size(wav), 44u + 4u * (44100u * c.end_ms / 1000)) << c.what;
    const std::string bytes = ReadFile(wav);
    int loud = 0;  // 16-bit samples far from silence
    for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
      auto sample = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
      loud += sample > 1000 || sample < -1000;
    }
    EXPECT_GT(loud, 1000) << c.what << ": the tune is in it";
  }
}

// The 16-bit samples of a mix that belvo3-sim wrote (a 44-byte header, then stereo PCM).
std::vector<int16_t> MixSamples(const std::string& bytes) {
  std::vector<int16_t> samples;
  for (size_t i = 44; i + 1 < bytes.size(); i += 2)
    samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
  return samples;
}

// A damaged SoundFont (the first half of the real one) and one that is not there.
struct BadSoundFonts {
  ScratchDir dir;
  std::string real = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  std::string damaged = dir.File("damaged.sf2");
  std::string gone = dir.File("gone.sf2");
  BadSoundFonts() {
    const std::string whole = ReadFile(real);
    EXPECT_GT(whole.size(), 100000u) << "timgm6mb-soundfont is not installed";
    WriteFile(damaged, whole.substr(0, whole.size() / 2));
  }
};

// With the live synthesizer forced (BELVO_TUNE_LIVE=1), a SoundFont missing
// or refused is one line, once, naming the cause; the card goes on. A tape
// that keeps nothing loads no SoundFont, so there a refused one is never
// found out.
TEST(MelodyRoad, ASoundFontMissingOrRefusedIsOneLine) {
  BadSoundFonts fonts;
  struct Case {
    std::string soundfont;
    bool recorded;
    const char* line;  // the start of the one line; nullptr: nothing said
  };
  const Case cases[] = {
      {fonts.real, true, nullptr},
      {fonts.damaged, true, "belvo3-sim: FluidSynth refuses the SoundFont "},
      {fonts.gone, true, "belvo3-sim: BELVO_SOUNDFONT names "},
      {fonts.damaged, false, nullptr},
  };
  setenv("BELVO_TUNE_LIVE", "1", 1);
  for (const Case& c : cases) {
    setenv("BELVO_SOUNDFONT", c.soundfont.c_str(), 1);
    const std::string wav = fonts.dir.File("mix.wav");
    std::vector<std::string> arguments = {"--until", "9000"};
    if (c.recorded) arguments.insert(arguments.end(), {"--audio", wav});
    SimResult run = RunSim(arguments, "3000 lclick 959 940\n");
    unsetenv("BELVO_SOUNDFONT");
    ASSERT_EQ(run.exit_status, 0) << c.soundfont << ": " << run.error_output;
    if (c.line == nullptr) {
      EXPECT_EQ(run.error_output, "") << c.soundfont << (c.recorded ? "" : ", unrecorded");
    } else {
      EXPECT_EQ(run.error_output.rfind(c.line, 0), 0u) << run.error_output;
      EXPECT_EQ(std::count(run.error_output.begin(), run.error_output.end(), '\n'), 1) << run.error_output;
      EXPECT_EQ(run.error_output.back(), '\n');
    }
  }
  unsetenv("BELVO_TUNE_LIVE");
}

// The card's tune plays from the takes the program carries: no SoundFont is
// looked for or loaded, so one that is missing or refused changes nothing,
// not a line said and not a sample of the mix.
TEST(MelodyRoad, TheCardsTuneComesFromItsTakesWithoutASoundFont) {
  BadSoundFonts fonts;
  std::string heard;
  for (const std::string& soundfont : {fonts.real, fonts.damaged, fonts.gone}) {
    setenv("BELVO_SOUNDFONT", soundfont.c_str(), 1);
    const std::string wav = fonts.dir.File("mix.wav");
    SimResult run = RunSim({"--until", "20000", "--audio", wav}, "3000 lclick 959 940\n");
    unsetenv("BELVO_SOUNDFONT");
    ASSERT_EQ(run.exit_status, 0) << soundfont << ": " << run.error_output;
    EXPECT_EQ(run.error_output, "") << soundfont;
    const std::string mix = ReadFile(wav);
    if (heard.empty()) {
      const std::vector<int16_t> samples = MixSamples(mix);
      EXPECT_GT(std::count_if(samples.begin(), samples.end(), [](int16_t s) { return s > 1000 || s < -1000; }), 1000)
          << "the tune is in it";
      heard = mix;
    } else {
      EXPECT_TRUE(mix == heard) << soundfont << ": the mix differs from the one with the real SoundFont";
    }
  }
}

// The takes are the sound the live synthesizer makes: the preview road's mix
// from them is, byte for byte, the road's mix with FluidSynth forced, but
// where the live desktop plays a later span's first play: on the device's
// synthesizer, which still rings from the play before, while its take is the
// play rendered alone. That play differs from its start to its end and the
// synthesizer's longest tail (5 s) after; there the two are as loud.
TEST(MelodyRoad, TheTakesSoundAsTheLiveSynthesizer) {
  ScratchDir dir;
  const std::string road = ReadFile(PROJECT_RES "/../scripts/preview.road");
  ASSERT_FALSE(road.empty());
  SimResult takes = RunSim({"--until", "60000", "--audio", dir.File("takes.wav")}, road);
  setenv("BELVO_TUNE_LIVE", "1", 1);
  SimResult live = RunSim({"--until", "60000", "--audio", dir.File("live.wav")}, road);
  unsetenv("BELVO_TUNE_LIVE");
  ASSERT_EQ(takes.exit_status, 0) << takes.error_output;
  ASSERT_EQ(live.exit_status, 0) << live.error_output;
  ASSERT_EQ(Plays(takes.trace), Plays(live.trace)) << "the same road";

  // Where the live desktop plays a span first after another span: as tests/web/sim-matches-native finds it.
  struct Stretch {
    int64_t from_ms, to_ms;
  };
  std::vector<Stretch> allowed;
  std::vector<std::pair<int64_t, int64_t>> played;
  for (size_t i = 0; i < live.trace.size(); ++i) {
    const TraceEvent& e = live.trace[i];
    if (!IsMci(e, "play")) continue;
    const std::pair<int64_t, int64_t> span{e.Int("from"), e.Int("to")};
    const bool first = std::find(played.begin(), played.end(), span) == played.end();
    if (!played.empty() && first) {
      int end = IndexOf(
          live.trace, [](const TraceEvent& x) { return x.ev() == "mcinotify" || IsMci(x, "close"); }, i + 1);
      allowed.push_back({e.t(), end < 0 ? INT64_MAX : live.trace[end].t() + 5000});
    }
    played.push_back(span);
  }
  ASSERT_EQ(allowed.size(), 1u) << "the loop's first play, after the first play from sixteenth 50";

  const std::vector<int16_t> a = MixSamples(ReadFile(dir.File("takes.wav")));
  const std::vector<int16_t> b = MixSamples(ReadFile(dir.File("live.wav")));
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(a.size(), 0u);
  // A play starts on the frame of its moment (floored), as the tape starts it.
  auto frame_at = [](int64_t ms) { return ms == INT64_MAX ? ms : ms * 44100 / 1000; };
  size_t outside = 0, inside = 0;
  double power_a = 0, power_b = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto frame = static_cast<int64_t>(i / 2);
    const bool in = std::any_of(allowed.begin(), allowed.end(), [&](const Stretch& s) {
      return frame >= frame_at(s.from_ms) && frame < frame_at(s.to_ms);
    });
    if (!in) {
      outside += a[i] != b[i];
      continue;
    }
    inside += a[i] != b[i];
    power_a += static_cast<double>(a[i]) * a[i];
    power_b += static_cast<double>(b[i]) * b[i];
  }
  EXPECT_EQ(outside, 0u) << "samples that differ outside the live play";
  EXPECT_GT(power_b, 0.0);
  EXPECT_NEAR(std::sqrt(power_a / power_b), 1.0, 0.1) << "as loud in the live play";
  std::printf("live play %lld to %lld ms: %zu of the mix's %zu samples differ there\n",
              static_cast<long long>(allowed[0].from_ms), static_cast<long long>(allowed[0].to_ms), inside, a.size());
}

// A pipe where a SoundFont is looked for (the tune live, BELVO_TUNE_LIVE=1)
// is no SoundFont: the card does not wait on it, says what BELVO_SOUNDFONT
// names, or passes over the pipe to the next place, and a termination
// signal still ends it.
TEST(MelodyRoad, ASoundFontThatIsAPipeIsNotWaitedOn) {
  struct Case {
    const char* what;
    bool chosen;          // BELVO_SOUNDFONT names the pipe; else the user's data holds it as FluidR3_GM
    const char* line;     // the one line; nullptr: nothing said
    int64_t open_result;  // of the tune's open
  };
  const Case cases[] = {
      {"BELVO_SOUNDFONT names a pipe", true, "BELVO_SOUNDFONT names ", MCIERR_SEQ_NOMIDIPRESENT},
      {"a pipe in the user's data", false, nullptr, 0},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string runtime = dir.File("runtime");
    std::filesystem::create_directories(runtime);
    std::filesystem::create_directories(dir.File("data/sounds/sf2"));
    const std::string pipe = c.chosen ? dir.File("pipe.sf2") : dir.File("data/sounds/sf2/FluidR3_GM.sf2");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0) << c.what;
    if (c.chosen) setenv("BELVO_SOUNDFONT", pipe.c_str(), 1);
    setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    setenv("BELVO_TUNE_LIVE", "1", 1);
    SimProcess card(dir, runtime, {"--realtime", "--until", "60000", "--audio", dir.File("mix.wav")});
    unsetenv("BELVO_TUNE_LIVE");
    unsetenv("BELVO_SOUNDFONT");
    unsetenv("XDG_DATA_HOME");
    auto opened = [&] {
      for (const TraceEvent& e : card.TraceSoFar())
        if (e.ev() == "mci" && e.Str("cmd") == "open") return true;
      return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!opened() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!opened()) {
      card.Kill();
      ADD_FAILURE() << c.what << ": the tune's open never returned";
      continue;
    }
    card.Signal(SIGTERM);
    SimResult run = card.Wait();
    EXPECT_EQ(run.exit_status, 0) << c.what << ": " << run.error_output;
    EXPECT_TRUE(std::filesystem::is_empty(runtime)) << c.what << ": the tune's file stays";
    int open = IndexOf(run.trace, [](const TraceEvent& e) { return IsMci(e, "open"); });
    ASSERT_GE(open, 0) << c.what;
    EXPECT_EQ(run.trace[open].Int("result"), c.open_result) << c.what;
    if (c.line == nullptr) {
      EXPECT_EQ(run.error_output, "") << c.what;
    } else {
      EXPECT_EQ(run.error_output,
                "belvo3-sim: " + std::string(c.line) + pipe + ", which is not a SoundFont; the tune is silent\n")
          << c.what;
    }
  }
}

TEST(MelodyRoad, AudioOptionsAreCheckedBeforeTheRun) {
  const std::vector<std::vector<std::string>> cases = {
      {"--audio"}, {"--audio", ""}, {"--audio", "x.wav", "--no-audio"}};
  for (const auto& arguments : cases) {
    SimResult run = RunSim(arguments);
    EXPECT_EQ(run.exit_status, 2) << arguments.size();
    EXPECT_TRUE(run.trace.empty());
    EXPECT_EQ(run.error_output.rfind("belvo3-sim: ", 0), 0u) << run.error_output;
  }
  ScratchDir dir;
  SimResult unwritable = RunSim({"--until", "1000", "--audio", dir.File("no/such/dir/mix.wav")});
  EXPECT_EQ(unwritable.exit_status, 1);
  EXPECT_NE(unwritable.error_output.find("cannot write the mix"), std::string::npos) << unwritable.error_output;
}

}  // namespace
}  // namespace belvo::testing
