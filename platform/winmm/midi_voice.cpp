/*
 * Turns the part of a song between two ticks into sound, as interleaved stereo frames pulled in
 * blocks of whatever size the caller asks for. The first Render restores the channel state. Each
 * pass then sends the events that are due and lets the synth run up to the next one. At the end
 * frame the notes are released and RenderTail takes over, across as many calls as the fade needs.
 * A return below the requested count means the voice has finished.
 */
#include "winmm/midi_voice.h"

#include <algorithm>

namespace belvo::winmm {
namespace {

constexpr int64_t kReverbFrames = audio::kMixRate;     // heard after the last note has faded
constexpr int64_t kLongestTail = 5 * audio::kMixRate;  // a note that never fades is cut here
constexpr size_t kTailSlice = 512;                     // how often the tail looks for silence

// A binary search, so the events must be sorted by tick. It gives the event count when none is
// that late. Used for the end too, it leaves out events exactly at the end tick.
size_t FirstEventAt(const SmfFile& file, uint64_t tick) {
  auto it = std::lower_bound(file.events.begin(), file.events.end(), tick,
                             [](const MidiEvent& e, uint64_t t) { return e.tick < t; });
  return static_cast<size_t>(it - file.events.begin());
}

}  // namespace

MidiVoice::MidiVoice(std::shared_ptr<MidiSynth> synth, std::shared_ptr<const MidiSong> song, uint64_t from, uint64_t to)
    : synth_(std::move(synth)),
      song_(std::move(song)),
      from_(from),
      chase_(ChaseTo(song_->file(), from)),
      next_event_(FirstEventAt(song_->file(), from)),
      end_event_(FirstEventAt(song_->file(), to)),
      end_frame_(song_->tempo().FramesBetween(from, to, audio::kMixRate)) {}

int64_t MidiVoice::FrameOf(size_t event) const {
  return song_->tempo().FramesBetween(from_, song_->file().events[event].tick, audio::kMixRate);
}

void MidiVoice::Start() {
  synth_->ResetChannels();
  const SmfFile& file = song_->file();
  for (size_t index : chase_.sysex) synth_->SendSysEx(file.SysExOf(file.events[index]));
  for (const ChannelMessage& message : chase_.messages) synth_->Send(message);
}

size_t MidiVoice::Render(float* out, size_t frames) {
  if (!started_) {
    Start();
    started_ = true;
  }
  const SmfFile& file = song_->file();
  size_t done = 0;
  while (done < frames && !ended_) {
    // Sending everything due first keeps the next event beyond frame_, so the count below is at
    // least one and the loop advances.
    for (; next_event_ < end_event_ && FrameOf(next_event_) <= frame_; ++next_event_) {
      const MidiEvent& e = file.events[next_event_];
      if (e.status == formats::kSysEx) {
        synth_->SendSysEx(file.SysExOf(e));
      } else {
        synth_->Send({e.status, e.data1, e.data2});
      }
    }
    if (frame_ >= end_frame_) {
      synth_->ReleaseAll();
      ended_ = true;
      break;
    }
    int64_t until = next_event_ < end_event_ ? std::min(end_frame_, FrameOf(next_event_)) : end_frame_;
    size_t count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(frames - done), until - frame_));
    synth_->Render(out + 2 * done, count);
    done += count;
    frame_ += count;
  }
  if (ended_) done += RenderTail(out + 2 * done, frames - done);
  return done;
}

// After the end: the released notes and the reverb, then the voice is done.
size_t MidiVoice::RenderTail(float* out, size_t frames) {
  size_t done = 0;
  while (done < frames) {
    int64_t left = kLongestTail - (frame_ - end_frame_);
    if (quiet_since_ < 0 && !synth_->Sounding()) quiet_since_ = frame_;
    // Notes silent 2 seconds after the end stop the tail at 3; silent at 4.5, they meet the 5
    // second limit first.
    if (quiet_since_ >= 0) left = std::min(left, kReverbFrames - (frame_ - quiet_since_));
    if (left <= 0) break;
    size_t count = static_cast<size_t>(
        std::min<int64_t>({static_cast<int64_t>(frames - done), static_cast<int64_t>(kTailSlice), left}));
    synth_->Render(out + 2 * done, count);
    done += count;
    frame_ += count;
  }
  return done;
}

}  // namespace belvo::winmm
