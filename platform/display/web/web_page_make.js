// Writes belvo-card.html: one page holding the card's JavaScript and its
// wasm (gzip'd, in base64), which opens from file:// with no server. Its
// own words are in the language of the card's texts (web_page_words.js).
//   node web_page_make.js belvo-card.js belvo-card.wasm belvo-card.html [texts.txt]
'use strict';
const fs = require('fs');
const zlib = require('zlib');
const {pageWords} = require('./web_page_words.js');

const [script, wasm, output, texts] = process.argv.slice(2);
if (!output) {
  console.error('usage: node web_page_make.js CARD_JS CARD_WASM PAGE_HTML [TEXTS]');
  process.exit(2);
}
const words = pageWords(texts);
const packed = zlib.gzipSync(fs.readFileSync(wasm), {level: 9}).toString('base64');
// The card's script may hold "</script>" in a string; the page must not end there.
const card = fs.readFileSync(script, 'utf8').replace(/<\/script/gi, '<\\/script');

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
${card}
</script>
<script>
'use strict';
// The sealed card: one click opens it and starts the card.
document.getElementById('sealed').addEventListener('click', async (event) => {
  event.currentTarget.remove();
  await belvoReady;
  Module.callMain([]);
}, {once: true});
</script>
</body>
</html>
`;
fs.writeFileSync(output, page);
