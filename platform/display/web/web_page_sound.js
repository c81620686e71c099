'use strict';
// The card's sound on the page (inlined by web_page_make.js).
//
// The tune's takes come compressed (Ogg Vorbis, web_takes_pack.js): the
// takes file without its samples, and each take's sound. They are decoded
// as the page loads (decoding needs no gesture) and the takes file is
// rebuilt from them, each take with its exact frames. The click that opens
// the card makes the AudioContext, as no browser starts sound before a
// gesture; the card's output (audio/web_output.h) plays on it. A browser
// without Web Audio, or one that cannot decode the takes, runs the card
// silent, as a machine without a sound device, with one line on the
// console that says why.

const belvoSoundRate = 44100;  // the takes' and the card's mixer's

function belvoBytes(base64) {
  return Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
}

// Each take's sound as 16-bit stereo, `frames` frames: what the decoder gave,
// cut or padded with silence to the take's length. Typed arrays, as the
// wasm memory itself, are little-endian as the takes file is.
function belvoTakeSamples(decoded, frames, into) {
  const left = decoded.getChannelData(0);
  const right = decoded.numberOfChannels > 1 ? decoded.getChannelData(1) : left;
  const have = Math.min(frames, decoded.length);
  const sample = (value) => Math.max(-32768, Math.min(32767, Math.round(value * 32768)));
  for (let frame = 0; frame < have; ++frame) {
    into[2 * frame] = sample(left[frame]);
    into[2 * frame + 1] = sample(right[frame]);
  }
}

// The takes file (formats/takes_file.h): its 24-byte header, then each take's
// 24-byte header (its frames in all at byte 20) and its frames.
async function belvoDecodeTakes(packed) {
  if (typeof OfflineAudioContext === 'undefined') throw new Error('no OfflineAudioContext');
  const skeleton = belvoBytes(packed.skeleton);
  const view = new DataView(skeleton.buffer);
  const count = view.getUint16(14, true);
  if (count !== packed.takes.length || skeleton.length !== 24 + 24 * count) throw new Error('the takes do not match');
  // An offline context of the takes' rate: the decoder resamples to it, which at this rate is nothing.
  const decoder = new OfflineAudioContext(2, 1, belvoSoundRate);
  const decoded = await Promise.all(packed.takes.map((take) => decoder.decodeAudioData(belvoBytes(take).buffer)));
  const frames = decoded.map((_, take) => view.getUint32(24 + 24 * take + 20, true));
  const bytes = new Uint8Array(24 + frames.reduce((sum, count) => sum + 24 + count * 4, 0));
  bytes.set(skeleton.subarray(0, 24), 0);
  let at = 24;
  decoded.forEach((take, index) => {
    bytes.set(skeleton.subarray(24 + 24 * index, 48 + 24 * index), at);
    at += 24;
    belvoTakeSamples(take, frames[index], new Int16Array(bytes.buffer, at, frames[index] * 2));
    at += frames[index] * 4;
  });
  return bytes;
}

// The takes file, decoded from the page as it loads: {bytes} (null when the
// page carries no takes), or {problem}. A decoder that never answers is
// given 15 s.
const belvoTakes = (() => {
  const packed = JSON.parse(document.getElementById('belvo-takes').textContent);
  if (!packed) return Promise.resolve({bytes: null});
  const late = new Promise((resolve) => setTimeout(() => resolve({problem: 'the tune took too long to decode'}), 15000));
  const decoding = belvoDecodeTakes(packed).then(
      (bytes) => ({bytes}),
      (error) => ({problem: `this browser cannot decode the tune (Ogg Vorbis): ${error.message || error}`}));
  return Promise.race([decoding, late]);
})();

// The page's AudioContext, made on the click that opens the card: {context}
// or {problem}. It must run at the takes' rate, which the card's mixer has.
function belvoOpenAudio() {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return {problem: 'this browser has no Web Audio (AudioContext)'};
  let context;
  try {
    context = new Context({sampleRate: belvoSoundRate, latencyHint: 'interactive'});
  } catch (error) {
    return {problem: `no AudioContext at ${belvoSoundRate} Hz (${error.message})`};
  }
  if (context.sampleRate !== belvoSoundRate) {
    context.close();
    return {problem: `the AudioContext runs at ${context.sampleRate} Hz, not ${belvoSoundRate}`};
  }
  context.resume().catch(() => {});  // waited for in belvoStartSound
  return {context};
}

// Before main: the takes handed to the card and the context to its output,
// or one line on why the card is silent. Waits a second at most for the
// context to run; the card's sound waits on its tape until it does.
async function belvoStartSound(audio) {
  const takes = await belvoTakes;
  const problem = audio.problem || takes.problem;
  if (problem) {
    console.warn(`belvo-card: ${problem}; the card is silent`);
    if (audio.context) audio.context.close();
    return;
  }
  if (takes.bytes && Module._belvo_takes_buffer) {
    const room = Module._belvo_takes_buffer(takes.bytes.length);  // the memory may grow: HEAPU8 after it
    Module.HEAPU8.set(takes.bytes, room);
    Module._belvo_takes_set();
  }
  Module.belvoAudio = {context: audio.context};
  // A context the browser suspended (another tab's sound, a phone call) starts again on a click.
  document.addEventListener('pointerup', () => {
    if (audio.context.state === 'suspended') audio.context.resume().catch(() => {});
  });
  if (audio.context.state !== 'running') {
    const running = new Promise((resolve) => audio.context.addEventListener('statechange', resolve));
    await Promise.race([running, new Promise((resolve) => setTimeout(resolve, 1000))]);
  }
}
