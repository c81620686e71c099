/*
 * Sound is pulled, not pushed: starting connects a script node whose callback asks the program for
 * one buffer of 16-bit samples at a time and splits it into two float channels. The node is kept
 * on Module.belvoAudio so that stopping can find it again, and the C++ functions at the end only
 * wrap the scripts.
 */
#include "audio/web_audio_node.h"

#include <emscripten.h>

// The bodies are JavaScript, which clang-format would take for C++.
// clang-format off

EM_JS(int, belvo_start_audio_node, (int buffer_frames), {
  var audio = Module.belvoAudio;
  if (!audio || !audio.context) return 0;
  var context = audio.context;
  var node;
  try {
    node = context.createScriptProcessor(buffer_frames, 0, 2);
  } catch (error) {
    console.warn('belvo-card: no ScriptProcessorNode (' + error.message + '); the card is silent');
    return 0;
  }
  node.onaudioprocess = function(event) {
    var output = event.outputBuffer;
    var left = output.getChannelData(0);
    var right = output.getChannelData(1);
    var frames = output.length;
    var mix = 0;
    if (context.state === 'running') {
      var ahead = event.playbackTime - context.currentTime;
      var latency = (context.baseLatency || 0) + (context.outputLatency || 0);
      try {
        mix = _belvo_web_audio_fill(frames, (Math.max(ahead, 0) + latency) * 1000);
      } catch (error) {
        // The program is gone (it aborted): the node stops asking it.
        node.onaudioprocess = null;
        node.disconnect();
      }
    }
    // Zero stands for a null from the program, a context that is not running and a call that threw
    // alike.
    if (!mix) {
      left.fill(0);
      right.fill(0);
      return;
    }
    // A byte address halved is an index into HEAP16: address 4096 gives index 2048, and 2048
    // frames take 4096 samples from there. The view is made after the call, since heap growth
    // during it may replace HEAP16.
    var samples = HEAP16.subarray(mix >> 1, (mix >> 1) + frames * 2);
    for (var i = 0; i < frames; ++i) {
      left[i] = samples[2 * i] / 32768;
      right[i] = samples[2 * i + 1] / 32768;
    }
  };
  node.connect(context.destination);
  audio.node = node;
  return 1;
});

EM_JS(int, belvo_audio_context_runs, (), {
  var audio = Module.belvoAudio;
  return audio && audio.context && audio.context.state === 'running' ? 1 : 0;
});

EM_JS(void, belvo_stop_audio, (), {
  var audio = Module.belvoAudio;
  if (!audio) return;
  if (audio.node) {
    // Cleared before the disconnect, so an event still to come finds no callback to run.
    audio.node.onaudioprocess = null;
    audio.node.disconnect();
    audio.node = null;
  }
  if (audio.context && audio.context.state !== 'closed') audio.context.close();
});

// clang-format on

namespace belvo::audio {

bool StartAudioNode(int buffer_frames) { return belvo_start_audio_node(buffer_frames) != 0; }
bool AudioContextRuns() { return belvo_audio_context_runs() != 0; }
void StopAudio() { belvo_stop_audio(); }

}  // namespace belvo::audio
