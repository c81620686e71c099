#include "audio/midi/midi_synth.h"

#include <algorithm>
#include <array>
#include <string>
#include <mutex>
#include <set>
#include <utility>

#include "audio/voice.h"
#include "audio/midi/fluidsynth_library.h"

namespace belvo::midi {
namespace {

constexpr int kChannels = 16;
constexpr int kDrumChannel = 9;
constexpr int kDrumBank = 128;
constexpr size_t kMostFramesAtOnce = 4096;

// FluidSynth's and GLib's own messages go nowhere: what the layer has to say
// about the tune it says in one line of its own. The first error FluidSynth
// gives while a synthesizer is made is kept, to name the cause in that line.
thread_local std::string* first_error = nullptr;

void KeepFirstError(int, const char* message, void*) {
  if (first_error != nullptr && first_error->empty() && message != nullptr) *first_error = message;
}

void SayNothing(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

GLogWriterOutput WriteNothing(GLogLevelFlags, const GLogField*, gsize, gpointer) { return G_LOG_WRITER_HANDLED; }

void QuietLogging(const FluidSynthLibrary& fs) {
  static std::once_flag once;
  std::call_once(once, [&fs] {
    fs.g_log_set_default_handler(SayNothing, nullptr);
    fs.g_log_set_writer_func(WriteNothing, nullptr, nullptr);
    for (int level : {FLUID_PANIC, FLUID_ERR}) fs.set_log_function(level, KeepFirstError, nullptr);
    for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) fs.set_log_function(level, nullptr, nullptr);
  });
}

// Keeps FluidSynth's first error while it lives, on this thread.
class ErrorKeeper {
 public:
  ErrorKeeper() { first_error = &error_; }
  ~ErrorKeeper() { first_error = nullptr; }
  const std::string& error() const { return error_; }

 private:
  std::string error_;
};

// The (bank, program) pairs the tune chooses, as FluidSynth's default "gs"
// bank select reads them: the bank MSB on melodic channels, the drum bank on
// channel 10. The power-on programs are always among them.
std::set<std::pair<int, int>> PresetsChosenBy(const SmfFile& song) {
  std::set<std::pair<int, int>> chosen = {{0, 0}, {kDrumBank, 0}};
  std::array<int, kChannels> bank{};
  for (const MidiEvent& e : song.events) {
    if (e.kind() == 0xB0 && e.data1 == 0) bank[e.channel()] = e.data2;
    if (e.kind() == 0xC0) chosen.insert({e.channel() == kDrumChannel ? kDrumBank : bank[e.channel()], e.data1});
  }
  return chosen;
}

}  // namespace

std::unique_ptr<MidiSynth> MidiSynth::Create(const std::string& soundfont, const SmfFile& song, std::string& problem) {
  std::string missing;
  const FluidSynthLibrary* fs = FluidSynth(&missing);
  if (fs == nullptr) {
    problem = "FluidSynth is not there (" + missing + ")";
    return nullptr;
  }
  QuietLogging(*fs);
  ErrorKeeper errors;
  std::unique_ptr<MidiSynth> made(new MidiSynth());
  made->fs_ = fs;
  made->settings_ = fs->new_settings();
  if (made->settings_ == nullptr) {
    problem = "FluidSynth has no settings";
    return nullptr;
  }
  fs->settings_setnum(made->settings_, "synth.sample-rate", audio::kMixRate);
  fs->settings_setnum(made->settings_, "synth.gain", kGain);
  fs->settings_setint(made->settings_, "synth.dynamic-sample-loading", 1);
  fs->settings_setint(made->settings_, "synth.reverb.active", kReverb ? 1 : 0);
  fs->settings_setint(made->settings_, "synth.chorus.active", kChorus ? 1 : 0);
  made->synth_ = fs->new_synth(made->settings_);
  if (made->synth_ == nullptr) {
    problem = "FluidSynth does not start";
    return nullptr;
  }
  made->font_ = fs->sfload(made->synth_, soundfont.c_str(), 1);
  if (made->font_ == FLUID_FAILED) {
    problem = "FluidSynth refuses the SoundFont " + soundfont;
    if (!errors.error().empty()) problem += " (" + errors.error() + ")";
    return nullptr;
  }
  made->PinPresetsOf(song);
  return made;
}

MidiSynth::~MidiSynth() {
  if (synth_ != nullptr) fs_->delete_synth(synth_);
  if (settings_ != nullptr) fs_->delete_settings(settings_);
}

// A program the SoundFont lacks is replaced as FluidSynth replaces it: the
// same program in bank 0, else the first preset of bank 0 (of the drum bank).
void MidiSynth::PinPresetsOf(const SmfFile& song) {
  for (auto [bank, program] : PresetsChosenBy(song)) {
    if (fs_->pin_preset(synth_, font_, bank, program) == FLUID_OK) continue;
    if (bank == kDrumBank) {
      fs_->pin_preset(synth_, font_, kDrumBank, 0);
    } else if (fs_->pin_preset(synth_, font_, 0, program) != FLUID_OK) {
      fs_->pin_preset(synth_, font_, 0, 0);
    }
  }
}

void MidiSynth::Send(const ChannelMessage& m) {
  const int channel = m.status & 0x0F;
  switch (m.status & 0xF0) {
    case 0x80:
      fs_->noteoff(synth_, channel, m.data1);
      break;
    case 0x90:
      fs_->noteon(synth_, channel, m.data1, m.data2);  // velocity 0 is a note off
      break;
    case 0xA0:
      fs_->key_pressure(synth_, channel, m.data1, m.data2);
      break;
    case 0xB0:
      fs_->cc(synth_, channel, m.data1, m.data2);
      break;
    case 0xC0:
      fs_->program_change(synth_, channel, m.data1);
      break;
    case 0xD0:
      fs_->channel_pressure(synth_, channel, m.data1);
      break;
    case 0xE0:
      fs_->pitch_bend(synth_, channel, m.data1 | m.data2 << 7);
      break;
    default:
      break;
  }
}

void MidiSynth::SendSysEx(std::span<const uint8_t> body) {
  fs_->sysex(synth_, reinterpret_cast<const char*>(body.data()), static_cast<int>(body.size()), nullptr, nullptr,
             nullptr, 0);
}

void MidiSynth::ReleaseAll() {
  for (int channel = 0; channel < kChannels; ++channel) {
    fs_->cc(synth_, channel, 64, 0);  // sustain
    fs_->cc(synth_, channel, 66, 0);  // sostenuto
    fs_->all_notes_off(synth_, channel);
  }
}

void MidiSynth::ResetChannels() {
  ReleaseAll();
  for (int channel = 0; channel < kChannels; ++channel) {
    fs_->cc(synth_, channel, 121, 0);  // reset all controllers
    // What that reset leaves alone, at FluidSynth's power-on values.
    fs_->bank_select(synth_, channel, 0);
    fs_->program_change(synth_, channel, 0);  // the drum channel takes its drum bank
    fs_->cc(synth_, channel, 7, 100);
    fs_->cc(synth_, channel, 39, 0);
    fs_->cc(synth_, channel, 10, 64);
    fs_->cc(synth_, channel, 42, 0);
    for (int sound = 70; sound <= 79; ++sound) fs_->cc(synth_, channel, sound, 64);
    for (int depth = 91; depth <= 95; ++depth) fs_->cc(synth_, channel, depth, 0);
    fs_->pitch_wheel_sens(synth_, channel, 2);
  }
}

void MidiSynth::Silence() {
  for (int channel = 0; channel < kChannels; ++channel) fs_->all_sounds_off(synth_, channel);
  quiet_frames_ = kReverbFrames;
}

void MidiSynth::Render(float* out, size_t frames) {
  while (frames > 0) {
    size_t count = std::min(frames, kMostFramesAtOnce);
    fs_->write_float(synth_, static_cast<int>(count), out, 0, 2, out, 1, 2);
    out += count * 2;
    frames -= count;
    quiet_frames_ = Sounding() ? 0 : quiet_frames_ + static_cast<int64_t>(count);
  }
}

bool MidiSynth::Sounding() { return fs_->get_active_voice_count(synth_) > 0; }

}  // namespace belvo::midi
