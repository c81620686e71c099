// The page's sound output: the card's mix played through Web Audio, on the
// AudioContext the page made when the sealed card was clicked (a browser
// starts no sound before a gesture), by a ScriptProcessorNode that asks for
// each 2048-frame buffer (web_audio_node.h).
//
// The mix is a tape that runs only while the context plays it
// (device_tape.h): its position is the frames the node has taken, and the
// end of a play is told on the clock the output is made with (the card's
// display's, the browser's steady clock) at the moment the node's buffer
// holding it is heard; that clock is woken then, ending the card's sleep.
// A play that follows its slot's heard end continues from it.
//
// Without a context (a browser without Web Audio, or one that cannot decode
// the tune's takes: the page says why on the console and makes none) the
// output is silent for good, as a desktop without any sound driver:
// Audible() says false. The node is made when the card first asks for
// sound, so a card that ends at once as a second copy never starts one.
// Everything runs on the page's one thread: the node's callback comes while
// the card sleeps in its wait.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "audio/device_tape.h"
#include "audio/output.h"

namespace belvo::audio {

class WebOutput final : public Output {
 public:
  explicit WebOutput(Clock clock);
  // The node is disconnected and the page's context closed.
  ~WebOutput() override;
  WebOutput(const WebOutput&) = delete;
  WebOutput& operator=(const WebOutput&) = delete;

  bool Audible() override;
  void Play(std::string_view slot, std::unique_ptr<Voice> voice) override;
  std::shared_ptr<const HeardEnd> PlayWithEnd(std::string_view slot, std::unique_ptr<Voice> voice,
                                              int64_t end_frame) override;
  void Stop(std::string_view slot) override { tape_.Stop(slot); }
  bool RunsOnItsOwnClock() const override { return true; }
  // Once the context plays.
  bool HeardNow() override;
  bool IsPlaying(std::string_view slot) override { return tape_.IsPlaying(slot); }

  // The node's next buffer (web_audio_node.h): `frames` frames of the tape,
  // the first heard `heard_after_ms` from now.
  const int16_t* Fill(int frames, double heard_after_ms);

 private:
  void Start();  // once; later calls do nothing

  DeviceTape tape_;
  bool started_ = false;
  bool has_context_ = false;
  std::vector<int16_t> buffer_;
};

}  // namespace belvo::audio
