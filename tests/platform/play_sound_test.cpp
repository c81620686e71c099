// PlaySoundA on the headless display: the kiss of the card, as the tape of
// the virtual clock hears it, and the trace line of each call.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "audio/output.h"
#include "audio/sdl_output.h"
#include "platform/test_clock.h"
#include "platform/test_display.h"
#include "core/trace.h"
#include "audio/virtual_output.h"
#include "audio/wave_file.h"
#include "audio/wave_voice.h"
#include "win32.h"

namespace {

using belvo::audio::VirtualOutput;

constexpr DWORD kAsyncResource = SND_RESOURCE | SND_ASYNC;  // what the card passes

// The fixture sound "SMACK" (642.6 ms at 16 kHz) played alone from its start.
std::vector<int16_t> SmackAlone() {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC info = FindResourceA(module, "SMACK", "WAVE");
  std::span<const uint8_t> bytes(static_cast<const uint8_t*>(LockResource(LoadResource(module, info))),
                                 SizeofResource(module, info));
  // value() throws if the fixture does not parse, so a broken resource cannot turn into an empty
  // reference that matches anything.
  auto voice = std::make_unique<belvo::audio::WaveVoice>(belvo::audio::ParseWaveFile(bytes).value());
  // Read before the voice is moved into the mixer, after which this pointer is null.
  const size_t frames = voice->total_frames();
  belvo::audio::Mixer mixer;
  mixer.Play(belvo::audio::kWaveSlot, std::move(voice));
  // Two samples a frame, one for each channel. The reference goes through the same Mixer as
  // playback, which is why the tests can compare samples exactly.
  std::vector<int16_t> out(2 * frames);
  mixer.Render(out.data(), frames);
  return out;
}

// Counts in stereo frames, so every index is doubled: frame 10 starts at sample 20. The range is
// not checked; first + count must lie within the mix.
std::vector<int16_t> Frames(const std::vector<int16_t>& mix, size_t first, size_t count) {
  return std::vector<int16_t>(mix.begin() + 2 * first, mix.begin() + 2 * (first + count));
}

// Compared as whole text, so key order and spacing matter as much as the values. Flags are written
// in decimal, and names are not escaped, so they must not contain quotes or backslashes.
std::string Line(int64_t t, const char* name, DWORD flags, bool ok) {
  return "{\"t\":" + std::to_string(t) + ",\"ev\":\"sound\",\"name\":\"" + name +
         "\",\"flags\":" + std::to_string(flags) + ",\"ok\":" + (ok ? "true" : "false") + "}";
}

class PlaySoundTest : public testing::Test {
 protected:
  void SetUp() override {
    belvo::audio::SetOutput(&tape_);
    belvo::trace::SetSink([this](const std::string& line) { trace_.push_back(line); });
  }
  // Both registrations point into this fixture, so they have to be withdrawn before its members
  // are destroyed.
  void TearDown() override {
    belvo::audio::SetOutput(nullptr);
    belvo::trace::SetSink(nullptr);
  }
  BOOL Play(const char* name, DWORD flags = kAsyncResource) {
    return PlaySoundA(name, GetModuleHandleA(nullptr), flags);
  }
  // The tape from 0 until well after the last sound.
  std::vector<int16_t> Mix() {
    // Wait takes a point on the virtual clock, not a duration, so this runs on to 3000 ms. The
    // latest sound starts at 700 and ends near 1343, well before that.
    display_->Wait(3000);
    return tape_.RenderTo(0, 3000);
  }

  // Members are built in this order and destroyed in reverse: tape_ refers to the display and
  // smack_frames_ is computed from smack_, so neither may move ahead of what it uses.
  TestDisplay display_ = MakeTestDisplay();
  VirtualOutput tape_{*display_};
  std::vector<std::string> trace_;
  const std::vector<int16_t> smack_ = SmackAlone();
  const size_t smack_frames_ = smack_.size() / 2;
};

TEST_F(PlaySoundTest, PlaysTheResourceAndTracesTheCall) {
  display_->Wait(40);
  EXPECT_EQ(Play("smack"), TRUE) << "names ignore case";
  EXPECT_EQ(trace_, std::vector<std::string>{Line(40, "smack", kAsyncResource, true)});
  std::vector<int16_t> mix = Mix();
  const size_t start = VirtualOutput::FrameAt(40);
  // Silence up to the frame for 40 ms, then the sound sample for sample: this fixes the start
  // exactly, not just roughly.
  EXPECT_EQ(Frames(mix, 0, start), std::vector<int16_t>(2 * start, 0));
  EXPECT_EQ(Frames(mix, start, smack_frames_), smack_);
  EXPECT_EQ(Frames(mix, start + smack_frames_, 1000), std::vector<int16_t>(2000, 0));
}

TEST_F(PlaySoundTest, ASecondKissCutsOffTheFirstAndStartsFromItsBeginning) {
  Play("SMACK");
  // The sound lasts 642.6 ms, so at 300 it is still playing when the second call comes.
  display_->Wait(300);
  Play("SMACK");
  std::vector<int16_t> mix = Mix();
  const size_t cut = VirtualOutput::FrameAt(300);
  // If the sound at 300 ms were the same as at its start, going on and starting again could not be
  // told apart, and the checks below would prove nothing.
  ASSERT_NE(Frames(smack_, cut, 1000), Frames(smack_, 0, 1000)) << "the two starts must tell apart";
  EXPECT_EQ(Frames(mix, 0, cut), Frames(smack_, 0, cut));
  EXPECT_EQ(Frames(mix, cut, smack_frames_), smack_);
  EXPECT_EQ(Frames(mix, cut + smack_frames_, 1000), std::vector<int16_t>(2000, 0));
  EXPECT_EQ(trace_.back(), Line(300, "SMACK", kAsyncResource, true));
}

TEST_F(PlaySoundTest, NoStopLeavesAPlayingSound) {
  Play("SMACK");
  display_->Wait(100);
  // With SND_NOSTOP a call made while a sound plays returns FALSE and leaves that sound alone. The
  // refusal is traced as well, with ok false.
  EXPECT_EQ(Play("SMACK", kAsyncResource | SND_NOSTOP), FALSE);
  EXPECT_EQ(trace_.back(), Line(100, "SMACK", kAsyncResource | SND_NOSTOP, false));
  display_->Wait(700);  // the first has ended
  EXPECT_EQ(Play("SMACK", kAsyncResource | SND_NOSTOP), TRUE);
  std::vector<int16_t> mix = Mix();
  const size_t again = VirtualOutput::FrameAt(700);
  EXPECT_EQ(Frames(mix, 0, smack_frames_), smack_);
  // The gap from the end of the first sound at 642.6 ms to the second start at 700 must be silent,
  // about 57 ms.
  EXPECT_EQ(Frames(mix, smack_frames_, again - smack_frames_), std::vector<int16_t>(2 * (again - smack_frames_), 0));
  EXPECT_EQ(Frames(mix, again, smack_frames_), smack_);
}

TEST_F(PlaySoundTest, NullStopsTheSound) {
  Play("SMACK");
  display_->Wait(200);
  // A null name is traced as an empty one and succeeds even without the resource flag.
  EXPECT_EQ(PlaySoundA(nullptr, nullptr, 0), TRUE);
  EXPECT_EQ(trace_.back(), Line(200, "", 0, true));
  std::vector<int16_t> mix = Mix();
  const size_t stop = VirtualOutput::FrameAt(200);
  EXPECT_EQ(Frames(mix, 0, stop), Frames(smack_, 0, stop));
  // Checks a whole sound's length after the stop, so a voice that was only paused or restarted
  // would be heard here.
  EXPECT_EQ(Frames(mix, stop, smack_frames_), std::vector<int16_t>(2 * smack_frames_, 0));
}

TEST_F(PlaySoundTest, RefusedCallsAreNotHeard) {
  struct Case {
    const char* what;
    const char* name;
    DWORD flags;
    bool with_output;
  };
  // Each call must return FALSE and still leave one trace line. The clock is not moved between the
  // cases, so each line carries time 0.
  const Case cases[] = {
      {"a resource that is not a wave we play", "KISS", kAsyncResource, true},
      {"no such resource", "HUG", kAsyncResource, true},
      {"a file name", "SMACK", SND_ASYNC, true},
      {"waiting for the end", "SMACK", SND_RESOURCE, true},
      {"no sound output", "SMACK", kAsyncResource, false},
  };
  for (const Case& c : cases) {
    trace_.clear();
    belvo::audio::SetOutput(c.with_output ? &tape_ : nullptr);
    EXPECT_EQ(Play(c.name, c.flags), FALSE) << c.what;
    EXPECT_EQ(trace_, std::vector<std::string>{Line(0, c.name, c.flags, false)}) << c.what;
  }
  // The last case removed the output; the tape is connected again before it is read. One recording
  // then covers all the refused calls, and a single sample other than zero fails the test.
  belvo::audio::SetOutput(&tape_);
  std::vector<int16_t> mix = Mix();
  EXPECT_EQ(mix, std::vector<int16_t>(mix.size(), 0));
}

// On the sound device: heard through SDL's dummy driver, refused without a driver.
TEST_F(PlaySoundTest, OnTheSdlOutput) {
  const char* saved = std::getenv("SDL_AUDIODRIVER");
  // Copied into a string, because setenv may invalidate the pointer that getenv returned.
  const std::optional<std::string> saved_driver = saved ? std::optional<std::string>(saved) : std::nullopt;
  for (auto [driver, heard] : {std::pair{"dummy", true}, std::pair{"nonexistent", false}}) {
    // Set before the device is created, so that the choice of driver is in place when SDL audio
    // starts.
    setenv("SDL_AUDIODRIVER", driver, 1);
    TestClock clock;  // the virtual clock is the card thread's alone
    belvo::audio::SdlOutput device(clock.clock());
    belvo::audio::SetOutput(&device);
    trace_.clear();
    EXPECT_EQ(Play("SMACK"), heard ? TRUE : FALSE) << driver;
    EXPECT_EQ(trace_, std::vector<std::string>{Line(0, "SMACK", kAsyncResource, heard)}) << driver;
    EXPECT_EQ(device.IsPlaying(belvo::audio::kWaveSlot), heard) << driver;
    // The device is destroyed at the end of each round, so it must be disconnected first or the
    // output would point to a dead object.
    belvo::audio::SetOutput(nullptr);
  }
  // A variable that was not set before is removed instead of being set to an empty text, so later
  // tests find the environment as it was.
  if (saved_driver) {
    setenv("SDL_AUDIODRIVER", saved_driver->c_str(), 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }
}

}  // namespace
