// The browser's Web Audio under the page's sound output, reached through
// JavaScript (EM_JS): the AudioContext the page made on the click that
// opened the card (Module.belvoAudio.context; absent when the page has no
// sound), and a ScriptProcessorNode on it that asks the program for each
// buffer. It runs on the page's one thread, in the browser's event loop,
// and needs no SharedArrayBuffer.
//
// The node calls the exported C function
//   const int16_t* belvo_web_audio_fill(int frames, double heard_after_ms)
// (web_output.cpp) for each buffer while the context runs: `frames` frames
// of interleaved 16-bit stereo, or null for silence. `heard_after_ms` is
// when the buffer's first frame will be heard, from now: its playbackTime
// ahead of the context's clock, plus the context's base and output
// latencies.
#pragma once

namespace belvo::audio {

// Connects a node of `buffer_frames` frames to the page's context; false
// when the page made no context, or the node cannot be made (said on the
// console).
bool StartAudioNode(int buffer_frames);
// Whether the page's context plays (its state is "running").
bool AudioContextRuns();
// Disconnects the node and closes the page's context.
void StopAudio();

}  // namespace belvo::audio
