#!/usr/bin/python3
"""The web page in headless Chromium, against the program.

Drives the page through Chromium's remote debugging protocol on a pipe
(standard library only): the example matrix by the file picker, by a drop
and pasted, with decimal commas, with a reference file and a weights file,
faulty inputs and options, a status-3 note, a cancelled run, and the page
opened from a local file. Every run's arguments, as the page builds them,
are run by the program too: the same exit status and error stream, byte for
byte; the result and summary downloads parsed back, within 1e-12 of the
largest magnitude of the program's. Every request must go to the page's own
origin and nothing may reach the console as an error.

    browser_test.py PAGE_DIR VCBEND [--screenshot FILE.png]
"""
import base64
import fcntl
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "..", "examples")
CDP_SECONDS = 30  # the longest any one protocol command may take
RUN_SECONDS = 60  # the longest a bend of the cases here may take


class Chromium:
    """One headless Chromium and its protocol on fds 3 (in) and 4 (out)."""

    def __init__(self, profile):
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()

        def fds():
            a = fcntl.fcntl(to_chrome_r, fcntl.F_DUPFD, 10)
            b = fcntl.fcntl(from_chrome_w, fcntl.F_DUPFD, 10)
            os.dup2(a, 3)
            os.dup2(b, 4)

        args = ["chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + profile, "--remote-debugging-pipe", "--window-size=1000,1600"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        self.process = subprocess.Popen(args + ["about:blank"], preexec_fn=fds, pass_fds=(3, 4),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.lock = threading.Condition()
        self.replies = {}
        self.events = []
        self.next_id = 0
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        pending = b""
        while True:
            chunk = os.read(self.from_chrome, 1 << 16)
            if not chunk:
                return
            pending += chunk
            *messages, pending = pending.split(b"\0")
            with self.lock:
                for raw in messages:
                    m = json.loads(raw)
                    if "id" in m:
                        self.replies[m["id"]] = m
                    else:
                        self.events.append(m)
                self.lock.notify_all()

    def send(self, method, params=None, session=None, seconds=CDP_SECONDS):
        with self.lock:
            self.next_id += 1
            key = self.next_id
        m = {"id": key, "method": method, "params": params or {}}
        if session:
            m["sessionId"] = session
        os.write(self.to_chrome, json.dumps(m).encode() + b"\0")
        deadline = time.monotonic() + seconds
        with self.lock:
            while key not in self.replies:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError(f"{method}: no answer in {seconds} s")
                self.lock.wait(left)
            reply = self.replies.pop(key)
        if "error" in reply:
            raise RuntimeError(f"{method}: {reply['error']}")
        return reply.get("result", {})

    def wait_event(self, test, seconds):
        deadline = time.monotonic() + seconds
        with self.lock:
            while True:
                for e in self.events:
                    if test(e):
                        return e
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError(f"no such event in {seconds} s")
                self.lock.wait(left)

    def close(self):
        try:
            self.send("Browser.close", seconds=5)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(timeout=10)


class Page:
    def __init__(self, chromium, downloads):
        self.c = chromium
        target = next(t for t in chromium.send("Target.getTargets")["targetInfos"] if t["type"] == "page")
        self.s = chromium.send("Target.attachToTarget", {"targetId": target["targetId"], "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime", "Network", "Log"):
            chromium.send(domain + ".enable", session=self.s)
        chromium.send("Target.setAutoAttach", {"autoAttach": True, "waitForDebuggerOnStart": False, "flatten": True},
                      session=self.s)
        chromium.send("Browser.setDownloadBehavior", {"behavior": "allowAndName", "downloadPath": downloads,
                                                      "eventsEnabled": True})
        self.downloads = downloads
        self.attached = set()

    def attach_workers(self):
        """Runtime and Log in every worker that has started, for its console."""
        with self.c.lock:
            new = [e["params"]["sessionId"] for e in self.c.events if e.get("method") == "Target.attachedToTarget"
                   and e["params"]["sessionId"] not in self.attached]
        for s in new:
            self.attached.add(s)
            for domain in ("Runtime", "Log", "Network"):
                try:
                    self.c.send(domain + ".enable", session=s, seconds=5)
                except (RuntimeError, TimeoutError):
                    pass  # a worker already ended (a cancelled one)

    def js(self, expression):
        # As a user's click: Chromium holds back a second download that no
        # gesture started.
        r = self.c.send("Runtime.evaluate", {"expression": expression, "returnByValue": True, "awaitPromise": True,
                                             "userGesture": True}, session=self.s)
        if "exceptionDetails" in r:
            raise RuntimeError(f"{expression[:80]}: {r['exceptionDetails']}")
        return r["result"].get("value")

    def wait(self, expression, seconds):
        deadline = time.monotonic() + seconds
        while True:
            if self.js(expression):
                return
            if time.monotonic() > deadline:
                raise TimeoutError(f"not true within {seconds} s: {expression}")
            time.sleep(0.05)

    def open(self, url):
        self.c.send("Page.navigate", {"url": url}, session=self.s)
        self.wait("document.readyState === 'complete' && document.body.dataset.state === 'idle'", RUN_SECONDS)
        self.attach_workers()

    def set(self, element, value):
        prop = "checked" if isinstance(value, bool) else "value"
        event = "change" if self.js(f"document.getElementById('{element}').tagName") in ("SELECT",) or prop == "checked" \
            else "input"
        self.js(f"(() => {{ const e = document.getElementById('{element}'); e.{prop} = {json.dumps(value)};"
                f" e.dispatchEvent(new Event('{event}')); }})()")

    def pick(self, element, path):
        root = self.c.send("DOM.getDocument", session=self.s)["root"]["nodeId"]
        node = self.c.send("DOM.querySelector", {"nodeId": root, "selector": "#" + element}, session=self.s)["nodeId"]
        self.c.send("DOM.setFileInputFiles", {"files": [path], "nodeId": node}, session=self.s)
        # The page reads a picked file asynchronously: wait until it holds
        # it, whichever input it was (a Bend clicked before then runs
        # without it, as on a slow machine it did).
        name = os.path.basename(path)
        slot = element[:-len("-file")]
        self.wait(f"page[{json.dumps(slot)}] !== null && page[{json.dumps(slot)}].name === {json.dumps(name)}", 10)

    def drop(self, name, text):
        self.js(f"(() => {{ const d = new DataTransfer(); d.items.add(new File([{json.dumps(text)}], {json.dumps(name)}));"
                " document.getElementById('drop').dispatchEvent(new DragEvent('drop', {dataTransfer: d, bubbles: true,"
                " cancelable: true})); })()")
        self.wait(f"document.getElementById('input-name').textContent.startsWith({json.dumps(name)})", 10)

    def paste(self, name, text):
        self.set("paste-name", name)
        self.set("paste", text)

    def bend(self):
        """Runs the bend; (status, error stream, the page's arguments)."""
        args = self.js("commandLine()")
        self.js("document.getElementById('run').click()")
        self.wait("document.body.dataset.state === 'done'", RUN_SECONDS)
        self.attach_workers()
        status = int(self.js("document.getElementById('status').dataset.status"))
        return status, self.js("document.getElementById('error-stream').textContent"), args

    def download(self, anchor):
        """The bytes of a download, and the name the page gave it."""
        with self.c.lock:
            seen = len(self.c.events)
        self.js(f"document.getElementById('{anchor}').click()")
        begin = self.c.wait_event(lambda e: e.get("method") == "Browser.downloadWillBegin"
                                  and self.c.events.index(e) >= seen, 10)
        guid = begin["params"]["guid"]
        self.c.wait_event(lambda e: e.get("method") == "Browser.downloadProgress" and e["params"]["guid"] == guid
                          and e["params"]["state"] == "completed", 10)
        with open(os.path.join(self.downloads, guid), "rb") as f:
            return f.read(), begin["params"]["suggestedFilename"]


def program(vcbend, files, args, work):
    """The program's run of the same arguments on the same files."""
    folder = tempfile.mkdtemp(dir=work)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    r = subprocess.run([vcbend] + args, cwd=folder, capture_output=True, timeout=RUN_SECONDS)
    return r.returncode, r.stderr.decode(), folder


def read_csv(text, mark):
    """A result CSV as (names, rows of floats); `mark` is its decimal mark."""
    sep = ";" if mark == "," else ","
    lines = [l for l in text.split("\n") if l]
    names = []
    rows = []
    for k, line in enumerate(lines):
        fields = line.split(sep)  # the names here need no quotes
        if k == 0 and fields[0] == "":
            names = fields[1:]
            continue
        if names:
            fields = fields[1:]
        rows.append([float(f.replace(",", ".")) for f in fields])
    return names, rows


def close_enough(got, want, largest):
    return abs(got - want) <= 1e-12 * max(largest, 1e-300)


class Test:
    def __init__(self, vcbend, page, work):
        self.vcbend = vcbend
        self.page = page
        self.work = work
        self.failures = []
        self.cases = 0

    def check(self, ok, what):
        if not ok:
            self.failures.append(what)
            print("FAIL:", what)

    def against_program(self, case, files, want_status=None, want_args=None, mark=".", downloads=True):
        """One bend on the page beside the program's run of its arguments."""
        self.cases += 1
        status, stream, args = self.page.bend()
        if want_args is not None:
            self.check(args == want_args, f"{case}: the page's arguments {args}, not {want_args}")
        want, want_stream, folder = program(self.vcbend, files, args, self.work)
        self.check(status == want, f"{case}: status {status}, the program's {want}")
        if want_status is not None:
            self.check(want == want_status, f"{case}: the program's status {want}, not {want_status}")
        self.check(stream == want_stream, f"{case}: error stream\n{stream!r}\nthe program's\n{want_stream!r}")
        if want not in (0, 3) or not downloads:
            return
        csv, csv_name = self.page.download("download-csv")
        summary, json_name = self.page.download("download-json")
        out, summary_out = args[args.index("-o") + 1], args[args.index("--summary") + 1]
        self.check(csv_name == out and json_name == summary_out, f"{case}: downloads named {csv_name}, {json_name}")
        with open(os.path.join(folder, out)) as f:
            want_names, want_rows = read_csv(f.read(), ".")
        names, rows = read_csv(csv.decode(), mark)
        self.check(names == want_names, f"{case}: names {names}, the program's {want_names}")
        largest = max(abs(v) for row in want_rows for v in row)
        self.check(len(rows) == len(want_rows) and all(
            len(r) == len(w) and all(close_enough(a, b, largest) for a, b in zip(r, w)) for r, w in zip(rows, want_rows)),
            f"{case}: the result differs from the program's by more than 1e-12 of {largest}")
        with open(os.path.join(folder, summary_out)) as f:
            want_json = json.load(f)
        got_json = json.loads(summary)
        self.check(same_json(got_json, want_json), f"{case}: summary {got_json}, the program's {want_json}")
        if mark == ",":
            self.check(b";" in csv and b"." not in csv, f"{case}: the result not written with the input's decimal comma")


def same_json(a, b):
    if isinstance(b, float) or isinstance(a, float):
        return isinstance(a, (int, float)) and isinstance(b, (int, float)) and abs(a - b) <= 1e-12 * max(1, abs(b))
    if isinstance(b, dict):
        return isinstance(a, dict) and a.keys() == b.keys() and all(same_json(a[k], b[k]) for k in b)
    if isinstance(b, list):
        return isinstance(a, list) and len(a) == len(b) and all(same_json(x, y) for x, y in zip(a, b))
    return a == b


def serve(folder):
    requested = []

    class Handler(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            requested.append(self.path)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, requested


def main():
    page_dir, vcbend = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    screenshot = sys.argv[sys.argv.index("--screenshot") + 1] if "--screenshot" in sys.argv else None
    started = time.monotonic()
    work = tempfile.mkdtemp(prefix="vcbend-web-")
    server, requested = serve(page_dir)
    origin = f"http://127.0.0.1:{server.server_address[1]}"
    chromium = Chromium(os.path.join(work, "profile"))
    try:
        os.mkdir(os.path.join(work, "downloads"))
        page = Page(chromium, os.path.join(work, "downloads"))
        t = Test(vcbend, page, work)
        page.open(origin + "/index.html")

        with open(os.path.join(EXAMPLES, "dairy.csv"), "rb") as f:
            dairy = f.read()
        with open(os.path.join(EXAMPLES, "dairy-records.csv"), "rb") as f:
            records = f.read()
        dairy_path = os.path.join(EXAMPLES, "dairy.csv")
        out = ["-o", "dairy-pd.csv", "--summary", "dairy-pd.json"]

        # The example by the file picker, with the defaults.
        page.pick("matrix-file", os.path.abspath(dairy_path))
        t.against_program("dairy, picked", {"dairy.csv": dairy}, 0, ["dairy.csv"] + out)
        t.check(page.js("document.querySelectorAll('#eigenvalues polyline').length") == 2 and
                page.js("document.querySelectorAll('#eigenvalues line.required').length") == 1,
                "dairy: no eigenvalue plot with the required value marked")
        names_drawn = page.js("(() => { const c = document.getElementById('changes');"
                              " return c.getContext('2d').getImageData(0, 0, c.width, c.height).data.some(v => v !== 0); })()")
        t.check(names_drawn, "dairy: the heat map is empty")
        if screenshot:
            shot = chromium.send("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": True},
                                 session=page.s)
            with open(screenshot, "wb") as f:
                f.write(base64.b64decode(shot["data"]))

        # Dropped, then on the covariance scale with the clip method.
        page.drop("dairy.csv", dairy.decode())
        page.set("method", "clip")
        page.set("on", "covariance")
        t.against_program("dairy, dropped, clip on covariance", {"dairy.csv": dairy}, 0,
                          ["dairy.csv"] + out + ["--method", "clip", "--on", "covariance"])
        page.set("on", "correlation")

        # A note: the value out of the reference method's reach.
        page.set("method", "reference")
        page.set("on", "covariance")
        page.set("min-eigenvalue", "7.056256")
        t.against_program("not reached", {"dairy.csv": dairy}, 3)
        t.check(page.js("!document.getElementById('note').hidden && "
                        "document.getElementById('note').textContent.startsWith('the required smallest eigenvalue')"),
                "not reached: the note is not shown")
        page.set("on", "correlation")
        page.set("min-eigenvalue", "")

        # A reference file, and a weights file.
        reference = b",milk,fat,protein,scs,days_open,stature\n" + b"".join(
            name + b"," + b",".join(b"1" if i == j else b"0" for j in range(6)) + b"\n"
            for i, name in enumerate([b"milk", b"fat", b"protein", b"scs", b"days_open", b"stature"]))
        with open(os.path.join(work, "identity.csv"), "wb") as f:
            f.write(reference)
        page.set("reference", "file")
        page.pick("reference-file", os.path.join(work, "identity.csv"))
        t.against_program("reference file", {"dairy.csv": dairy, "identity.csv": reference}, 0,
                          ["dairy.csv"] + out + ["--method", "reference", "--reference", "identity.csv"])
        page.set("reference", "diagonal")
        page.set("method", "weighted")
        with open(os.path.join(work, "dairy-records.csv"), "wb") as f:
            f.write(records)
        page.pick("weights-file", os.path.join(work, "dairy-records.csv"))
        t.against_program("weights file", {"dairy.csv": dairy, "dairy-records.csv": records}, 0,
                          ["dairy.csv"] + out + ["--method", "weighted", "--weights", "dairy-records.csv"])
        page.set("method", "nearest")

        # Chromium starts no more than ten downloads of one page load.
        page.open(origin + "/index.html")
        # Decimal commas in, decimal commas out.
        comma = dairy.decode().replace(",", ";").replace(".", ",").encode()
        page.paste("dairy-comma.csv", comma.decode())
        t.against_program("decimal comma", {"dairy-comma.csv": comma}, 0, mark=",")

        # Faults: the program's status and message, exactly.
        rows = dairy.decode().split("\n")
        asymmetric = "\n".join([rows[0], rows[1].replace("4290", "4291", 1)] + rows[2:])
        faults = [
            ("asymmetric", asymmetric, {}),
            ("not a number", dairy.decode().replace("45.5", "4x.5"), {}),
            ("no data", "# nothing but a comment\n", {}),
            ("not square", "1,2,3\n2,1,3\n", {}),
            ("zero variance, covariance scale", "0,0\n0,1\n", {"on": "covariance"}),
            ("min-eigenvalue below 0", dairy.decode(), {"min-eigenvalue": "-1"}),
            ("min-eigenvalue not a number", dairy.decode(), {"min-eigenvalue": "abc"}),
            ("tolerance 0", dairy.decode(), {"tolerance": "0"}),
        ]
        for case, text, options in faults:
            page.paste("bad.csv", text)
            for k, v in options.items():
                page.set(k, v)
            t.against_program(case, {"bad.csv": text.encode()})
            t.check(page.js("document.getElementById('download-csv').hidden") or
                    page.js("document.getElementById('status').dataset.status") in ("0", "3"),
                    f"{case}: a download offered for a run that wrote nothing")
            page.set("on", "correlation")
            page.set("min-eigenvalue", "")
            page.set("tolerance", "")

        # A long run cancelled after its first step, then a run again.
        n = 250
        big = ",".join(f"t{j}" for j in range(n)).join([",", "\n"])
        for i in range(n):
            big += f"t{i}," + ",".join("1" if i == j else ("0.9" if (i + j) % 3 else "-0.9") for j in range(n)) + "\n"
        page.paste("big.csv", big)
        page.set("method", "weighted")
        page.js("document.getElementById('run').click()")
        page.wait("document.getElementById('step').textContent.startsWith('weighted: ')", RUN_SECONDS)
        page.js("document.getElementById('cancel').click()")
        page.wait("document.body.dataset.state === 'cancelled'", 5)
        t.check(page.js("document.getElementById('result-section').hidden"), "cancel: a result shown")
        page.set("method", "nearest")
        page.paste("dairy.csv", dairy.decode())
        t.against_program("after a cancel", {"dairy.csv": dairy}, 0, downloads=False)

        # From a local file, the same run.
        file_url = "file://" + os.path.join(page_dir, "index.html")
        page.open(file_url)
        page.paste("dairy.csv", dairy.decode())
        t.against_program("from file://", {"dairy.csv": dairy}, 0)

        # Nothing beyond the page's own origin, nothing on the console.
        with chromium.lock:
            events = list(chromium.events)
        for e in events:
            m, p = e.get("method"), e.get("params", {})
            if m == "Network.requestWillBeSent":
                url = p["request"]["url"]
                t.check(url.startswith(origin + "/") or url.startswith("file://" + page_dir + "/")
                        or url.startswith("blob:" + origin + "/") or url.startswith("blob:null/")
                        or url.startswith("data:"), f"a request beyond the page's origin: {url}")
            elif m == "Runtime.consoleAPICalled" and p["type"] in ("error", "assert", "warning"):
                t.check(False, f"console {p['type']}: {p['args']}")
            elif m == "Runtime.exceptionThrown":
                t.check(False, f"an exception: {p['exceptionDetails']}")
            elif m == "Log.entryAdded" and p["entry"]["level"] in ("error", "warning"):
                t.check(False, f"console {p['entry']['level']}: {p['entry']['text']}")
        served = sorted(set(requested))
        print("served:", " ".join(served))
    finally:
        chromium.close()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    print(f"{t.cases} runs beside the program, {len(t.failures)} failures, {time.monotonic() - started:.1f} s")
    return 1 if t.failures else 0


if __name__ == "__main__":
    sys.exit(main())
