#!/usr/bin/env python3
"""The files a run leaves behind, whatever ends it: the input never
overwritten, an old report whole or replaced whole, no new report and no
temporary file after an early end, links and permission bits kept, bounded
lines, closed standard streams and pipes.

    files_test.py BIN_DIR PAUSE_LIBRARY CASE

CASE is a name of file_cases.txt, the one list of these cases, which CTest
and the cross targets read too; each is a function marked @file_case.

E2E_RUNNER and E2E_EXE_SUFFIX, as for run_case.sh, run a program built for
another machine (the cases that start the program from a shell script or
preload a library into it need a program of this machine).

Exit 0 when the case passes, 1 when it fails, 77 when it cannot run here
(said on standard output).
"""
import hashlib
import json
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

BIN, PAUSE_LIBRARY, CASE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SANITIZED = os.environ.get("SANITIZED") == "1"
SKIP = 77

HALFSIB = open(os.path.join(ROOT, "examples", "halfsib4.dat"), "rb").read()
SINGULAR = open(os.path.join(ROOT, "tests", "e2e", "cases", "partune-singular-residual", "files", "singular.dat"), "rb").read()
ZERO_REF = open(os.path.join(ROOT, "tests", "e2e", "cases", "covtune-zero-reference", "files", "zero.dat"), "rb").read()
THIRTY_DIR = os.path.join(ROOT, "tests", "e2e", "cases", "covtune-thirty-traits")
THIRTY = open(os.path.join(THIRTY_DIR, "files", "thirty.dat"), "rb").read()
THIRTY_REPORT = open(os.path.join(THIRTY_DIR, "expected", "files", "thirty.out"), "rb").read()
FIXED_ANSWERS = b".25\n2\n0.65\n"  # partune's fixed procedure after the two names; a positive definite result, so status 0
OLD = b"an old report that must keep every byte\r\n" * 200

failures = []

# Every case, by its name in file_cases.txt.
CASES = {}


def file_case(function):
    CASES[function.__name__.replace("_", "-")] = function
    return function


def check(ok, what):
    if not ok:
        failures.append(what)


def finish():
    for d in folders:
        shutil.rmtree(d, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    sys.exit(1 if failures else 0)


def skip(why):
    for d in folders:
        shutil.rmtree(d, ignore_errors=True)
    print("SKIPPED:", why)
    sys.exit(SKIP)


RUNNER = os.environ.get("E2E_RUNNER", "").split()


def program(name):
    return os.path.join(BIN, name + os.environ.get("E2E_EXE_SUFFIX", ""))


def command(name):
    return RUNNER + [program(name)]


def command_for_anyone(name):
    """command(name) for a run as another user: the program copied into a
    folder of its own that anyone may enter, since the folders above the
    checkout may be closed to that user (and qemu, run as that user, must
    open the program itself)."""
    folder = fresh()
    os.chmod(folder, 0o755)
    copy = os.path.join(folder, os.path.basename(program(name)))
    shutil.copy2(program(name), copy)
    os.chmod(copy, 0o755)
    return RUNNER + [copy]


def put(folder, name, data, mode=None):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(data)
    if mode is not None:
        os.chmod(path, mode)
    return path


def read(path):
    with open(path, "rb") as f:
        return f.read()


def digest(path):
    return hashlib.sha256(read(path)).hexdigest()


def leftovers(folder, name):
    """Files beside `name` whose names start with it: temporary files."""
    return [f for f in os.listdir(folder) if f.startswith(name) and f != name]


def run(name, answers, cwd, **kw):
    kw.setdefault("stdout", subprocess.PIPE)
    kw.setdefault("stderr", subprocess.PIPE)
    return subprocess.run(command(name), input=answers, cwd=cwd, timeout=120, **kw)


folders = []


def fresh():
    folders.append(tempfile.mkdtemp(prefix="files-test-"))
    return folders[-1]


@file_case
def input_named_as_report():
    # The same name, a symbolic link and a hard link to the input: refused
    # before anything is written. A report name that only starts like the
    # input is another file.
    for how in ["same name", "symbolic link", "hard link"]:
        d = fresh()
        put(d, "halfsib_2024_v1", HALFSIB)
        report = "halfsib_2024_v1"
        if how == "symbolic link":
            report = "link.out"
            os.symlink("halfsib_2024_v1", os.path.join(d, report))
        elif how == "hard link":
            report = "hard.out"
            os.link(os.path.join(d, "halfsib_2024_v1"), os.path.join(d, report))
        r = run("partune", b"halfsib_2024_v1\n" + report.encode() + b"\n" + FIXED_ANSWERS, d)
        check(r.returncode == 1, f"{how}: exit status {r.returncode}, expected 1")
        want = f"partune: report file '{report}' is the input file 'halfsib_2024_v1'"
        check(want.encode() in r.stderr, f"{how}: diagnostic missing: {r.stderr!r}")
        check(read(os.path.join(d, "halfsib_2024_v1")) == HALFSIB, f"{how}: the input was changed")
        check(sorted(os.listdir(d)) == sorted({"halfsib_2024_v1", report}), f"{how}: files {os.listdir(d)}")
        check(r.stdout.count(b"Name of") == 2, f"{how}: the dialog went on after the names")
    d = fresh()
    put(d, "halfsib_2024_v1", HALFSIB)
    r = run("partune", b"halfsib_2024_v1\nhalfsib_2024_v1.out\n" + FIXED_ANSWERS, d)
    check(r.returncode == 0, f"longer report name: exit status {r.returncode}")
    check(read(os.path.join(d, "halfsib_2024_v1")) == HALFSIB, "longer report name: the input was changed")
    check(os.path.exists(os.path.join(d, "halfsib_2024_v1.out")), "longer report name: no report")


# Every signal whose default action ends the process, and SIGKILL.
ENDING_SIGNALS = [signal.SIGKILL, signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGALRM,
                  signal.SIGUSR1, signal.SIGUSR2, signal.SIGXCPU, signal.SIGVTALRM, signal.SIGPROF, signal.SIGABRT,
                  signal.SIGRTMIN + 3]


def no_core():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def makes_unnamed_files(d):
    """Whether the folder `d` takes files without a name (O_TMPFILE), as the
    programs make their temporary files where they can."""
    if not hasattr(os, "O_TMPFILE"):
        return False
    try:
        os.close(os.open(d, os.O_TMPFILE | os.O_WRONLY, 0o600))
        return True
    except OSError:
        return False


@file_case
def signals_while_writing():
    # The run waits in line 60 of the 115 of its 30-trait report (the preloaded
    # library), the signal arrives, and the old report keeps every byte. Its
    # temporary file has no name where the folder takes such files; with
    # those refused it is named after the report, and every signal but
    # SIGKILL removes it.
    for refused in [False, True]:
        for sig in ENDING_SIGNALS:
            label = signal.Signals(sig).name if sig in set(signal.Signals) else f"signal {sig}"
            d = fresh()
            named = refused or not makes_unnamed_files(d)
            label += ", named temporary file" if named else ", temporary file without a name"
            put(d, "thirty.dat", THIRTY)
            put(d, "thirty.out", OLD)
            mark = os.path.join(d, "mark")
            p = paused_run(command("covtune"), d, pausing(mark, 60, 30, refuse_unnamed=refused), mark,
                           b"thirty.dat\nthirty.out\n0.1\n", f"{label}: the run never reached its 60th report line",
                           no_dump=True)
            if p is None:
                continue
            check(len(leftovers(d, "thirty.out")) == (1 if named else 0), f"{label}: files while writing: {os.listdir(d)}")
            p.send_signal(sig)
            try:
                status = p.wait(timeout=20)
            except subprocess.TimeoutExpired:
                p.kill()
                status = p.wait()
                check(False, f"{label}: the run did not end")
            check(status == -sig, f"{label}: ended with {status}, expected the signal")
            check(read(os.path.join(d, "thirty.out")) == OLD, f"{label}: the old report was changed")
            left = leftovers(d, "thirty.out")
            if sig == signal.SIGKILL and named:
                # Nothing can run on SIGKILL: a named temporary file stays,
                # named after the report.
                check(len(left) == 1, f"{label}: expected the temporary file, found {left}")
            else:
                check(left == [], f"{label}: temporary files left: {left}")


@file_case
def file_size_limit():
    d = fresh()
    put(d, "thirty.dat", THIRTY)
    put(d, "thirty.out", OLD)
    limit = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (10240, 10240))
    r = run("covtune", b"thirty.dat\nthirty.out\n0.1\n", d, preexec_fn=limit)
    check(r.returncode == 1, f"exit status {r.returncode}, expected 1")
    check(b"covtune: report file 'thirty.out': write failed: File too large" in r.stderr,
          f"diagnostic missing: {r.stderr!r}")
    check(read(os.path.join(d, "thirty.out")) == OLD, "the old report was changed")
    check(leftovers(d, "thirty.out") == [], "a temporary file was left")


@file_case
def full_disk():
    # A file system of 24 KiB holds the input and the old report, but not
    # the new report beside them.
    if subprocess.run(["unshare", "-m", "true"], capture_output=True).returncode != 0:
        skip("no private mount namespace here (unshare -m) for a small file system")
    d = fresh()
    put(d, "thirty.dat", THIRTY)
    put(d, "old", OLD[:4000])
    disk = os.path.join(d, "disk")
    os.mkdir(disk)
    script = r'''
        mount -t tmpfs -o size=24k tmpfs "$1" || exit 97
        cd "$1" && cp ../thirty.dat . && cp ../old thirty.out
        printf 'thirty.dat\nthirty.out\n0.1\n' | "$2" > ../stdout 2> ../stderr
        echo $? > ../status
        cmp -s thirty.out ../old && echo intact > ../report
        ls > ../listing
    '''
    r = subprocess.run(["unshare", "-m", "sh", "-c", script, "sh", disk, program("covtune")], capture_output=True)
    if r.returncode == 97:
        skip("tmpfs cannot be mounted here")
    check(read(os.path.join(d, "status")).strip() == b"1", f"exit status {read(os.path.join(d, 'status'))!r}")
    check(b"covtune: report file 'thirty.out': write failed: No space left on device" in read(os.path.join(d, "stderr")),
          f"diagnostic missing: {read(os.path.join(d, 'stderr'))!r}")
    check(os.path.exists(os.path.join(d, "report")), "the old report was changed")
    check(read(os.path.join(d, "listing")).split() == [b"thirty.dat", b"thirty.out"],
          f"files on the disk: {read(os.path.join(d, 'listing'))!r}")


# (label, program, input file bytes, answers after the two names, status)
EARLY_ENDS = [
    ("bad token in the input", "partune", HALFSIB.replace(b"480.0", b"48O.0", 1), FIXED_ANSWERS, 1),
    ("answers end early", "partune", HALFSIB, b".25\n", 1),
    ("singular matrix", "partune", SINGULAR, FIXED_ANSWERS, 2),
    ("covtune stop", "covtune", ZERO_REF, b"0.1\n", 2),
    ("too many traits", "covtune", b"Title\n31\n", b"0.1\n", 1),
]


@file_case
def early_ends_keep_reports():
    for label, name, data, answers, status in EARLY_ENDS:
        for old in [True, False]:
            d = fresh()
            put(d, "in.dat", data)
            if old:
                put(d, "report.txt", OLD)
            r = run(name, b"in.dat\nreport.txt\n" + answers, d)
            what = f"{label} ({'old' if old else 'new'} report)"
            check(r.returncode == status, f"{what}: exit status {r.returncode}, expected {status}")
            if old:
                check(read(os.path.join(d, "report.txt")) == OLD, f"{what}: the old report was changed")
            else:
                check(not os.path.exists(os.path.join(d, "report.txt")), f"{what}: a report file was left")
            check(leftovers(d, "report.txt") == [], f"{what}: a temporary file was left")


def expected_report(d):
    """partune's fixed report of halfsib4.dat, from a run to a plain name."""
    put(d, "halfsib4.dat", HALFSIB)
    r = run("partune", b"halfsib4.dat\nplain.txt\n" + FIXED_ANSWERS, d)
    check(r.returncode == 0, f"plain run: exit status {r.returncode}")
    return read(os.path.join(d, "plain.txt"))


@file_case
def symlink_report():
    d = fresh()
    want = expected_report(d)
    os.mkdir(os.path.join(d, "real"))
    put(d, "real/report.txt", OLD)
    os.symlink("real/report.txt", os.path.join(d, "report.lnk"))
    os.symlink("real/new.txt", os.path.join(d, "dangling.lnk"))
    for link, target in [("report.lnk", "real/report.txt"), ("dangling.lnk", "real/new.txt")]:
        r = run("partune", b"halfsib4.dat\n" + link.encode() + b"\n" + FIXED_ANSWERS, d)
        check(r.returncode == 0, f"{link}: exit status {r.returncode}")
        path = os.path.join(d, link)
        check(os.path.islink(path) and os.readlink(path) == target, f"{link}: the link was not kept")
        check(read(os.path.join(d, target)) == want, f"{link}: the file it leads to is not the report")
    check(sorted(os.listdir(os.path.join(d, "real"))) == ["new.txt", "report.txt"],
          f"files beside the targets: {os.listdir(os.path.join(d, 'real'))}")


@file_case
def permissions_kept():
    d = fresh()
    want = expected_report(d)
    for mode in [0o640, 0o600, 0o664]:
        put(d, "old.txt", OLD, mode)
        r = run("partune", b"halfsib4.dat\nold.txt\n" + FIXED_ANSWERS, d)
        check(r.returncode == 0, f"mode {mode:o}: exit status {r.returncode}")
        got = stat_mode(os.path.join(d, "old.txt"))
        check(got == mode, f"an old report of mode {mode:o} has mode {got:o} after the run")
        check(read(os.path.join(d, "old.txt")) == want, f"mode {mode:o}: not replaced by the report")
    # A new report gets the bits of any new file.
    for mask, mode in [(0o022, 0o644), (0o077, 0o600)]:
        name = f"new{mask:o}.txt"
        r = run("partune", b"halfsib4.dat\n" + name.encode() + b"\n" + FIXED_ANSWERS, d,
                preexec_fn=lambda m=mask: os.umask(m))
        got = stat_mode(os.path.join(d, name))
        check(r.returncode == 0 and got == mode, f"umask {mask:o}: a new report has mode {got:o}, expected {mode:o}")


def stat_mode(path):
    return os.stat(path).st_mode & 0o7777


@file_case
def endless_lines():
    # /dev/zero is one line that never ends, as input file and as answers,
    # under a 1 GB address-space limit. AddressSanitizer reserves far more
    # address space than that, so the sanitizer build runs without the limit.
    limit = lambda: resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))
    if SANITIZED:
        print("sanitizer build: no address-space limit (the normal build runs with it)")
        limit = None
    for name in ["partune", "covtune"]:
        for where, stdin, answers, source in [
            ("input file", None, b"/dev/zero\nr.txt\n.25\n2\n0.5\n", "input file '/dev/zero' (reading the title)"),
            ("answers", open("/dev/zero", "rb"), None, "console (standard input)"),
        ]:
            d = fresh()
            started = time.time()
            kw = {"stdin": stdin} if stdin else {}
            r = run(name, answers, d, preexec_fn=limit, **kw)
            took = time.time() - started
            what = f"{name}, /dev/zero as {where}"
            check(r.returncode == 1, f"{what}: exit status {r.returncode}, expected 1")
            check(took < 10, f"{what}: took {took:.1f} s")
            want = f"{name}: {source}: line 1 is longer than 16 MiB"
            check(want.encode() in r.stderr, f"{what}: diagnostic missing: {r.stderr[-300:]!r}")
            check(os.listdir(d) == [], f"{what}: files left: {os.listdir(d)}")


@file_case
def longest_lines():
    # Lines of the longest length are read whole: a title, a file name with
    # its trailing blanks and a number token of 16 MiB each, and the run
    # stays below 64 MiB of memory. The files are written in pieces and the
    # program started by fork, so that the largest resident size of the
    # children is the program's own, not this script's (not measured under
    # the sanitizers, whose shadow memory counts too).
    longest = 16 << 20
    d = fresh()
    with open(os.path.join(d, "big.dat"), "wb") as f:
        f.write(b"T" * longest + b"\n2\n1.")
        f.write(b"0" * (longest - 3))
        f.write(b"1\n0.5 2\n10\n1 12\n")
    with open(os.path.join(d, "answers"), "wb") as f:
        f.write(b"big.dat" + b" " * (longest - 7) + b"\nr.txt\n")
        f.write(b" " * (longest - 4) + b".25\n2\n0.5\n")
    with open(os.path.join(d, "answers"), "rb") as answers:
        r = subprocess.run(command("partune"), stdin=answers, cwd=d, capture_output=True, timeout=120,
                           preexec_fn=lambda: None)
    check(r.returncode == 0, f"exit status {r.returncode}: {r.stderr[-300:]!r}")
    check(os.path.exists(os.path.join(d, "r.txt")), "no report")
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss  # KiB
    print(f"largest resident size: {peak} KiB")
    check(SANITIZED or peak < 64 * 1024, f"largest resident size {peak} KiB, above 64 MiB")


@file_case
def long_names():
    # Names of 200 characters, for both files of both programs.
    cases = [("partune", HALFSIB, FIXED_ANSWERS),
             ("covtune", open(os.path.join(ROOT, "examples", "covtune-gro.dat"), "rb").read(), b"0.1\n")]
    for name, data, answers in cases:
        d = fresh()
        put(d, "short.dat", data)
        r = run(name, b"short.dat\nshort.out\n" + answers, d)
        check(r.returncode == 0, f"{name}, short names: exit status {r.returncode}")
        long_in = "i" * 196 + ".dat"
        long_out = "o" * 196 + ".out"
        put(d, long_in, data)
        r = run(name, (long_in + "\n" + long_out + "   \n").encode() + answers, d)
        check(r.returncode == 0, f"{name}, 200-character names: exit status {r.returncode}: {r.stderr[-300:]!r}")
        check(os.path.exists(os.path.join(d, long_out)) and
              read(os.path.join(d, long_out)) == read(os.path.join(d, "short.out")),
              f"{name}: the report under a 200-character name differs")
    # A NUL byte would cut the name short at the system's calls.
    d = fresh()
    put(d, "in", HALFSIB)
    r = run("partune", b"in\x00.dat\nr.txt\n" + FIXED_ANSWERS, d)
    check(r.returncode == 1, f"NUL in a name: exit status {r.returncode}")
    check(b"partune: input file 'in\\x00.dat' cannot be opened: the name holds a NUL byte" in r.stderr,
          f"NUL in a name: diagnostic missing: {r.stderr!r}")


@file_case
def closed_streams_at_start():
    # A stream closed at the start is the null device: no file opened later
    # takes its number, so no diagnostic lands in a report.
    # bad.dat ends the run with a diagnostic once both files are open.
    for redirect in [">&- 2>&-", "<&-", "<&- >&- 2>&-"]:
        d = fresh()
        put(d, "keep.out", OLD)
        put(d, "bad.dat", b"Title\nthree\n")
        script = f'printf "bad.dat\\nkeep.out\\n0.1\\n" | ("$1" {redirect}); echo $?'
        r = subprocess.run(["bash", "-c", script, "bash", program("covtune")], cwd=d, capture_output=True, timeout=60)
        check(r.stdout.strip().endswith(b"1"), f"{redirect}: exit status {r.stdout!r}, expected 1")
        check(read(os.path.join(d, "keep.out")) == OLD, f"{redirect}: the old report was changed")
        check(sorted(os.listdir(d)) == ["bad.dat", "keep.out"], f"{redirect}: files: {os.listdir(d)}")


@file_case
def closed_pipe():
    # Standard output a pipe whose reader has gone: an output error.
    d = fresh()
    put(d, "halfsib4.dat", HALFSIB)
    put(d, "report.txt", OLD)
    rd, wr = os.pipe()
    os.close(rd)
    r = run("partune", b"halfsib4.dat\nreport.txt\n" + FIXED_ANSWERS, d, stdout=wr)
    os.close(wr)
    check(r.returncode == 1, f"reader gone at the start: exit status {r.returncode}")
    check(b"partune: console (standard output): write failed: Broken pipe" in r.stderr,
          f"reader gone at the start: diagnostic missing: {r.stderr!r}")
    check(read(os.path.join(d, "report.txt")) == OLD, "reader gone at the start: the old report was changed")
    # The reader goes after the file names: the report is being made, and
    # the next console write fails.
    rd, wr = os.pipe()
    p = subprocess.Popen(command("partune"), cwd=d, stdin=subprocess.PIPE, stdout=wr, stderr=subprocess.PIPE)
    os.close(wr)
    p.stdin.write(b"halfsib4.dat\nreport.txt\n")
    p.stdin.flush()
    seen = b""
    while b"cr?" not in seen:
        chunk = os.read(rd, 4096)
        if not chunk:
            break
        seen += chunk
    os.close(rd)
    p.stdin.write(FIXED_ANSWERS)
    p.stdin.close()
    err = p.stderr.read()
    status = p.wait(timeout=60)
    check(status == 1, f"reader gone in the dialog: exit status {status}")
    check(b"console (standard output): write failed: Broken pipe" in err, f"reader gone in the dialog: {err!r}")
    check(read(os.path.join(d, "report.txt")) == OLD, "reader gone in the dialog: the old report was changed")
    check(leftovers(d, "report.txt") == [], "reader gone in the dialog: a temporary file was left")


def pausing(mark, at, seconds, refuse_unnamed=False):
    """The environment of a run that waits in its report's line `at`; with
    `refuse_unnamed`, one whose temporary files are named, as on a file
    system that makes no file without a name."""
    env = dict(os.environ, LD_PRELOAD=PAUSE_LIBRARY, PAUSE_AT=str(at), PAUSE_MARK=mark, PAUSE_SECONDS=str(seconds))
    if refuse_unnamed:
        env["REFUSE_UNNAMED"] = "1"
    env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0").lstrip(":")
    return env


def wait_for(path, p, seconds=100):
    deadline = time.time() + seconds
    while not os.path.exists(path) and p.poll() is None and time.time() < deadline:
        time.sleep(0.02)
    return os.path.exists(path)


def paused_run(argv, d, env, mark, answers, never, no_dump=False):
    """A run of argv in d, its answers on standard input, held by the pause
    that `env` sets (pausing()) once it has made `mark`; None, with `never`
    counted as a failure, where it ended or timed out first."""
    p = subprocess.Popen(argv, cwd=d, env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, preexec_fn=no_core if no_dump else None)
    p.stdin.write(answers)
    p.stdin.close()
    if wait_for(mark, p):
        return p
    p.kill()
    p.wait()
    check(False, never)
    return None


@file_case
def two_runs_at_once():
    # Two runs replace the same report: the first waits in line 110 of its
    # 115, most of its report out of its buffer, while the second writes a
    # whole report with another factor. The report ends as one of the two
    # whole reports, never a mix.
    d = fresh()
    put(d, "thirty.dat", THIRTY)
    put(d, "thirty.out", OLD)
    other = second_report(d)
    mark = os.path.join(d, "mark")
    first = subprocess.Popen(command("covtune"), cwd=d, env=pausing(mark, 110, 2), stdin=subprocess.PIPE,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    first.stdin.write(b"thirty.dat\nthirty.out\n0.1\n")
    first.stdin.close()
    check(wait_for(mark, first), "the first run never reached its 110th line")
    second = run("covtune", b"thirty.dat\nthirty.out\n-1000\n", d)
    check(second.returncode == 0, "the second run failed")
    check(first.wait(timeout=120) == 0, "the first run failed")
    check(read(os.path.join(d, "thirty.out")) in [THIRTY_REPORT, other], "the report is not one whole report")
    check(leftovers(d, "thirty.out") == [], "a temporary file was left")


def second_report(d):
    r = run("covtune", b"thirty.dat\nsecond.out\n-1000\n", d)
    check(r.returncode == 0, "the second report alone failed")
    return read(os.path.join(d, "second.out"))


@file_case
def written_in_place():
    # Names that no temporary file can stand in for are written as they are:
    # the null device, a named pipe, /dev/stdout (a pipe here), and a file in
    # a folder where no new file can be made (run as nobody when root, who
    # may make files anywhere).
    d = fresh()
    want = expected_report(d)
    r = run("partune", b"halfsib4.dat\n/dev/null\n" + FIXED_ANSWERS, d)
    check(r.returncode == 0, f"/dev/null: exit status {r.returncode}")
    # The reading end is open before the run starts: a reader that came
    # only after the run had closed its end would wait for ever. The report
    # is far smaller than a pipe's buffer, so the run never waits on it.
    os.mkfifo(os.path.join(d, "pipe"))
    reader = os.open(os.path.join(d, "pipe"), os.O_RDONLY | os.O_NONBLOCK)
    r = run("partune", b"halfsib4.dat\npipe\n" + FIXED_ANSWERS, d)
    check(r.returncode == 0, f"named pipe: exit status {r.returncode}")
    came = b""
    while True:
        try:
            chunk = os.read(reader, 65536)
        except BlockingIOError:
            break
        if not chunk:
            break
        came += chunk
    os.close(reader)
    check(came == want, "named pipe: the report did not come through")
    r = run("partune", b"halfsib4.dat\n/dev/stdout\n" + FIXED_ANSWERS, d)
    check(r.returncode == 0, f"/dev/stdout: exit status {r.returncode}: {r.stderr!r}")
    check(want in r.stdout, "/dev/stdout: the report did not come through")
    check(sorted(os.listdir(d)) == ["halfsib4.dat", "pipe", "plain.txt"], f"/dev/stdout: files {os.listdir(d)}")

    locked = os.path.join(d, "locked")
    os.mkdir(locked)
    put(locked, "report.txt", OLD + OLD, 0o666)
    put(locked, "halfsib4.dat", HALFSIB, 0o644)
    os.chmod(locked, 0o555)
    os.chmod(d, 0o755)
    as_user = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] if os.geteuid() == 0 else []
    r = subprocess.run(as_user + command_for_anyone("partune"), input=b"halfsib4.dat\nreport.txt\n" + FIXED_ANSWERS,
                       cwd=locked, capture_output=True, timeout=120)
    check(r.returncode == 0, f"folder without new files: exit status {r.returncode}: {r.stderr!r}")
    check(read(os.path.join(locked, "report.txt")) == want, "folder without new files: the report is not whole")
    os.chmod(locked, 0o755)


@file_case
def signal_while_temporary_is_made():
    # The preloaded library pauses in the first fchmod, which the run makes
    # on its new temporary file: a signal there waits until the file is
    # registered, and then removes it. Files without a name are refused, so
    # that the temporary file is one with a name.
    for sig in [signal.SIGTERM, signal.SIGINT, signal.SIGQUIT]:
        label = signal.Signals(sig).name
        d = fresh()
        put(d, "halfsib4.dat", HALFSIB)
        put(d, "report.txt", OLD)
        mark = os.path.join(d, "mark")
        p = paused_run(command("partune"), d, pausing(mark, "fchmod", 2, refuse_unnamed=True), mark,
                       b"halfsib4.dat\nreport.txt\n" + FIXED_ANSWERS, f"{label}: the run never made its temporary file",
                       no_dump=True)
        if p is None:
            continue
        check(len(leftovers(d, "report.txt")) == 1, f"{label}: no temporary file in the pause")
        p.send_signal(sig)
        status = p.wait(timeout=60)
        check(status == -sig, f"{label}: ended with {status}, expected the signal")
        check(read(os.path.join(d, "report.txt")) == OLD, f"{label}: the old report was changed")
        check(leftovers(d, "report.txt") == [], f"{label}: temporary files left: {leftovers(d, 'report.txt')}")


def dialog_shown(stdout):
    """How far the dialog went: the questions shown."""
    return [q for q in [b"Name of input file", b"Name of output file", b"cr?", b"Required value"] if q in stdout]


# (label, program, command line, answers after the input name, files made
# first, the diagnostic). Every case is refused with exit 1 before any
# question after the file names; no report or export is written.
NAMED_ALIKE = [
    ("export ./new.out, report new.out", "covtune", ["--export", "./new.out"], "new.out", {},
     "covtune: export file './new.out' is the report file"),
    ("export new.out, report ./new.out", "covtune", ["--export", "new.out"], "./new.out", {},
     "covtune: export file 'new.out' is the report file"),
    ("export by its absolute name", "covtune", ["--export", "{d}/new.out"], "new.out", {},
     "covtune: export file '{d}/new.out' is the report file"),
    ("report by its absolute name", "covtune", ["--export", "new.out"], "{d}/new.out", {},
     "covtune: export file 'new.out' is the report file"),
    ("export a link that leads to the report's new name", "covtune", ["--export", "link.csv"], "new.out",
     {"link.csv": "new.out"}, "covtune: export file 'link.csv' is the report file"),
    ("an old report by two names", "covtune", ["--export", "sub/../old.out"], "old.out", {},
     "covtune: export file 'sub/../old.out' is the report file"),
    ("export into the input by a link", "covtune", ["--export", "in.lnk"], "new.out", {"in.lnk": "in.dat"},
     "covtune: export file 'in.lnk' is the input file"),
]


@file_case
def outputs_named_alike():
    gro = open(os.path.join(ROOT, "examples", "covtune-gro.dat"), "rb").read()
    for label, name, args, report, links, want in NAMED_ALIKE:
        d = fresh()
        os.mkdir(os.path.join(d, "sub"))
        put(d, "in.dat", gro)
        put(d, "old.out", OLD)
        for link, to in links.items():
            os.symlink(to, os.path.join(d, link))
        before = sorted(os.listdir(d))
        args = [a.replace("{d}", d) for a in args]
        r = subprocess.run(command(name) + args, input=f"in.dat\n{report.replace('{d}', d)}\n0.1\n".encode(), cwd=d,
                           capture_output=True, timeout=120)
        check(r.returncode == 1, f"{label}: exit status {r.returncode}, expected 1")
        check(want.replace("{d}", d).encode() in r.stderr, f"{label}: diagnostic missing: {r.stderr!r}")
        check(dialog_shown(r.stdout) == [b"Name of input file", b"Name of output file"],
              f"{label}: the dialog went on: {dialog_shown(r.stdout)}")
        check(sorted(os.listdir(d)) == before, f"{label}: files {sorted(os.listdir(d))}, before {before}")
        check(read(os.path.join(d, "old.out")) == OLD, f"{label}: the old report was changed")
    # Two exports of partune into one file by two spellings: refused before
    # the first question.
    d = fresh()
    put(d, "halfsib4.dat", HALFSIB)
    r = run_args("partune", ["--export", "g.csv", "--export-phenotypic", "./g.csv"],
                 b"halfsib4.dat\nr.txt\n" + FIXED_ANSWERS, d)
    check(r.returncode == 1, f"two exports in one file: exit status {r.returncode}")
    check(b"partune: export file './g.csv' is the export file 'g.csv'" in r.stderr,
          f"two exports in one file: diagnostic missing: {r.stderr!r}")
    check(dialog_shown(r.stdout) == [], f"two exports in one file: questions asked: {dialog_shown(r.stdout)}")
    check(sorted(os.listdir(d)) == ["halfsib4.dat"], f"two exports in one file: files {os.listdir(d)}")
    # The report (or an export) named as the answers file that standard
    # input reads: refused, and the answers kept.
    for label, args, report in [("report /dev/stdin", [], "/dev/stdin"), ("report by the answers' name", [], "answers"),
                                ("export /dev/fd/0", ["--export", "/dev/fd/0"], "r.txt")]:
        d = fresh()
        put(d, "halfsib4.dat", HALFSIB)
        answers = put(d, "answers", f"halfsib4.dat\n{report}\n".encode() + FIXED_ANSWERS)
        with open(answers, "rb") as stdin:
            r = subprocess.run(command("partune") + args, stdin=stdin, cwd=d, capture_output=True, timeout=120)
        role = "export file" if args else "report file"
        subject = args[1] if args else report
        check(r.returncode == 1, f"{label}: exit status {r.returncode}")
        check(f"partune: {role} '{subject}' is the standard input".encode() in r.stderr,
              f"{label}: diagnostic missing: {r.stderr!r}")
        check(read(answers) == f"halfsib4.dat\n{report}\n".encode() + FIXED_ANSWERS, f"{label}: the answers were changed")


def run_args(name, args, answers, cwd, timeout=120, **kw):
    kw.setdefault("stdout", subprocess.PIPE)
    kw.setdefault("stderr", subprocess.PIPE)
    return subprocess.run(command(name) + args, input=answers, cwd=cwd, timeout=timeout, **kw)


@file_case
def standard_streams_as_outputs():
    # A report or export named as the process's own standard output or
    # error is written through that stream where it stands: after what a
    # log opened for appending held, never over it.
    d = fresh()
    want = expected_report(d)
    log_before = b"an earlier line of the log\n" * 1000
    for label, args, report, stream in [
        ("report /dev/stdout, appended", [], "/dev/stdout", "stdout"),
        ("report /dev/fd/1, appended", [], "/dev/fd/1", "stdout"),
        ("report /proc/self/fd/1, appended", [], "/proc/self/fd/1", "stdout"),
        ("report /dev/stderr, appended", [], "/dev/stderr", "stderr"),
        ("export /dev/stdout, appended", ["--export", "/dev/stdout"], "r.txt", "stdout"),
    ]:
        log = put(d, "run.log", log_before)
        with open(log, "ab") as appended:
            kw = {stream: appended}
            r = run_args("partune", args, f"halfsib4.dat\n{report}\n".encode() + FIXED_ANSWERS, d, **kw)
        check(r.returncode == 0, f"{label}: exit status {r.returncode}: {r.stderr if stream == 'stdout' else r.stdout!r}")
        got = read(log)
        check(got.startswith(log_before), f"{label}: the log's earlier lines were lost ({len(got)} bytes)")
        body = want if not args else read_csv_rows(got)
        check(body and body in got[len(log_before):], f"{label}: the report did not come after the log's lines")
        if stream == "stderr":
            check(got.endswith(want + b"Program Completed\nPress Enter to Continue.\n"),
                  f"{label}: the report does not stand before the closing lines")
        for f in ["r.txt"]:
            if os.path.exists(os.path.join(d, f)):
                os.remove(os.path.join(d, f))
    # /dev/fd/1 with standard output a pipe, as /dev/stdout.
    for name in ["/dev/fd/1", "/dev/stdout", "/proc/self/fd/1"]:
        r = run("partune", f"halfsib4.dat\n{name}\n".encode() + FIXED_ANSWERS, d)
        check(r.returncode == 0 and want in r.stdout, f"{name} to a pipe: exit status {r.returncode}: {r.stderr!r}")


def read_csv_rows(got):
    """The CSV lines at the end of a log: partune's 4 x 4 export."""
    lines = got.split(b"\n")
    rows = [l for l in lines if l.count(b",") == 3]
    return b"\n".join(rows) + b"\n" if len(rows) == 4 else b""


@file_case
def long_report_names():
    # Names of 245 to 255 bytes, up to the limit of the file system: the
    # report is still replaced whole, so an interrupt in the middle of
    # writing leaves the old one and no temporary file.
    for length in [245, 250, 255]:
        d = fresh()
        put(d, "thirty.dat", THIRTY)
        report = "r" * (length - 4) + ".out"
        put(d, report, OLD * 4)
        mark = os.path.join(d, "mark")
        p = paused_run(command("covtune"), d, pausing(mark, 60, 30), mark, f"thirty.dat\n{report}\n0.1\n".encode(),
                       f"{length} bytes: the run never reached its 60th report line")
        if p is None:
            continue
        p.send_signal(signal.SIGINT)
        p.wait(timeout=60)
        check(read(os.path.join(d, report)) == OLD * 4, f"{length} bytes: the old report was changed")
        check(sorted(os.listdir(d)) == sorted(["thirty.dat", report, "mark"]), f"{length} bytes: files {os.listdir(d)}")
        r = run("covtune", f"thirty.dat\n{report}\n0.1\n".encode(), d)
        check(r.returncode == 0 and read(os.path.join(d, report)) == THIRTY_REPORT,
              f"{length} bytes: not replaced by the report: {r.returncode} {r.stderr[-200:]!r}")
        check(sorted(os.listdir(d)) == sorted(["thirty.dat", report, "mark"]), f"{length} bytes: files {os.listdir(d)}")


def small_thirty():
    """thirty.dat with its VC-matrix times 2^-30: the bent matrix's shortest
    decimals are long, so its export (20,484 bytes) outgrows the report
    (18,693 bytes)."""
    lines = THIRTY.decode().splitlines()
    scaled = [" ".join(repr(float(v) * 2.0 ** -30) for v in line.split()) for line in lines[2:32]]
    return ("\n".join(lines[:2] + scaled + lines[32:]) + "\n").encode(), repr(0.1 * 2.0 ** -30)


@file_case
def failing_export_keeps_all():
    # A run whose last file fails keeps every old file as it was: nothing is
    # renamed before every file is ready, and what is written in place is
    # written only then. Old report and exports before each run.
    small, value = small_thirty()
    d = fresh()
    put(d, "in.dat", small)
    r = run_args("covtune", ["--export", "g.csv"], b"in.dat\nreport.txt\n" + value.encode() + b"\n", d)
    export_size = os.path.getsize(os.path.join(d, "g.csv"))
    report_size = os.path.getsize(os.path.join(d, "report.txt"))
    check(r.returncode == 0 and export_size > 19500 > report_size, "the export is not the larger file")
    gro = open(os.path.join(ROOT, "examples", "covtune-gro.dat"), "rb").read()
    # The file-size limit is met while the export is written, or only by
    # its last bytes, when they are flushed at the end.
    limits = [("while writing", 19500), ("at the flush", export_size - 2)]
    cases = [
        ("covtune, export /dev/full", "covtune", gro, b"0.1\n", ["--export", "/dev/full"], None,
         "covtune: export file '/dev/full': write failed: No space left on device"),
        ("partune, second export /dev/full", "partune", HALFSIB, FIXED_ANSWERS,
         ["--export", "g.csv", "--export-phenotypic", "/dev/full"], None,
         "partune: export file '/dev/full': write failed: No space left on device"),
    ] + [
        (f"covtune under ulimit -f, the export too large {when}", "covtune", small, value.encode() + b"\n",
         ["--export", "g.csv"], lambda size=size: resource.setrlimit(resource.RLIMIT_FSIZE, (size, size)),
         "covtune: export file 'g.csv': write failed: File too large") for when, size in limits
    ]
    for label, name, data, answers, args, preexec, want in cases:
        d = fresh()
        put(d, "in.dat", data)
        put(d, "report.txt", OLD)
        put(d, "g.csv", b"old export\n")
        r = run_args(name, args, b"in.dat\nreport.txt\n" + answers, d, preexec_fn=preexec)
        check(r.returncode == 1, f"{label}: exit status {r.returncode}, expected 1")
        check(want.encode() in r.stderr, f"{label}: diagnostic missing: {r.stderr!r}")
        check(read(os.path.join(d, "report.txt")) == OLD, f"{label}: the old report was changed")
        check(read(os.path.join(d, "g.csv")) == b"old export\n", f"{label}: the old export was changed")
        check(sorted(os.listdir(d)) == ["g.csv", "in.dat", "report.txt"], f"{label}: files {os.listdir(d)}")


def as_nobody():
    return ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] if os.geteuid() == 0 else []


@file_case
def in_place_all_or_nothing():
    # A report written in place (its folder takes no new file) is written
    # only when every other file is ready: an export that fails at the end
    # leaves the report as it was, not new bytes over old ones.
    d = fresh()
    locked = os.path.join(d, "locked")
    os.mkdir(locked)
    put(locked, "thirty.dat", THIRTY, 0o644)
    put(locked, "report.txt", OLD * 3, 0o666)
    os.chmod(locked, 0o555)
    os.chmod(d, 0o755)
    r = subprocess.run(as_nobody() + command_for_anyone("covtune") + ["--export", "/dev/full"], input=b"thirty.dat\nreport.txt\n0.1\n",
                       cwd=locked, capture_output=True, timeout=120)
    check(r.returncode == 1, f"exit status {r.returncode}: {r.stderr!r}")
    check(read(os.path.join(locked, "report.txt")) == OLD * 3, "the report written in place was changed")
    r = subprocess.run(as_nobody() + command_for_anyone("covtune"), input=b"thirty.dat\nreport.txt\n0.1\n",
                       cwd=locked, capture_output=True, timeout=120)
    check(r.returncode == 0 and read(os.path.join(locked, "report.txt")) == THIRTY_REPORT,
          f"without the export: not the report: {r.returncode} {r.stderr!r}")
    os.chmod(locked, 0o755)


@file_case
def out_of_memory():
    # A number of 4 MiB under a 12 MB address-space limit: the run says what
    # it was reading, ends with 1, and leaves no temporary file. (The
    # sanitizers reserve far more address space than that.)
    if SANITIZED:
        skip("the sanitizer build cannot run under an address-space limit of 12 MB")
    limit = lambda: resource.setrlimit(resource.RLIMIT_AS, (12000 * 1024, 12000 * 1024))
    d = fresh()
    put(d, "big.dat", b"T\n1\n1." + b"0" * (4 << 20) + b"1\n2\n")
    put(d, "r.out", OLD)
    r = run("covtune", b"big.dat\nr.out\n0.1\n", d, preexec_fn=limit)
    check(r.returncode == 1, f"exit status {r.returncode}, expected 1: {r.stderr[-300:]!r}")
    check(b"covtune: input file 'big.dat' (reading the Original VC-matrix): out of memory" in r.stderr,
          f"diagnostic missing: {r.stderr[-300:]!r}")
    check(read(os.path.join(d, "r.out")) == OLD, "the old report was changed")
    check(sorted(os.listdir(d)) == ["big.dat", "r.out"], f"files {os.listdir(d)}")
    # The same as an answer on the console.
    d = fresh()
    put(d, "in.dat", HALFSIB)
    r = run("partune", b"in.dat\nr.out\n" + b"0" * (4 << 20) + b".25\n2\n0.5\n", d, preexec_fn=limit)
    check(r.returncode == 1, f"answer: exit status {r.returncode}, expected 1: {r.stderr[-300:]!r}")
    check(b"partune: console (standard input): out of memory" in r.stderr, f"answer: diagnostic missing: {r.stderr[-300:]!r}")
    check(sorted(os.listdir(d)) == ["in.dat"], f"answer: files {os.listdir(d)}")


@file_case
def shared_folders():
    # Folders shared between users, as root runs the program as nobody.
    if os.geteuid() != 0 or shutil.which("setpriv") is None:
        skip("needs root and setpriv to run the program as another user")
    d = fresh()
    os.chmod(d, 0o755)
    want = expected_report(d)
    # Another user's world-writable report in a sticky folder: the rename
    # may not replace it, so it is written in place, whole.
    sticky = os.path.join(d, "sticky")
    os.mkdir(sticky)
    os.chmod(sticky, 0o1777)
    put(sticky, "halfsib4.dat", HALFSIB, 0o644)
    report = put(sticky, "report.txt", OLD, 0o666)
    os.chown(report, 1, 1)  # daemon's
    r = subprocess.run(as_nobody() + command_for_anyone("partune"), input=b"halfsib4.dat\nreport.txt\n" + FIXED_ANSWERS,
                       cwd=sticky, capture_output=True, timeout=120)
    check(r.returncode == 0, f"sticky folder: exit status {r.returncode}: {r.stderr!r}")
    check(read(report) == want, "sticky folder: the report is not the new one")
    check(os.stat(report).st_uid == 1, "sticky folder: the report changed its owner")
    check(leftovers(sticky, "report.txt") == [], "sticky folder: a temporary file was left")
    # A report of group 2000, mode 664, replaced by a member of that group:
    # the group and the mode are kept.
    shared = os.path.join(d, "shared")
    os.mkdir(shared)
    os.chown(shared, 0, 2000)
    os.chmod(shared, 0o775)
    put(shared, "halfsib4.dat", HALFSIB, 0o644)
    report = put(shared, "report.txt", OLD, 0o664)
    os.chown(report, 0, 2000)
    member = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--groups=2000"]
    r = subprocess.run(member + command_for_anyone("partune"), input=b"halfsib4.dat\nreport.txt\n" + FIXED_ANSWERS,
                       cwd=shared, capture_output=True, timeout=120)
    check(r.returncode == 0, f"group folder: exit status {r.returncode}: {r.stderr!r}")
    check(read(report) == want, "group folder: the report is not the new one")
    st = os.stat(report)
    check(st.st_gid == 2000 and stat_mode(report) == 0o664,
          f"group folder: group {st.st_gid}, mode {stat_mode(report):o}; expected 2000, 664")
    # A link in a sticky world-writable folder, made by daemon, to a file
    # nobody may write: with the kernel's link protection on, following it
    # is refused, as it would be for any program that writes through it.
    if read_text("/proc/sys/fs/protected_symlinks").strip() != "1":
        print("fs.protected_symlinks is not 1 here: the link case is left out")
        return
    target = put(d, "target.txt", OLD, 0o666)
    link = os.path.join(sticky, "link.txt")
    os.symlink(target, link)
    os.lchown(link, 1, 1)
    r = subprocess.run(as_nobody() + command_for_anyone("partune"), input=b"halfsib4.dat\nlink.txt\n" + FIXED_ANSWERS,
                       cwd=sticky, capture_output=True, timeout=120)
    check(r.returncode == 1, f"protected link: exit status {r.returncode}: {r.stderr!r}")
    check(b"partune: report file 'link.txt' cannot be opened: Permission denied" in r.stderr,
          f"protected link: diagnostic missing: {r.stderr!r}")
    check(read(target) == OLD, "protected link: the file it leads to was changed")
    check(dialog_shown(r.stdout) == [b"Name of input file", b"Name of output file"], "protected link: the dialog went on")


def read_text(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""



DAIRY = open(os.path.join(ROOT, "examples", "dairy.csv"), "rb").read()
DAIRY_RECORDS = open(os.path.join(ROOT, "tests", "e2e", "cases", "vcbend-dairy-weighted", "files", "dairy-records.csv"),
                     "rb").read()


def vcbend_files(d):
    """The folder of a vcbend case: the matrix, a reference, weights, an
    old result and an old summary, a subfolder, and a link that leads to a
    name not made yet."""
    put(d, "m.csv", DAIRY)
    put(d, "ref.csv", DAIRY)
    put(d, "w.csv", DAIRY_RECORDS)
    put(d, "old.csv", OLD)
    put(d, "old.json", OLD)
    os.mkdir(os.path.join(d, "sub"))
    os.symlink("x.csv", os.path.join(d, "sl"))


def contents(d):
    """Every file of the folder and its bytes (links as links)."""
    found = {}
    for root, dirs, files in os.walk(d):
        for f in dirs + files:
            path = os.path.join(root, f)
            rel = os.path.relpath(path, d)
            found[rel] = ("link", os.readlink(path)) if os.path.islink(path) else \
                ("folder",) if os.path.isdir(path) else read(path)
    return found


# (label, command line, standard input, standard output, the diagnostic):
# standard input and output are None (a pipe), or ("read", name), ("append",
# name) or ("read-write", name) of a file in the case's folder. Every case is
# refused with exit 1 before anything is written: every file as it was.
VCBEND_REFUSED = [
    ("a new summary named ./x.csv as the result", ["m.csv", "--summary", "x.csv", "-o", "./x.csv"], None, None,
     "vcbend: summary file 'x.csv' is the output file './x.csv'"),
    ("a new name through sub/..", ["m.csv", "-o", "x.csv", "--summary", "sub/../x.csv"], None, None,
     "vcbend: summary file 'sub/../x.csv' is the output file 'x.csv'"),
    ("a dangling link to the summary's new name", ["m.csv", "--summary", "x.csv", "-o", "sl"], None, None,
     "vcbend: summary file 'x.csv' is the output file 'sl'"),
    ("an old result by its absolute name", ["m.csv", "-o", "old.csv", "--summary", "{d}/old.csv"], None, None,
     "vcbend: summary file '{d}/old.csv' is the output file 'old.csv'"),
    ("- read from the file the summary names", ["-", "--summary", "m.csv", "-o", "r.csv"], ("read", "m.csv"), None,
     "vcbend: summary file 'm.csv' is the input file '-' (standard input)"),
    ("- read from the file the result names", ["-", "-o", "./m.csv"], ("read", "m.csv"), None,
     "vcbend: output file './m.csv' is the input file '-' (standard input)"),
    ("summary /dev/stdin", ["m.csv", "-o", "r.csv", "--summary", "/dev/stdin"], ("read", "m.csv"), None,
     "vcbend: summary file '/dev/stdin' is the input file 'm.csv'"),
    ("summary /dev/fd/0", ["-", "-o", "r.csv", "--summary", "/dev/fd/0"], ("read", "m.csv"), None,
     "vcbend: summary file '/dev/fd/0' is the input file '-' (standard input)"),
    ("summary /proc/self/fd/0", ["-", "-o", "r.csv", "--summary", "/proc/self/fd/0"], ("read", "m.csv"), None,
     "vcbend: summary file '/proc/self/fd/0' is the input file '-' (standard input)"),
    ("result /dev/fd/0", ["m.csv", "-o", "/dev/fd/0"], ("read", "m.csv"), None,
     "vcbend: output file '/dev/fd/0' is the input file 'm.csv'"),
    ("standard output appended to the input", ["m.csv"], None, ("append", "m.csv"),
     "vcbend: output file '-' (standard output) is the input file 'm.csv'"),
    ("standard output the input, read and written", ["m.csv"], None, ("read-write", "m.csv"),
     "vcbend: output file '-' (standard output) is the input file 'm.csv'"),
    ("standard output the reference", ["m.csv", "--method", "reference", "--reference", "ref.csv"], None, ("append", "ref.csv"),
     "vcbend: output file '-' (standard output) is the reference file 'ref.csv'"),
    ("summary the reference by a link", ["m.csv", "--method", "reference", "--reference", "ref.csv", "-o", "r.csv", "--summary", "sub/../ref.csv"],
     None, None, "vcbend: summary file 'sub/../ref.csv' is the reference file 'ref.csv'"),
    ("result the weights", ["m.csv", "--method", "weighted", "--weights", "w.csv", "-o", "./w.csv"], None, None,
     "vcbend: output file './w.csv' is the weights file 'w.csv'"),
    ("summary the file behind standard output", ["m.csv", "--summary", "old.csv"], None, ("append", "old.csv"),
     "vcbend: summary file 'old.csv' is the standard output, where the result goes"),
    ("summary /dev/stdout beside the result", ["m.csv", "--summary", "/dev/stdout"], None, None,
     "vcbend: summary file '/dev/stdout' is the standard output, where the result goes"),
    ("summary /proc/self/fd/1 beside the result", ["m.csv", "--summary", "/proc/self/fd/1"], None, None,
     "vcbend: summary file '/proc/self/fd/1' is the standard output, where the result goes"),
    ("result /dev/stdout, summary -", ["m.csv", "-o", "/dev/stdout", "--summary", "-"], None, None,
     "vcbend: summary file '-' (standard output) is the standard output, where the result goes"),
    ("an empty summary name", ["m.csv", "--summary", ""], None, None,
     "vcbend: an empty summary file name; see 'vcbend --help'"),
    ("an empty result name", ["m.csv", "-o", ""], None, None, "vcbend: an empty output file name; see 'vcbend --help'"),
]


def redirected(d, how):
    if how is None:
        return subprocess.PIPE
    kind, name = how
    flags = {"read": os.O_RDONLY, "append": os.O_WRONLY | os.O_APPEND, "read-write": os.O_RDWR}[kind]
    return os.open(os.path.join(d, name), flags)


@file_case
def vcbend_outputs_by_identity():
    for label, args, stdin, stdout, want in VCBEND_REFUSED:
        d = fresh()
        vcbend_files(d)
        before = contents(d)
        args = [a.replace("{d}", d) for a in args]
        fin, fout = redirected(d, stdin), redirected(d, stdout)
        r = subprocess.run(command("vcbend") + args, stdin=fin, stdout=fout, stderr=subprocess.PIPE, cwd=d,
                           timeout=120, input=None)
        for fd in [fin, fout]:
            if fd != subprocess.PIPE:
                os.close(fd)
        check(r.returncode == 1, f"{label}: exit status {r.returncode}, expected 1: {r.stderr!r}")
        check(r.stderr.decode(errors="replace").rstrip("\n") == want.replace("{d}", d),
              f"{label}: diagnostic {r.stderr!r}, expected {want!r}")
        check(contents(d) == before, f"{label}: the files changed: {sorted(contents(d))}")
        check(not r.stdout, f"{label}: written to standard output: {(r.stdout or b'')[:80]!r}")
    # Names alike that are other files, and shareable devices, are no clash.
    d = fresh()
    vcbend_files(d)
    for label, args in [("a longer name", ["m.csv", "-o", "m.csv.bent", "--summary", "m.csv.json"]),
                        ("both to the null device", ["m.csv", "-o", "/dev/null", "--summary", "/dev/null"]),
                        ("the summary to the error stream", ["m.csv", "-o", "r.csv", "--summary", "/dev/stderr"])]:
        r = run_args("vcbend", args, b"", d)
        check(r.returncode == 0, f"{label}: exit status {r.returncode}: {r.stderr!r}")
    check(read(os.path.join(d, "m.csv")) == DAIRY, "a longer name: the input was changed")
    check(json.loads(read(os.path.join(d, "m.csv.json")))["n"] == 6, "a longer name: no summary")


@file_case
def vcbend_early_ends_keep_files():
    # A run that fails (status 1 or 2) leaves a previous run's result and
    # summary as they were, and makes no new file.
    for label, data, args, status in [
        # No variance above 0: no default required value on the covariance scale.
        ("cannot be computed (status 2)", b"0,0.5\n0.5,0\n", ["--on", "covariance"], 2),
        ("a bad field (status 1)", DAIRY.replace(b"484", b"4x4", 1), [], 1),
    ]:
        d = fresh()
        put(d, "in.csv", data)
        put(d, "r.csv", OLD)
        put(d, "s.json", OLD)
        r = run_args("vcbend", ["in.csv", "-o", "r.csv", "--summary", "s.json"] + args, b"", d)
        check(r.returncode == status, f"{label}: exit status {r.returncode}, expected {status}: {r.stderr!r}")
        check(read(os.path.join(d, "r.csv")) == OLD and read(os.path.join(d, "s.json")) == OLD,
              f"{label}: an old file was changed")
        check(sorted(os.listdir(d)) == ["in.csv", "r.csv", "s.json"], f"{label}: files {os.listdir(d)}")
        r = run_args("vcbend", ["in.csv", "-o", "new.csv", "--summary", "new.json"] + args, b"", d)
        check(r.returncode == status and sorted(os.listdir(d)) == ["in.csv", "r.csv", "s.json"],
              f"{label}, new names: status {r.returncode}, files {os.listdir(d)}")


def plain_outputs(d):
    """What each program writes to plain files: vcbend's result and
    summary, covtune's report, partune's export."""
    put(d, "m.csv", DAIRY)
    put(d, "halfsib4.dat", HALFSIB)
    put(d, "gro.dat", open(os.path.join(ROOT, "examples", "covtune-gro.dat"), "rb").read())
    r1 = run_args("vcbend", ["m.csv", "-o", "plain.csv", "--summary", "plain.json"], b"", d)
    r2 = run("covtune", b"gro.dat\nplain.out\n0.1\n", d)
    r3 = run_args("partune", ["--export", "plain-g.csv"], b"halfsib4.dat\nplain.txt\n" + FIXED_ANSWERS, d)
    check(r1.returncode == r2.returncode == r3.returncode == 0, "the plain runs failed")
    return {k: read(os.path.join(d, k)) for k in ["plain.csv", "plain.json", "plain.out", "plain-g.csv"]}


@file_case
def outputs_to_pipes():
    # An output that is a named pipe nobody reads yet: the run waits for
    # its reader, who comes a second later and gets every byte.
    d = fresh()
    want = plain_outputs(d)
    for label, args, answers, expected in [
        ("vcbend result", ["m.csv", "-o", "pipe"], b"", "plain.csv"),
        ("vcbend summary", ["m.csv", "-o", "r.csv", "--summary", "pipe"], b"", "plain.json"),
        ("covtune report", [], b"gro.dat\npipe\n0.1\n", "plain.out"),
        ("partune export", ["--export", "pipe"], b"halfsib4.dat\nr.txt\n" + FIXED_ANSWERS, "plain-g.csv"),
    ]:
        fifo = os.path.join(d, "pipe")
        os.mkfifo(fifo)
        name = label.split()[0]
        p = subprocess.Popen(command(name) + args, cwd=d, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
        p.stdin.write(answers)
        p.stdin.close()
        time.sleep(1)
        check(p.poll() is None, f"{label}: the run ended ({p.returncode}) before its reader came")
        came = {}

        def reader():
            with open(fifo, "rb") as f:
                came["bytes"] = f.read()
        t = threading.Thread(target=reader)
        t.start()
        status = p.wait(timeout=60)
        t.join(10)
        if t.is_alive():
            # No writer came to the reader: its open is let go by one that
            # writes nothing.
            os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
            t.join(10)
        came = came.get("bytes", b"")
        err = p.stderr.read()
        check(status == 0, f"{label}: exit status {status}: {err!r}")
        check(came == want[expected], f"{label}: the reader got {len(came)} bytes, expected {len(want[expected])}")
        os.remove(fifo)


@file_case
def closed_standard_output():
    # A result, report or export meant for a standard stream that is
    # closed is an output error before anything is written: the null device
    # that stands in for the stream is no reader.
    close_stdout = lambda: os.close(1)
    close_stderr = lambda: os.close(2)
    for label, name, args, answers, closing, files, want in [
        ("vcbend, the result to standard output", "vcbend", ["m.csv"], b"", close_stdout, [],
         "vcbend: output file '-' (standard output) cannot be written: the standard output is closed"),
        ("vcbend, the result to /dev/stdout", "vcbend", ["m.csv", "-o", "/dev/stdout", "--summary", "s.json"], b"",
         close_stdout, [], "vcbend: output file '/dev/stdout' cannot be written: the standard output is closed"),
        ("vcbend, the summary to /dev/fd/1", "vcbend", ["m.csv", "-o", "r.csv", "--summary", "/dev/fd/1"], b"",
         close_stdout, [], "vcbend: summary file '/dev/fd/1' cannot be written: the standard output is closed"),
        ("covtune, the report to /dev/stdout", "covtune", [], b"gro.dat\n/dev/stdout\n0.1\n", close_stdout, [],
         "covtune: report file '/dev/stdout' cannot be written: the standard output is closed"),
        ("partune, an export to /proc/self/fd/1", "partune", ["--export", "/proc/self/fd/1"],
         b"halfsib4.dat\nr.txt\n" + FIXED_ANSWERS, close_stdout, [],
         "partune: export file '/proc/self/fd/1' cannot be written: the standard output is closed"),
        ("covtune, an export to /dev/stderr", "covtune", ["--export", "/dev/stderr"], b"gro.dat\nr.out\n0.1\n",
         close_stderr, [], None),
    ]:
        d = fresh()
        put(d, "m.csv", DAIRY)
        put(d, "halfsib4.dat", HALFSIB)
        put(d, "gro.dat", open(os.path.join(ROOT, "examples", "covtune-gro.dat"), "rb").read())
        before = sorted(os.listdir(d))
        kw = {"stdout": None} if closing is close_stdout else {"stderr": None}
        r = run_args(name, args, answers, d, preexec_fn=closing, **kw)
        check(r.returncode == 1, f"{label}: exit status {r.returncode}, expected 1")
        if want is not None:
            check(want.encode() in r.stderr, f"{label}: diagnostic missing: {r.stderr!r}")
        check(sorted(os.listdir(d)) == before, f"{label}: files {sorted(os.listdir(d))}")


@file_case
def json_names_any_bytes():
    # Trait names in Latin-1 (a Western European spreadsheet) and in UTF-8:
    # the CSV keeps their bytes, the JSON summary is valid UTF-8 and names
    # them as the characters they are.
    matrix = b",N1,N2,N3\nN1,1,0.9,0.9\nN2,0.9,1,-0.9\nN3,0.9,-0.9,1\n"
    for label, names, decoded in [
        ("Latin-1", [b"\xd6sterreich", b"Espa\xf1a", b"caf\xe9"], ["Österreich", "España", "café"]),
        ("UTF-8", ["Österreich".encode(), "España".encode(), "日本".encode()], ["Österreich", "España", "日本"]),
        ("UTF-8 cut short, a stray continuation byte", [b"\xc3", b"a\x80b", b"ok"], ["Ã", "a\x80b", "ok"]),
    ]:
        d = fresh()
        data = matrix
        for k, n in enumerate(names, 1):
            data = data.replace(f"N{k}".encode(), n)
        put(d, "m.csv", data)
        r = run_args("vcbend", ["m.csv", "-o", "r.csv", "--summary", "s.json"], b"", d)
        check(r.returncode == 0, f"{label}: exit status {r.returncode}: {r.stderr!r}")
        raw = read(os.path.join(d, "s.json"))
        try:
            summary = json.loads(raw.decode("utf-8"))
        except (UnicodeDecodeError, ValueError) as e:
            check(False, f"{label}: the summary is not UTF-8 JSON ({e}): {raw!r}")
            continue
        named = [summary["largest_variance_change"]["trait"]] + summary["largest_correlation_change"]["traits"]
        check(set(named) <= set(decoded), f"{label}: the summary names {named}, expected some of {decoded}")
        check(read(os.path.join(d, "r.csv")).split(b"\n")[0] == b"," + b",".join(names),
              f"{label}: the result's header is not the names' bytes")


def set_of(name, d):
    """A run of `name` that writes a set of two or more files in `d`, the
    names of its files, and its arguments and answers."""
    if name == "vcbend":
        return ["r.csv", "s.json"], ["m.csv", "-o", "r.csv", "--summary", "s.json"], b""
    if name == "covtune":
        return ["r.out", "g.csv"], ["--export", "g.csv"], b"gro.dat\nr.out\n0.1\n"
    return ["r.txt", "g.csv", "p.csv"], ["--export", "g.csv", "--export-phenotypic", "p.csv"], \
        b"halfsib4.dat\nr.txt\n" + FIXED_ANSWERS


@file_case
def whole_set_on_signal():
    # A signal just after the first file of a set is renamed into place
    # (the preloaded library pauses there) waits until the last is renamed
    # too, and then ends the run as it asks: every file new, never some new
    # beside others old.
    for name in ["vcbend", "covtune", "partune"]:
        for sig in [signal.SIGINT, signal.SIGTERM, signal.SIGHUP]:
            label = f"{name}, {signal.Signals(sig).name}"
            d = fresh()
            put(d, "m.csv", DAIRY)
            put(d, "halfsib4.dat", HALFSIB)
            put(d, "gro.dat", open(os.path.join(ROOT, "examples", "covtune-gro.dat"), "rb").read())
            names, args, answers = set_of(name, d)
            for f in names:
                put(d, f, OLD)
            mark = os.path.join(d, "mark")
            p = paused_run(command(name) + args, d, pausing(mark, "rename", 2), mark, answers,
                           f"{label}: the run never renamed a file", no_dump=True)
            if p is None:
                continue
            p.send_signal(sig)
            status = p.wait(timeout=60)
            check(status == -sig, f"{label}: ended with {status}, expected the signal")
            old = [f for f in names if read(os.path.join(d, f)) == OLD]
            check(old == [], f"{label}: old files beside new ones: {old}")
            check(sorted(os.listdir(d)) == sorted(names + ["m.csv", "halfsib4.dat", "gro.dat", "mark"]),
                  f"{label}: files {sorted(os.listdir(d))}")


@file_case
def vcbend_endless_input():
    # An input without end is refused with a message that names it and
    # says what was being read, never "a matrix of this order": a regular
    # file above the limit at once (a sparse file of 1 GiB and a byte), and
    # /dev/zero or a runaway pipe where memory or the limit ends the read.
    d = fresh()
    with open(os.path.join(d, "huge.csv"), "wb") as f:
        f.truncate((1 << 30) + 1)
    started = time.time()
    r = run_args("vcbend", ["huge.csv", "-o", "r.csv"], b"", d)
    check(r.returncode == 1, f"sparse file: exit status {r.returncode}, expected 1")
    check(b"vcbend: 'huge.csv': 1073741825 bytes, more than the 1073741824 bytes vcbend reads of a file" in r.stderr,
          f"sparse file: diagnostic {r.stderr!r}")
    check(time.time() - started < 10, "sparse file: read before it was refused")
    if SANITIZED:
        print("sanitizer build: no address-space limit, so /dev/zero is read up to the limit")
        limit = None
    else:
        limit = lambda: resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))
    for label, args, source in [("/dev/zero", ["/dev/zero"], None), ("a runaway pipe", ["-"], "yes")]:
        feeder = subprocess.Popen(["yes", "1,2,3,"], stdout=subprocess.PIPE) if source else None
        r = subprocess.run(command("vcbend") + args + ["-o", "r.csv"], cwd=d, capture_output=True, timeout=120,
                           preexec_fn=limit, stdin=feeder.stdout if feeder else subprocess.DEVNULL)
        if feeder:
            feeder.kill()
            feeder.wait()
        named = b"'/dev/zero'" if source is None else b"standard input"
        check(r.returncode == 1, f"{label}: exit status {r.returncode}, expected 1: {r.stderr[-200:]!r}")
        check(r.stderr.startswith(b"vcbend: " + named + b": ") and
              (b"not enough memory to read it whole" in r.stderr or b"bytes vcbend reads of a file" in r.stderr),
              f"{label}: diagnostic {r.stderr[-200:]!r}")
        check(sorted(os.listdir(d)) == ["huge.csv"], f"{label}: files {os.listdir(d)}")


@file_case
def vcbend_result_too_large():
    # vcbend writes its result a megabyte of rows at a time: a file-size
    # limit met in the first piece or in a later one ends the run with the
    # same diagnostic, and leaves the old result and summary as they were.
    n = 300
    rows = [",".join(repr(1.0) if i == j else repr(0.9 * ((i + 1) * (j + 1) % 997) / 997 / n) for j in range(n))
            for i in range(n)]
    matrix = ("\n".join(rows) + "\n").encode()
    d = fresh()
    put(d, "m.csv", matrix)
    r = run_args("vcbend", ["m.csv", "-o", "whole.csv"], b"", d)
    size = os.path.getsize(os.path.join(d, "whole.csv"))
    check(r.returncode == 0 and size > 1800000, f"the result is not two pieces long: status {r.returncode}, {size} bytes")
    for label, limit in [("in the first piece", 500000), ("in the second piece", 1500000)]:
        d = fresh()
        put(d, "m.csv", matrix)
        put(d, "r.csv", OLD)
        put(d, "s.json", OLD)
        r = run_args("vcbend", ["m.csv", "-o", "r.csv", "--summary", "s.json"], b"", d,
                     preexec_fn=lambda limit=limit: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit)))
        check(r.returncode == 1, f"{label}: exit status {r.returncode}, expected 1")
        check(r.stderr == b"vcbend: output file 'r.csv': write failed: File too large\n",
              f"{label}: diagnostic {r.stderr!r}")
        check(read(os.path.join(d, "r.csv")) == OLD and read(os.path.join(d, "s.json")) == OLD,
              f"{label}: an old file was changed")
        check(sorted(os.listdir(d)) == ["m.csv", "r.csv", "s.json"], f"{label}: files {os.listdir(d)}")


GRO = open(os.path.join(ROOT, "examples", "covtune-gro.dat"), "rb").read()
BAD_FIELD = DAIRY.replace(b"484", b"4x4", 1)
# vcbend's status 2 on the dairy example: nearest matrix not found so soon.
NOT_COMPUTED = ["--method", "nearest", "--max-iterations", "3", "--tolerance", "1e-15"]


def descriptor_files(d):
    """The folder of a descriptor case: every program's input, an old file
    to be written through a descriptor, links that lead to /dev/fd/3."""
    put(d, "m.csv", DAIRY)
    put(d, "bad.csv", BAD_FIELD)
    put(d, "gro.dat", GRO)
    put(d, "halfsib4.dat", HALFSIB)
    put(d, "old.csv", OLD)
    os.symlink("/dev/fd/3", os.path.join(d, "fd.lnk"))
    os.symlink("fd.lnk", os.path.join(d, "chain.lnk"))


def through_shell(name, args, redirect, answers, cwd):
    """A run of `name` with a shell's redirection of its own (3<>old.csv)."""
    return subprocess.run(["bash", "-c", 'exec "$@" ' + redirect, "bash"] + command(name) + args, input=answers,
                          cwd=cwd, capture_output=True, timeout=120)


# (label, program, command line, answers, redirection, status, diagnostic or
# None, the file behind the descriptor). The file keeps every byte, and no
# file is made.
DESCRIPTOR_FAILURES = [
    ("covtune, the export the input, read only", "covtune", ["--export", "/dev/fd/6"], b"gro.dat\nr.out\n0.1\n",
     "6<gro.dat", 1, "covtune: export file '/dev/fd/6' cannot be opened: Bad file descriptor", "gro.dat"),
    ("covtune, the export the input, read and written", "covtune", ["--export", "/dev/fd/6"],
     b"gro.dat\nr.out\n0.1\n", "6<>gro.dat", 1, "covtune: export file '/dev/fd/6' is the input file", "gro.dat"),
    ("covtune, the export /proc/self/fd/6 the input", "covtune", ["--export", "/proc/self/fd/6"],
     b"gro.dat\nr.out\n0.1\n", "6<>gro.dat", 1, "covtune: export file '/proc/self/fd/6' is the input file", "gro.dat"),
    ("covtune, the trace the input", "covtune", ["--trace", "/dev/fd/6"], b"gro.dat\nr.out\n0.1\n", "6<>gro.dat", 1,
     "covtune: trace file '/dev/fd/6' is the input file", "gro.dat"),
    ("covtune, the report the input", "covtune", [], b"gro.dat\n/dev/fd/6\n0.1\n", "6<>gro.dat", 1,
     "covtune: report file '/dev/fd/6' is the input file 'gro.dat'", "gro.dat"),
    ("covtune, a bad answer", "covtune", ["--export", "/dev/fd/3"], b"gro.dat\nr.out\nx\n", "3<>old.csv", 1, None,
     "old.csv"),
    ("partune, the export the input", "partune", ["--export", "/dev/fd/6"], b"halfsib4.dat\nr.txt\n" + FIXED_ANSWERS,
     "6<>halfsib4.dat", 1, "partune: export file '/dev/fd/6' is the input file", "halfsib4.dat"),
    ("partune, the answers end early", "partune", ["--export", "/dev/fd/3"], b"halfsib4.dat\nr.txt\n.25\n",
     "3<>old.csv", 1, None, "old.csv"),
    ("vcbend, a bad field", "vcbend", ["bad.csv", "-o", "/dev/fd/3"], b"", "3<>old.csv", 1, None, "old.csv"),
    ("vcbend, a bad field, a link to /dev/fd/3", "vcbend", ["bad.csv", "-o", "chain.lnk"], b"", "3<>old.csv", 1, None,
     "old.csv"),
    ("vcbend, a bad field, /dev/../dev/fd/3", "vcbend", ["bad.csv", "-o", "/dev/../dev/fd/3"], b"", "3<>old.csv", 1,
     None, "old.csv"),
    ("vcbend, status 2, the summary", "vcbend", ["m.csv", "-o", "r.csv", "--summary", "/dev/fd/3"] + NOT_COMPUTED, b"",
     "3<>old.csv", 2, None, "old.csv"),
    ("vcbend, the summary the result", "vcbend", ["m.csv", "-o", "old.csv", "--summary", "/dev/fd/3"], b"",
     "3<>old.csv", 1, "vcbend: summary file '/dev/fd/3' is the output file 'old.csv'", "old.csv"),
    ("vcbend, the result the input", "vcbend", ["m.csv", "-o", "/proc/self/fd/3"], b"", "3<>m.csv", 1,
     "vcbend: output file '/proc/self/fd/3' is the input file 'm.csv'", "m.csv"),
]

# (label, program, command line, answers, redirection, the file the
# descriptor leads to, what the run writes as a plain file): each file then
# holds OLD and that (appended), or that alone (read and written: cut
# after the last byte).
DESCRIPTOR_WRITES = [
    ("vcbend, the result appended", "vcbend", ["m.csv", "-o", "/dev/fd/3"], b"", "3>>old.csv", "old.csv", "plain.csv"),
    ("vcbend, the result over a longer file", "vcbend", ["m.csv", "-o", "/proc/self/fd/3"], b"", "3<>old.csv",
     "old.csv", "plain.csv"),
    ("vcbend, the summary appended", "vcbend", ["m.csv", "-o", "r.csv", "--summary", "/dev/fd/4"], b"", "4>>old.csv",
     "old.csv", "plain.json"),
    ("covtune, the report appended", "covtune", [], b"gro.dat\n/dev/fd/3\n0.1\n", "3>>old.csv", "old.csv",
     "plain.out"),
    ("partune, the export appended", "partune", ["--export", "/dev/fd/3"], b"halfsib4.dat\nr.txt\n" + FIXED_ANSWERS,
     "3>>old.csv", "old.csv", "plain-g.csv"),
    ("partune, the export by a link, read and written", "partune", ["--export", "fd.lnk"],
     b"halfsib4.dat\nr.txt\n" + FIXED_ANSWERS, "3<>old.csv", "old.csv", "plain-g.csv"),
]


@file_case
def outputs_through_descriptors():
    # An output named /dev/fd/N or /proc/self/fd/N (or a link to one) is
    # the stream behind it: compared with the run's other files by what it
    # is, written only at the end of a run that succeeds, where the
    # descriptor stands (appended after a shell's >>).
    for label, name, args, answers, redirect, status, want, kept in DESCRIPTOR_FAILURES:
        d = fresh()
        descriptor_files(d)
        before = contents(d)
        r = through_shell(name, args, redirect, answers, d)
        check(r.returncode == status, f"{label}: exit status {r.returncode}, expected {status}: {r.stderr[-300:]!r}")
        if want is not None:
            check(want.encode() in r.stderr, f"{label}: diagnostic missing: {r.stderr!r}")
        check(read(os.path.join(d, kept)) == before[kept], f"{label}: {kept} was changed ({len(read(os.path.join(d, kept)))} bytes)")
        check(contents(d) == before, f"{label}: files {sorted(contents(d))}")
    d = fresh()
    want = plain_outputs(d)
    for label, name, args, answers, redirect, target, plain in DESCRIPTOR_WRITES:
        descriptor_files(d)
        r = through_shell(name, args, redirect, answers, d)
        check(r.returncode == 0, f"{label}: exit status {r.returncode}: {r.stderr[-300:]!r}")
        expected = (OLD if ">>" in redirect else b"") + want[plain]
        got = read(os.path.join(d, target))
        check(got == expected, f"{label}: {target} holds {len(got)} bytes, expected {len(expected)}")
        for f in ["m.csv", "bad.csv", "gro.dat", "halfsib4.dat", "old.csv", "fd.lnk", "chain.lnk", "r.csv", "r.txt"]:
            if os.path.lexists(os.path.join(d, f)):
                os.remove(os.path.join(d, f))


@file_case
def no_temporary_after_kill():
    # SIGKILL, which nothing can catch, while a run writes its files (the
    # preloaded library pauses at the first write): each temporary file has
    # no name, so the folder holds what it held, every old file whole.
    if not makes_unnamed_files(fresh()):
        skip("this file system makes no file without a name (O_TMPFILE)")
    for name in ["vcbend", "covtune", "partune"]:
        d = fresh()
        put(d, "m.csv", DAIRY)
        put(d, "halfsib4.dat", HALFSIB)
        put(d, "gro.dat", GRO)
        names, args, answers = set_of(name, d)
        for f in names:
            put(d, f, OLD)
        before = contents(d)
        mark = os.path.join(d, "mark")
        p = paused_run(command(name) + args, d, pausing(mark, 1, 30), mark, answers,
                       f"{name}: the run never wrote a file")
        if p is None:
            continue
        os.remove(mark)
        check(contents(d) == before, f"{name}: files while writing: {sorted(contents(d))}")
        p.kill()
        check(p.wait(timeout=60) == -signal.SIGKILL, f"{name}: not ended by SIGKILL")
        check(contents(d) == before, f"{name}: files after SIGKILL: {sorted(contents(d))}")


def wait_until_waiting_at_pipe(thread, seconds=3):
    """Until `thread` waits in its open of a named pipe (the kernel's
    wait_for_partner), or `seconds` on a kernel that does not say where a
    thread waits."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            with open(f"/proc/self/task/{thread.native_id}/wchan") as f:
                if f.read().strip() == "wait_for_partner":
                    return
        except OSError:
            pass
        time.sleep(0.02)


def release(fifo):
    """A reader still waiting at `fifo` gets the end of the file."""
    try:
        os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
    except OSError:
        pass


@file_case
def failing_runs_and_pipes():
    # A run that fails ends at once, though an output is a named pipe that
    # nobody reads: the pipe is opened only at the end of a run that
    # succeeds (which waits for its reader, outputs-to-pipes). A reader that
    # already waits gets the end of the file.
    for label, name, args, answers, status in [
        ("vcbend, a bad field", "vcbend", ["bad.csv", "-o", "pipe"], b"", 1),
        ("vcbend, status 2, the summary", "vcbend", ["m.csv", "-o", "r.csv", "--summary", "pipe"] + NOT_COMPUTED, b"", 2),
        ("covtune, a bad input file", "covtune", [], b"bad.dat\npipe\n0.1\n", 1),
        ("covtune, a stop", "covtune", ["--export", "pipe"], b"zero.dat\nr.out\n0.1\n", 2),
        ("partune, the answers end early", "partune", ["--export", "pipe"], b"halfsib4.dat\nr.txt\n.25\n", 1),
    ]:
        for reader_waits in [False, True]:
            what = f"{label}, {'a reader waiting' if reader_waits else 'no reader'}"
            d = fresh()
            put(d, "m.csv", DAIRY)
            put(d, "bad.csv", BAD_FIELD)
            put(d, "bad.dat", b"Title\nthree\n")
            put(d, "zero.dat", ZERO_REF)
            put(d, "halfsib4.dat", HALFSIB)
            fifo = os.path.join(d, "pipe")
            os.mkfifo(fifo)
            came = {}

            def reader():
                with open(fifo, "rb") as f:
                    came["bytes"] = f.read()
            t = threading.Thread(target=reader, daemon=True)
            if reader_waits:
                t.start()
                wait_until_waiting_at_pipe(t)
            started = time.time()
            try:
                r = run_args(name, args, answers, d, timeout=20)
            except subprocess.TimeoutExpired:
                check(False, f"{what}: the run did not end within 20 s")
                release(fifo)
                continue
            took = time.time() - started
            check(r.returncode == status, f"{what}: exit status {r.returncode}, expected {status}: {r.stderr[-300:]!r}")
            check(took < 10, f"{what}: took {took:.1f} s")
            if reader_waits:
                t.join(10)
                check(not t.is_alive() and came.get("bytes") == b"",
                      f"{what}: the reader {'still waits' if t.is_alive() else 'got ' + repr(came.get('bytes'))[:60]}")
                release(fifo)
            check(sorted(os.listdir(d)) == ["bad.csv", "bad.dat", "halfsib4.dat", "m.csv", "pipe", "zero.dat"],
                  f"{what}: files {sorted(os.listdir(d))}")


REMARK_OF_A_LIMIT = re.compile(
    rb"vcbend: the address-space limit of \d+ MiB \(ulimit -v (\d+)\) leaves (no room for OpenBLAS's buffers \(128 MiB "
    rb"for each thread and one more\): Eigen's kernels compute instead, on one thread|room for OpenBLAS's buffers \(128 "
    rb"MiB for each thread and one more\) of (\d+) threads?, not of (\d+) threads?( \(the \d+ cores this process may run "
    rb"on\))?: \3 threads? used)\n")


@file_case
def vcbend_memory_limits():
    # Under a limit on the address space OpenBLAS's buffers (128 MiB a
    # thread) once left a run waiting without end: every run now ends, in
    # seconds, with its result, on the threads the limit leaves room for or
    # on Eigen's kernels, and says which limit held them back.
    if SANITIZED:
        skip("the sanitizers' shadow memory takes more address space than any of these limits")
    d = fresh()
    put(d, "m.csv", b"1,0.9,0.3\n0.9,1,0.9\n0.3,0.9,1\n")
    cores = len(os.sched_getaffinity(0))
    for megabytes, threads in [(300, 1), (600, 4), (1000, 8), (2000, 15), (4000, 32)]:
        label = f"ulimit -v {megabytes * 1000} with --threads {threads}"
        limit = megabytes * 1000 * 1024
        started = time.time()
        try:
            r = subprocess.run(command("vcbend") + ["m.csv", "-o", "r.csv", "--threads", str(threads)], cwd=d,
                               capture_output=True, timeout=60,
                               preexec_fn=lambda limit=limit: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
        except subprocess.TimeoutExpired:
            check(False, f"{label}: still running after 60 s")
            continue
        check(r.returncode == 0, f"{label}: exit status {r.returncode}: {r.stderr!r}")
        check(os.path.exists(os.path.join(d, "r.csv")), f"{label}: no result")
        if os.path.exists(os.path.join(d, "r.csv")):
            os.remove(os.path.join(d, "r.csv"))
        check(time.time() - started < 30, f"{label}: took {time.time() - started:.0f} s")
        said = r.stderr.split(b"method nearest")[0]
        remark = REMARK_OF_A_LIMIT.fullmatch(said) if said else None
        capped = re.fullmatch(rb"vcbend: --threads \d+ is more than the \d+ cores this process may run on: \d+ threads? "
                              rb"used\n", said)
        check(said == b"" or remark or capped, f"{label}: said {said!r}")
        if remark:
            check(remark.group(1) == str(megabytes * 1000).encode(), f"{label}: the limit named otherwise: {said!r}")
        # Two buffers of 128 MiB and the library do not fit in 300 MB.
        if megabytes == 300:
            check(remark is not None and remark.group(3) is None, f"{label}: not on Eigen's kernels: {said!r}")
    # Beyond the cores: capped, with a remark, and the run as on the cores.
    r = run_args("vcbend", ["m.csv", "-o", "r.csv", "--threads", "100000"], b"", d)
    check(r.returncode == 0, f"--threads 100000: exit status {r.returncode}: {r.stderr!r}")
    plural = "" if cores == 1 else "s"
    check(r.stderr.startswith(f"vcbend: --threads 100000 is more than the {cores} core{plural} this process may run "
                              f"on: {cores} thread{plural} used\n".encode()), f"--threads 100000: said {r.stderr!r}")


# The forms in which a refusal advises an option, each with how the advised
# command is made from the refused one; every string literal of the sources
# that holds one must be exercised by a case of advice_that_runs.
ADVICE_FORMS = {
    "bend with": re.compile(r"\(bend with ([^,)]*)"),
    "bend without": re.compile(r"bend without (--[a-z-]+)(?: ([a-z]+))?\)"),
    "for --method": re.compile(r"for --method ([a-z]+(?:(?:, | and )[a-z]+)*)"),
    "--legacy reads": re.compile(r"which (--legacy) reads"),
    "--help": re.compile(r"see '([a-z]+) --help'"),
}


def advice_in_sources():
    """The advice forms the three programs' string literals hold."""
    found = set()
    for folder in ("vcbend", "vcbend/input", "vcbend/methods", "covtune", "partune", "run"):
        for name in sorted(os.listdir(os.path.join(ROOT, folder))):
            if not name.endswith(".cpp"):
                continue
            text = open(os.path.join(ROOT, folder, name), encoding="utf-8").read()
            for literal in re.findall(r'"((?:[^"\\\n]|\\.)*)"', text):
                for form, pattern in (("bend with", "(bend with "), ("bend without", "bend without --"),
                                      ("for --method", "for --method"),
                                      ("--legacy reads", "--legacy reads"), ("--help", " --help'")):
                    if pattern in literal:
                        found.add(form)
                if re.search(r"\b(use|try|give|add|with) --[a-z]", literal) and "(bend with " not in literal:
                    found.add("unknown: " + literal)
    return found


def advised(args, message):
    """The command lines a refusal's message advises, made from the refused
    one, and the form of its advice."""
    for form, pattern in ADVICE_FORMS.items():
        m = pattern.search(message)
        if not m:
            continue
        if form == "bend with":
            tokens, out = m.group(1).split(), list(args)
            for k, token in enumerate(tokens):
                if not token.startswith("--"):
                    continue
                value = tokens[k + 1:k + 2] if k + 1 < len(tokens) and not tokens[k + 1].startswith("--") else []
                if token in out:
                    at = out.index(token)
                    out[at:at + 1 + len(value)] = [token] + value
                else:
                    out = [token] + value + out
            return form, [out]
        if form == "bend without":
            option, value = m.group(1), m.group(2)
            out = list(args)
            at = out.index(option)
            del out[at:at + (2 if value else 1)]
            return form, [out]
        if form == "for --method":
            methods = re.split(r", | and ", m.group(1))
            without = [a for k, a in enumerate(args) if a != "--method" and (k == 0 or args[k - 1] != "--method")]
            return form, [["--method", method] + without for method in methods]
        if form == "--legacy reads":
            return form, [["--legacy"] + list(args)]
        return form, [["--help"]]
    return None, []


@file_case
def advice_that_runs():
    # Every refusal that advises an option is run, then the command it
    # advises, which must run on to a result (status 0 or 3), not to the
    # same refusal or another advice.
    d = fresh()
    put(d, "halfsib.csv", b"3,0,0\n0,0,0\n0,0,1\n")  # a half-sib estimate of 0
    put(d, "negative.csv", b"0,0\n0,-2\n")  # no variance above 0
    put(d, "zeros.csv", b"0,0\n0,0\n")
    put(d, "m.csv", b"1,0.9,0.3\n0.9,1,0.9\n0.3,0.9,1\n")
    put(d, "w.csv", b"10,10,10\n10,10,10\n10,10,10\n")
    # An indefinite block beside an uncorrelated variance of 1e60, which a
    # decomposition on the covariance scale cannot resolve.
    put(d, "spread.csv", b"2,-3,0\n-3,0.5,0\n0,0,1e60\n")
    shutil.copy(os.path.join(ROOT, "examples", "covtune-gro.dat"), d)
    cases = [
        ("vcbend", ["halfsib.csv"], 2),
        ("vcbend", ["negative.csv"], 2),
        ("vcbend", ["--on", "covariance", "negative.csv"], 2),
        ("vcbend", ["zeros.csv"], 2),
        ("vcbend", ["--on", "covariance", "--method", "clip", "--min-eigenvalue", "0.1", "spread.csv"], 3),
        ("vcbend", ["--on", "covariance", "--method", "clip", "zeros.csv"], 2),
        ("vcbend", ["--method", "clip", "--weights", "w.csv", "m.csv"], 1),
        ("vcbend", ["--method", "clip", "--reference", "identity", "m.csv"], 1),
        ("vcbend", ["--method", "clip", "--max-iterations", "50", "m.csv"], 1),
        ("vcbend", ["--method", "reference", "--tolerance", "1e-9", "m.csv"], 1),
        ("vcbend", ["--method", "nearest", "--accelerate", "m.csv"], 1),
        ("vcbend", ["covtune-gro.dat"], 1),
        ("vcbend", ["--frobnicate", "m.csv"], 1),
        ("covtune", ["--frobnicate"], 1),
        ("partune", ["--frobnicate"], 1),
    ]
    exercised = set()
    for name, args, status in cases:
        label = " ".join([name] + args)
        r = run_args(name, args, b"", d)
        message = r.stderr.decode(errors="replace")
        check(r.returncode == status, f"{label}: exit status {r.returncode}, expected {status}: {message!r}")
        form, commands = advised(args, message)
        check(form is not None, f"{label}: no advice in {message!r}")
        exercised.add(form)
        for advice in commands:
            again = run_args(name, advice, b"", d)
            said = again.stderr.decode(errors="replace")
            check(again.returncode in (0, 3), f"{label}: advised '{' '.join([name] + advice)}' ended with status "
                  f"{again.returncode}: {said!r}")
            check(advised(advice, said)[0] is None, f"{label}: advised '{' '.join(advice)}' advises again: {said!r}")
    in_sources = advice_in_sources()
    check(in_sources <= exercised, f"advice in the sources without a case here: {sorted(in_sources - exercised)}")


def listed_cases():
    """The case names of file_cases.txt, the one list of file tests."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "file_cases.txt")) as f:
        return [line.split()[0] for line in f if line[:1].isalpha()]


if __name__ == "__main__":
    listed = listed_cases()
    # A case that is not in the list never runs anywhere; one in the list
    # without its function would fail only where it runs.
    unlisted = sorted(set(CASES) - set(listed))
    missing = sorted(set(listed) - set(CASES))
    if unlisted or missing or len(listed) != len(set(listed)):
        print("FAIL: file_cases.txt and files_test.py disagree: not listed", unlisted, "without a function", missing,
              "listed twice", sorted({n for n in listed if listed.count(n) > 1}))
        sys.exit(1)
    CASES[CASE]()
    finish()
