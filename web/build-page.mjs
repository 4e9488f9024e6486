// Writes the one self-contained page: web/dmsconv.html with xterm.js and
// its styles, the page's scripts, the program's script and its
// WebAssembly (in base64) put in place of the markers.
//
//   node web/build-page.mjs NODE_MODULES PROGRAM_JS PROGRAM_WASM OUTPUT_HTML
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const [modules, program, wasm, output] = process.argv.slice(2);
if (!output) {
  console.error("usage: node web/build-page.mjs NODE_MODULES PROGRAM_JS PROGRAM_WASM OUTPUT_HTML");
  process.exit(2);
}
const web = dirname(fileURLToPath(import.meta.url));
const read = (path) => readFileSync(path, "utf8");
// Inside a script element only "</script" would end it early. Source-map
// comments would make a browser's tools look for files that are not there.
const script = (text) => text.replace(/^\/\/# sourceMappingURL=.*$/gm, "").replace(/<\/(script)/gi, "<\\/$1");

const parts = {
  "/*XTERM_CSS*/": read(join(modules, "@xterm/xterm/css/xterm.css")),
  "/*PAGE_CSS*/": read(join(web, "page.css")),
  // base64 has no "<": nothing in it can end the element.
  "/*PROGRAM_WASM*/": readFileSync(wasm).toString("base64"),
  "/*LOAD_JS*/": script(read(join(web, "load.js"))),
  "/*XTERM_JS*/": script(read(join(modules, "@xterm/xterm/lib/xterm.js"))),
  "/*PAGE_JS*/": script(read(join(web, "page.js"))),
  "/*PROGRAM_JS*/": script(read(program)),
};
let page = read(join(web, "dmsconv.html"));
for (const [marker, text] of Object.entries(parts)) {
  if (!page.includes(marker)) throw new Error(`web/dmsconv.html has no ${marker}`);
  page = page.replace(marker, () => text);
}
writeFileSync(output, page);
