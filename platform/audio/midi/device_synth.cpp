/*
 * Wraps a one-shot background job whose result is the synthesizer: Load and Of differ in whether
 * that job still has to run, and the other methods schedule, start, poll or wait on it.
 */
#include "audio/midi/device_synth.h"

#include "audio/notices.h"

namespace belvo::midi {

std::shared_ptr<DeviceSynth> DeviceSynth::Load(std::string soundfont, const SmfFile& song) {
  auto made = std::make_shared<DeviceSynth>();
  made->synth_ = BackgroundJob<std::shared_ptr<MidiSynth>>::OnDemand([soundfont = std::move(soundfont), song] {
    std::string problem;
    std::shared_ptr<MidiSynth> synth = MidiSynth::Create(soundfont, song, problem);
    if (!synth) audio::TellOnce(audio::SoundProblem::kSoundFontRefused, problem + "; the tune is silent");
    return synth;
  });
  return made;
}

std::shared_ptr<DeviceSynth> DeviceSynth::Of(std::shared_ptr<MidiSynth> synth) {
  auto made = std::make_shared<DeviceSynth>();
  made->synth_ = BackgroundJob<std::shared_ptr<MidiSynth>>::Done(std::move(synth));
  return made;
}

void DeviceSynth::Expect() const { BackgroundJob<std::shared_ptr<MidiSynth>>::WhenIdle(synth_); }

void DeviceSynth::Start() const { synth_->Start(); }

// Wait returns at once here, the job being finished. Null means either not made yet or failed;
// Loading tells the two apart.
MidiSynth* DeviceSynth::Ready() const { return synth_->Finished() ? synth_->Wait().get() : nullptr; }

MidiSynth* DeviceSynth::Wait() const { return synth_->Wait().get(); }

bool DeviceSynth::Loading() const { return !synth_->Finished(); }

}  // namespace belvo::midi
