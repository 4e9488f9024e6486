// The page in headless Chromium, opened from a file:// URL (and once served
// from the loopback): keys typed as a person types them, the screen read
// from xterm.js's buffer (text and colours) and from the DOM (the text, the
// cursor's shape).
//
//   DMSCONV_PAGE=build-web/dmsconv.html DMSCONV_ARTIFACTS=DIR node --test tests/web/browser.test.mjs
//
// tests/web/browser_test.sh finds Chromium and the page, or says why the
// test is skipped.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const page_url = pathToFileURL(resolve(process.env.DMSCONV_PAGE)).href;
const artifacts = process.env.DMSCONV_ARTIFACTS;

const yellow = 0xffff55;
const light_grey = 0xaaaaaa;

let profile;
let browser;
// The page served as well, from this machine's loopback only.
let server;
let served_url;
before(async () => {
  const bytes = readFileSync(process.env.DMSCONV_PAGE);
  server = createServer((request, response) => {
    response.writeHead(200, { "content-type": "text/html; charset=utf-8" });
    response.end(bytes);
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  served_url = `http://127.0.0.1:${server.address().port}/dmsconv.html`;
  profile = mkdtempSync(join(tmpdir(), "dmsconv-chromium-"));
  browser = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.DMSCONV_CHROMIUM,
    headless: true,
    viewport: { width: 1024, height: 640 },
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync"],
  });
});
after(async () => {
  await browser?.close();
  server?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

// Rows of the terminal: text, and each cell's foreground as 0xRRGGBB
// (-1 where it is not a 24-bit colour).
function read_screen() {
  const buffer = window.dmsconvTerminal.buffer.active;
  const rows = [];
  for (let y = 0; y < window.dmsconvTerminal.rows; ++y) {
    const line = buffer.getLine(buffer.viewportY + y);
    const colours = [];
    for (let x = 0; x < line.length; ++x) {
      const cell = line.getCell(x);
      colours.push(cell.isFgRGB() ? cell.getFgColor() : -1);
    }
    rows.push({ text: line.translateToString(true), colours });
  }
  return rows;
}

async function screen(page) {
  return page.evaluate(read_screen);
}

// Waits until row `row` (1-based) holds `text`.
async function wait_row(page, row, text) {
  try {
    await page.waitForFunction(([r, t]) => {
      const line = window.dmsconvTerminal?.buffer.active.getLine(r - 1);
      return line !== undefined && line.translateToString(true).includes(t);
    }, [row, text], { timeout: 5000, polling: 20 });
  } catch (error) {
    const rows = (await screen(page)).map((r, i) => `${String(i + 1).padStart(2)}|${r.text}`);
    assert.fail(`row ${row} never showed "${text}"; the screen:\n${rows.join("\n")}`);
  }
}

// Waits until the program waits for a key.
async function wait_key_wait(page) {
  await page.waitForFunction(() => window.Module.dmsconvPage.waiting, null, { timeout: 5000, polling: 10 });
}

function colour_of(rows, row, text) {
  const line = rows[row - 1];
  const at = line.text.indexOf(text);
  assert.ok(at >= 0, `row ${row} has no "${text}": "${line.text}"`);
  return line.colours.slice(at, at + text.length);
}

function assert_colour(rows, row, text, colour) {
  const colours = colour_of(rows, row, text);
  assert.ok(colours.every((c) => c === colour),
    `"${text}" on row ${row}: ${colours.map((c) => c.toString(16)).join(" ")}, not ${colour.toString(16)}`);
}

// The cursor as the DOM renderer draws it: its shape class, or "hidden".
async function cursor_shape(page) {
  return page.evaluate(() => {
    const cursor = document.querySelector(".xterm-rows .xterm-cursor");
    if (cursor === null) return "hidden";
    for (const shape of ["block", "underline", "bar", "outline"])
      if (cursor.classList.contains(`xterm-cursor-${shape}`)) return shape;
    return cursor.className;
  });
}

async function wait_cursor(page, shape) {
  for (let tries = 0; tries < 200; ++tries) {
    if (await cursor_shape(page) === shape) return;
    await page.waitForTimeout(20);
  }
  assert.fail(`the cursor is ${await cursor_shape(page)}, not ${shape}`);
}

// Opened from the file, or served: the page asks for nothing but itself.
// `init` runs in the page before any of its scripts; prompt_row 0: no
// prompt is waited for.
async function open_page(served, viewport, prompt_row = 10, init = undefined) {
  const page = await browser.newPage();
  if (viewport) await page.setViewportSize(viewport);
  if (init) await page.addInitScript(init);
  const url = served ? served_url : page_url;
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("request", (request) => {
    if (request.url() !== url && !request.url().startsWith("data:")) errors.push(`fetched ${request.url()}`);
  });
  await page.goto(url);
  if (prompt_row > 0) await wait_row(page, prompt_row, "Grados...... ");
  return { page, errors };
}

async function grid(page) {
  return page.evaluate(() => ({ cols: window.dmsconvTerminal.cols, rows: window.dmsconvTerminal.rows }));
}

// Where the screen stands in the room above the status line, and its font.
async function layout_of(page) {
  return page.evaluate(() => {
    const screen = document.querySelector(".xterm-screen").getBoundingClientRect();
    const room = document.getElementById("terminal").getBoundingClientRect();
    return {
      font: window.dmsconvTerminal.options.fontSize,
      left: screen.left - room.left, right: room.right - screen.right,
      top: screen.top - room.top, bottom: room.bottom - screen.bottom,
      height: screen.height, roomHeight: room.height,
    };
  });
}

async function type_entries(page, entries) {
  for (const entry of entries) {
    await page.keyboard.type(entry);
    await page.keyboard.press("Enter");
  }
}

// The end of a run: the status under the terminal, the last screen kept.
async function wait_end(page) {
  await page.waitForSelector("body[data-state=ended]", { timeout: 10000 });
  return page.textContent("#status-text");
}

const cases = [
  {
    name: "the dialogue 45 30 30 gives 45.50834 on row 17 in yellow",
    async run(page) {
      await type_entries(page, ["45", "30", "30"]);
      await wait_row(page, 21, "press ENTER to finish");
      const rows = await screen(page);
      assert.match(rows[16].text, /^ {10}Grados\.{6} 45\.50834 *$/);
      assert_colour(rows, 17, "45.50834", yellow);
      assert_colour(rows, 4, "CONVERSION DE COORDENADAS", yellow);
      assert_colour(rows, 15, "Valor decimal:", light_grey);
      for (const [row, text] of [[10, "Grados...... 45"], [11, "Minutos..... 30"], [12, "Segundos.... 30"]])
        assert.ok(rows[row - 1].text.includes(text), `row ${row}: "${rows[row - 1].text}"`);
      // The text is the page's own, for find-in-page and text tools, and
      // what a screen reader is given.
      const texts = ["CONVERSION DE COORDENADAS", "Valor decimal:", "45.50834", "press ENTER to finish"];
      const dom = await page.textContent(".xterm-rows");
      for (const text of texts) assert.ok(dom.includes(text), `the page's text has no "${text}"`);
      // The screen reader's rows follow the screen a moment later.
      let spoken = "";
      for (let tries = 0; tries < 100 && !texts.every((t) => spoken.includes(t)); ++tries) {
        if (tries > 0) await page.waitForTimeout(50);
        spoken = await page.locator("body").ariaSnapshot();
      }
      for (const text of texts) assert.ok(spoken.includes(text), `a screen reader is not given "${text}":\n${spoken}`);
      if (artifacts) await page.screenshot({ path: join(artifacts, "dialogue.png") });
      await page.keyboard.press("Enter");
      assert.match(await wait_end(page), /exit code 0/);
      assert.ok((await screen(page))[16].text.includes("45.50834"), "the final screen did not stay");
    },
  },
  {
    name: "served over HTTP, the same dialogue",
    served: true,
    async run(page) {
      await type_entries(page, ["45", "30", "30"]);
      await wait_row(page, 17, "Grados...... 45.50834");
      assert_colour(await screen(page), 17, "45.50834", yellow);
    },
  },
  {
    name: "where the browser has no Uint8Array.fromBase64, the page decodes the program itself",
    init: () => { delete Uint8Array.fromBase64; },
    async run(page) {
      assert.equal(await page.evaluate(() => typeof Uint8Array.fromBase64), "undefined");
      await type_entries(page, ["45", "30", "30"]);
      await wait_row(page, 17, "Grados...... 45.50834");
    },
  },
  // A program that cannot be made ready is reported under the terminal,
  // whether its bytes fail to decode or the browser will not compile them.
  ...[
    { what: "bytes that do not decode", status: "SyntaxError: not base64",
      init: () => { Uint8Array.fromBase64 = () => { throw new SyntaxError("not base64"); }; } },
    { what: "a program the browser will not compile", status: "Error: compiling refused",
      init: () => { WebAssembly.compile = () => Promise.reject(new Error("compiling refused")); } },
  ].map(({ what, status, init }) => ({
    name: `${what}: the status line says dmsconv could not start`,
    init,
    prompt_row: 0,
    async run(page) {
      await page.waitForSelector("body[data-state=failed]", { timeout: 10000 });
      assert.equal(await page.textContent("#status-text"), `dmsconv could not start: ${status}.`);
    },
  })),
  {
    name: "an entry that is no number is refused with Redo from start and asked again",
    async run(page) {
      await type_entries(page, ["12abc"]);
      await wait_row(page, 12, "Redo from start");
      await wait_row(page, 13, "Grados...... ");
      const rows = await screen(page);
      assert.equal(rows[11].text.trimEnd(), "Redo from start");
      await type_entries(page, ["7"]);
      await wait_row(page, 14, "Minutos..... ");
    },
  },
  {
    name: "typed characters become code page 437; one it lacks rings the bell and types nothing",
    async run(page) {
      await page.evaluate(() => {
        window.bells = 0;
        window.dmsconvTerminal.onBell(() => ++window.bells);
      });
      // As keys of a keyboard that has them: n with tilde and the degree
      // sign are in code page 437, the euro sign is not.
      const cdp = await page.context().newCDPSession(page);
      for (const key of ["1", "\u00f1", "\u20ac", "\u00b0"]) {
        await cdp.send("Input.dispatchKeyEvent", { type: "keyDown", key, text: key, unmodifiedText: key });
        await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", key });
      }
      await wait_row(page, 10, "Grados...... 1\u00f1\u00b0");
      await page.waitForFunction(() => window.bells === 1, null, { timeout: 5000 });
      await page.keyboard.press("Enter");
      await wait_row(page, 12, "Redo from start");
    },
  },
  {
    name: "the terminal follows the page's size, showing the rows around the cursor",
    async run(page) {
      await type_entries(page, ["45", "30"]);
      await wait_row(page, 12, "Segundos.... ");
      await page.setViewportSize({ width: 520, height: 200 });
      await page.waitForFunction(() => window.dmsconvTerminal.rows < 12 && window.dmsconvTerminal.cols < 80,
        null, { timeout: 5000 });
      await type_entries(page, ["30"]);
      // The window of the 25 rows that holds the cursor: the result and
      // the closing prompt in their places relative to each other.
      await page.waitForFunction(() => {
        const buffer = window.dmsconvTerminal.buffer.active;
        return buffer.getLine(buffer.viewportY + buffer.cursorY).translateToString(true).includes("press ENTER to finish");
      }, null, { timeout: 5000 });
      const rows = (await screen(page)).map((r) => r.text);
      const prompt = rows.findIndex((t) => t.includes("press ENTER to finish"));
      assert.ok(rows[prompt - 4]?.includes("Grados...... 45.50834"), `no result 4 rows above the prompt:\n${rows.join("\n")}`);
      assert.ok(rows[prompt - 6]?.includes("Valor decimal:"), `no label 6 rows above the prompt:\n${rows.join("\n")}`);
      // Back to the whole screen: drawn again in full.
      await page.setViewportSize({ width: 1024, height: 640 });
      await wait_row(page, 4, "CONVERSION DE COORDENADAS");
      await wait_row(page, 17, "Grados...... 45.50834");
      await wait_row(page, 21, "press ENTER to finish");
    },
  },
  {
    name: "a page with room for 50 rows of large text starts in the 50-row mode, the key line on row 50",
    viewport: { width: 1280, height: 1500 },
    async run(page) {
      assert.deepEqual(await grid(page), { cols: 80, rows: 50 });
      assert.ok((await layout_of(page)).font >= 24);
      await page.keyboard.press("Control+t");
      await wait_row(page, 50, "1       2       3");
    },
  },
  {
    name: "at 1920x1080 the 80x25 screen fills the page's height, centred, in a large whole font size",
    viewport: { width: 1920, height: 1080 },
    async run(page) {
      assert.deepEqual(await grid(page), { cols: 80, rows: 25 });
      const box = await layout_of(page);
      assert.ok(Number.isInteger(box.font) && box.font >= 30, `font ${box.font}px`);
      assert.ok(box.height >= 0.9 * box.roomHeight, `the screen ${box.height}px high in ${box.roomHeight}px`);
      assert.ok(Math.abs(box.left - box.right) <= 2 && Math.abs(box.top - box.bottom) <= 2, `not centred: ${JSON.stringify(box)}`);
      // Taller than 25 rows of the font: the terminal still has 25, so the
      // key line is on the screen's last row, not above empty rows.
      await page.keyboard.press("Control+t");
      await wait_row(page, 25, "1       2       3");
      if (artifacts) await page.screenshot({ path: join(artifacts, "page-1920x1080.png") });
    },
  },
  {
    name: "a page resized during a run keeps the run's 80x25, the characters scaled",
    async run(page) {
      const before = await layout_of(page);
      await page.setViewportSize({ width: 1600, height: 1200 });
      await page.waitForFunction((font) => window.dmsconvTerminal.options.fontSize > font, before.font, { timeout: 5000 });
      assert.deepEqual(await grid(page), { cols: 80, rows: 25 });
      await type_entries(page, ["45", "30", "30"]);
      await wait_row(page, 17, "Grados...... 45.50834");
    },
  },
  {
    name: "at phone size (390x844) the 40-column screen stays legible",
    viewport: { width: 390, height: 844 },
    // The PC's 40 columns wrap the title's second line.
    prompt_row: 11,
    async run(page) {
      assert.deepEqual(await grid(page), { cols: 40, rows: 25 });
      const box = await layout_of(page);
      assert.ok(box.font >= 14, `font ${box.font}px`);
      assert.ok(Math.abs(box.left - box.right) <= 2, `not centred: ${JSON.stringify(box)}`);
      await type_entries(page, ["45", "30", "30"]);
      await page.waitForFunction(() => {
        const t = window.dmsconvTerminal;
        for (let y = 0; y < t.rows; ++y) if (t.buffer.active.getLine(y).translateToString().includes("45.50834")) return true;
        return false;
      }, null, { timeout: 10000 });
      if (artifacts) await page.screenshot({ path: join(artifacts, "page-390x844.png") });
    },
  },
  {
    name: "Ins switches the underline cursor to the block and back",
    async run(page) {
      await wait_cursor(page, "underline");
      await page.keyboard.press("Insert");
      await wait_cursor(page, "block");
      await page.keyboard.type("9");
      await page.keyboard.press("Insert");
      await wait_cursor(page, "underline");
      await wait_row(page, 10, "Grados...... 9");
    },
  },
  {
    name: "Ctrl-T shows the function-key line on the last row and hides it",
    async run(page) {
      await page.keyboard.press("Control+t");
      await wait_row(page, 25, "1       2       3");
      await page.keyboard.press("Control+t");
      await page.waitForFunction(() => window.dmsconvTerminal.buffer.active.getLine(24).translateToString().trim() === "",
        null, { timeout: 10000 });
    },
  },
  {
    name: "Ctrl-C stops with Break and Hit any key to return to system",
    async run(page) {
      await page.keyboard.type("12");
      await page.keyboard.press("Control+c");
      await wait_row(page, 10, "Grados...... 12*Break*");
      await wait_row(page, 11, "Hit any key to return to system");
      await wait_key_wait(page);  // keys typed during the prompt's pause are dropped
      await page.keyboard.press("x");
      assert.match(await wait_end(page), /exit code 0/);
      assert.equal(await cursor_shape(page), "hidden");
    },
  },
  {
    name: "a key after the end starts a fresh run, and so does the button",
    async run(page) {
      await type_entries(page, ["1", "2", "3", ""]);
      await wait_end(page);
      await page.keyboard.press("Enter");
      await wait_row(page, 10, "Grados...... ");
      let rows = await screen(page);
      assert.equal(rows[9].text.trimEnd(), "          Grados......");
      assert.equal(await page.getAttribute("body", "data-state"), "running");
      await page.keyboard.press("Control+c");
      await wait_row(page, 11, "Hit any key to return to system");
      await wait_key_wait(page);
      await page.keyboard.press("Enter");
      await wait_end(page);
      await page.click("#fresh-run");
      await wait_row(page, 10, "Grados...... ");
      rows = await screen(page);
      assert.ok(!rows.some((r) => r.text.includes("Break")), "the last run's screen is still there");
      await type_entries(page, ["45", "30", "30"]);
      await wait_row(page, 17, "45.50834");
    },
  },
];

for (const c of cases) {
  test(c.name, { timeout: 60000 }, async () => {
    const { page, errors } = await open_page(c.served, c.viewport, c.prompt_row, c.init);
    try {
      await c.run(page);
      assert.deepEqual(errors, [], "the page failed or reached out");
    } finally {
      await page.close();
    }
  });
}
