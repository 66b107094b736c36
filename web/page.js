// The page: the matrix from a drop, the file picker or a paste; the
// options as the command line spells them, into an argument list for the
// worker, which runs the program's own steps; the error stream shown as the
// terminal shows it; the result and the summary offered as downloads.
"use strict";

const $ = (id) => document.getElementById(id);
const page = {
  worker: null,
  methods: [],  // {name, reference, weights, maxIterations, tolerance, accelerate, help}
  matrix: null,  // {name, bytes}
  reference: null,
  weights: null,
  urls: [],
};

const statusWords = {
  0: "exit status 0: the result meets its aim, proved on the values written",
  1: "exit status 1: nothing was written",
  2: "exit status 2: nothing was written",
  3: "exit status 3: the result was written, with a note to read",
};

// The worker, from the module's factory and the worker's main function,
// both loaded by this page as its own scripts.
function startWorker() {
  // No fetch in there: the module's WebAssembly is inside it, which it
  // would otherwise try to fetch as a data: address first.
  const source = "(function () {\n\"use strict\";\nconst fetch = undefined;\nvar _scriptDir;\nconst createVcbend = " +
                 createVcbend.toString() + ";\n(" + vcbendWorkerMain.toString() + ")();\n})();\n";
  const url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
  const worker = new Worker(url);
  URL.revokeObjectURL(url);
  worker.onmessage = (e) => answer(e.data);
  worker.onerror = (e) => {
    e.preventDefault();
    finish("idle", "the bend stopped: " + e.message);
  };
  page.worker = worker;
}

function answer(m) {
  if (m.type === "ready") {
    if (page.methods.length === 0)
      fillMethods(m.methods);
    if (document.body.dataset.state === "loading")
      setState("idle", "ready");
  } else if (m.type === "step") {
    $("step").textContent = m.step;
    $("progress").removeAttribute("value");  // the methods do not say how far they are
  } else if (m.type === "done") {
    showRun(m);
  } else if (m.type === "pictures" && m.n === 0) {
    finish("done", "done (no eigenvalues to draw)");
  } else if (m.type === "pictures") {
    $("pictures").hidden = false;
    drawEigenvalues($("eigenvalues"), m.before, m.after, m.required);
    drawChanges($("changes"), $("change-at"), m.changes, m.n, m.names);
    finish("done", "done");
  } else if (m.type === "failed") {
    finish("idle", "the bend stopped: " + m.message);
  }
}

function fillMethods(text) {
  const select = $("method");
  for (const line of text.split("\n")) {
    if (!line)
      continue;
    const [name, reference, weights, maxIterations, tolerance, accelerate, help] = line.split("\t");
    page.methods.push({ name, reference: reference === "1", weights: weights === "1",
                        "max-iterations": maxIterations === "1", tolerance: tolerance === "1",
                        accelerate: accelerate === "1", help });
    const option = document.createElement("option");
    option.textContent = name;
    select.appendChild(option);
  }
  showOptions();
}

function method() {
  return page.methods.find((m) => m.name === $("method").value) || page.methods[0];
}

// Only the options the method takes are offered.
function showOptions() {
  const m = method();
  if (!m)
    return;
  $("method-help").textContent = m.help;
  for (const label of document.querySelectorAll("label[data-for]"))
    label.hidden = !m[label.dataset.for];
  $("reference-file").hidden = $("reference").value !== "file";
  $("command-line").textContent = ["vcbend"].concat(commandLine()).map(shellWord).join(" ");
}

function shellWord(a) {
  return /^[A-Za-z0-9_.,:\/=+-]+$/.test(a) ? a : "'" + a.replace(/'/g, "'\\''") + "'";
}

// What the results are called: the input's name, "-pd" added.
function outputNames() {
  const name = page.matrix ? page.matrix.name : "matrix.csv";
  const stem = name.replace(/\.[^.\/]*$/, "") || "matrix";
  return { csv: stem + "-pd.csv", json: stem + "-pd.json" };
}

// The argument list after "vcbend", as a user would type it.
function commandLine() {
  const m = method();
  const names = outputNames();
  const args = [page.matrix ? page.matrix.name : "MATRIX", "-o", names.csv, "--summary", names.json];
  if (m.name !== page.methods[0].name)
    args.push("--method", m.name);
  if ($("on").value !== "correlation")
    args.push("--on", $("on").value);
  if ($("min-eigenvalue").value.trim() !== "")
    args.push("--min-eigenvalue", $("min-eigenvalue").value.trim());
  if (m.reference && $("reference").value !== "diagonal")
    args.push("--reference", $("reference").value === "file" ? (page.reference ? page.reference.name : "R") : "identity");
  if (m.weights && page.weights) {
    args.push("--weights", page.weights.name);
    if ($("weights-are").value !== "count")
      args.push("--weights-are", $("weights-are").value);
  }
  for (const o of ["max-iterations", "tolerance"])
    if (m[o] && $(o).value.trim() !== "")
      args.push("--" + o, $(o).value.trim());
  if (m.accelerate && $("accelerate").checked)
    args.push("--accelerate");
  return args;
}

function setState(state, step) {
  document.body.dataset.state = state;
  $("run").disabled = state === "running" || state === "loading" || !page.matrix;
  $("cancel").disabled = state !== "running";
  if (step !== undefined)
    $("step").textContent = step;
}

function finish(state, step) {
  const p = $("progress");
  p.value = state === "done" ? 1 : 0;
  setState(state, step);
}

function run() {
  if (!page.matrix)
    return;
  for (const url of page.urls)
    URL.revokeObjectURL(url);
  page.urls = [];
  $("result-section").hidden = true;
  $("pictures").hidden = true;
  const files = [page.matrix];
  const m = method();
  if (m.reference && $("reference").value === "file" && page.reference)
    files.push(page.reference);
  if (m.weights && page.weights)
    files.push(page.weights);
  $("progress").value = 0;
  setState("running", "reading " + page.matrix.name);
  // Copies: the page keeps its own bytes for the next run.
  page.worker.postMessage({ run: { files: files.map((f) => ({ name: f.name, bytes: f.bytes.slice() })), args: commandLine() } });
}

function cancel() {
  page.worker.terminate();
  startWorker();
  finish("cancelled", "cancelled");
}

// Whether the input writes decimal commas: fields separated by semicolons,
// a number with a comma in one of them (the reader's rule: then the file
// has no decimal point).
function hasDecimalComma(bytes) {
  const text = new TextDecoder().decode(bytes);
  for (const line of text.split(/\r\n|\n|\r/)) {
    if (!line.includes(";") || line.trimStart().startsWith("#"))
      continue;
    for (const field of line.split(";"))
      if (/^\s*"?[-+]?\d*,\d+([eE][-+]?\d+)?"?\s*$/.test(field))
        return true;
  }
  return false;
}

// The result as the program writes it, or with semicolons and decimal
// commas where the input had them, so that the same spreadsheet reads it.
function csvWithMark(csv, comma) {
  if (!comma)
    return csv;
  const lines = csv.split("\n");
  const named = lines.length > 0 && lines[0].startsWith(",");
  return lines.map((line, row) => {
    const fields = [];
    let field = "";
    let quoted = false;
    for (const c of line) {
      if (c === '"')
        quoted = !quoted;
      if (c === "," && !quoted) {
        fields.push(field);
        field = "";
      } else {
        field += c;
      }
    }
    fields.push(field);
    return fields.map((f, column) => named && (row === 0 || column === 0) ? f : f.replace(".", ",")).join(";");
  }).join("\n");
}

function offer(anchor, name, text, type) {
  const url = URL.createObjectURL(new Blob([text], { type }));
  page.urls.push(url);
  anchor.href = url;
  anchor.download = name;
  anchor.textContent = name;
  anchor.hidden = false;
}

function showRun(m) {
  $("result-section").hidden = false;
  $("status").textContent = statusWords[m.status] || "exit status " + m.status;
  $("status").dataset.status = m.status;
  $("error-stream").textContent = m.errorStream;
  const noteLines = m.errorStream.split("\n").filter((l) => l.startsWith("vcbend: note: "));
  $("note").hidden = noteLines.length === 0;
  $("note").textContent = noteLines.map((l) => l.slice("vcbend: note: ".length)).join("\n");
  const names = outputNames();
  $("download-csv").hidden = $("download-json").hidden = true;
  if (m.status === 0 || m.status === 3) {
    offer($("download-csv"), names.csv, csvWithMark(m.csv, hasDecimalComma(page.matrix.bytes)), "text/csv");
    offer($("download-json"), names.json, m.json, "application/json");
    setState("running", "drawing the pictures");
  } else {
    finish("done", "done");
  }
}

// A file from the picker or a drop, read whole.
async function take(file, slot) {
  page[slot] = { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) };
  if (slot === "matrix") {
    $("input-name").textContent = file.name + ", " + file.size + " bytes";
    setState(document.body.dataset.state === "running" ? "running" : "idle");
  }
  showOptions();
}

function wire() {
  $("matrix-file").addEventListener("change", (e) => e.target.files[0] && take(e.target.files[0], "matrix"));
  $("reference-file").addEventListener("change", (e) => e.target.files[0] && take(e.target.files[0], "reference"));
  $("weights-file").addEventListener("change", (e) => e.target.files[0] && take(e.target.files[0], "weights"));
  const drop = $("drop");
  drop.addEventListener("dragover", (e) => {
    e.preventDefault();
    drop.classList.add("over");
  });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", (e) => {
    e.preventDefault();
    drop.classList.remove("over");
    if (e.dataTransfer.files.length > 0)
      take(e.dataTransfer.files[0], "matrix");
  });
  const pasted = () => {
    const text = $("paste").value;
    if (text === "")
      return;
    page.matrix = { name: $("paste-name").value || "pasted.csv", bytes: new TextEncoder().encode(text) };
    $("input-name").textContent = page.matrix.name + " (pasted), " + page.matrix.bytes.length + " bytes";
    setState(document.body.dataset.state === "running" ? "running" : "idle");
    showOptions();
  };
  $("paste").addEventListener("input", pasted);
  $("paste-name").addEventListener("input", pasted);
  for (const id of ["method", "on", "min-eigenvalue", "reference", "weights-are", "max-iterations", "tolerance", "accelerate"])
    $(id).addEventListener(id === "method" || id === "on" || id === "reference" || id === "weights-are" || id === "accelerate" ? "change" : "input", showOptions);
  $("run").addEventListener("click", run);
  $("cancel").addEventListener("click", cancel);
}

setState("loading", "loading…");
wire();
startWorker();
