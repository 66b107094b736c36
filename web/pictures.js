// The two pictures, drawn by the page itself: the eigenvalues before and
// after as SVG, and the changes as a heat map on a canvas.
"use strict";

const svgNS = "http://www.w3.org/2000/svg";

function svgElement(parent, name, attributes, text) {
  const e = document.createElementNS(svgNS, name);
  for (const [k, v] of Object.entries(attributes))
    e.setAttribute(k, v);
  if (text !== undefined)
    e.textContent = text;
  parent.appendChild(e);
  return e;
}

function shortNumber(v) {
  if (v === 0)
    return "0";
  const a = Math.abs(v);
  return a >= 1e-3 && a < 1e5 ? String(Number(v.toPrecision(3))) : v.toExponential(1);
}

// Eigenvalues against their rank, on an axis linear within the required
// value of 0 and logarithmic beyond it, so that the required value, the
// negative eigenvalues and the largest all show.
function drawEigenvalues(svg, before, after, required) {
  while (svg.firstChild)
    svg.removeChild(svg.firstChild);
  const width = Number(svg.getAttribute("width")), height = Number(svg.getAttribute("height"));
  const left = 70, right = 120, top = 12, bottom = 36;
  const t = required > 0 ? required : 1e-4;
  const f = (v) => Math.sign(v) * Math.log10(1 + Math.abs(v) / t);
  const all = Array.from(before).concat(Array.from(after), [required]);
  let lo = Math.min(0, ...all.map(f)), hi = Math.max(...all.map(f));
  if (hi - lo < 1e-9)
    hi = lo + 1;
  // A little room above and below, so that no line runs along the frame.
  const pad = 0.04 * (hi - lo);
  lo -= pad;
  hi += pad;
  const n = Math.max(before.length, after.length);
  const x = (i) => left + (n === 1 ? 0.5 : i / (n - 1)) * (width - left - right);
  const y = (v) => top + (hi - f(v)) / (hi - lo) * (height - top - bottom);
  svgElement(svg, "rect", { x: left, y: top, width: width - left - right, height: height - top - bottom,
                            fill: "none", stroke: "#999" });
  // Ticks at 0, the required value and the powers of ten between the ends.
  const ticks = [0, required];
  for (let k = -12; k <= 12; ++k)
    for (const s of [1, -1]) {
      const v = s * Math.pow(10, k);
      if (Math.abs(v) > 3 * t && f(v) >= lo && f(v) <= hi)
        ticks.push(v);
    }
  for (const v of ticks) {
    svgElement(svg, "line", { x1: left - 4, x2: left, y1: y(v), y2: y(v), stroke: "#666" });
    svgElement(svg, "text", { x: left - 6, y: y(v) + 4, "text-anchor": "end", "font-size": 11 }, shortNumber(v));
  }
  svgElement(svg, "line", { x1: left, x2: width - right, y1: y(0), y2: y(0), stroke: "#bbb" });
  svgElement(svg, "line", { x1: left, x2: width - right, y1: y(required), y2: y(required), stroke: "#c00",
                            "stroke-dasharray": "5 4", class: "required" });
  svgElement(svg, "text", { x: width - right + 6, y: y(required) + 4, "font-size": 11, fill: "#c00" },
             "required " + shortNumber(required));
  const series = [[before, "#888", "before"], [after, "#06c", "after"]];
  series.forEach(([values, colour, label], s) => {
    const points = Array.from(values).map((v, i) => x(i).toFixed(1) + "," + y(v).toFixed(1)).join(" ");
    svgElement(svg, "polyline", { points, fill: "none", stroke: colour, "stroke-width": 1.5, class: label });
    if (values.length <= 60)
      Array.from(values).forEach((v, i) => svgElement(svg, "circle", { cx: x(i), cy: y(v), r: 2.5, fill: colour }));
    svgElement(svg, "text", { x: width - right + 6, y: top + 14 + 16 * s, "font-size": 12, fill: colour }, label);
  });
  svgElement(svg, "text", { x: (left + width - right) / 2, y: height - 8, "text-anchor": "middle", "font-size": 11 },
             "eigenvalue 1 (smallest) to " + n);
}

// Blue where a value went down, red where it went up; white unchanged.
function changeColour(v, largest) {
  const s = largest > 0 ? Math.min(1, Math.abs(v) / largest) : 0;
  const other = Math.round(255 * (1 - s));
  return v >= 0 ? `rgb(255,${other},${other})` : `rgb(${other},${other},255)`;
}

function drawChanges(canvas, readout, changes, n, names) {
  const c = canvas.getContext("2d");
  const label = (i) => names.length === n ? names[i] : "trait " + (i + 1);
  const named = n <= 40;
  const margin = named ? Math.min(140, 12 + 7 * Math.max(...Array.from({ length: n }, (_, i) => label(i).length))) : 30;
  const size = Math.min(canvas.width - margin - 90, canvas.height - margin - 10);
  const cell = size / n;
  c.clearRect(0, 0, canvas.width, canvas.height);
  let largest = 0;
  for (let i = 0; i < n; ++i)
    for (let j = 0; j < n; ++j)
      if (i !== j)
        largest = Math.max(largest, Math.abs(changes[i * n + j]));
  if (n <= 200) {
    for (let i = 0; i < n; ++i)
      for (let j = 0; j < n; ++j) {
        c.fillStyle = changeColour(changes[i * n + j], i === j ? Math.max(largest, 1e-300) : largest);
        c.fillRect(margin + j * cell, margin + i * cell, Math.ceil(cell), Math.ceil(cell));
      }
  } else {
    // One pixel a cell at most: the matrix drawn as an image, then scaled.
    const image = c.createImageData(n, n);
    for (let k = 0; k < n * n; ++k) {
      const s = largest > 0 ? Math.min(1, Math.abs(changes[k]) / largest) : 0;
      const other = Math.round(255 * (1 - s));
      const up = changes[k] >= 0;
      image.data.set([up ? 255 : other, other, up ? other : 255, 255], 4 * k);
    }
    const tmp = document.createElement("canvas");
    tmp.width = tmp.height = n;
    tmp.getContext("2d").putImageData(image, 0, 0);
    c.imageSmoothingEnabled = false;
    c.drawImage(tmp, margin, margin, size, size);
  }
  c.strokeStyle = "#999";
  c.strokeRect(margin, margin, size, size);
  c.fillStyle = "#000";
  c.font = "12px sans-serif";
  if (named) {
    c.textAlign = "right";
    c.textBaseline = "middle";
    for (let i = 0; i < n; ++i)
      c.fillText(label(i), margin - 4, margin + (i + 0.5) * cell);
    for (let j = 0; j < n; ++j) {
      c.save();
      c.translate(margin + (j + 0.5) * cell, margin - 4);
      c.rotate(-Math.PI / 2);
      c.textAlign = "left";
      c.fillText(label(j), 0, 0);
      c.restore();
    }
  }
  // The scale, from the largest fall to the largest rise of a correlation.
  const barX = margin + size + 24, barH = Math.min(size, 200);
  for (let k = 0; k < barH; ++k) {
    c.fillStyle = changeColour(largest * (1 - 2 * k / barH), largest);
    c.fillRect(barX, margin + k, 16, 1);
  }
  c.textAlign = "left";
  c.textBaseline = "middle";
  c.fillStyle = "#000";
  c.fillText("+" + shortNumber(largest), barX + 20, margin + 4);
  c.fillText("0", barX + 20, margin + barH / 2);
  c.fillText("-" + shortNumber(largest), barX + 20, margin + barH - 4);
  canvas.onmousemove = (e) => {
    const r = canvas.getBoundingClientRect();
    const j = Math.floor((e.clientX - r.left - margin) / cell), i = Math.floor((e.clientY - r.top - margin) / cell);
    if (i < 0 || j < 0 || i >= n || j >= n)
      return;
    const v = changes[i * n + j];
    readout.textContent = i === j ? `${label(i)}: variance changed by ${(100 * v).toPrecision(3)} %`
                                  : `${label(i)}, ${label(j)}: correlation changed by ${v.toPrecision(3)}`;
  };
}
