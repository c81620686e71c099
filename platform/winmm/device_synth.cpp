/*
 * Holds a MIDI synth that may still be loading, behind a shared future. Load creates it on another
 * thread and Of wraps a finished one; Ready polls without blocking, while Wait blocks.
 */
#include "winmm/device_synth.h"

#include <chrono>

#include "audio/notices.h"

namespace belvo::winmm {

std::shared_ptr<DeviceSynth> DeviceSynth::Load(std::string soundfont, const SmfFile& song) {
  auto made = std::make_shared<DeviceSynth>();
  // The async policy is needed: a deferred task would never report ready, so Loading would stay
  // true. The song is copied for the thread. A refused soundfont yields a null synth.
  made->synth_ = std::async(std::launch::async, [soundfont = std::move(soundfont), song]() {
                   std::string problem;
                   std::shared_ptr<MidiSynth> synth = MidiSynth::Create(soundfont, song, problem);
                   if (!synth)
                     audio::TellOnce(audio::SoundProblem::kSoundFontRefused, problem + "; the tune is silent");
                   return synth;
                 }).share();
  return made;
}

std::shared_ptr<DeviceSynth> DeviceSynth::Of(std::shared_ptr<MidiSynth> synth) {
  auto made = std::make_shared<DeviceSynth>();
  std::promise<std::shared_ptr<MidiSynth>> ready;
  ready.set_value(std::move(synth));
  made->synth_ = ready.get_future().share();
  return made;
}

MidiSynth* DeviceSynth::Ready() const { return Loading() ? nullptr : synth_.get().get(); }

MidiSynth* DeviceSynth::Wait() const { return synth_.get().get(); }

bool DeviceSynth::Loading() const { return synth_.wait_for(std::chrono::seconds(0)) != std::future_status::ready; }

}  // namespace belvo::winmm
