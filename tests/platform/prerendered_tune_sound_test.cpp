// The tune's sound from takes rendered at build time (the page's): the card's
// road gives what the desktop's gives, sample for sample, wherever the
// desktop plays takes; a span without a take is silence of its length; takes
// that are not the tune's are refused. Packed with FLAC (the native
// programs'), the takes come back sample for sample, and a program that
// carries them plays its tune without a SoundFont, and any other through
// FluidSynth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/midi/built_takes.h"
#include "audio/midi/midi_song.h"
#include "audio/midi/prerendered_tune_sound.h"
#include "audio/midi/sound_font.h"
#include "audio/midi/take.h"
#include "audio/midi/take_voice.h"
#include "audio/midi/tune_take.h"
#include "audio/virtual_output.h"
#include "formats/packed_takes.h"
#include "formats/smf.h"
#include "formats/takes_file.h"
#include "platform/test_display.h"
#include "taketool/take_render.h"
#include "win32.h"
#include "winmm/mci_sequencer.h"

namespace {

using belvo::audio::VirtualOutput;
using belvo::midi::MidiSong;
using belvo::midi::NoTuneSound;
using belvo::midi::PrerenderedTuneSound;
using belvo::midi::TuneSound;

const std::string kTunePath = PROJECT_RES "/melody.mid";

std::shared_ptr<const MidiSong> CardTune() {
  std::ifstream in(kTunePath, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  belvo::formats::SmfParse parsed = belvo::formats::ParseSmf(bytes);
  EXPECT_TRUE(parsed.file) << kTunePath << ": " << parsed.error;
  return parsed.file ? std::make_shared<const MidiSong>(std::move(*parsed.file)) : nullptr;
}

std::string SoundFont() {
  std::optional<std::string> found = belvo::midi::FindSoundFont().found;
  return found ? *found : "";
}

// The card's road: sixteenths 50 to 127, then 1 to 127 again and again.
const std::vector<taketool::Span> kCardSpans = {{50, 127}, {1, 127}};

// The takes file the card's build makes, rendered once for the tests here.
const std::vector<uint8_t>& CardTakes() {
  static const std::vector<uint8_t> takes = [] {
    std::string problem;
    auto rendered = taketool::RenderTakes(CardTune(), SoundFont(), kCardSpans, problem);
    EXPECT_TRUE(rendered) << problem;
    return rendered.value_or(std::vector<uint8_t>{});
  }();
  return takes;
}

std::unique_ptr<PrerenderedTuneSound> OpenCardTakes(std::shared_ptr<const MidiSong> song) {
  NoTuneSound why;
  auto sound = PrerenderedTuneSound::Open(std::move(song), CardTakes(), why);
  EXPECT_TRUE(sound) << why.line;
  return sound;
}

int64_t Frame(int64_t ms) { return VirtualOutput::FrameAt(ms); }

// The card's road on two tapes of one virtual clock: the desktop's, through
// the MCI sequencer (FluidSynth live and its takes), and the page's, from
// the prerendered takes. Each play starts where the one before it ends, on
// the display's clock, as the card starts it on its notification.
TEST(PrerenderedTuneSoundTest, TheCardsRoadSoundsAsTheDesktopsTakesDo) {
  ASSERT_FALSE(SoundFont().empty()) << "no SoundFont: install timgm6mb-soundfont";
  TestDisplay display = MakeTestDisplay(1000000);
  VirtualOutput desktop(*display), page(*display);
  belvo::audio::SetOutput(&desktop);
  auto song = CardTune();
  ASSERT_TRUE(song);
  auto takes = OpenCardTakes(song);
  ASSERT_TRUE(takes);

  MCI_OPEN_PARMSA open{};
  open.lpstrElementName = kTunePath.c_str();
  ASSERT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)), 0u);
  struct Road {
    DWORD from;
    int64_t start_ms;
  };
  std::vector<Road> road = {{50, 0}, {1, 0}, {1, 0}, {1, 0}};
  int64_t now = 0;
  for (Road& play : road) {
    display->Wait(now);
    play.start_ms = now;
    MCI_PLAY_PARMS parameters{0, play.from, 127};
    ASSERT_EQ(mciSendCommandA(open.wDeviceID, MCI_PLAY, MCI_FROM | MCI_TO, reinterpret_cast<DWORD_PTR>(&parameters)),
              0u);
    const uint64_t from = song->PlayTickAt(play.from), to = song->PlayTickAt(127);
    TuneSound::Play sound = takes->PlayOn(from, to, page);
    EXPECT_EQ(sound.end_frame, song->tempo().FramesBetween(from, to, belvo::audio::kMixRate));
    page.PlayWithEnd(belvo::winmm::kMidiSlot, std::move(sound.voice), sound.end_frame);
    now += song->tempo().MillisecondsBetween(from, to);  // where the sequencer tells the end
  }
  const int64_t end_ms = now + 6000;  // the last tail included
  display->Wait(end_ms);
  const std::vector<int16_t> heard_desktop = desktop.RenderTo(0, end_ms);
  const std::vector<int16_t> heard_page = page.RenderTo(0, end_ms);
  mciSendCommandA(open.wDeviceID, MCI_CLOSE, MCI_WAIT, 0);
  belvo::audio::SetOutput(nullptr);
  ASSERT_EQ(heard_desktop.size(), heard_page.size());

  // Where two tapes differ, counted in samples, from frame `from` to `to`.
  auto differing = [&](int64_t from, int64_t to) {
    size_t count = 0;
    for (int64_t i = 2 * from; i < 2 * to; ++i) count += heard_desktop[i] != heard_page[i];
    return count;
  };
  auto rms = [](const std::vector<int16_t>& tape, int64_t from, int64_t to) {
    double sum = 0;
    for (int64_t i = 2 * from; i < 2 * to; ++i) sum += static_cast<double>(tape[i]) * tape[i];
    return std::sqrt(sum / (2.0 * static_cast<double>(to - from)));
  };
  const int64_t tail = 5 * belvo::audio::kMixRate;
  const int64_t at1 = Frame(road[1].start_ms), at2 = Frame(road[2].start_ms);
  const int64_t tape_end = static_cast<int64_t>(heard_page.size() / 2);

  // The desktop synthesizes the first play live on a synthesizer fresh from
  // its SoundFont, exactly as the take of it has it.
  EXPECT_EQ(differing(0, at1), 0u) << "of " << 2 * at1 << " samples of the first play";
  // The first repeat of 1 to 127 the desktop synthesizes too, while its take
  // renders, on the synthesizer the first play has run on (its events fall
  // on FluidSynth's 64-frame blocks elsewhere), and the second plays the
  // take over what that synthesizer still has ringing. The page plays the
  // takes from the start: the same music, its samples not the same.
  const double desktop_level = rms(heard_desktop, at1, at2), page_level = rms(heard_page, at1, at2);
  EXPECT_GT(page_level, 0.9 * desktop_level) << "the first repeat";
  EXPECT_LT(page_level, 1.1 * desktop_level) << "the first repeat";
  // Once that synthesizer is no longer heard (the longest tail into the
  // second repeat), both are the take of the repeat with the takes before it
  // ringing under it, and the last one's tail.
  EXPECT_EQ(differing(at2 + tail, tape_end), 0u) << "of " << 2 * (tape_end - at2 - tail) << " samples of the repeats";
  std::printf(
      "first repeat: level %.1f on the desktop, %.1f on the page; %zu samples of %lld differ before takes alone\n",
      desktop_level, page_level, differing(at1, at2 + tail), static_cast<long long>(2 * (at2 + tail - at1)));
}

TEST(PrerenderedTuneSoundTest, ASpanWithoutATakeIsSilenceOfItsLengthWithWhatRingsUnderIt) {
  TestDisplay display = MakeTestDisplay();
  VirtualOutput tape(*display);
  auto song = CardTune();
  ASSERT_TRUE(song);
  auto takes = OpenCardTakes(song);
  ASSERT_TRUE(takes);
  auto render_all = [](belvo::audio::Voice& voice) {
    std::vector<float> all, slice(2 * 1000);
    for (size_t got = 1000; got == 1000;) {
      got = voice.Render(slice.data(), 1000);
      all.insert(all.end(), slice.begin(), slice.begin() + 2 * got);
    }
    return all;
  };

  const uint64_t from = song->PlayTickAt(10), to = song->PlayTickAt(20);
  const int64_t length = song->tempo().FramesBetween(from, to, belvo::audio::kMixRate);
  ASSERT_GT(length, 0);
  TuneSound::Play alone = takes->PlayOn(from, to, tape);
  EXPECT_EQ(alone.end_frame, length);
  const std::vector<float> silence = render_all(*alone.voice);
  EXPECT_EQ(static_cast<int64_t>(silence.size() / 2), length) << "as long as the play, and no longer";
  EXPECT_TRUE(std::all_of(silence.begin(), silence.end(), [](float s) { return s == 0.0f; }));

  // After the whole of a take's play, its tail rings on under the silence.
  auto take_play = takes->PlayOn(song->PlayTickAt(50), song->PlayTickAt(127), tape);
  std::vector<float> played(2 * static_cast<size_t>(take_play.end_frame));
  ASSERT_EQ(take_play.voice->Render(played.data(), take_play.end_frame), static_cast<size_t>(take_play.end_frame));
  TuneSound::Play after = takes->PlayOn(from, to, tape);
  EXPECT_EQ(after.end_frame, length);
  const std::vector<float> under = render_all(*after.voice);
  // (The last slice, in which the tail ends, is the one the voice finishes in.)
  const int64_t tail = 5 * belvo::audio::kMixRate, heard = static_cast<int64_t>(under.size() / 2);
  EXPECT_GT(heard, tail - 1000) << "on until the take's 5-s tail has rung out";
  EXPECT_LE(heard, tail);
  EXPECT_TRUE(std::any_of(under.begin() + 2 * length, under.end(), [](float s) { return s != 0.0f; }));
}

// What an earlier take still rings under a play of another take comes from a
// copy of what is left of it, so the earlier take goes with its voice, and
// the sound is the same: its whole tail after a play to its end, 10 ms of
// fade after a play cut off.
TEST(TuneEchoesTest, AnEarlierTakeGoesWithItsVoiceWhileWhatIsLeftOfItRings) {
  using belvo::midi::TakeVoice;
  using belvo::midi::TuneEchoes;
  using belvo::midi::TuneTake;
  auto make_take = [](int64_t play_frames, int64_t frames, int16_t base) {
    auto take = std::make_shared<TuneTake>();
    take->play_frames = play_frames;
    for (int64_t i = 0; i < 2 * frames; ++i) take->samples.push_back(static_cast<int16_t>(base + i));
    return take;
  };
  constexpr int64_t kFade = belvo::audio::kMixRate / 100;
  for (int64_t played : {int64_t{1000}, int64_t{300}}) {
    SCOPED_TRACE("first take played for " + std::to_string(played) + " of its 1000 frames");
    const bool whole = played == 1000;
    auto echoes = std::make_shared<TuneEchoes>();
    std::shared_ptr<const TuneTake> first = make_take(1000, 1600, 1000);
    std::weak_ptr<const TuneTake> first_held = first;
    std::vector<float> out(2 * 2000);
    auto first_voice = std::make_unique<TakeVoice>(first, echoes);
    ASSERT_EQ(first_voice->Render(out.data(), static_cast<size_t>(played)), static_cast<size_t>(played));
    std::shared_ptr<const TuneTake> second = make_take(2000, 2000, -8000);
    auto second_voice = std::make_unique<TakeVoice>(second, echoes);
    ASSERT_EQ(second_voice->Render(out.data(), 100), 100u);
    first_voice.reset();
    first.reset();
    EXPECT_TRUE(first_held.expired()) << "the earlier take is held by what rings";
    ASSERT_EQ(second_voice->Render(out.data() + 200, 1900), 1900u);
    const int64_t rings = whole ? 600 : kFade;
    for (int64_t i = 0; i < 2000; ++i) {
      float want = static_cast<float>(-8000 + 2 * i) / 32768.0f;
      if (i < rings) {
        float gain = whole ? 1.0f : static_cast<float>(kFade - i) / static_cast<float>(kFade);
        want += static_cast<float>(1000 + 2 * (played + i)) / 32768.0f * gain;
      }
      ASSERT_NEAR(out[2 * i], want, 1e-6f) << "frame " << i;
    }
  }
}

// A take played once lets go of what is more than two seconds behind its
// voice, in whole pages, while what the voice renders stays the take's.
TEST(TakeVoiceTest, ATakePlayedOnceLetsGoOfWhatItHasPlayed) {
  using belvo::midi::TakeVoice;
  using belvo::midi::TuneTake;
  constexpr int64_t kRate = belvo::audio::kMixRate;
  auto take = std::make_shared<TuneTake>();
  take->play_frames = 6 * kRate;
  take->samples.resize(2 * 6 * kRate);
  for (size_t i = 0; i < take->samples.size(); ++i) take->samples[i] = static_cast<int16_t>(1 + i % 30000);
  const std::vector<int16_t> original = take->samples;
  TakeVoice voice(take, nullptr);
  voice.LetGoOfWhatIsPlayed();
  std::vector<float> out(2 * 4096);
  int64_t frame = 0;
  while (frame < 5 * kRate) {
    const size_t frames = static_cast<size_t>(std::min<int64_t>(4096, 5 * kRate - frame));
    ASSERT_EQ(voice.Render(out.data(), frames), frames);
    for (size_t i = 0; i < 2 * frames; ++i)
      ASSERT_EQ(out[i], static_cast<float>(original[2 * frame + i]) / 32768.0f) << "frame " << frame + i / 2;
    frame += static_cast<int64_t>(frames);
  }
  // Let go: the first two seconds (up to a quarter-second step and a page);
  // kept: the two seconds behind the voice and what it has still to play.
  auto zeros = [&](int64_t from, int64_t to) {
    return std::all_of(take->samples.begin() + 2 * from, take->samples.begin() + 2 * to,
                       [](int16_t s) { return s == 0; });
  };
  EXPECT_TRUE(zeros(kRate / 8, 2 * kRate)) << "what lies behind is let go";
  EXPECT_TRUE(std::equal(take->samples.begin() + 2 * 3 * kRate, take->samples.end(), original.begin() + 2 * 3 * kRate))
      << "the last two seconds played and the rest are the take's";
}

// A take is had only for a play that is rendered: a tape that keeps nothing
// (belvo3-sim without --audio) never asks for one, nor decodes or waits.
TEST(PrerenderedTuneSoundTest, ATapeThatKeepsNothingHasNoTakeMade) {
  struct CountingSource : belvo::midi::TakeSource {
    std::shared_ptr<const belvo::midi::TuneTake> take;
    int asked = 0;
    void Prepare() override { ++asked; }
    std::shared_ptr<const belvo::midi::TuneTake> Have(bool, bool& pending) override {
      ++asked;
      pending = false;
      return take;
    }
  };
  auto song = CardTune();
  ASSERT_TRUE(song);
  auto take = std::make_shared<belvo::midi::TuneTake>();
  take->from_tick = song->PlayTickAt(50);
  take->to_tick = song->PlayTickAt(127);
  take->play_frames = 1000;
  take->samples.assign(2 * 1500, 1000);
  auto source = std::make_shared<CountingSource>();
  source->take = take;
  TestDisplay display = MakeTestDisplay();
  for (VirtualOutput::Mode mode : {VirtualOutput::Mode::kUnrecorded, VirtualOutput::Mode::kRecording}) {
    VirtualOutput tape(*display, mode);
    source->asked = 0;
    PrerenderedTuneSound sound(song, {{take->from_tick, take->to_tick, take->play_frames, source}});
    TuneSound::Play play = sound.PlayOn(take->from_tick, take->to_tick, tape);
    EXPECT_EQ(play.end_frame, 1000);
    std::vector<float> heard(2 * 100);
    ASSERT_EQ(play.voice->Render(heard.data(), 100), 100u);
    const bool recording = mode == VirtualOutput::Mode::kRecording;
    EXPECT_EQ(source->asked > 0, recording);
    EXPECT_EQ(heard[0], recording ? 1000.0f / 32768.0f : 0.0f);
  }
}

TEST(PrerenderedTuneSoundTest, RefusesWhatIsNotATakesFileOfTheTune) {
  auto song = CardTune();
  ASSERT_TRUE(song);
  belvo::formats::TakesFile other;
  other.song = belvo::midi::SongFingerprint(*song) ^ 1;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* line;
  };
  const Case cases[] = {
      {"nothing", {}, "the tune's takes are not there (shorter than the 24-byte takes header); the tune is silent"},
      {"another tune's", belvo::formats::WriteTakesFile(other), "the takes are another tune's; the tune is silent"},
  };
  for (const Case& c : cases) {
    NoTuneSound why;
    EXPECT_FALSE(PrerenderedTuneSound::Open(song, c.bytes, why)) << c.what;
    EXPECT_EQ(why.problem, belvo::audio::SoundProblem::kNoTakes) << c.what;
    EXPECT_EQ(why.line, c.line) << c.what;
  }
}

// The card's takes packed, as the native build carries them.
const std::vector<uint8_t>& PackedCardTakes() {
  static const std::vector<uint8_t> packed = [] {
    std::optional<belvo::formats::TakesFile> file = belvo::formats::ReadTakesFile(CardTakes());
    EXPECT_TRUE(file);
    std::string problem;
    auto bytes = file ? belvo::formats::PackTakesFile(*file, 1234, &problem) : std::nullopt;
    EXPECT_TRUE(bytes) << problem;
    return bytes.value_or(std::vector<uint8_t>{});
  }();
  return packed;
}

TEST(PackedTakesTest, TheCardsTakesComeBackFromFlacSampleForSample) {
  std::optional<belvo::formats::TakesFile> raw = belvo::formats::ReadTakesFile(CardTakes());
  ASSERT_TRUE(raw);
  std::string problem;
  std::optional<belvo::formats::PackedTakes> packed = belvo::formats::ReadPackedTakes(PackedCardTakes(), &problem);
  ASSERT_TRUE(packed) << problem;
  EXPECT_EQ(packed->song, raw->song);
  EXPECT_EQ(packed->soundfont, 1234u);
  ASSERT_EQ(packed->takes.size(), raw->takes.size());
  for (size_t i = 0; i < raw->takes.size(); ++i) {
    const belvo::formats::PackedTake& take = packed->takes[i];
    EXPECT_EQ(take.from_tick, raw->takes[i].from_tick);
    EXPECT_EQ(take.to_tick, raw->takes[i].to_tick);
    EXPECT_EQ(take.play_frames, raw->takes[i].play_frames);
    std::optional<std::vector<int16_t>> samples = belvo::formats::DecodePackedTake(take, &problem);
    ASSERT_TRUE(samples) << problem;
    EXPECT_TRUE(*samples == raw->takes[i].samples) << "take " << i;
  }
  EXPECT_LT(PackedCardTakes().size(), CardTakes().size() / 2);
  std::printf("the card's takes: %zu bytes raw, %zu packed with FLAC\n", CardTakes().size(), PackedCardTakes().size());
}

TEST(PackedTakesTest, RefusesWhatIsNotAPackedTakesFileOfFlac) {
  const std::vector<uint8_t>& good = PackedCardTakes();
  ASSERT_GT(good.size(), 1000u);
  std::vector<uint8_t> foreign = good, cut(good.begin(), good.end() - 1), longer = good;
  foreign[3] = 'X';
  longer.push_back(0);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* problem;
  };
  const Case cases[] = {
      {"nothing", {}, "shorter than the 24-byte packed takes header"},
      {"a foreign tag", foreign, "not a packed takes file (no BTAF tag)"},
      {"a stream cut short", cut, "is cut short"},
      {"a byte after", longer, "1 bytes after the last take"},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_FALSE(belvo::formats::ReadPackedTakes(c.bytes, &problem)) << c.what;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
  }
  // A stream that is not the take's: damaged inside, or of fewer frames than its header says.
  std::optional<belvo::formats::PackedTakes> packed = belvo::formats::ReadPackedTakes(good);
  ASSERT_TRUE(packed);
  belvo::formats::PackedTake longer_take = packed->takes[0];
  longer_take.frames += 1;
  std::vector<uint8_t> damaged(packed->takes[0].flac.begin(), packed->takes[0].flac.end());
  for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 64; ++i) damaged[i] ^= 0x5A;
  belvo::formats::PackedTake damaged_take = packed->takes[0];
  damaged_take.flac = damaged;
  for (const belvo::formats::PackedTake& take : {longer_take, damaged_take}) {
    std::string problem;
    EXPECT_FALSE(belvo::formats::DecodePackedTake(take, &problem));
    EXPECT_FALSE(problem.empty());
  }
}

// A program that carries the card's takes (as belvo3 and belvo3-sim do):
// the card's tune opens without any SoundFont and plays its takes; another
// tune goes to FluidSynth, so it needs the SoundFont (none: the open fails
// as the desktop's does); BELVO_TUNE_LIVE=1 sends the card's tune there too.
TEST(BuiltTakesTest, TheCarriedTakesPlayTheirTuneAndFluidSynthEveryOther) {
  ASSERT_FALSE(SoundFont().empty()) << "no SoundFont: install timgm6mb-soundfont";
  auto card = CardTune();
  ASSERT_TRUE(card);
  belvo::formats::SmfFile changed = card->file();
  for (belvo::formats::MidiEvent& event : changed.events)
    if ((event.status & 0xF0) == 0x90 && event.data2 > 1) --event.data2;  // every note a little softer
  auto other = std::make_shared<const MidiSong>(std::move(changed));
  std::optional<belvo::formats::TakesFile> raw = belvo::formats::ReadTakesFile(CardTakes());
  ASSERT_TRUE(raw);
  belvo::midi::SetBuiltTakes(PackedCardTakes());

  TestDisplay display = MakeTestDisplay();
  VirtualOutput tape(*display);
  const uint64_t from = card->PlayTickAt(50), to = card->PlayTickAt(127);
  struct Case {
    const char* what;
    std::shared_ptr<const MidiSong> song;
    bool soundfont, live;
    bool opens, the_take;
  };
  const Case cases[] = {
      {"the card's tune, no SoundFont", card, false, false, true, true},
      {"the card's tune, live forced", card, false, true, false, false},
      {"another tune, no SoundFont", other, false, false, false, false},
      {"another tune", other, true, false, true, false},
  };
  for (const Case& c : cases) {
    setenv("BELVO_SOUNDFONT", c.soundfont ? SoundFont().c_str() : "/nonexistent/gone.sf2", 1);
    if (c.live) setenv("BELVO_TUNE_LIVE", "1", 1);
    NoTuneSound why;
    std::unique_ptr<TuneSound> sound = belvo::midi::MakeTuneSound(c.song, why);
    unsetenv("BELVO_TUNE_LIVE");
    unsetenv("BELVO_SOUNDFONT");
    ASSERT_EQ(sound != nullptr, c.opens) << c.what << ": " << why.line;
    if (!sound) {
      EXPECT_EQ(why.problem, belvo::audio::SoundProblem::kNoSoundFont) << c.what << ": FluidSynth's";
      continue;
    }
    TuneSound::Play play = sound->PlayOn(from, to, tape);
    std::vector<float> heard(2 * 44100);
    ASSERT_EQ(play.voice->Render(heard.data(), 44100), 44100u) << c.what;
    std::vector<int16_t> samples(heard.size());
    std::transform(heard.begin(), heard.end(), samples.begin(), belvo::audio::ToSample16);
    const std::vector<int16_t> take(raw->takes[0].samples.begin(), raw->takes[0].samples.begin() + 2 * 44100);
    EXPECT_EQ(samples == take, c.the_take) << c.what;
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](int16_t s) { return s != 0; })) << c.what;
  }
  belvo::midi::SetBuiltTakes({});
}

// The first play with a take, the card's intro, lets go of its take as it
// plays it; the sound is the take's all the same, and another play of the
// span while the first still holds its take has a whole take of its own.
TEST(BuiltTakesTest, TheIntroPlayedOnceSoundsWholeAndAReplayHasItsOwnTake) {
  auto card = CardTune();
  ASSERT_TRUE(card);
  std::optional<belvo::formats::TakesFile> raw = belvo::formats::ReadTakesFile(CardTakes());
  ASSERT_TRUE(raw);
  belvo::midi::SetBuiltTakes(PackedCardTakes());
  TestDisplay display = MakeTestDisplay();
  VirtualOutput tape(*display);
  NoTuneSound why;
  setenv("BELVO_SOUNDFONT", "/nonexistent/gone.sf2", 1);
  std::unique_ptr<TuneSound> sound = belvo::midi::MakeTuneSound(card, why);
  unsetenv("BELVO_SOUNDFONT");
  ASSERT_TRUE(sound) << why.line;
  const uint64_t from = card->PlayTickAt(50), to = card->PlayTickAt(127);
  const std::vector<int16_t>& take = raw->takes[0].samples;
  auto heard = [](belvo::audio::Voice& voice, size_t frames) {
    std::vector<float> out(2 * frames);
    EXPECT_EQ(voice.Render(out.data(), frames), frames);
    std::vector<int16_t> samples(out.size());
    std::transform(out.begin(), out.end(), samples.begin(), belvo::audio::ToSample16);
    return samples;
  };
  TuneSound::Play intro = sound->PlayOn(from, to, tape);
  const size_t intro_frames = take.size() / 2 - 4096;
  std::vector<int16_t> intro_heard;
  for (size_t done = 0; done < intro_frames; done += 4096) {
    std::vector<int16_t> part = heard(*intro.voice, std::min<size_t>(4096, intro_frames - done));
    intro_heard.insert(intro_heard.end(), part.begin(), part.end());
  }
  EXPECT_TRUE(std::equal(intro_heard.begin(), intro_heard.end(), take.begin())) << "the intro is its take";
  TuneSound::Play again = sound->PlayOn(from, to, tape);
  std::vector<int16_t> again_heard = heard(*again.voice, 44100);
  EXPECT_TRUE(std::equal(again_heard.begin(), again_heard.end(), take.begin())) << "the replay's take is whole";
  belvo::midi::SetBuiltTakes({});
}

}  // namespace
