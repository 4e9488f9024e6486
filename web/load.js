// The first of the page's scripts: starts compiling the program as soon as
// the page holds its bytes, before xterm.js is read and the terminal set
// up, so that the browser compiles it on its own threads meanwhile. The
// bytes are the program's WebAssembly in base64, in the element before
// this script; they are decoded here, at once, so that nothing of the
// compile waits for this thread, which xterm.js keeps busy. The page's
// script (page.js) instantiates the compiled module when the program's
// script asks for it.
"use strict";
// An async function runs at once up to the compile; whatever fails in it
// (the decoding too) becomes the promise's failure, which page.js reports
// when the program asks for the module.
window.dmsconvCompiled = (async function () {
  const text = document.getElementById("program-wasm").textContent;
  let bytes;
  if (typeof Uint8Array.fromBase64 === "function") {
    bytes = Uint8Array.fromBase64(text);
  } else {
    const binary = atob(text);
    bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  }
  return WebAssembly.compile(bytes);
})();
// Handled later, by page.js: not an unhandled failure now.
window.dmsconvCompiled.catch(() => {});
