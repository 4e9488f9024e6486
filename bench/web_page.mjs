// The web page in headless Chromium: its size (bytes, and gzip), the time
// from the start of loading to the first prompt, the time from a key
// pressed to its echo in the terminal, and the page's processor time
// while the program waits at a prompt.
//
//   node bench/web_page.mjs build-web/dmsconv.html [LOADS]
import { chromium } from "playwright-core";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { gzipSync } from "node:zlib";

const [page_path, loads_text] = process.argv.slice(2);
if (!page_path) {
  console.error("usage: node bench/web_page.mjs PAGE.html [LOADS]");
  process.exit(2);
}
const loads = Number(loads_text ?? 20);
const keys = 40;
const idle_ms = 3000;

const bytes = readFileSync(page_path);
const url = pathToFileURL(resolve(page_path)).href;
const chromium_path = execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"]).toString().trim();

const summary = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `min ${sorted[0].toFixed(1)}  median ${at(0.5).toFixed(1)}  max ${sorted[sorted.length - 1].toFixed(1)}`;
};

const profile = mkdtempSync(join(tmpdir(), "dmsconv-bench-chromium-"));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: chromium_path,
  headless: true,
  viewport: { width: 1024, height: 640 },
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync"],
});
try {
  // Load to the first prompt: the time (from the start of navigation) at
  // which the terminal's buffer first holds "Grados...... ".
  const load_ms = [];
  for (let i = 0; i < loads; ++i) {
    const page = await context.newPage();
    await page.goto(url, { waitUntil: "commit" });
    const handle = await page.waitForFunction(() => {
      const line = window.dmsconvTerminal?.buffer.active.getLine(9);
      return line?.translateToString(true).includes("Grados...... ") ? performance.now() : false;
    }, null, { polling: "raf", timeout: 20000 });
    load_ms.push(await handle.jsonValue());
    await page.close();
  }

  // Key to echo: from the keydown event to the write that puts the digit
  // in the buffer, one key at a time while the program waits.
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.Module?.dmsconvPage?.waiting, null, { polling: 10 });

  // Idle: the page's task time while the program waits for its first key, beside
  // that of an empty page over the same time (the browser's own floor).
  const idle_task_ms = async (idle_page) => {
    const cdp = await context.newCDPSession(idle_page);
    await cdp.send("Performance.enable");
    const task = async () => (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value;
    const before = await task();
    await idle_page.waitForTimeout(idle_ms);
    return (await task() - before) * 1000;
  };
  const idle_page_ms = await idle_task_ms(page);
  const empty = await context.newPage();
  await empty.goto("about:blank");
  const idle_empty_ms = await idle_task_ms(empty);

  await page.evaluate(() => {
    window.benchKeys = { down: 0, echo: [] };
    document.addEventListener("keydown", () => { window.benchKeys.down = performance.now(); }, true);
    window.dmsconvTerminal.onWriteParsed(() => {
      const text = window.dmsconvTerminal.buffer.active.getLine(9).translateToString(true);
      const digits = text.length - "          Grados...... ".length;
      if (digits > window.benchKeys.echo.length) window.benchKeys.echo.push(performance.now() - window.benchKeys.down);
    });
  });
  for (let i = 1; i <= keys; ++i) {
    await page.keyboard.press("1");
    await page.waitForFunction((n) => window.benchKeys.echo.length >= n && window.Module.dmsconvPage.waiting, i, { polling: 5 });
  }
  const echo_ms = await page.evaluate(() => window.benchKeys.echo);

  console.log(`page                  ${bytes.length} bytes, ${gzipSync(bytes, { level: 9 }).length} gzipped`);
  console.log(`load to first prompt  ${summary(load_ms)} ms (${loads} loads)`);
  console.log(`key to echo           ${summary(echo_ms)} ms (${keys} keys)`);
  console.log(`idle at a prompt      ${idle_page_ms.toFixed(1)} ms of task time in ${idle_ms} ms (an empty page: ${idle_empty_ms.toFixed(1)} ms)`);
} finally {
  await context.close();
  rmSync(profile, { recursive: true, force: true });
}
