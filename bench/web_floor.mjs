// The web page beside the floor of its own design: the same page (the same
// xterm.js, add-on, styles and page script, byte for byte) with the
// program's script replaced by a few lines that write the program's first
// screen, as recorded from the page itself, to the same terminal. Both are
// loaded in turn in one headless Chromium, LOADS times each: the time from
// the start of navigation to the first prompt in the terminal's buffer, and
// the ratio of the medians. Then one Chromium trace of each: where the main
// thread's time goes up to the prompt (parse, script evaluation by script,
// wasm compile and instantiation, the program's run, layout and paint).
//
//   node bench/web_floor.mjs build-web/dmsconv.html [LOADS]
import { chromium } from "playwright-core";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const [page_path, loads_text] = process.argv.slice(2);
if (!page_path) {
  console.error("usage: node bench/web_floor.mjs PAGE.html [LOADS]");
  process.exit(2);
}
const loads = Number(loads_text ?? 20);
const html = readFileSync(page_path, "utf8");
const chromium_path = execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"]).toString().trim();
const scratch = mkdtempSync(join(tmpdir(), "dmsconv-floor-"));
// The page's script elements: where each starts and ends, its text, and
// whether it is one of the program's parts.
const scripts_in = (text) => {
  const scripts = [];
  for (const match of text.matchAll(/<script([^>]*)>/g)) {
    const close = text.indexOf("</script>", match.index);
    scripts.push({ start: match.index, end: close + "</script>".length, body: text.slice(match.index + match[0].length, close),
      program: /\bdata-program\b/.test(match[1]), wasm: /octet-stream/.test(match[1]) });
  }
  return scripts;
};
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const context = await chromium.launchPersistentContext(join(scratch, "profile"), {
  executablePath: chromium_path,
  headless: true,
  viewport: { width: 1024, height: 640 },
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync"],
});

// The time from navigation to the first prompt, in ms.
const first_prompt = async (url) => {
  const page = await context.newPage();
  await page.goto(url, { waitUntil: "commit" });
  const handle = await page.waitForFunction(() => {
    const line = window.dmsconvTerminal?.buffer.active.getLine(9);
    return line?.translateToString(true).includes("Grados...... ") ? performance.now() : false;
  }, null, { polling: "raf", timeout: 20000 });
  const ms = await handle.jsonValue();
  await page.close();
  return ms;
};

try {
  // The program's first screen: what it writes up to its first wait for a key.
  const url = pathToFileURL(resolve(page_path)).href;
  const recorder = await context.newPage();
  await recorder.addInitScript(() => {
    window.benchWrites = [];
    let module;
    // The page's side is put on the program's Module by page.js (or comes
    // with the Module it makes).
    Object.defineProperty(window, "Module", {
      configurable: true,
      get: () => module,
      set: (value) => {
        if (value === module) return;
        const wrap = (page_side) => {
          const write = page_side.write.bind(page_side);
          page_side.write = (bytes) => { window.benchWrites.push(Array.from(bytes)); write(bytes); };
          return page_side;
        };
        let side = value.dmsconvPage ? wrap(value.dmsconvPage) : undefined;
        Object.defineProperty(value, "dmsconvPage", {
          configurable: true,
          get: () => side,
          set: (page_side) => { side = wrap(page_side); },
        });
        module = value;
      },
    });
  });
  await recorder.goto(url);
  await recorder.waitForFunction(() => window.Module?.dmsconvPage?.waiting, null, { polling: 10 });
  const writes = await recorder.evaluate(() => window.benchWrites);
  await recorder.close();

  // The floor page: the program's parts (the elements marked data-program:
  // its WebAssembly, the script that compiles it and the program's script;
  // on a page built before they were marked, the one script that holds the
  // WebAssembly) left out, and after the page's own scripts a few lines
  // that write what the program wrote.
  const elements = scripts_in(html);
  const program = elements.some((e) => e.program) ? elements.filter((e) => e.program)
    : elements.filter((e) => e.body.includes("WebAssembly.instantiate"));
  let kept = html;
  for (const e of [...program].reverse()) kept = kept.slice(0, e.start) + kept.slice(e.end);
  const writer = `<script>(function () {
  const page = Module.dmsconvPage;
  for (const bytes of ${JSON.stringify(writes)}) page.write(new Uint8Array(bytes));
  page.waiting = true;
})();</script>`;
  const body_end = kept.lastIndexOf("</body>");
  const floor = kept.slice(0, body_end) + writer + kept.slice(body_end);
  const floor_path = join(scratch, "floor.html");
  writeFileSync(floor_path, floor);
  if (process.env.KEEP_FLOOR) writeFileSync(process.env.KEEP_FLOOR, floor);
  const floor_url = pathToFileURL(floor_path).href;

  const times = { page: [], floor: [] };
  for (let i = 0; i < loads; ++i) {
    times.page.push(await first_prompt(url));
    times.floor.push(await first_prompt(floor_url));
  }
  const page_ms = median(times.page), floor_ms = median(times.floor);
  console.log(`first prompt, median of ${loads} loads in turn: page ${page_ms.toFixed(1)} ms, floor ${floor_ms.toFixed(1)} ms, ratio ${(page_ms / floor_ms).toFixed(2)}`);
  console.log(`  page  min ${Math.min(...times.page).toFixed(1)} max ${Math.max(...times.page).toFixed(1)}; floor min ${Math.min(...times.floor).toFixed(1)} max ${Math.max(...times.floor).toFixed(1)}`);

  // One trace of each: the main thread's top-level tasks up to the prompt.
  // The page's scripts, by the line each starts on and what it holds.
  const scripts_of = (text) => scripts_in(text).filter((e) => !e.wasm).map((e) => ({
    line: text.slice(0, e.start).split("\n").length,
    name: e.body.includes("dmsconvCompiled = ") ? "load.js (program's compile)"
      : e.body.includes("WebAssembly.instantiate") && !e.body.includes("dmsconvPage:") ? "program"
      : e.body.includes("page.write(new Uint8Array") ? "floor's writer" : e.body.includes("dmsconvPage") ? "page.js"
      : e.body.length > 100000 ? "xterm.js" : "other script",
  }));
  const breakdown = async (trace_url, label, text) => {
    const scripts = scripts_of(text);
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    const events = [];
    cdp.on("Tracing.dataCollected", (data) => events.push(...data.value));
    const done = new Promise((resolve_done) => cdp.once("Tracing.tracingComplete", resolve_done));
    await cdp.send("Tracing.start", {
      categories: "devtools.timeline,v8,v8.wasm,blink,loading,disabled-by-default-devtools.timeline",
      transferMode: "ReportEvents",
    });
    await page.goto(trace_url, { waitUntil: "commit" });
    await page.waitForFunction(() => {
      const line = window.dmsconvTerminal?.buffer.active.getLine(9);
      if (!line?.translateToString(true).includes("Grados...... ")) return false;
      performance.mark("dmsconv-first-prompt");
      return true;
    }, null, { polling: "raf", timeout: 20000 });
    await cdp.send("Tracing.end");
    await done;
    await page.close();
    const main = events.find((e) => e.name === "thread_name" && e.args?.name === "CrRendererMain" &&
      events.some((x) => x.pid === e.pid && x.name === "ParseHTML"));
    const on_main = events.filter((e) => e.pid === main.pid && e.tid === main.tid);
    const start = Math.min(...on_main.filter((e) => e.name === "ParseHTML").map((e) => e.ts));
    const mark = on_main.find((e) => e.name === "dmsconv-first-prompt");
    const stop = mark ? mark.ts : Math.max(...on_main.map((e) => e.ts));
    // Each complete event's own time (less the events inside it), put in a
    // group by its name, and for script work by the script it runs in (the
    // line of the page that the event or the one holding it names).
    const complete = on_main.filter((e) => e.ph === "X" && e.ts >= start && e.ts <= stop).sort((a, b) => a.ts - b.ts || b.dur - a.dur);
    const script_of = (e) => {
      const line = e.args?.data?.lineNumber ?? e.args?.data?.stackTrace?.[0]?.lineNumber;
      if (!line) return null;
      let name = null;
      for (const script of scripts) if (line + 1 >= script.line) name = script.name;
      return name;
    };
    const group = (name) => {
      if (/wasm/i.test(name)) return "wasm compile and instantiation";
      if (/GC|Scavenge|Sweep|Mark/.test(name)) return "garbage collection";
      if (/compile|Compile|Parse(?!HTML)|parseOnBackground|Deserialize/.test(name)) return "script parse and compile";
      if (/ParseHTML|HTMLDocumentParser|Tokenizer/.test(name)) return "HTML parse";
      if (/Layout|Style|RecalcStyle|UpdateLayoutTree|Invalidat/.test(name)) return "style and layout";
      if (/Paint|Composit|Raster|Lifecycle|BeginMainFrame|PrePaint|Layerize/.test(name)) return "first draw (paint, composite)";
      if (/EvaluateScript|FunctionCall|v8\.run|RunMicrotasks|TimerFire|V8\.Execute|FireAnimationFrame|EventDispatch|AsyncTask/.test(name)) return "script run";
      return "other (loading, tasks)";
    };
    const totals = new Map();
    const add = (name, us) => totals.set(name, (totals.get(name) ?? 0) + us);
    const stack = [];
    const self = new Map();
    const owner = new Map();
    for (const e of complete) {
      while (stack.length && stack[stack.length - 1].ts + stack[stack.length - 1].dur <= e.ts) stack.pop();
      const parent = stack[stack.length - 1];
      self.set(e, e.dur);
      if (parent) self.set(parent, self.get(parent) - e.dur);
      owner.set(e, script_of(e) ?? (parent ? owner.get(parent) : null));
      stack.push(e);
    }
    const others = new Map();
    for (const e of complete) {
      const g = group(e.name);
      if (g.startsWith("other") && process.env.SHOW_OTHER) others.set(e.name, (others.get(e.name) ?? 0) + self.get(e));
      const o = owner.get(e);
      add(o && (g === "script run" || g === "script parse and compile" || g === "garbage collection") ? `${g}: ${o}` : g, Math.max(0, self.get(e)));
    }
    const sorted = [...totals].sort((a, b) => b[1] - a[1]).filter(([, us]) => us >= 200);
    console.log(`${label}: ${((stop - start) / 1000).toFixed(1)} ms from the start of parsing to the prompt on the main thread`);
    for (const [name, us] of sorted) console.log(`  ${(us / 1000).toFixed(1).padStart(7)} ms  ${name}`);
    for (const [name, us] of [...others].sort((a, b) => b[1] - a[1]).slice(0, 12)) console.log(`        other: ${(us / 1000).toFixed(1)} ms ${name}`);
  };
  await breakdown(url, "page", html);
  await breakdown(floor_url, "floor", floor);
} finally {
  await context.close();
  rmSync(scratch, { recursive: true, force: true });
}
