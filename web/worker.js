// The bend, away from the page's own thread: the page builds this worker
// from the module's factory (vcbend.js) and vcbendWorkerMain's text, as a
// blob, since a page opened from a local file may start no worker from a
// file. Messages in: {run: {files: [{name, bytes}], args}}. Out: {ready,
// methods}, {step}, {done, ...the run}, {pictures, ...their numbers},
// {failed, message}.
"use strict";

function vcbendWorkerMain() {
  const ready = createVcbend({
    onStep: (step) => postMessage({ type: "step", step }),
  });

  const text = (m, which) => m.UTF8ToString(m.ccall("vcbend_web_text", "number", ["number"], [which]));
  const numbers = (m, which) => {
    const at = m.ccall("vcbend_web_numbers", "number", ["number"], [which]) / 8;
    const count = which === 3 ? 1 : m.ccall("vcbend_web_count", "number", ["number"], [which]);
    return m.HEAPF64.slice(at, at + count);
  };
  // Bytes into the module's memory for the length of `use`.
  const lent = (m, bytes, use) => {
    const at = m._malloc(Math.max(bytes.length, 1));
    try {
      m.HEAPU8.set(bytes, at);
      return use(at);
    } finally {
      m._free(at);
    }
  };

  ready.then((m) => postMessage({ type: "ready", methods: m.UTF8ToString(m.ccall("vcbend_web_methods", "number", [], [])) }),
             (e) => postMessage({ type: "failed", message: String(e) }));

  self.onmessage = (event) => ready.then((m) => answer(m, event.data.run)).catch(
    (e) => postMessage({ type: "failed", message: String(e && e.stack || e) }));

  const answer = (m, run) => {
    for (const f of run.files)
      lent(m, f.bytes, (at) => m.ccall("vcbend_web_file", null, ["string", "number", "number"], [f.name, at, f.bytes.length]));
    const args = new TextEncoder().encode(run.args.map((a) => a + "\0").join(""));
    const status = lent(m, args, (at) => m.ccall("vcbend_web_run", "number", ["number", "number"], [at, args.length]));
    postMessage({ type: "done", status, errorStream: text(m, 0), csv: text(m, 1), json: text(m, 2) });
    if (status !== 0 && status !== 3)
      return;
    const n = m.ccall("vcbend_web_pictures", "number", [], []);
    if (n === 0) {
      postMessage({ type: "pictures", n });
      return;
    }
    const names = text(m, 3).split("\n").slice(0, -1);
    const pictures = { type: "pictures", n, names, before: numbers(m, 0), after: numbers(m, 1), changes: numbers(m, 2),
                       required: numbers(m, 3)[0] };
    postMessage(pictures, [pictures.before.buffer, pictures.after.buffer, pictures.changes.buffer]);
  };
}
