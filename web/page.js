// The page's terminal, and its side of the calls the program makes
// (src/host/web/web_page_host.cpp): bytes typed go into a queue the program
// takes from when it waits for a key; what it draws goes to the terminal.
"use strict";
(function () {
  const term = new Terminal({
    fontFamily: "'DejaVu Sans Mono', 'Liberation Mono', Consolas, monospace",
    fontSize: 16,
    cursorBlink: true,
    // A PC screen keeps no lines that scrolled away (and needs no scroll bar).
    scrollback: 0,
    // The rows as text for screen readers too (the drawn rows are hidden from them).
    screenReaderMode: true,
    theme: { background: "#000000", foreground: "#aaaaaa", cursor: "#aaaaaa" },
  });
  const box = document.getElementById("terminal");
  term.open(box);
  term.focus();

  // The screen fills the page as a PC's fills its monitor: the text mode's
  // 80 columns by 25, 43 or 50 rows, the characters scaled as a whole (an
  // integer font size, so they stay crisp), centred. A run keeps its grid,
  // so the program's mode fits it whatever the page's size does later; only
  // where the text would shrink past legibility does the terminal get fewer
  // cells than the mode (and the program shows the part around the cursor).
  const modeRows = [50, 43, 25];  // the most that keeps the text large
  const largeFont = 24;           // px: what 43 and 50 rows must leave
  const smallestFont = 12;        // px: legible; below it, fewer cells
  let grid = null;                // { cols, rows } of the run

  // The cell's size per pixel of font size, as the terminal measured it.
  function cellPerPixel() {
    const cell = term._core._renderService.dimensions.css.cell;
    const size = term.options.fontSize;
    return { width: cell.width / size, height: cell.height / size };
  }
  function room() {
    return { width: box.clientWidth, height: box.clientHeight };
  }
  // The largest font size at which cols x rows cells fit the room.
  function fontFor(cols, rows, cell, space) {
    return Math.floor(Math.min(space.width / (cols * cell.width), space.height / (rows * cell.height)));
  }
  // 80 columns, or 40 (the dialogue's text fits them) where 80 would be
  // smaller than legible, as on a phone; then the most rows that keep the
  // text large.
  function chooseGrid() {
    const cell = cellPerPixel(), space = room();
    const cols = fontFor(80, 25, cell, space) >= smallestFont ? 80 : 40;
    const rows = modeRows.find((r) => fontFor(cols, r, cell, space) >= largeFont) || 25;
    grid = { cols, rows };
  }
  function layout() {
    if (grid === null) chooseGrid();
    const cell = cellPerPixel(), space = room();
    const size = Math.max(smallestFont, fontFor(grid.cols, grid.rows, cell, space));
    if (size !== term.options.fontSize) term.options.fontSize = size;
    // Measured again at that size: the cells that fit, up to the grid.
    const fitted = cellPerPixel();
    const cols = Math.min(grid.cols, Math.max(2, Math.floor(space.width / (fitted.width * size))));
    const rows = Math.min(grid.rows, Math.max(1, Math.floor(space.height / (fitted.height * size))));
    if (cols !== term.cols || rows !== term.rows) term.resize(cols, rows);
  }
  layout();

  const encoder = new TextEncoder();
  const queue = [];         // Uint8Arrays the terminal sent, not yet taken
  let resized = false;      // the page's size changed since the program looked
  let freshRun = false;     // the button asked for a fresh run
  let wake = null;          // resolves the program's wait

  function notify() {
    if (wake !== null) wake(0);
  }
  term.onData((text) => { queue.push(encoder.encode(text)); notify(); });
  term.onBinary((text) => { queue.push(Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff)); notify(); });
  term.onResize(() => { resized = true; notify(); });
  window.addEventListener("resize", layout);

  const statusText = document.getElementById("status-text");
  const button = document.getElementById("fresh-run");
  button.addEventListener("click", () => {
    freshRun = true;
    notify();
  });
  function running() {
    statusText.textContent = "dmsconv is running: type in the terminal above.";
    button.disabled = true;
  }

  document.body.dataset.state = "running";
  running();

  window.Module = {
    // The program's script takes the module web/load.js compiles instead
    // of reading a wasm of its own.
    instantiateWasm(imports, receive) {
      window.dmsconvCompiled
        .then((module) => WebAssembly.instantiate(module, imports))
        .then((instance) => receive(instance), (error) => {
          document.body.dataset.state = "failed";
          statusText.textContent = "dmsconv could not start: " + error + ".";
        });
      return {};
    },
    dmsconvPage: {
      rows: () => term.rows,
      columns: () => term.cols,
      takeBytes(pointer, room) {
        let count = 0;
        while (queue.length > 0 && count < room) {
          const chunk = queue[0];
          const n = Math.min(chunk.length, room - count);
          HEAPU8.set(chunk.subarray(0, n), pointer + count);
          count += n;
          if (n === chunk.length) queue.shift(); else queue[0] = chunk.subarray(n);
        }
        return count;
      },
      takeResize() { const was = resized; resized = false; return was; },
      takeFreshRun() { const was = freshRun; freshRun = false; return was; },
      write(bytes) { term.write(bytes); },
      // The program waits for a key (for tools and tests: keys typed now
      // are read, none is dropped by a pause or a flush before the wait).
      waiting: false,
      // Resolves with 1 when the time ran out, 0 when something came.
      wait(timeoutMs) {
        if (queue.length > 0 || resized || freshRun) return Promise.resolve(0);
        const page = this;
        page.waiting = true;
        return new Promise((resolve) => {
          let timer = null;
          wake = (value) => {
            wake = null;
            page.waiting = false;
            if (timer !== null) clearTimeout(timer);
            resolve(value);
          };
          if (timeoutMs >= 0) timer = setTimeout(() => wake(1), timeoutMs);
        });
      },
      ended(exitCode) {
        document.body.dataset.state = "ended";
        statusText.textContent = "dmsconv has ended (exit code " + exitCode + "). Press a key or the button to run it again.";
        button.disabled = false;
      },
      freshRun() {
        document.body.dataset.state = "running";
        running();
        term.reset();
        // The new run's grid is the one the page has room for now.
        grid = null;
        layout();
        term.focus();
      },
    },
  };
  // For tools and tests that read the screen.
  window.dmsconvTerminal = term;
})();
