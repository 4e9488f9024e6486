// The page's terminal, and its side of the calls the program makes
// (src/host/web/web_page_host.cpp): bytes typed go into a queue the program
// takes from when it waits for a key; what it draws goes to the terminal.
"use strict";
(function () {
  const term = new Terminal({
    fontFamily: "'DejaVu Sans Mono', 'Liberation Mono', Consolas, monospace",
    fontSize: 16,
    cursorBlink: true,
    // The rows as text for screen readers too (the drawn rows are hidden from them).
    screenReaderMode: true,
    theme: { background: "#000000", foreground: "#aaaaaa", cursor: "#aaaaaa" },
  });
  const fit = new FitAddon.FitAddon();
  term.loadAddon(fit);
  term.open(document.getElementById("terminal"));
  fit.fit();
  term.focus();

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
  window.addEventListener("resize", () => fit.fit());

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
        term.focus();
      },
    },
  };
  // For tools and tests that read the screen.
  window.dmsconvTerminal = term;
})();
