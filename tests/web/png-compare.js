#!/usr/bin/env node
// Compares two PNG files pixel by pixel: node's own zlib, no packages.
// Prints "identical", or the largest difference of one channel and how many
// pixels differ; exits 1 when a channel differs by more than TOLERANCE
// (default 2), or the sizes differ, 2 when a file is no PNG this reads.
//   png-compare.js A.png B.png [TOLERANCE]
// Required as a module, it gives its reader: decode(path) -> {width, height, channels, pixels}.
'use strict';
const fs = require('fs');
const zlib = require('zlib');

// 8-bit greyscale, grey with alpha, RGB or RGBA, not interlaced: what the layer writes.
function decode(path) {
  const bytes = fs.readFileSync(path);
  const signature = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);
  if (bytes.length < 8 || !bytes.subarray(0, 8).equals(signature)) throw new Error(`${path}: not a PNG`);
  let width = 0, height = 0, channels = 0;
  const data = [];
  for (let at = 8; at + 8 <= bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const depth = body[8], colour = body[9], interlace = body[12];
      channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour];
      if (depth !== 8 || !channels || interlace !== 0) throw new Error(`${path}: depth ${depth}, colour type ${colour}, interlace ${interlace}: not read here`);
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = pixels.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? out[i - channels] : 0;
      const b = up[i];
      const c = i >= channels ? up[i - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else if (filter !== 0) throw new Error(`${path}: row ${y} has filter ${filter}`);
      out[i] = (line[i] + predicted) & 255;
    }
  }
  return {width, height, channels, pixels};
}

module.exports = {decode};

if (require.main === module) {
  const [pathA, pathB, toleranceText] = process.argv.slice(2);
  if (!pathA || !pathB) {
    console.error('usage: png-compare.js A.png B.png [TOLERANCE]');
    process.exit(2);
  }
  const tolerance = toleranceText === undefined ? 2 : Number(toleranceText);
  let a, b;
  try {
    a = decode(pathA);
    b = decode(pathB);
  } catch (error) {
    console.log(error.message);
    process.exit(2);
  }
  if (a.width !== b.width || a.height !== b.height || a.channels !== b.channels) {
    console.log(`different pictures: ${a.width}x${a.height}x${a.channels} against ${b.width}x${b.height}x${b.channels}`);
    process.exit(1);
  }
  let largest = 0, differing = 0;
  for (let p = 0; p < a.width * a.height; ++p) {
    let pixel = 0;
    for (let c = 0; c < a.channels; ++c) {
      pixel = Math.max(pixel, Math.abs(a.pixels[p * a.channels + c] - b.pixels[p * a.channels + c]));
    }
    if (pixel > 0) ++differing;
    largest = Math.max(largest, pixel);
  }
  if (largest === 0) {
    console.log(`identical (${a.width}x${a.height})`);
  } else {
    console.log(`largest difference ${largest} in a channel, ${differing} pixels differ (${a.width}x${a.height})`);
  }
  process.exit(largest > tolerance ? 1 : 0);
}
