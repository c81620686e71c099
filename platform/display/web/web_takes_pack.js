// Packs the card's takes file for the page: each take's frames compressed by
// ffmpeg as Ogg Vorbis (quality 4, at the takes' own 44100 Hz), and the file
// without its samples (its header and each take's header), from which the
// page rebuilds the file once it has decoded the takes (web_page_sound.js).
//   node web_takes_pack.js FFMPEG CARD_TAKES PAGE_TAKES_JSON
// Writes {"codec": "vorbis", "skeleton": base64, "takes": [base64 Ogg, ...]}.
// The takes file's layout is formats/takes_file.h's.
'use strict';
const fs = require('fs');
const {spawnSync} = require('child_process');

const [ffmpeg, takes_path, output] = process.argv.slice(2);
if (!output) {
  console.error('usage: node web_takes_pack.js FFMPEG CARD_TAKES PAGE_TAKES_JSON');
  process.exit(2);
}

const kFileHeader = 24;
const kTakeHeader = 24;
const kFrameBytes = 4;  // stereo, 16 bits

function fail(text) {
  console.error(`web_takes_pack: ${takes_path}: ${text}`);
  process.exit(1);
}

const file = fs.readFileSync(takes_path);
if (file.length < kFileHeader || file.toString('latin1', 0, 4) !== 'BTAK') fail('not a takes file');
if (file.readUInt16LE(6) !== 2 || file.readUInt32LE(8) !== 44100 || file.readUInt16LE(12) !== 16)
  fail('not 44100 Hz 16-bit stereo');
const count = file.readUInt16LE(14);

const skeleton = [file.subarray(0, kFileHeader)];
const takes = [];
let at = kFileHeader;
for (let take = 0; take < count; ++take) {
  if (at + kTakeHeader > file.length) fail(`take ${take} is cut short`);
  const frames = file.readUInt32LE(at + 20);
  const samples = file.subarray(at + kTakeHeader, at + kTakeHeader + frames * kFrameBytes);
  if (samples.length !== frames * kFrameBytes) fail(`take ${take} is cut short`);
  skeleton.push(file.subarray(at, at + kTakeHeader));
  // Bit-exact: the same takes make the same page (no random stream serial, no encoder version).
  const encoded = spawnSync(ffmpeg,
                            ['-v', 'error', '-f', 's16le', '-ar', '44100', '-ac', '2', '-i', '-', '-c:a', 'libvorbis',
                             '-q:a', '4', '-fflags', '+bitexact', '-flags:a', '+bitexact', '-map_metadata', '-1', '-f',
                             'ogg', '-'],
                            {input: samples, maxBuffer: 1 << 30});
  if (encoded.error || encoded.status !== 0)
    fail(`ffmpeg could not compress take ${take}: ${encoded.error ? encoded.error.message : encoded.stderr}`);
  takes.push(encoded.stdout.toString('base64'));
  at += kTakeHeader + samples.length;
}
if (at !== file.length) fail('bytes after the last take');

const packed = {codec: 'vorbis', skeleton: Buffer.concat(skeleton).toString('base64'), takes};
fs.writeFileSync(output, JSON.stringify(packed));
