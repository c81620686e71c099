// The card heard through a real sound server: a private PulseAudio, or
// PipeWire alone with WirePlumber, whose null sink's monitor is recorded
// while belvo3 runs on a private Xvfb, and the recording set against the
// headless display's render of the same road (belvo3-sim --audio), frame
// for frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <thread>

#include "desktop/desktop_fixture.h"
#include "sound/listening.h"
#include "sound/pipewire_server.h"
#include "sound/sound_server.h"
#include "support/sim_process.h"

namespace belvo::desktop {
namespace {

using sound::FramesOf;
using sound::MsOf;

constexpr Rect kHeart = testing::As<Rect>(testing::kRestingHeart);
constexpr Rect kBubbleAboveHeart{testing::kGrownBubble.x, testing::kGrownBubble.y, testing::kGrownBubble.width,
                                 kHeart.y - testing::kGrownBubble.y};
constexpr int kHeartX = testing::MiddleX(testing::kRestingHeart);
constexpr int kHeartY = testing::MiddleY(testing::kRestingHeart);
constexpr double kFirstPassMs = 13868;  // sixteenths 50 to 127 at the tune's tempo
constexpr double kHeard = 0.005;        // RMS of a sound a person hears (the tune's is about 0.045)

class SoundTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (HasFatalFailure()) return;
    server_dir_ = dir_.File("sound");
    ASSERT_EQ(mkdir(server_dir_.c_str(), 0700), 0);
    sound_ = std::make_unique<sound::PulseAudioServer>(server_dir_);
  }
  // The test's server is PipeWire alone instead of PulseAudio.
  void UsePipeWire() { sound_ = std::make_unique<sound::PipeWireServer>(server_dir_); }
  void TearDown() override {
    card_.reset();
    recorder_.reset();
    sound_.reset();
    DesktopTest::TearDown();
  }

  void StartSound() { ASSERT_TRUE(sound_->Start()) << sound_->problem(); }
  void StartRecorder() {
    recorder_ = std::make_unique<sound::Recorder>(*sound_, server_dir_);
    ASSERT_TRUE(recorder_->ok()) << "the test needs the sink's recorder (Debian package " << sound_->RecorderPackage()
                                 << ")";
    ASSERT_TRUE(recorder_->WaitForFrames(FramesOf(0.1), 5s)) << testing::ReadFile(server_dir_ + "/recorder.log");
  }

  // What the card is started with: the test's X server and sound server.
  EnvChanges CardEnvironment(const EnvChanges& more = {}) {
    EnvChanges env;
    env["DISPLAY"] = server_.name();
    env["WAYLAND_DISPLAY"] = std::nullopt;  // on the test's X server even from a Wayland desktop
    env["GDK_SCALE"] = std::nullopt;
    env["XDG_RUNTIME_DIR"] = runtime_;
    env["BELVO_SOUNDFONT"] = std::nullopt;
    env["SDL_AUDIODRIVER"] = std::nullopt;
    env["LSAN_OPTIONS"] = "suppressions=" BELVO_LSAN_SUPPRESSIONS ":print_suppressions=0";
    for (auto& [name, value] : sound_->ClientEnvironment()) env[name] = value;
    for (auto& [name, value] : more) env[name] = value;
    return env;
  }

  // The card as a person starts it, its sound going to the test's server.
  // `hidden_soundfonts`: the system's SoundFont folders are made empty for
  // it (a mount namespace of its own), so only the user's places are left.
  void StartCard(EnvChanges more = {}, bool hidden_soundfonts = false) {
    const EnvChanges env = CardEnvironment(more);
    std::vector<std::string> argv = {BELVO3};
    if (hidden_soundfonts) {
      std::string unshare = Tool("unshare", "util-linux");
      ASSERT_FALSE(unshare.empty());
      std::string hide;
      for (const char* place : {"/usr/share/sounds/sf2", "/usr/share/soundfonts"})
        if (std::filesystem::is_directory(place)) hide += std::string("mount -t tmpfs none ") + place + " && ";
      argv = {unshare, getuid() == 0 ? "--mount" : "--map-root-user", "--mount", "/bin/sh", "-c", hide + "exec \"$0\"",
              BELVO3};
    }
    card_ = std::make_unique<Child>(argv, env, dir_.File("card.stdout"), dir_.File("card.stderr"));
    heart_ = WaitForWindow("BelvoWindow");
    ASSERT_TRUE(heart_) << CardErrors();
    ASSERT_TRUE(WaitForTop(*heart_, kHeart.y, 8s)) << "the heart did not come to rest";
  }

  // A left click on the heart, answered when the bubble shows a new text.
  bool ClickAnswered() {
    Shot before = probe_->TakeShot();
    Click(kHeartX, kHeartY, 1);
    return WaitUntil(
        [&] {
          Shot now = probe_->TakeShot();
          if (now.CountOther(kBubbleAboveHeart, kRootColour) < 1000) return false;
          int changed = 0;
          for (int y = kBubbleAboveHeart.y; y < kBubbleAboveHeart.y + kBubbleAboveHeart.height; y += 2)
            for (int x = kBubbleAboveHeart.x; x < kBubbleAboveHeart.x + kBubbleAboveHeart.width; x += 2)
              changed += !(now.At(x, y) == before.At(x, y));
          return changed > 100;
        },
        3s);
  }

  // The first frame of the recording, from `from`, where the card is heard; -1 when not within `timeout`.
  int64_t WaitForSound(int64_t from, std::chrono::milliseconds timeout) {
    int64_t found = -1;
    WaitUntil(
        [&] {
          found = sound::FirstLoud(recorder_->Mono(), from, kHeard);
          return found >= 0;
        },
        timeout);
    return found;
  }

  // The headless display's render of the card's first 24 s, and where the
  // kiss's first loud sound lies in its file.
  struct Reference {
    std::vector<float> sound;
    double kiss_onset_ms = 0;
  };
  void Render(Reference& reference) {
    const std::string path = dir_.File("reference.wav");
    testing::SimResult sim = testing::RunSim({"--until", "24000", "--audio", path});
    ASSERT_EQ(sim.exit_status, 0) << sim.error_output;
    int rate = 0;
    reference.sound = sound::ReadWaveMono(path, rate);
    ASSERT_EQ(rate, sound::kRate);
    int kiss_rate = 0;
    const std::vector<float> kiss = sound::ReadWaveMono(PROJECT_RES "/kiss.wav", kiss_rate);
    ASSERT_GT(kiss_rate, 0);
    reference.kiss_onset_ms = MsOf(sound::FirstLoud(kiss, 0, 0.05)) * sound::kRate / kiss_rate;
  }

  // Fourteen clicks on the heart, then the fifteenth, which brings the kiss:
  // the frame of the recording at which the server delivered it. The
  // server's clock and the recording are read together just before, then
  // the server's delivery of the release (the card answers the release).
  // The recorder lags what is heard by its own 10 ms or so, which only
  // lengthens the delay measured.
  void FifteenthClick(int64_t& click_frame) {
    for (int click = 1; click < 15; ++click) Click(kHeartX, kHeartY, 1);
    std::this_thread::sleep_for(500ms);
    probe_->ForgetButtonReleases();
    const ServerTime server_before = probe_->Now();
    const int64_t frames_before = recorder_->frames();
    Click(kHeartX, kHeartY, 1);
    std::optional<ServerTime> delivered = probe_->NextButtonRelease(5s);
    ASSERT_TRUE(delivered) << "the server never delivered the click (is the X input extension there?)";
    click_frame = frames_before + FramesOf(Between(server_before, *delivered).count() / 1000.0);
  }

  // The kiss in what the recording has beyond the tune (the render aligned
  // over the second before the click, near `tune_lag`), from the click on:
  // nothing but the tune before it, and the kiss with the click, not a beat
  // later. On a quiet machine it takes 60-110 ms (the card's answer, the
  // device's 46 ms buffer twice, the recorder's lag); the figure is
  // printed, the bound leaves room for a busy one.
  static void ExpectTheKissAtTheClick(const std::vector<float>& heard, const Reference& reference, int64_t tune_lag,
                                      int64_t click_frame) {
    sound::Alignment at_click = sound::Align(heard, reference.sound, click_frame - tune_lag - FramesOf(1.1),
                                             FramesOf(1), tune_lag - FramesOf(0.5), tune_lag + FramesOf(0.5));
    EXPECT_GT(at_click.match, 0.95);
    std::vector<float> beyond(heard.size());
    for (size_t i = 0; i < heard.size(); ++i) {
      int64_t t = static_cast<int64_t>(i) - at_click.lag;
      beyond[i] = heard[i] - (t >= 0 && t < static_cast<int64_t>(reference.sound.size()) ? reference.sound[t] : 0.0f);
    }
    EXPECT_LT(sound::Rms(beyond, click_frame - FramesOf(0.5), FramesOf(0.45)), 0.002) << "nothing but the tune before";
    const int64_t kiss_heard = sound::FirstLoud(beyond, click_frame - FramesOf(0.5), 0.05);
    ASSERT_GE(kiss_heard, 0) << "no kiss in the recording";
    const double kiss_delay_ms = MsOf(kiss_heard - click_frame) - reference.kiss_onset_ms;
    EXPECT_LT(kiss_delay_ms, 250) << "the kiss follows the fifteenth click";
    EXPECT_GT(kiss_delay_ms, 0) << "not before the click";
    std::printf("kiss heard %.1f ms after the click\n", kiss_delay_ms);
  }

  // Saves a recording for a person to listen to when BELVO_SOUND_RECORDINGS names a folder.
  static void KeepRecording(const std::vector<float>& sound, const std::string& name) {
    if (const char* folder = std::getenv("BELVO_SOUND_RECORDINGS"))
      sound::WriteWaveMono(std::string(folder) + "/" + name + ".wav", sound);
  }

  std::string server_dir_;
  std::unique_ptr<sound::SoundServer> sound_;
  std::unique_ptr<sound::Recorder> recorder_;
  std::unique_ptr<Child> card_;
  std::optional<Window> heart_;
};

// The tune from its first sound, its first pass to the end, the repeat at
// the headless render's seam, and the kiss of the fifteenth click at once.
TEST_F(SoundTest, TheTuneAndTheKissAsTheHeadlessRenderHasThem) {
  Reference render;
  ASSERT_NO_FATAL_FAILURE(Render(render));
  const std::vector<float>& reference = render.sound;

  ASSERT_NO_FATAL_FAILURE(StartSound());
  ASSERT_NO_FATAL_FAILURE(StartRecorder());
  const int64_t card_started = recorder_->frames();
  ASSERT_NO_FATAL_FAILURE(StartCard());
  const int64_t tune_heard = WaitForSound(0, 5s);
  ASSERT_GE(tune_heard, 0) << "no tune: " << CardErrors();
  // A measurement for the record, not a bound: the recorder's own lag is in it.
  std::printf("the tune first heard %.0f ms after the card was started\n", MsOf(tune_heard - card_started));
  int64_t click_frame = 0;
  ASSERT_NO_FATAL_FAILURE(FifteenthClick(click_frame));
  ASSERT_TRUE(recorder_->WaitForFrames(tune_heard + FramesOf(20.5), 30s));
  const std::vector<float> heard = recorder_->Mono();
  KeepRecording(heard, "tune-and-kiss");

  // The first pass: where the render's first second lies in the recording.
  const int64_t tune_start = sound::FirstLoud(reference, 0, kHeard);
  sound::Alignment first =
      sound::Align(heard, reference, tune_start, FramesOf(1), 0, static_cast<int64_t>(heard.size()) - FramesOf(4));
  // 1 is the same sound to the frame; a gap of a few ms (a machine too busy
  // to feed the server in time) takes a few hundredths off.
  EXPECT_GT(first.match, 0.95) << "the recording is the render's sound";
  EXPECT_LT(std::abs(MsOf(tune_heard - (first.lag + tune_start))), 15) << "the tune is heard from its first sound";
  EXPECT_NEAR(sound::Rms(heard, first.lag + tune_start, FramesOf(0.3)),
              sound::Rms(reference, tune_start, FramesOf(0.3)), 0.002)
      << "its first notes are whole";
  EXPECT_LT(sound::Rms(heard, 0, first.lag + tune_start - FramesOf(0.02)), 0.001) << "nothing before it";

  // The repeat: the render's seam against the second before it and the
  // second after it; from the first pass's start to the repeat's, the first
  // pass as heard (any gap of a busy machine's in it lengthens it).
  const int64_t seam = FramesOf(kFirstPassMs / 1000);
  auto lag_at = [&](int64_t ref_from, int64_t around) {
    return sound::Align(heard, reference, ref_from, FramesOf(1), around - FramesOf(0.5), around + FramesOf(0.5));
  };
  sound::Alignment before_seam = lag_at(seam - FramesOf(1.2), first.lag);
  sound::Alignment after_seam = lag_at(seam + FramesOf(0.3), before_seam.lag);
  EXPECT_GT(before_seam.match, 0.99);
  EXPECT_GT(after_seam.match, 0.98) << "the repeat is the render's (the first pass's tail differs a little)";
  const double seam_ms = MsOf(after_seam.lag - before_seam.lag);
  const double first_pass_ms = kFirstPassMs + MsOf(after_seam.lag - first.lag);
  EXPECT_NEAR(first_pass_ms, kFirstPassMs, 50) << "the first pass as heard";
  EXPECT_LT(std::abs(seam_ms), 20) << "the seam against the render's";
  std::printf("first pass heard %.1f ms (render %.0f ms); seam %+.1f ms; match %.4f, %.4f, %.4f\n", first_pass_ms,
              kFirstPassMs, seam_ms, first.match, before_seam.match, after_seam.match);

  // The kiss, in the first pass.
  ASSERT_LT(click_frame - first.lag + FramesOf(1), seam) << "the kiss is in the first pass";
  ExpectTheKissAtTheClick(heard, render, first.lag, click_frame);
  EXPECT_EQ(CardErrors(), "");
}

// The server killed under the card and started again 3 s later: the card
// answers clicks all along, and its sound is back soon after the restart.
TEST_F(SoundTest, AServerThatComesBackIsHeardAgain) {
  ASSERT_NO_FATAL_FAILURE(StartSound());
  ASSERT_NO_FATAL_FAILURE(StartRecorder());
  ASSERT_NO_FATAL_FAILURE(StartCard());
  ASSERT_GE(WaitForSound(0, 5s), 0) << CardErrors();
  EXPECT_TRUE(ClickAnswered());
  sound_->Kill();
  recorder_.reset();
  auto killed = std::chrono::steady_clock::now();
  for (int click = 0; click < 3; ++click) EXPECT_TRUE(ClickAnswered()) << "click " << click << " without a server";
  std::this_thread::sleep_until(killed + 3s);
  ASSERT_NO_FATAL_FAILURE(StartSound());
  auto restarted = std::chrono::steady_clock::now();
  ASSERT_NO_FATAL_FAILURE(StartRecorder());
  int64_t back = WaitForSound(0, 6s);
  ASSERT_GE(back, 0) << "no sound after the restart";
  auto heard_after = std::chrono::steady_clock::now() - restarted;
  EXPECT_LT(heard_after, 5s + 100ms);
  std::printf("sound back %lld ms after the restart\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(heard_after).count()));
  EXPECT_TRUE(ClickAnswered()) << "a click after the restart";
  EXPECT_TRUE(card_->Running());
  const std::string errors = CardErrors();
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_NE(errors.find("trying again"), std::string::npos) << errors;
}

// SIGTERM at moments of the first two seconds, while the sound device is
// opened and the tune begins: the card ends as quickly as without sound,
// since it never waits long for the sound server to let the device go.
// On a quiet machine it takes 0.1-0.15 s; the figures are printed, the
// bound leaves room for a busy one.
TEST_F(SoundTest, ASignalEndsTheCardAtOnceWhileTheSoundStarts) {
  ASSERT_NO_FATAL_FAILURE(StartSound());
  for (auto moment : {200ms, 600ms, 1000ms, 1400ms, 1800ms}) {
    SCOPED_TRACE("SIGTERM " + std::to_string(moment.count()) + " ms after the start");
    card_ = std::make_unique<Child>(std::vector<std::string>{BELVO3}, CardEnvironment(), dir_.File("card.stdout"),
                                    dir_.File("card.stderr"));
    std::this_thread::sleep_for(moment);
    ASSERT_TRUE(card_->Running()) << CardErrors();
    const auto signalled = std::chrono::steady_clock::now();
    card_->Signal(SIGTERM);
    std::optional<testing::Ending> ending = card_->WaitFor(5s);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled);
    ASSERT_TRUE(ending) << "still running 5 s after the signal";
    EXPECT_EQ(ending->status, 0);
    EXPECT_LT(took, 500ms);
    std::printf("SIGTERM at %lld ms: ended %lld ms later\n", static_cast<long long>(moment.count()),
                static_cast<long long>(took.count()));
    EXPECT_EQ(CardErrors(), "");
  }
}

// A server that starts 3 s after the card, PulseAudio or PipeWire alone:
// heard within 5 s of its start.
TEST_F(SoundTest, AServerThatStartsAfterTheCardIsHeard) {
  for (bool pipewire : {false, true}) {
    SCOPED_TRACE(pipewire ? "PipeWire alone" : "PulseAudio");
    if (pipewire) {
      card_.reset();
      recorder_.reset();
      UsePipeWire();
    }
    ASSERT_NO_FATAL_FAILURE(StartCard());
    std::this_thread::sleep_for(3s);
    ASSERT_NO_FATAL_FAILURE(StartSound());
    auto started = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(StartRecorder());
    ASSERT_GE(WaitForSound(0, 6s), 0) << "never heard";
    auto heard_after = std::chrono::steady_clock::now() - started;
    EXPECT_LT(heard_after, 5s + 100ms);
    std::printf("%s: heard %lld ms after the server started\n", pipewire ? "PipeWire alone" : "PulseAudio",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(heard_after).count()));
    EXPECT_EQ(CardErrors().rfind("belvo3: no sound device (", 0), 0u) << CardErrors();
    EXPECT_NE(CardErrors().find("trying again every 2 s\n"), std::string::npos) << CardErrors();
  }
}

// PipeWire alone, no PulseAudio server anywhere (the card's SDL_AUDIODRIVER
// unset, as a person starts it): the tune as the headless render has it, at
// its loudness, and the kiss of the fifteenth click at once.
TEST_F(SoundTest, PipeWireAloneHearsTheTuneAndTheKiss) {
  Reference render;
  ASSERT_NO_FATAL_FAILURE(Render(render));
  UsePipeWire();
  ASSERT_NO_FATAL_FAILURE(StartSound());
  ASSERT_NO_FATAL_FAILURE(StartRecorder());
  ASSERT_NO_FATAL_FAILURE(StartCard());
  ASSERT_GE(WaitForSound(0, 5s), 0) << "no tune: " << CardErrors();
  int64_t click_frame = 0;
  ASSERT_NO_FATAL_FAILURE(FifteenthClick(click_frame));
  ASSERT_TRUE(recorder_->WaitForFrames(click_frame + FramesOf(1.5), 10s));
  const std::vector<float> heard = recorder_->Mono();
  KeepRecording(heard, "pipewire-alone");

  const int64_t tune_start = sound::FirstLoud(render.sound, 0, kHeard);
  sound::Alignment first = sound::Align(heard, render.sound, tune_start, FramesOf(1), 0, click_frame - FramesOf(1));
  EXPECT_GT(first.match, 0.95) << "the recording is the render's sound";
  const double heard_rms = sound::Rms(heard, first.lag + tune_start, FramesOf(2));
  const double render_rms = sound::Rms(render.sound, tune_start, FramesOf(2));
  std::printf("the tune through PipeWire: RMS %.4f over its first 2 s (the render's %.4f), match %.4f\n", heard_rms,
              render_rms, first.match);
  EXPECT_NEAR(heard_rms, render_rms, 0.002) << "heard at its loudness";
  ASSERT_LT(click_frame - first.lag + FramesOf(1), FramesOf(kFirstPassMs / 1000)) << "the kiss is in the first pass";
  ExpectTheKissAtTheClick(heard, render, first.lag, click_frame);
  EXPECT_EQ(CardErrors(), "");
}

// The system's SoundFont folders empty: the card's own tune plays from its
// takes all the same, with nothing said; live (BELVO_TUNE_LIVE=1), one in
// the user's data folder is found, and none anywhere is one line, and the
// kiss is still heard.
TEST_F(SoundTest, SoundFontsInTheUsersPlaceOrNowhere) {
  const std::string data_home = dir_.File("data-home");
  const std::string data_dirs = dir_.File("data-dirs");
  std::filesystem::create_directories(data_home + "/soundfonts");
  std::filesystem::create_directories(data_dirs);
  ASSERT_NO_FATAL_FAILURE(StartSound());
  {
    SCOPED_TRACE("only in $XDG_DATA_HOME/soundfonts");
    std::filesystem::copy_file("/usr/share/sounds/sf2/TimGM6mb.sf2", data_home + "/soundfonts/TimGM6mb.sf2");
    ASSERT_NO_FATAL_FAILURE(StartRecorder());
    ASSERT_NO_FATAL_FAILURE(
        StartCard({{"XDG_DATA_HOME", data_home}, {"XDG_DATA_DIRS", data_dirs}, {"BELVO_TUNE_LIVE", "1"}}, true));
    EXPECT_GE(WaitForSound(0, 5s), 0) << "the tune is heard";
    card_.reset();
    EXPECT_EQ(CardErrors(), "");
    std::filesystem::remove(data_home + "/soundfonts/TimGM6mb.sf2");
  }
  {
    SCOPED_TRACE("none anywhere: the card's own takes need none");
    ASSERT_NO_FATAL_FAILURE(StartRecorder());
    ASSERT_NO_FATAL_FAILURE(StartCard({{"XDG_DATA_HOME", data_home}, {"XDG_DATA_DIRS", data_dirs}}, true));
    EXPECT_GE(WaitForSound(0, 5s), 0) << "the tune is heard";
    card_.reset();
    EXPECT_EQ(CardErrors(), "");
  }
  {
    SCOPED_TRACE("none anywhere, the tune live");
    ASSERT_NO_FATAL_FAILURE(StartRecorder());
    ASSERT_NO_FATAL_FAILURE(
        StartCard({{"XDG_DATA_HOME", data_home}, {"XDG_DATA_DIRS", data_dirs}, {"BELVO_TUNE_LIVE", "1"}}, true));
    std::this_thread::sleep_for(1s);
    EXPECT_LT(sound::Rms(recorder_->Mono(), 0, recorder_->frames()), 0.0005) << "no tune";
    for (int click = 1; click < 15; ++click) Click(kHeartX, kHeartY, 1);
    std::this_thread::sleep_for(300ms);
    const int64_t click_frame = recorder_->frames();
    Click(kHeartX, kHeartY, 1);
    EXPECT_GE(WaitForSound(click_frame, 3s), 0) << "the kiss is heard";
    Click(kHeartX, kHeartY, 3);
    std::optional<testing::Ending> ending = card_->WaitFor(10s);
    ASSERT_TRUE(ending) << "the card did not close after the farewell";
    EXPECT_EQ(ending->status, 0);
    const std::string errors = CardErrors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(errors.rfind("belvo3: no SoundFont found (", 0), 0u) << errors;
    EXPECT_NE(errors.find(data_home + "/soundfonts"), std::string::npos) << "where it looked: " << errors;
  }
}

}  // namespace
}  // namespace belvo::desktop
