// The mixer, the tape of the headless display, the tape of a sound device
// and the SDL sound device.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio/device_signs.h"
#include "audio/device_tape.h"
#include "audio/mixer.h"
#include "audio/output.h"
#include "audio/sdl_output.h"
#include "platform/test_clock.h"
#include "platform/test_display.h"
#include "audio/virtual_output.h"
#include "core/display.h"
#include "support/scratch_dir.h"

namespace {

using namespace belvo::audio;
using namespace std::chrono_literals;

// The same frame over and over, for a given number of frames.
class SteadyVoice : public Voice {
 public:
  SteadyVoice(float left, float right, size_t frames) : left_(left), right_(right), left_frames_(frames) {}
  size_t Render(float* out, size_t frames) override {
    size_t count = std::min(frames, left_frames_);
    for (size_t i = 0; i < count; ++i) {
      out[2 * i] = left_;
      out[2 * i + 1] = right_;
    }
    left_frames_ -= count;
    return count;
  }

 private:
  float left_, right_;
  size_t left_frames_;
};

std::unique_ptr<Voice> Steady(float value, size_t frames) {
  return std::make_unique<SteadyVoice>(value, value, frames);
}

std::vector<float> Mix(Mixer& mixer, size_t frames) {
  std::vector<float> out(2 * frames);
  mixer.Render(out.data(), frames);
  return out;
}

TEST(Mixer, ANewVoiceInASlotCutsOffTheOneBefore) {
  Mixer mixer;
  mixer.Play(kWaveSlot, Steady(0.5f, 100));
  EXPECT_EQ(Mix(mixer, 2), std::vector<float>(4, 0.5f));
  mixer.Play(kWaveSlot, Steady(0.25f, 100));
  EXPECT_EQ(Mix(mixer, 2), std::vector<float>(4, 0.25f));
  mixer.Stop(kWaveSlot);
  EXPECT_FALSE(mixer.IsPlaying(kWaveSlot));
  EXPECT_EQ(Mix(mixer, 2), std::vector<float>(4, 0.0f));
}

TEST(Mixer, SlotsPlayTogetherAndFinishedVoicesGo) {
  Mixer mixer;
  mixer.Play(kWaveSlot, std::make_unique<SteadyVoice>(0.5f, -0.5f, 3));
  mixer.Play("midi", Steady(0.25f, 100));
  EXPECT_EQ(Mix(mixer, 4), (std::vector<float>{0.75f, -0.25f, 0.75f, -0.25f, 0.75f, -0.25f, 0.25f, 0.25f}));
  EXPECT_FALSE(mixer.IsPlaying(kWaveSlot)) << "it gave fewer frames than asked";
  EXPECT_TRUE(mixer.IsPlaying("midi"));
  EXPECT_FALSE(mixer.IsSilent());
}

TEST(Mixer, SixteenBitsClipAtFullScale) {
  Mixer mixer;
  mixer.Play("a", std::make_unique<SteadyVoice>(0.75f, -0.75f, 1));
  mixer.Play("b", std::make_unique<SteadyVoice>(0.75f, -0.75f, 2));
  int16_t out[4];
  mixer.Render(out, 2);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], -32768);
  EXPECT_EQ(out[2], 24576);
  EXPECT_EQ(out[3], -24576);
}

// The batch rounding is ToSample16 on every lane and in the tail after the
// last whole group: to the nearest, halves to even, clipped at full scale.
TEST(Mixer, SamplesRoundAndClipInBatchesAsOneByOne) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<std::pair<float, int16_t>> cases = {
      {0.0f, 0},
      {-0.0f, 0},
      {0.5f / 32768, 0},
      {1.5f / 32768, 2},
      {2.5f / 32768, 2},
      {-1.5f / 32768, -2},
      {-2.5f / 32768, -2},
      {0.75f, 24576},
      {-0.75f, -24576},
      {1.0f, 32767},
      {-1.0f, -32768},
      {1.25f, 32767},
      {-1.25f, -32768},
      {1e30f, 32767},
      {-1e30f, -32768},
      {inf, 32767},
      {-inf, -32768},
      {32766.5f / 32768, 32766},
      {-32767.5f / 32768, -32768},
  };
  std::vector<float> in;
  for (const auto& [value, sample] : cases) in.push_back(value);
  for (size_t count : {cases.size(), size_t{8}, size_t{3}}) {
    std::vector<int16_t> out(count, 12345);
    ToSamples16(in.data(), out.data(), count);
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(out[i], cases[i].second) << "value " << in[i] << " of " << count;
      EXPECT_EQ(out[i], ToSample16(in[i])) << "value " << in[i] << " of " << count;
    }
  }
}

// A voice alone renders straight into the mix: what it does not give is
// silence, whatever the buffer held before.
TEST(Mixer, AVoiceAloneThatFinishesLeavesSilenceAfterIt) {
  Mixer mixer;
  mixer.Play(kWaveSlot, Steady(0.5f, 3));
  std::vector<float> out(2 * 5, 9.0f);
  EXPECT_TRUE(mixer.Render(out.data(), 5));
  EXPECT_EQ(out, (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0}));
  std::fill(out.begin(), out.end(), 9.0f);
  EXPECT_FALSE(mixer.Render(out.data(), 5)) << "nothing plays any more";
  EXPECT_EQ(out, std::vector<float>(2 * 5, 0.0f));
}

// A voice that, when destroyed, asks the mixer from another thread whether
// it is free: a destructor run under the mixer's lock would find it held.
class LockProbingVoice : public SteadyVoice {
 public:
  LockProbingVoice(Mixer& mixer, std::vector<std::thread>& probes, std::atomic<int>& held, size_t frames)
      : SteadyVoice(0.5f, 0.5f, frames), mixer_(mixer), probes_(probes), held_(held) {}
  ~LockProbingVoice() override {
    auto answered = std::make_shared<std::promise<void>>();
    std::future<void> answer = answered->get_future();
    probes_.emplace_back([this, answered] {
      mixer_.IsSilent();
      answered->set_value();
    });
    if (answer.wait_for(500ms) == std::future_status::timeout) ++held_;
  }

 private:
  Mixer& mixer_;
  std::vector<std::thread>& probes_;
  std::atomic<int>& held_;
};

// Cut off, stopped or finished in either form of Render: every voice is
// destroyed after the mixer's lock is released.
TEST(Mixer, DestroysVoicesOnlyOutsideItsLock) {
  std::vector<std::thread> probes;
  std::atomic<int> held{0};
  {
    Mixer mixer;
    auto probing = [&](size_t frames) { return std::make_unique<LockProbingVoice>(mixer, probes, held, frames); };
    mixer.Play(kWaveSlot, probing(100));
    mixer.Play(kWaveSlot, probing(100));  // cuts off the first
    mixer.Stop(kWaveSlot);
    mixer.Play(kWaveSlot, probing(1));
    Mix(mixer, 2);  // finishes
    mixer.Play(kWaveSlot, probing(1));
    int16_t out[4];
    mixer.Render(out, 2);
    EXPECT_TRUE(mixer.IsSilent());
    EXPECT_EQ(probes.size(), 4u);
  }
  for (std::thread& probe : probes) probe.join();
  EXPECT_EQ(held, 0) << "voices destroyed while the mixer's lock was held";
}

// Voices replaced on one thread while another renders: nothing is rendered
// after it was destroyed (ASan watches).
TEST(Mixer, StartsVoicesWhileAnotherThreadRenders) {
  Mixer mixer;
  std::atomic<bool> done{false};
  std::thread output([&] {
    int16_t buffer[2 * 256];
    while (!done) mixer.Render(buffer, 256);
  });
  for (int i = 0; i < 2000; ++i) {
    mixer.Play(kWaveSlot, Steady(0.1f, static_cast<size_t>(i % 500)));
    if (i % 7 == 0) mixer.Stop(kWaveSlot);
  }
  done = true;
  output.join();
}

class VirtualOutputTest : public testing::Test {
 protected:
  TestDisplay display_ = MakeTestDisplay();
  VirtualOutput tape_{*display_};
};

TEST_F(VirtualOutputTest, AVoiceStartsAtTheMomentItWasPlayed) {
  display_->Wait(250);
  tape_.Play(kWaveSlot, Steady(0.5f, 441));  // 10 ms
  display_->Wait(1000);
  std::vector<int16_t> mix = tape_.RenderTo(0, 1000);
  ASSERT_EQ(mix.size(), 2u * 44100);
  const size_t start = VirtualOutput::FrameAt(250);
  for (size_t frame = 0; frame < mix.size() / 2; ++frame) {
    int16_t expected = frame >= start && frame < start + 441 ? 16384 : 0;
    ASSERT_EQ(mix[2 * frame], expected) << "frame " << frame;
    ASSERT_EQ(mix[2 * frame + 1], expected) << "frame " << frame;
  }
  std::vector<int16_t> span = tape_.RenderTo(245, 265);
  EXPECT_EQ(span, std::vector<int16_t>(mix.begin() + 2 * VirtualOutput::FrameAt(245),
                                       mix.begin() + 2 * VirtualOutput::FrameAt(265)));
}

TEST_F(VirtualOutputTest, PlayingFollowsTheClock) {
  tape_.Play(kWaveSlot, Steady(0.5f, 441));
  display_->Wait(5);
  EXPECT_TRUE(tape_.IsPlaying(kWaveSlot));
  display_->Wait(11);
  EXPECT_FALSE(tape_.IsPlaying(kWaveSlot));
}

TEST_F(VirtualOutputTest, WritesTheMixFromTheStart) {
  display_->Wait(100);
  tape_.Play(kWaveSlot, Steady(0.5f, 4410));
  const std::string path = testing::TempDir() + "belvo-mix-" + std::to_string(getpid()) + ".wav";
  std::string error;
  ASSERT_TRUE(tape_.WriteMix(path, 500, error)) << error;
  EXPECT_EQ(std::filesystem::file_size(path), 44u + 4u * VirtualOutput::FrameAt(500));
  std::filesystem::remove(path);
}

// A device's tape taking `frames` frames in buffers of 1024, as a device
// would, each heard `heard_after` frames after it is taken.
void Take(DeviceTape& tape, int64_t frames, int64_t heard_after = 0) {
  std::vector<int16_t> buffer(2 * 1024);
  for (int64_t taken = 0; taken < frames; taken += 1024)
    tape.Render(buffer.data(), static_cast<size_t>(std::min<int64_t>(1024, frames - taken)), heard_after);
}

// A device's tape rewriting from `from`: what it mixes again lands in
// `over`, its chunks in order from the frame it says it starts at.
int64_t RewriteInto(DeviceTape& tape, int64_t from, std::vector<int16_t>& over, int64_t heard_after) {
  over.clear();
  int64_t next = -1;
  const int64_t first = tape.Rewrite(from, heard_after, [&](const int16_t* frames, size_t count, int64_t at) {
    EXPECT_EQ(at, next < 0 ? at : next) << "a chunk follows the one before";
    if (next < 0) next = at;
    over.insert(over.end(), frames, frames + 2 * count);
    next += static_cast<int64_t>(count);
  });
  if (!over.empty()) {
    EXPECT_EQ(next - static_cast<int64_t>(over.size() / 2), first) << "from the first frame said";
  }
  return first;
}

// A play's end is told with its frame on the tape once taken, at the moment
// the device's buffer holding it is heard (the clock stands at 5 s), and
// the clock is woken.
TEST(DeviceTape, AnEndIsHeardAfterWhatTheDeviceHolds) {
  std::atomic<int> wakes{0};
  DeviceTape tape(Clock{[] { return int64_t{5000}; }, [&wakes] { ++wakes; }});
  std::shared_ptr<const HeardEnd> end = tape.PlayWithEnd("midi", Steady(0.5f, 8000), 1000);
  Take(tape, 512, 4410);
  EXPECT_LT(end->at_ms.load(), 0) << "not taken yet";
  EXPECT_EQ(wakes.load(), 0);
  Take(tape, 1024, 4410);  // frames 512 to 1536: the end 488 frames into the buffer
  EXPECT_EQ(end->stream_frame.load(), 1000);
  EXPECT_EQ(end->at_ms.load(), 5000 + 112) << "488 + 4410 frames: 111.07 ms, rounded up";
  EXPECT_EQ(wakes.load(), 1);
}

// A play after its slot's heard end continues from that end when the tape
// has run on by a quarter of a second at most (the card answering the end
// at once); later, it starts where the tape is.
TEST(DeviceTape, APlayAfterAHeardEndContinuesFromItWhenItComesSoon) {
  struct Case {
    int64_t run_on;  // frames the tape has run past the first play's end when the second is made
    bool continues;
  };
  for (const Case& c : {Case{0, true}, Case{11025, true}, Case{11026, false}, Case{44100, false}}) {
    SCOPED_TRACE(c.run_on);
    DeviceTape tape(Clock{[] { return int64_t{0}; }, [] {}});
    std::shared_ptr<const HeardEnd> first = tape.PlayWithEnd("midi", Steady(0.5f, 100000), 2000);
    Take(tape, 2000 + c.run_on);
    ASSERT_EQ(first->stream_frame.load(), 2000);
    std::shared_ptr<const HeardEnd> second = tape.PlayWithEnd("midi", Steady(0.5f, 100000), 20000);
    Take(tape, 20000);
    EXPECT_EQ(second->stream_frame.load(), c.continues ? 2000 + 20000 : 2000 + c.run_on + 20000);
  }
}

// A tape that keeps its queue (a device that writes over what it holds): a
// play waits until the device rewrites, and starts at the frame it asks for,
// the other slots as they were rendered; a stop is written over the same way.
TEST(DeviceTape, KeepingItsQueueAPlayOrStopIsWrittenOverWhatIsQueued) {
  DeviceTape tape(Clock{[] { return int64_t{0}; }, [] {}});
  int waits = 0;
  tape.KeepQueued(8000, [&waits] { ++waits; });
  tape.Play("midi", Steady(0.25f, 100000));
  std::vector<int16_t> over;
  EXPECT_EQ(RewriteInto(tape, 0, over, 0), 0) << "at the start there is nothing to write over";
  EXPECT_TRUE(over.empty());
  std::vector<int16_t> taken(2 * 6000);
  tape.Render(taken.data(), 6000, 0);
  EXPECT_EQ(taken[2 * 5999], 8192) << "0.25";

  tape.Play(kWaveSlot, Steady(0.5f, 1000));
  EXPECT_EQ(waits, 2);
  EXPECT_TRUE(tape.IsPlaying(kWaveSlot));
  EXPECT_EQ(RewriteInto(tape, 4000, over, 100), 4000);
  ASSERT_EQ(over.size(), 2u * 2000);
  EXPECT_EQ(over[0], 24576) << "0.25 + 0.5 from the frame asked for";
  EXPECT_EQ(over[2 * 999], 24576);
  EXPECT_EQ(over[2 * 1000], 8192) << "the wave over after its 1000 frames; the tune as it was";
  EXPECT_EQ(tape.frames_rendered(), 6000u) << "the position stays";
  EXPECT_EQ(RewriteInto(tape, 4000, over, 100), 6000) << "nothing waits any more";

  tape.Stop("midi");
  EXPECT_EQ(RewriteInto(tape, -5000, over, 0), 0) << "moved into the frames kept";
  ASSERT_EQ(over.size(), 2u * 6000);
  EXPECT_EQ(over[2 * 3999], 0);
  EXPECT_EQ(over[2 * 4000], 16384) << "the wave alone, where it was written";
  tape.Render(taken.data(), 100, 0);
  EXPECT_EQ(taken[0], 0);
  EXPECT_FALSE(tape.IsPlaying("midi"));

  tape.StopKeeping();
  tape.Play(kWaveSlot, Steady(0.5f, 1000));
  EXPECT_EQ(waits, 3) << "no longer told";
  tape.Render(taken.data(), 10, 0);
  EXPECT_EQ(taken[0], 16384) << "at the position at once";
}

// Frame k of the ramp is sample k on both channels.
class RampVoice : public Voice {
 public:
  size_t Render(float* out, size_t frames) override {
    for (size_t i = 0; i < frames; ++i, ++frame_) out[2 * i] = out[2 * i + 1] = static_cast<float>(frame_) / 32768;
    return frames;
  }

 private:
  size_t frame_ = 0;
};

// The frames kept are a ring: renders that cross its end keep each frame
// where a rewrite reads it again, for the slot that plays on under a new one.
TEST(DeviceTape, KeepingItsQueueTheFramesKeptGoRoundTheRing) {
  DeviceTape tape(Clock{[] { return int64_t{0}; }, [] {}});
  tape.KeepQueued(1000, [] {});
  tape.Play("midi", std::make_unique<RampVoice>());
  std::vector<int16_t> over;
  RewriteInto(tape, 0, over, 0);  // the play waits for the device
  std::vector<int16_t> taken(2 * 700);
  for (int i = 0; i < 3; ++i) tape.Render(taken.data(), 700, 0);  // 0 to 2100: across 1000 and 2000
  EXPECT_EQ(taken[2 * 699], 2099);
  tape.Play(kWaveSlot, Steady(0.5f, 10000));
  EXPECT_EQ(RewriteInto(tape, 1050, over, 0), 1101) << "no further back than the ring holds";
  ASSERT_EQ(over.size(), 2u * 999);
  for (size_t f = 0; f < 999; ++f) {
    ASSERT_EQ(over[2 * f], static_cast<int16_t>(1101 + f + 16384)) << "frame " << 1101 + f;
    ASSERT_EQ(over[2 * f + 1], over[2 * f]);
  }
}

// A long queue is filled a second or more at a time: such a render gives
// every frame as shorter ones would, and an end far into it is heard after
// what the device holds and the frames before it.
TEST(DeviceTape, ARenderOfManyFramesIsTheFramesAndTheEndOfShortOnes) {
  DeviceTape tape(Clock{[] { return int64_t{5000}; }, [] {}});
  std::shared_ptr<const HeardEnd> end = tape.PlayWithEnd("midi", std::make_unique<RampVoice>(), 9000);
  std::vector<int16_t> taken(2 * 10000);
  tape.Render(taken.data(), 10000, 4410);
  for (size_t f = 0; f < 10000; ++f) ASSERT_EQ(taken[2 * f], static_cast<int16_t>(f)) << "frame " << f;
  EXPECT_EQ(end->stream_frame.load(), 9000);
  EXPECT_EQ(end->at_ms.load(), 5000 + 305) << "9000 + 4410 frames: 304.08 ms, rounded up";
  EXPECT_EQ(tape.NextEnd(), -1) << "the end lies within what was rendered, not past it";
  EXPECT_EQ(tape.frames_rendered(), 10000u);
}

// Keeping its queue, a play that follows a heard end starts at the position
// and continues from the end, as on a device of short buffers; the tape
// says where the next end falls and when one was just heard.
TEST(DeviceTape, KeepingItsQueueAPlayAfterAHeardEndContinuesFromIt) {
  std::atomic<int64_t> now{0};
  DeviceTape tape(Clock{[&now] { return now.load(); }, [] {}});
  tape.KeepQueued(44100, [] {});
  tape.Play("midi", nullptr);
  std::vector<int16_t> over;
  RewriteInto(tape, 0, over, 0);
  std::shared_ptr<const HeardEnd> first = tape.PlayWithEnd("midi", Steady(0.5f, 100000), 3000);
  RewriteInto(tape, 0, over, 0);
  Take(tape, 2048, 4096);
  EXPECT_EQ(tape.NextEnd(), 3000);
  EXPECT_FALSE(tape.AfterAnEnd());
  Take(tape, 2048, 4096);
  EXPECT_EQ(first->stream_frame.load(), 3000);
  EXPECT_EQ(tape.NextEnd(), -1);
  EXPECT_TRUE(tape.AfterAnEnd()) << "heard at " << first->at_ms.load() << " ms";
  now = first->at_ms.load() + 300;
  EXPECT_FALSE(tape.AfterAnEnd()) << "long after it was heard";
  std::shared_ptr<const HeardEnd> second = tape.PlayWithEnd("midi", Steady(0.5f, 100000), 20000);
  EXPECT_EQ(RewriteInto(tape, 3500, over, 0), 4096) << "not written over";
  Take(tape, 20000);
  EXPECT_EQ(second->stream_frame.load(), 3000 + 20000) << "from the first one's end";
}

// Frames that lie exactly on the steps of 16 bits, as a take's do, all
// over the range; each voice its own series.
class StepVoice : public Voice {
 public:
  explicit StepVoice(uint32_t seed) : state_(seed) {}
  size_t Render(float* out, size_t frames) override {
    for (size_t i = 0; i < 2 * frames; ++i) {
      state_ = state_ * 1664525u + 1013904223u;
      out[i] = static_cast<float>(static_cast<int16_t>(state_ >> 16)) / 32768;
    }
    return frames;
  }

 private:
  uint32_t state_;
};

// Frames between the steps, as a live synthesizer's or a resampled wave's.
class BetweenStepsVoice : public Voice {
 public:
  BetweenStepsVoice(float scale, size_t frames) : scale_(scale), left_(frames) {}
  size_t Render(float* out, size_t frames) override {
    const size_t count = std::min(frames, left_);
    for (size_t i = 0; i < count; ++i, ++frame_) {
      out[2 * i] = scale_ * std::sin(0.05f * static_cast<float>(frame_)) + 0.3f / 32768;
      out[2 * i + 1] = -out[2 * i];
    }
    left_ -= count;
    return count;
  }

 private:
  float scale_;
  size_t left_;
  size_t frame_ = 0;
};

// A kiss written over the queue: the tape keeping it mixes the frames from
// the play on again, the other slot from what it kept (16 bits) and the new
// voice as it renders. Over a take's frames that is exactly what a device
// of short buffers gets, the play mixed in from its frame, loud sums
// clipped alike; over a live synthesizer's, one step of 16 bits at most.
// The kiss's slot, silent for longer than the frames kept, lets them go
// and makes them again at the next kiss.
TEST(DeviceTape, KeepingItsQueueAPlayWrittenOverIsTheMixOfAShortBuffersDevice) {
  struct Play {
    int64_t at;
    std::string_view slot;
    std::function<std::unique_ptr<Voice>()> voice;
  };
  const auto take = [](uint32_t seed) { return [seed] { return std::unique_ptr<Voice>(new StepVoice(seed)); }; };
  const auto live = [] { return std::unique_ptr<Voice>(new BetweenStepsVoice(0.9f, 1000000)); };
  const auto kiss = [] { return std::unique_ptr<Voice>(new BetweenStepsVoice(0.6f, 1500)); };
  const auto stop = [] { return std::unique_ptr<Voice>(); };
  struct Case {
    const char* what;
    std::vector<Play> plays;
    int most_off;  // steps of 16 bits a frame written over may differ by
  };
  const std::vector<Case> cases = {
      {"kisses over a take, one cut off, one after the slot let its frames go",
       {{0, "midi", take(7)}, {5000, kWaveSlot, kiss}, {6000, kWaveSlot, kiss}, {30000, kWaveSlot, kiss}},
       0},
      {"the take started again and stopped over a kiss on the steps",
       {{0, "midi", take(7)},
        {5000, kWaveSlot, take(9)},
        {6500, "midi", take(11)},
        {9000, kWaveSlot, stop},
        {20000, "midi", stop}},
       0},
      {"kisses over a live synthesizer", {{0, "midi", live}, {5000, kWaveSlot, kiss}, {21000, kWaveSlot, kiss}}, 1},
  };
  constexpr int64_t kAhead = 3000;  // what the keeping device queues
  constexpr int64_t kFrames = 40000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceTape at_once(Clock{[] { return int64_t{0}; }, [] {}});
    std::vector<int16_t> expected(2 * kFrames);
    int64_t done = 0;
    for (const Play& play : c.plays) {
      at_once.Render(expected.data() + 2 * done, static_cast<size_t>(play.at - done), 0);
      done = play.at;
      at_once.Play(play.slot, play.voice());
    }
    at_once.Render(expected.data() + 2 * done, static_cast<size_t>(kFrames - done), 0);

    DeviceTape keeping(Clock{[] { return int64_t{0}; }, [] {}});
    keeping.KeepQueued(8000, [] {});
    std::vector<int16_t> queued(2 * (kFrames + kAhead));
    std::vector<int16_t> over;
    int64_t position = 0;
    for (const Play& play : c.plays) {
      for (; position < play.at + kAhead; position += 1000) keeping.Render(queued.data() + 2 * position, 1000, 0);
      keeping.Play(play.slot, play.voice());
      ASSERT_EQ(RewriteInto(keeping, play.at, over, 0), play.at);
      std::copy(over.begin(), over.end(), queued.begin() + 2 * play.at);
    }
    for (; position < kFrames; position += 1000) keeping.Render(queued.data() + 2 * position, 1000, 0);
    for (size_t i = 0; i < expected.size(); ++i)
      ASSERT_LE(std::abs(queued[i] - expected[i]), c.most_off) << "frame " << i / 2 << ", channel " << i % 2;
  }
}

// The SDL output with a chosen SDL audio driver; the variable is put back after.
class SdlOutputTest : public testing::Test {
 protected:
  void UseDriver(const char* name) { setenv("SDL_AUDIODRIVER", name, 1); }
  void TearDown() override {
    if (saved_) {
      setenv("SDL_AUDIODRIVER", saved_->c_str(), 1);
    } else {
      unsetenv("SDL_AUDIODRIVER");
    }
  }

  TestClock clock_;

  template <typename Condition>
  static bool WaitFor(Condition condition) {
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

 private:
  std::optional<std::string> saved_ =
      std::getenv("SDL_AUDIODRIVER") ? std::optional<std::string>(std::getenv("SDL_AUDIODRIVER")) : std::nullopt;
};

TEST_F(SdlOutputTest, TheDummyDriverRendersTheMixer) {
  UseDriver("dummy");
  SdlOutput output(clock_.clock());
  ASSERT_TRUE(output.Audible()) << output.problem();
  EXPECT_EQ(output.problem(), "");
  output.Play(kWaveSlot, Steady(0.5f, 4410));  // 100 ms
  // The voice leaves its slot while its last buffer renders, and the
  // frames rendered count that buffer once it is done.
  EXPECT_TRUE(WaitFor([&] { return !output.IsPlaying(kWaveSlot) && output.frames_rendered() >= 4410u; }))
      << "the voice was never rendered to its end";
}

// Closing while a long voice plays: the callback stops before the mixer goes.
TEST_F(SdlOutputTest, ClosesWhilePlaying) {
  UseDriver("dummy");
  auto started = std::chrono::steady_clock::now();
  {
    SdlOutput output(clock_.clock());
    ASSERT_TRUE(output.Audible()) << output.problem();
    output.Play(kWaveSlot, Steady(0.5f, 44100 * 60));
    EXPECT_TRUE(WaitFor([&] { return output.frames_rendered() > 0; }));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

// A device that does not open yet (here SDL's disk driver, whose file's
// folder is missing): the output is audible, its tape waits, and the keeper
// opens the device once it can; the voice is then played from its start.
TEST_F(SdlOutputTest, ADeviceThatOpensLaterIsPickedUp) {
  belvo::testing::ScratchDir dir("belvo-disk-audio");
  UseDriver("disk");
  setenv("SDL_DISKAUDIOFILE", dir.File("later/out.raw").c_str(), 1);
  SdlOutput::SetRetryInterval(50ms);
  {
    SdlOutput output(clock_.clock());
    ASSERT_TRUE(output.Audible()) << output.problem();
    EXPECT_FALSE(output.HasDevice());
    EXPECT_NE(output.problem(), "");
    output.Play(kWaveSlot, Steady(0.5f, 4410));
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(output.IsPlaying(kWaveSlot)) << "the tape waits for a device";
    EXPECT_EQ(output.frames_rendered(), 0u);
    std::filesystem::create_directory(dir.File("later"));
    EXPECT_TRUE(WaitFor([&] { return output.HasDevice(); })) << output.problem();
    EXPECT_TRUE(WaitFor([&] { return !output.IsPlaying(kWaveSlot); })) << "the voice was never rendered to its end";
    EXPECT_EQ(output.problem(), "");
  }
  SdlOutput::SetRetryInterval(2000ms);
  unsetenv("SDL_DISKAUDIOFILE");
  const std::string raw = belvo::testing::ReadFile(dir.File("later/out.raw"));
  ASSERT_GE(raw.size(), 4u * 4410);
  // SDL writes silence for a device that is open but not yet unpaused, a
  // whole buffer (2048 frames) at a time; the voice follows, all of it.
  const size_t voice_start = raw.find_first_not_of('\0') / 4 * 4;
  ASSERT_LT(voice_start, raw.size()) << "nothing of the voice reached the device";
  EXPECT_EQ(voice_start % (4 * 2048), 0u) << "silence before the voice that is not whole paused buffers";
  EXPECT_EQ(static_cast<uint8_t>(raw[voice_start + 1]), 0x40) << "the voice from its first frame: 0.5 is 0x4000";
  size_t voice_frames = 0;
  for (size_t at = voice_start; at + 4 <= raw.size() && raw.compare(at, 4, raw, voice_start, 4) == 0; at += 4)
    ++voice_frames;
  EXPECT_EQ(voice_frames, 4410u) << "every frame of the voice, none lost while the device was missing";
}

// The end of a play is told with its frame on the tape; a play that follows
// the heard end continues from it, however far the device has run ahead.
TEST_F(SdlOutputTest, APlaysEndIsHeardAndTheNextPlayContinuesFromIt) {
  UseDriver("dummy");
  SdlOutput output(clock_.clock());
  ASSERT_TRUE(output.Audible()) << output.problem();
  std::shared_ptr<const HeardEnd> first = output.PlayWithEnd("midi", Steady(0.5f, 8000), 4410);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(WaitFor([&] { return first->at_ms.load() >= 0; }));
  const int64_t seam = first->stream_frame.load();
  EXPECT_GE(seam, 4410);
  EXPECT_LE(seam, 4410 + 4096) << "the first play started at the first buffer";
  std::shared_ptr<const HeardEnd> second = output.PlayWithEnd("midi", Steady(0.5f, 8000), 4410);
  ASSERT_TRUE(WaitFor([&] { return second->at_ms.load() >= 0; }));
  EXPECT_EQ(second->stream_frame.load(), seam + 4410) << "the second play starts where the first ended";
}

// The end is told on the clock the output was made with, and that clock is
// woken; SDL's thread needs no display, and none is set here.
TEST_F(SdlOutputTest, APlaysEndIsToldOnTheClockItWasMadeWith) {
  struct NoDisplay {
    belvo::DisplayBackend* set_before = belvo::HasDisplay() ? &belvo::CurrentDisplay() : nullptr;
    NoDisplay() { belvo::SetDisplay(nullptr); }
    ~NoDisplay() { belvo::SetDisplay(set_before); }
  } no_display;
  UseDriver("dummy");
  constexpr int64_t kStartMs = 1'000'000;  // far from any display's clock, which starts at 0
  TestClock clock(kStartMs);
  SdlOutput output(clock.clock());
  ASSERT_TRUE(output.Audible()) << output.problem();
  std::shared_ptr<const HeardEnd> end = output.PlayWithEnd("midi", Steady(0.5f, 4410), 4410);
  ASSERT_NE(end, nullptr);
  ASSERT_TRUE(WaitFor([&] { return end->at_ms.load() >= 0; }));
  EXPECT_GE(end->at_ms.load(), kStartMs) << "told on the clock given";
  EXPECT_LE(end->at_ms.load(), clock.NowMs() + 1000);
  EXPECT_TRUE(WaitFor([&] { return clock.wakes() > 0; })) << "the card is woken for the end";
}

// The variables that say where the signs are, put back as they were.
class SignVariables {
 public:
  SignVariables() {
    for (const char* name :
         {"PULSE_SERVER", "PULSE_RUNTIME_PATH", "PIPEWIRE_RUNTIME_DIR", "PIPEWIRE_REMOTE", "XDG_RUNTIME_DIR"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~SignVariables() {
    for (auto& [name, value] : saved_) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The signs of a device the output looks for before it tries SDL again.
TEST_F(SdlOutputTest, SignsOfASoundServerOrCard) {
  belvo::testing::ScratchDir dir("belvo-signs");
  const std::string socket = dir.File("native");
  std::optional<SignVariables> saved(std::in_place);
  setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
  setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  const std::string before = SoundDeviceSigns();
  EXPECT_EQ(before.find(socket), std::string::npos);
  belvo::testing::WriteFile(socket, "");
  const std::string after = SoundDeviceSigns();
  EXPECT_NE(after.find(socket), std::string::npos) << "a server's socket appeared";
  std::filesystem::remove(socket);
  belvo::testing::WriteFile(socket, "");
  EXPECT_NE(SoundDeviceSigns(), after) << "a new socket of the same name";
  belvo::testing::WriteFile(dir.File("pipewire-0"), "");
  EXPECT_NE(SoundDeviceSigns().find(dir.File("pipewire-0")), std::string::npos);
  saved.reset();
  for (auto [driver, covered] : {std::pair{"", true}, std::pair{"pulseaudio", true}, std::pair{"alsa,pipewire", true},
                                 std::pair{"disk", false}, std::pair{"alsa,dsp", false}}) {
    UseDriver(driver);
    EXPECT_EQ(SignsCoverTheDrivers(), covered) << driver;
  }
}

// While there is no sign the keeper sleeps on the watch: it wakes for a
// server's socket made beneath folders that do not exist yet when it is
// armed, one folder at a time, and not for names made elsewhere.
TEST_F(SdlOutputTest, TheWatchWakesForASignMadeBeneathFoldersStillToCome) {
  belvo::testing::ScratchDir dir("belvo-watch");
  SignVariables saved;
  unsetenv("PULSE_SERVER");
  unsetenv("PIPEWIRE_REMOTE");
  setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  setenv("PULSE_RUNTIME_PATH", dir.File("a/b").c_str(), 1);
  std::filesystem::create_directory(dir.File("pipewire"));
  setenv("PIPEWIRE_RUNTIME_DIR", dir.File("pipewire").c_str(), 1);
  SignWatch watch;
  // Events are queued by the call that makes the name, so a look without
  // waiting tells whether one came.
  auto woken = [&](std::chrono::milliseconds wait) {
    pollfd readable{watch.fd(), POLLIN, 0};
    bool came = poll(&readable, 1, static_cast<int>(wait.count())) == 1;
    watch.Drain();
    return came;
  };
  ASSERT_TRUE(watch.Arm());
  EXPECT_FALSE(woken(0ms));
  std::filesystem::create_directory(dir.File("a"));
  EXPECT_TRUE(woken(5s)) << "the first folder on the way";
  ASSERT_TRUE(watch.Arm());
  belvo::testing::WriteFile(dir.File("elsewhere"), "");
  EXPECT_FALSE(woken(0ms)) << "the runtime folder is no longer on the way";
  std::filesystem::create_directory(dir.File("a/b"));
  EXPECT_TRUE(woken(5s)) << "the second folder";
  ASSERT_TRUE(watch.Arm());
  EXPECT_EQ(SoundDeviceSigns(), "");
  belvo::testing::WriteFile(dir.File("a/b/native"), "");
  EXPECT_TRUE(woken(5s)) << "the socket";
  EXPECT_NE(SoundDeviceSigns().find(dir.File("a/b/native")), std::string::npos);
  ASSERT_TRUE(watch.Arm());
  belvo::testing::WriteFile(dir.File("pipewire/pipewire-0"), "");
  EXPECT_TRUE(woken(5s)) << "PipeWire's socket";
}

// With no sign of a device the first try loads no sound library (libpulse,
// SDL, ALSA) and tells the one notice; a server's socket made afterwards is
// tried. Run in a fresh process, where no earlier test has loaded them.
TEST_F(SdlOutputTest, WithNoSignTheFirstTryLoadsNothingAndASignMadeLaterIsTried) {
  belvo::testing::ScratchDir dir("belvo-no-sign");
  SignVariables saved;
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("PIPEWIRE_RUNTIME_DIR");
  unsetenv("PIPEWIRE_REMOTE");
  unsetenv("PULSE_RUNTIME_PATH");
  setenv("PULSE_SERVER", ("unix:" + dir.File("native")).c_str(), 1);
  setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  if (!SoundDeviceSigns().empty()) GTEST_SKIP() << "this machine has an ALSA playback device";
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, not a fork of this one
  auto loaded = [] {
    std::string maps = belvo::testing::ReadFile("/proc/self/maps"), found;
    for (const char* library : {"libpulse.so", "libSDL2", "libasound"})
      if (maps.find(library) != std::string::npos) found += std::string(library) + " ";
    return found;
  };
  auto run = [&] {
    SdlOutput::SetRetryInterval(50ms);  // a sign made before the watch is armed is found at the next look
    SdlOutput output(clock_.clock());
    std::string wrong;
    if (!output.Audible()) wrong += "not audible; ";
    if (output.HasDevice()) wrong += "a device; ";
    if (!loaded().empty()) wrong += "loaded at the first try: " + loaded() + "; ";
    belvo::testing::WriteFile(dir.File("native"), "");  // a socket's name that nothing answers on
    if (!WaitFor([&] { return loaded().find("libpulse.so") != std::string::npos; }))
      wrong += "the sign made later was never tried; ";
    std::fputs(wrong.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(wrong.empty() ? 0 : 1);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0), "^[^:]*: no sound device \\(.*\\); trying again every 1 s\n$");
  GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(SdlOutputTest, AnUnknownDriverLeavesItSilent) {
  UseDriver("nonexistent");
  auto started = std::chrono::steady_clock::now();
  {
    SdlOutput output(clock_.clock());
    EXPECT_FALSE(output.Audible());
    EXPECT_NE(output.problem(), "");
    output.Play(kWaveSlot, Steady(0.5f, 4410));
    EXPECT_FALSE(output.IsPlaying(kWaveSlot)) << "nothing would ever render it";
    output.Stop(kWaveSlot);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
}

}  // namespace
