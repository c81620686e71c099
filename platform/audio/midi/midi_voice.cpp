/*
 * Renders one play of a tune by feeding its events to the device's synthesizer between stretches
 * of audio. Render and Skip both go through RenderOwn, which waits out the lead-in, sets up the
 * channels once, plays up to the end frame and then runs the tail. The position is kept in frame_,
 * counted from the start of the play, and stays at 0 during the lead-in.
 */
#include "audio/midi/midi_voice.h"

#include <algorithm>
#include <vector>

namespace belvo::midi {
namespace {

constexpr size_t kTailSlice = 512;  // how often the tail looks for silence

// Needs the events sorted by tick. Used for both ends of the play, it makes the range half open:
// an event at `from` is played, one at `to` is not, and ChaseTo accounts for those before `from`.
size_t FirstEventAt(const SmfFile& file, uint64_t tick) {
  auto it = std::lower_bound(file.events.begin(), file.events.end(), tick,
                             [](const MidiEvent& e, uint64_t t) { return e.tick < t; });
  return static_cast<size_t>(it - file.events.begin());
}

}  // namespace

MidiVoice::MidiVoice(std::shared_ptr<DeviceSynth> synth, std::shared_ptr<const MidiSong> song, uint64_t from,
                     uint64_t to, bool may_wait, std::shared_ptr<TuneEchoes> echoes)
    : synth_(std::move(synth)),
      may_wait_(may_wait),
      echoes_(std::move(echoes)),
      song_(std::move(song)),
      from_(from),
      chase_(ChaseTo(song_->file(), from)),
      next_event_(FirstEventAt(song_->file(), from)),
      end_event_(FirstEventAt(song_->file(), to)),
      end_frame_(song_->tempo().FramesBetween(from, to, audio::kMixRate)) {}

int64_t MidiVoice::FrameOf(size_t event) const {
  return song_->tempo().FramesBetween(from_, song_->file().events[event].tick, audio::kMixRate);
}

MidiSynth* MidiVoice::Synth() {
  if (may_wait_) return synth_->Wait();
  synth_->Start();
  return synth_->Ready();
}

// The system exclusive messages go first, because one that resets the synthesizer would wipe out
// channel state sent before it.
void MidiVoice::Start(MidiSynth& synth) {
  synth.ResetChannels();
  const SmfFile& file = song_->file();
  for (size_t index : chase_.sysex) synth.SendSysEx(file.SysExOf(file.events[index]));
  for (const ChannelMessage& message : chase_.messages) synth.Send(message);
}

size_t MidiVoice::Render(float* out, size_t frames) {
  if (!begun_ && echoes_) echoes_->Begin(this);
  begun_ = true;
  size_t done = RenderOwn(out, frames);
  if (echoes_) {
    // RenderOwn may stop short, so the rest is zeroed before the echoes are added to the whole
    // block.
    std::fill(out + 2 * done, out + 2 * frames, 0.0f);
    echoes_->MixInto(out, frames);
    if (done < frames && echoes_->Ringing()) done = frames;  // what rings is not over yet
  }
  return done;
}

void MidiVoice::Skip(size_t frames) {
  if (!begun_ && echoes_) echoes_->Begin(this);
  begun_ = true;
  // Skipped frames are still rendered, since the notes sounding later depend on the events and
  // audio before them.
  std::vector<float> dropped(std::min<size_t>(frames, 4096) * audio::kMixChannels);
  while (frames > 0) {
    size_t count = std::min(frames, dropped.size() / audio::kMixChannels);
    if (RenderOwn(dropped.data(), count) < count) return;
    frames -= count;
  }
}

size_t MidiVoice::RenderOwn(float* out, size_t frames) {
  MidiSynth* synth = started_ ? synth_->Ready() : Synth();
  if (synth == nullptr && !started_) {
    if (!synth_->Loading()) return RenderSilentPlay(out, frames);
    std::fill(out, out + 2 * frames, 0.0f);  // before the start: the synthesizer is still being made
    // Counted apart from frame_, so a late start delays the play without shortening it.
    lead_in_ += static_cast<int64_t>(frames);
    return frames;
  }
  if (!started_) {
    Start(*synth);
    started_ = true;
  }
  const SmfFile& file = song_->file();
  size_t done = 0;
  while (done < frames && !ended_) {
    // Sends everything already due, so events sharing a frame all take effect before the next
    // audio.
    for (; next_event_ < end_event_ && FrameOf(next_event_) <= frame_; ++next_event_) {
      const MidiEvent& e = file.events[next_event_];
      if (e.status == formats::kSysEx) {
        synth->SendSysEx(file.SysExOf(e));
      } else {
        synth->Send({e.status, e.data1, e.data2});
      }
    }
    if (frame_ >= end_frame_) {
      synth->ReleaseAll();
      ended_ = true;
      break;
    }
    // Stops at the next event: at frame 1000 with 512 frames wanted and an event at 1300, this
    // renders 300, sends the event, then renders up to 212 more.
    int64_t until = next_event_ < end_event_ ? std::min(end_frame_, FrameOf(next_event_)) : end_frame_;
    size_t count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(frames - done), until - frame_));
    synth->Render(out + 2 * done, count);
    done += count;
    frame_ += count;
  }
  if (ended_) done += RenderTail(*synth, out + 2 * done, frames - done);
  return done;
}

// No synthesizer: the play is as long as it would be, and silent.
size_t MidiVoice::RenderSilentPlay(float* out, size_t frames) {
  size_t count = static_cast<size_t>(std::clamp<int64_t>(end_frame_ - frame_, 0, static_cast<int64_t>(frames)));
  std::fill(out, out + 2 * count, 0.0f);
  frame_ += static_cast<int64_t>(count);
  return count;
}

// After the end: the released notes and the reverb, then the voice is done.
size_t MidiVoice::RenderTail(MidiSynth& synth, float* out, size_t frames) {
  size_t done = 0;
  while (done < frames) {
    int64_t left = MidiSynth::kLongestTail - (frame_ - end_frame_);
    if (quiet_since_ < 0 && !synth.Sounding()) quiet_since_ = frame_;
    // The tail ends at whichever limit comes first: silence noticed 1 s after the end finishes it
    // at 2 s, silence at 4.5 s at 5 s.
    if (quiet_since_ >= 0) left = std::min(left, MidiSynth::kReverbFrames - (frame_ - quiet_since_));
    if (left <= 0) break;
    size_t count = static_cast<size_t>(
        std::min<int64_t>({static_cast<int64_t>(frames - done), static_cast<int64_t>(kTailSlice), left}));
    synth.Render(out + 2 * done, count);
    done += count;
    frame_ += count;
  }
  return done;
}

}  // namespace belvo::midi
