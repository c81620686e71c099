// Takes and the device's synthesizer, away from MCI: a play that starts
// before the synthesizer is there, and the store's budget.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/smf_fixture.h"
#include "audio/midi/device_synth.h"
#include "audio/midi/midi_song.h"
#include "audio/midi/midi_voice.h"
#include "audio/midi/sound_font.h"
#include "audio/midi/tune_take.h"

namespace {

using namespace smf_fixture;
using belvo::midi::DeviceSynth;
using belvo::midi::MidiSong;
using belvo::midi::MidiVoice;
using belvo::midi::TakeStore;

// A note for each sixteenth (24 ticks, 125 ms), `sixteenths` long.
std::shared_ptr<const MidiSong> Song(int sixteenths) {
  Bytes body = Join({Delta(0), {0xC0, 0}});
  for (int i = 0; i < sixteenths; ++i)
    body = Join({body, Delta(0), {0x90, static_cast<uint8_t>(60 + i % 12), 100}, Delta(24), {0x80, 60, 0}});
  body = Join({body, Delta(0), kEndOfTrack});
  return std::make_shared<const MidiSong>(*belvo::formats::ParseSmf(Join({Header(0, 1, 96), Track(body)})).file);
}

std::string SoundFont() {
  std::optional<std::string> found = belvo::midi::FindSoundFont().found;
  return found ? *found : "";
}

// On a device (which never waits) the play starts when the synthesizer is
// there: silence first, then the play exactly as its take has it.
TEST(DeviceSynthTest, APlayBeforeTheSynthesizerIsThereStartsLateAndWhole) {
  const std::string font = SoundFont();
  ASSERT_FALSE(font.empty());
  auto song = Song(8);
  const uint64_t to = song->TickAt(8);
  std::atomic<bool> stop{false};
  auto take = belvo::midi::RenderTake(font, song, 0, to, stop);
  ASSERT_TRUE(take);

  auto synth = DeviceSynth::Load(font, song->file());
  MidiVoice voice(synth, song, 0, to, /*may_wait=*/false, nullptr);
  std::vector<int16_t> heard;
  std::vector<float> slice(2 * 256);
  for (int round = 0; round < 100000 && heard.size() < 2 * static_cast<size_t>(take->play_frames + 44100); ++round) {
    if (round == 4) synth->Wait();  // no message loop runs here: the load starts when waited for
    size_t got = voice.Render(slice.data(), 256);
    for (size_t i = 0; i < 2 * got; ++i) heard.push_back(belvo::audio::ToSample16(slice[i]));
    if (got < 256) break;
  }
  const int64_t lead_in = voice.LeadIn();
  EXPECT_GE(lead_in, 4 * 256) << "silence while the SoundFont loads";
  ASSERT_GE(static_cast<int64_t>(heard.size() / 2), lead_in + take->play_frames);
  size_t differing = 0;
  for (int64_t i = 0; i < 2 * lead_in; ++i) differing += heard[i] != 0;
  for (int64_t i = 0; i < 2 * take->play_frames; ++i) differing += heard[2 * lead_in + i] != take->samples[i];
  EXPECT_EQ(differing, 0u);
}

TEST(TakeStoreTest, KeepsWhatFitsItsBudgetAndDropsTheLeastRecentlyPlayed) {
  const std::string font = SoundFont();
  ASSERT_FALSE(font.empty());
  auto song = Song(16);  // 2 s: 7 s with the longest tail, 1.2 MB
  const uint64_t half = song->TickAt(8), end = song->TickAt(16);
  const size_t one_take = static_cast<size_t>(2 * 44100 + 5 * 44100) * 4;

  TakeStore none(font, song, one_take / 2);
  EXPECT_EQ(none.Find(0, end, true), nullptr);
  EXPECT_EQ(none.Find(0, end, true), nullptr) << "too long for the budget: synthesized every time";

  TakeStore store(font, song, one_take);  // one take at a time
  EXPECT_EQ(store.Find(0, end, true), nullptr) << "the first play is synthesized";
  auto whole = store.Find(0, end, true);
  ASSERT_NE(whole, nullptr) << "the repeat waits for its take";
  EXPECT_EQ(whole->play_frames, 2 * 44100);
  EXPECT_EQ(store.Find(0, half, true), nullptr) << "the half does not fit beside the whole: the whole goes";
  EXPECT_NE(store.Find(0, half, true), nullptr);
  EXPECT_EQ(store.Find(0, end, false), nullptr) << "dropped, and rendered again";
  EXPECT_LE(store.KeptBytes(), one_take);
}

// A play that nobody hears (no device open yet) has no take made for it;
// the first one heard does, and the take then serves every play.
TEST(TakeStoreTest, APlayNobodyHearsLeavesItsTakeToTheFirstOneHeard) {
  const std::string font = SoundFont();
  ASSERT_FALSE(font.empty());
  auto song = Song(8);
  const uint64_t end = song->TickAt(8);
  TakeStore store(font, song);
  EXPECT_EQ(store.Find(0, end, true, /*render=*/false), nullptr);
  EXPECT_EQ(store.Find(0, end, true, /*render=*/false), nullptr) << "nothing was rendered for it";
  EXPECT_EQ(store.Find(0, end, true, /*render=*/true), nullptr) << "heard: synthesized while its take is rendered";
  EXPECT_NE(store.Find(0, end, true, /*render=*/false), nullptr);
}

}  // namespace
