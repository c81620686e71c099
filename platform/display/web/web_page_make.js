// Writes belvo-card.html: one page holding the card's JavaScript, its wasm
// (gzip'd, in base64) and the tune's compressed takes, which opens from
// file:// with no server. Its own words are in the language of the card's
// texts (web_page_words.js).
//   node web_page_make.js belvo-card.js belvo-card.wasm belvo-card.html [--texts texts.txt] [--takes card-takes.page.json]
// The takes are web_takes_pack.js's; without them the page has no tune.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const {pageWords} = require('./web_page_words.js');

const [script, wasm, output, ...options] = process.argv.slice(2);
const option = (name) => {
  const at = options.indexOf(name);
  return at >= 0 ? options[at + 1] : undefined;
};
const texts = option('--texts');
const takes = option('--takes');
if (!output || options.length % 2 !== 0 || options.some((item, i) => i % 2 === 0 && !['--texts', '--takes'].includes(item))) {
  console.error('usage: node web_page_make.js CARD_JS CARD_WASM PAGE_HTML [--texts TEXTS] [--takes PAGE_TAKES_JSON]');
  process.exit(2);
}
const words = pageWords(texts);
const packed = zlib.gzipSync(fs.readFileSync(wasm), {level: 9}).toString('base64');
// A script may hold "</script>" in a string; the page must not end there.
const inline = (text) => text.replace(/<\/script/gi, '<\\/script');
const card = inline(fs.readFileSync(script, 'utf8'));
const sound = inline(fs.readFileSync(path.join(__dirname, 'web_page_sound.js'), 'utf8'));
const packed_takes = takes ? inline(fs.readFileSync(takes, 'utf8')) : 'null';

const page = `<!DOCTYPE html>
<html lang="${words.lang}">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${words.title}</title>
<style>
html, body { margin: 0; height: 100%; overflow: hidden; }
body { background: linear-gradient(rgb(74, 38, 72), rgb(144, 78, 116)); font-family: sans-serif; }
#sealed { position: fixed; left: 50%; top: 50%; transform: translate(-50%, -50%); padding: 1.2em 1.8em;
  border-radius: 0.6em; background: rgb(250, 236, 240); color: rgb(150, 30, 60); font-size: 28px;
  cursor: pointer; user-select: none; box-shadow: 0 0.3em 1.2em rgba(0, 0, 0, 0.35); }
#elsewhere { position: fixed; left: 50%; top: 50%; transform: translate(-50%, -50%); color: rgb(250, 236, 240);
  font-size: 20px; display: none; z-index: 1; }
</style>
</head>
<body>
<div id="sealed">${words.sealed}</div>
<div id="elsewhere">${words.elsewhere}</div>
<script id="belvo-wasm" type="application/octet-stream">${packed}</script>
<script id="belvo-takes" type="application/json">${packed_takes}</script>
<script>
'use strict';
// The wasm, unpacked from its gzip'd base64 as the page loads.
const belvoWasm = (async () => {
  const packed = Uint8Array.from(atob(document.getElementById('belvo-wasm').textContent), (c) => c.charCodeAt(0));
  const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
  return new Response(stream).arrayBuffer();
})();
let belvoReady;
var Module = {
  noInitialRun: true,
  instantiateWasm(imports, done) {
    belvoWasm.then((bytes) => WebAssembly.instantiate(bytes, imports))
        .then((result) => done(result.instance, result.module));
    return {};
  },
};
belvoReady = new Promise((resolve) => { Module.onRuntimeInitialized = resolve; });
// The card is open in another tab (its named mutex, a Web Lock, is held there).
Module.belvoOpenElsewhere = () => { document.getElementById('elsewhere').style.display = 'block'; };
</script>
<script>
${sound}
</script>
<script>
${card}
</script>
<script>
'use strict';
// The sealed card: one click opens it, makes the sound's AudioContext on
// that gesture, and starts the card once its sound is ready. The test mode
// (?test, platform/display/web/README.md) starts it at once: no gesture is
// awaited, and its sound is a silent tape.
if (new URLSearchParams(location.search).has('test')) {
  document.getElementById('sealed').remove();
  belvoReady.then(() => Module.callMain([]));
} else {
  document.getElementById('sealed').addEventListener('click', async (event) => {
    event.currentTarget.remove();
    const audio = belvoOpenAudio();
    await belvoReady;
    await belvoStartSound(audio);
    Module.callMain([]);
  }, {once: true});
}
</script>
</body>
</html>
`;
fs.writeFileSync(output, page);
