/*
 * Plays a tune from takes rendered beforehand, each found by its exact pair of start and end
 * ticks. Open accepts a takes file only when its key matches the song and the synthesizer
 * settings. PlayOn then picks a take, a fallback sound for spans without one, or silence of the
 * right length. The voices made here share one TuneEchoes, which must be told that a voice begins
 * before that voice mixes from it, so what earlier plays left ringing carries on.
 */
#include "audio/midi/prerendered_tune_sound.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "audio/midi/midi_synth.h"
#include "audio/midi/take_voice.h"
#include "formats/takes_file.h"

namespace belvo::midi {
namespace {

// FNV-1a, 64 bits.
class Fingerprint {
 public:
  // Takes the low `bytes` bytes of the value, lowest first, so the result does not depend on the
  // machine's byte order: Add(0x1234, 2) hashes 0x34, then 0x12.
  void Add(uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      hash_ ^= (value >> (8 * i)) & 0xFF;
      hash_ *= 0x100000001b3ULL;
    }
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// A play without a take: silence as long as the play, carrying what the
// takes before it still have ringing.
class SilentPlay : public audio::Voice {
 public:
  SilentPlay(int64_t play_frames, std::shared_ptr<TuneEchoes> echoes)
      : play_frames_(play_frames), echoes_(std::move(echoes)) {}

  size_t Render(float* out, size_t frames) override {
    Begin();
    // What is left of the play, from 0 to `frames`; the clamp gives 0 once the play is over.
    const size_t own = static_cast<size_t>(std::clamp<int64_t>(play_frames_ - frame_, 0, static_cast<int64_t>(frames)));
    std::fill(out, out + 2 * frames, 0.0f);
    frame_ += static_cast<int64_t>(own);
    echoes_->MixInto(out, frames);
    // A short count ends the voice, so it is returned only when nothing rings. With 100 frames of
    // the play left and 512 wanted, the answer is 100 in quiet and 512 while echoes last.
    return own < frames && !echoes_->Ringing() ? own : frames;
  }
  void Skip(size_t frames) override {
    Begin();
    // Held at the play's length, so a skip past the end leaves nothing of its own to render.
    frame_ = std::min(frame_ + static_cast<int64_t>(frames), play_frames_);
  }

 private:
  void Begin() {
    if (!begun_) echoes_->Begin(this);
    begun_ = true;
  }

  const int64_t play_frames_;
  const std::shared_ptr<TuneEchoes> echoes_;
  bool begun_ = false;
  int64_t frame_ = 0;
};

}  // namespace

// Hashes the division, events, tempo changes and end tick in a fixed order. The counts and system
// exclusive lengths go in ahead of what they count, so that bytes moving from one list to the next
// change the input. Altering the order or width of any Add changes the key, and takes files made
// with the old one are then refused.
uint64_t SongFingerprint(const MidiSong& song) {
  const SmfFile& file = song.file();
  Fingerprint print;
  print.Add(file.division, 2);
  print.Add(file.events.size(), 8);
  for (const MidiEvent& event : file.events) {
    print.Add(event.tick, 8);
    print.Add(event.status, 1);
    print.Add(event.data1, 1);
    print.Add(event.data2, 1);
    if (event.status == formats::kSysEx) {
      print.Add(event.sysex_length, 4);
      for (uint8_t byte : file.SysExOf(event)) print.Add(byte, 1);
    }
  }
  print.Add(file.tempos.size(), 8);
  for (const TempoChange& change : file.tempos) {
    print.Add(change.tick, 8);
    print.Add(change.microseconds_per_quarter, 4);
  }
  print.Add(file.end_tick, 8);
  return print.value();
}

// Adds to the song the settings that shape its rendered sound and tail, so takes made with another
// gain, rate, effect switch or tail length do not match.
uint64_t TakesKey(const MidiSong& song) {
  Fingerprint print;
  print.Add(SongFingerprint(song), 8);
  print.Add(audio::kMixRate, 4);
  uint64_t gain_bits = 0;
  static_assert(sizeof gain_bits == sizeof MidiSynth::kGain);
  // Add takes integers, so the gain goes in as its bit pattern; converting 0.55 to an integer
  // would give 0 and hide changes to it.
  std::memcpy(&gain_bits, &MidiSynth::kGain, sizeof gain_bits);
  print.Add(gain_bits, 8);
  print.Add(MidiSynth::kReverb, 1);
  print.Add(MidiSynth::kChorus, 1);
  print.Add(static_cast<uint64_t>(MidiSynth::kReverbFrames), 8);
  print.Add(static_cast<uint64_t>(MidiSynth::kLongestTail), 8);
  return print.value();
}

// Returns null with `why` filled in when the file cannot be read or its key differs; on success
// `why` is left as it was.
std::unique_ptr<PrerenderedTuneSound> PrerenderedTuneSound::Open(std::shared_ptr<const MidiSong> song,
                                                                 std::span<const uint8_t> takes_file,
                                                                 NoTuneSound& why) {
  std::string problem;
  std::optional<formats::TakesFile> file = formats::ReadTakesFile(takes_file, &problem);
  if (!file) {
    why = NoTuneSound{audio::SoundProblem::kNoTakes,
                      "the tune's takes are not there (" + problem + "); the tune is silent"};
    return nullptr;
  }
  if (file->song != TakesKey(*song)) {
    why = NoTuneSound{audio::SoundProblem::kNoTakes, "the takes are another tune's; the tune is silent"};
    return nullptr;
  }
  std::vector<std::shared_ptr<const TuneTake>> takes;
  for (formats::TakeRecord& record : file->takes) {
    auto take = std::make_shared<TuneTake>();
    take->from_tick = record.from_tick;
    take->to_tick = record.to_tick;
    take->play_frames = record.play_frames;
    // The samples are moved out of the record, which is not used again, to spare a copy of the
    // audio.
    take->samples = std::move(record.samples);
    takes.push_back(std::move(take));
  }
  return std::make_unique<PrerenderedTuneSound>(std::move(song), std::move(takes));
}

namespace {

// A take in memory, there from the start.
class HeldTake : public TakeSource {
 public:
  explicit HeldTake(std::shared_ptr<const TuneTake> take) : take_(std::move(take)) {}
  std::shared_ptr<const TuneTake> Have(bool, bool& pending) override {
    // Never pending, whether or not the caller may wait, so a voice on this source has no lead-in.
    pending = false;
    return take_;
  }

 private:
  const std::shared_ptr<const TuneTake> take_;
};

std::vector<PrerenderedTake> Held(std::vector<std::shared_ptr<const TuneTake>> takes) {
  std::vector<PrerenderedTake> held;
  for (auto& take : takes) {
    // The span and length are read out first, because the pointer is moved into the HeldTake
    // below.
    const uint64_t from = take->from_tick, to = take->to_tick;
    const int64_t play_frames = take->play_frames;
    held.push_back(PrerenderedTake{from, to, play_frames, std::make_shared<HeldTake>(std::move(take))});
  }
  return held;
}

// A play of a take from its source: silence, with what rings under it, until
// the take is there (on a sound device; a tape waits for it), then the take.
class SourcedTakeVoice : public audio::Voice {
 public:
  SourcedTakeVoice(std::shared_ptr<TakeSource> source, int64_t play_frames, std::shared_ptr<TuneEchoes> echoes,
                   bool may_wait, bool played_once)
      : source_(std::move(source)),
        play_frames_(play_frames),
        echoes_(std::move(echoes)),
        may_wait_(may_wait),
        played_once_(played_once) {}

  size_t Render(float* out, size_t frames) override {
    Begin();
    if (Ready()) return voice_->Render(out, frames);
    std::fill(out, out + 2 * frames, 0.0f);
    echoes_->MixInto(out, frames);
    // Only frames rendered before the voice exists count as lead-in. The take then starts from its
    // own beginning, so waiting does not cut into it.
    lead_in_ += static_cast<int64_t>(frames);
    return frames;
  }
  void Skip(size_t frames) override {
    Begin();
    may_wait_ = true;  // a late start is caught up from the take itself
    if (Ready()) voice_->Skip(frames);
  }
  int64_t LeadIn() const override { return lead_in_; }

 private:
  // What the play before rings on from here. Told by this voice, which lives
  // from before the play before it ended: the take's voice is made later, and
  // could be where that play's was.
  void Begin() {
    if (!begun_) echoes_->Begin(this);
    begun_ = true;
  }
  // Whether the voice that plays is there: the take, or silence of the play's length without it.
  bool Ready() {
    // Once chosen, the voice stays for the whole play, and the source is not asked again.
    if (voice_) return true;
    bool pending = false;
    bool lets_go = false;
    // There are three outcomes: a take gives a TakeVoice; no take but pending leaves voice_ null,
    // to be tried again at the next Render or Skip; no take and not pending settles on silence for
    // good.
    std::shared_ptr<const TuneTake> take =
        played_once_ ? source_->HaveForOnePlay(may_wait_, pending, lets_go) : source_->Have(may_wait_, pending);
    if (take) {
      auto voice = std::make_unique<TakeVoice>(std::move(take), echoes_);
      // Done only when the source says so through lets_go, which stays false on the plain Have
      // path; the take must otherwise remain whole for later plays.
      if (lets_go) voice->LetGoOfWhatIsPlayed();
      voice_ = std::move(voice);
    } else if (!pending) {
      voice_ = std::make_unique<SilentPlay>(play_frames_, echoes_);
    }
    return voice_ != nullptr;
  }

  const std::shared_ptr<TakeSource> source_;
  const int64_t play_frames_;
  const std::shared_ptr<TuneEchoes> echoes_;
  bool may_wait_;
  const bool played_once_;
  bool begun_ = false;
  int64_t lead_in_ = 0;
  std::unique_ptr<audio::Voice> voice_;
};

}  // namespace

PrerenderedTuneSound::PrerenderedTuneSound(std::shared_ptr<const MidiSong> song,
                                           std::vector<std::shared_ptr<const TuneTake>> takes)
    : PrerenderedTuneSound(std::move(song), Held(std::move(takes))) {}

PrerenderedTuneSound::PrerenderedTuneSound(std::shared_ptr<const MidiSong> song, std::vector<PrerenderedTake> takes,
                                           SpansWithoutTakes without)
    : song_(std::move(song)), echoes_(std::make_shared<TuneEchoes>()), without_(std::move(without)) {
  for (auto& take : takes) {
    // The key is copied before the take is moved into the map. If two takes have the same span,
    // emplace keeps the first.
    const std::pair<uint64_t, uint64_t> span{take.from_tick, take.to_tick};
    takes_.emplace(span, std::move(take));
  }
}

// Only an exact span matches: a take from 0 to 960 does not serve a play from 0 to 480, which goes
// to the fallback or to silence.
TuneSound::Play PrerenderedTuneSound::PlayOn(uint64_t from, uint64_t to, audio::Output& output) {
  auto it = takes_.find({from, to});
  if (it != takes_.end()) {
    const PrerenderedTake& take = it->second;
    // A tape that keeps nothing never renders the voice: its take is not had.
    if (!output.RendersVoices()) return Play{std::make_unique<SilentPlay>(take.play_frames, echoes_), take.play_frames};
    // Made ahead only for a play heard now; otherwise once a device plays it.
    if (output.HeardNow()) take.source->Prepare();
    // True just for the first play handed to an output that renders voices, whichever span it has.
    // It is settled when the play is made, not when it is heard, so a second play made before the
    // first is rendered already uses the ordinary Have.
    const bool played_once = !first_take_played_;
    first_take_played_ = true;
    // An output on its own clock cannot be held up, so its voice fills in with silence until the
    // take arrives; any other output waits for it.
    return Play{std::make_unique<SourcedTakeVoice>(take.source, take.play_frames, echoes_, !output.RunsOnItsOwnClock(),
                                                   played_once),
                take.play_frames};
  }
  if (without_ && !without_tried_) {
    // Set before the call, so the fallback is made at most once, at the first span that needs it,
    // and a null result is not retried.
    without_tried_ = true;
    without_sound_ = without_();
  }
  if (without_sound_) return without_sound_->PlayOn(from, to, output);
  // The length comes from the tempo map, so the play takes up its proper time even though nothing
  // of it is heard.
  const int64_t play_frames = song_->tempo().FramesBetween(from, to, audio::kMixRate);
  return Play{std::make_unique<SilentPlay>(play_frames, echoes_), play_frames};
}

}  // namespace belvo::midi
