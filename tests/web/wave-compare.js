#!/usr/bin/env node
// Compares two 16-bit PCM WAVE files sample by sample (the mixes that
// belvo3-sim --audio writes). Prints "identical", or the stretch from the
// first to the last differing sample with how many differ, the largest
// difference and the loudness (rms) of each file and of their difference
// there. Exits 1 when the formats or lengths differ, a sample differs
// outside every ALLOWED stretch (FROM_MS:TO_MS; none given: anywhere), or
// the two differ in loudness by more than 10% over an allowed stretch (one
// that falls silent there, or plays twice, differs by far more); 2 when a
// file is no WAVE file this reads.
//   wave-compare.js A.wav B.wav [FROM_MS:TO_MS ...]
'use strict';
const fs = require('fs');

function decode(path) {
  const bytes = fs.readFileSync(path);
  if (bytes.length < 12 || bytes.toString('latin1', 0, 4) !== 'RIFF' || bytes.toString('latin1', 8, 12) !== 'WAVE') {
    throw new Error(`${path}: not a WAVE file`);
  }
  let format = null, samples = null;
  for (let at = 12; at + 8 <= bytes.length;) {
    const id = bytes.toString('latin1', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    const body = bytes.subarray(at + 8, Math.min(bytes.length, at + 8 + size));
    if (id === 'fmt ' && body.length >= 16) {
      format = {tag: body.readUInt16LE(0), channels: body.readUInt16LE(2), rate: body.readUInt32LE(4), bits: body.readUInt16LE(14)};
    } else if (id === 'data') {
      samples = new Int16Array(body.buffer.slice(body.byteOffset, body.byteOffset + (body.length & ~1)));
    }
    at += 8 + size + (size & 1);
  }
  if (!format || !samples) throw new Error(`${path}: no fmt or data chunk`);
  if (format.tag !== 1 || format.bits !== 16) throw new Error(`${path}: format ${format.tag}, ${format.bits} bits: not read here`);
  return {format, samples};
}

const [pathA, pathB, ...allowedTexts] = process.argv.slice(2);
if (!pathA || !pathB) {
  console.error('usage: wave-compare.js A.wav B.wav [FROM_MS:TO_MS ...]');
  process.exit(2);
}
const allowed = allowedTexts.map((text) => text.split(':').map(Number));
if (allowed.some((span) => span.length !== 2 || span.some(Number.isNaN))) {
  console.error(`wave-compare.js: an allowed stretch is FROM_MS:TO_MS, not ${allowedTexts.join(' ')}`);
  process.exit(2);
}
let a, b;
try {
  a = decode(pathA);
  b = decode(pathB);
} catch (error) {
  console.log(error.message);
  process.exit(2);
}
const {channels, rate} = a.format;
const describe = (f, s) => `${f.channels} channels, ${f.rate} Hz, ${s.length / f.channels / f.rate * 1000} ms`;
if (channels !== b.format.channels || rate !== b.format.rate || a.samples.length !== b.samples.length) {
  console.log(`different mixes: ${describe(a.format, a.samples)} against ${describe(b.format, b.samples)}`);
  process.exit(1);
}
const msOf = (sample) => Math.floor(sample / channels) * 1000 / rate;
let first = -1, last = -1, differing = 0, largest = 0, outside = 0;
for (let i = 0; i < a.samples.length; ++i) {
  const difference = Math.abs(a.samples[i] - b.samples[i]);
  if (difference === 0) continue;
  if (first < 0) first = i;
  last = i;
  ++differing;
  largest = Math.max(largest, difference);
  const ms = msOf(i);
  if (!allowed.some(([from, to]) => ms >= from && ms <= to)) ++outside;
}
if (first < 0) {
  console.log(`identical (${describe(a.format, a.samples)})`);
  process.exit(0);
}
// The root mean square of value(i) over the samples from `from` to `to`.
const rms = (value, from, to) => {
  let sum = 0;
  for (let i = from; i <= to; ++i) sum += value(i) * value(i);
  return Math.sqrt(sum / Math.max(1, to - from + 1));
};
const A = (i) => a.samples[i], B = (i) => b.samples[i];
const sampleAt = (ms) => Math.min(a.samples.length - 1, Math.max(0, Math.round(ms * rate / 1000) * channels));
console.log(`differ from ${msOf(first).toFixed(1)} ms to ${msOf(last).toFixed(1)} ms: ${differing} of ${a.samples.length} samples, ` +
            `largest difference ${largest}; rms there ${rms(A, first, last).toFixed(0)} and ${rms(B, first, last).toFixed(0)}, ` +
            `of the difference ${rms((i) => A(i) - B(i), first, last).toFixed(0)}` +
            (allowed.length ? `; ${outside} differ outside ${allowedTexts.join(' ')} ms` : ''));
let louder = 0;
for (const [from, to] of allowed) {
  const ra = rms(A, sampleAt(from), sampleAt(to)), rb = rms(B, sampleAt(from), sampleAt(to));
  if (Math.abs(ra - rb) > 0.1 * Math.max(ra, rb)) {
    console.log(`from ${from} ms to ${to} ms the loudness differs: rms ${ra.toFixed(0)} against ${rb.toFixed(0)}`);
    ++louder;
  }
}
process.exit(outside > 0 || louder > 0 ? 1 : 0);
