"""vcbend.bend against the vcbend program: the same bits, summaries,
statuses and messages, and what the module adds (names, kinds, warnings)."""

import json
import os
import pathlib
import subprocess
import sys
import tempfile
import warnings

import numpy
import pytest

import vcbend

CHECKOUT = pathlib.Path(__file__).resolve().parents[3]
PROGRAM = os.environ.get("VCBEND_PROGRAM", str(CHECKOUT / "build" / "bin" / "vcbend"))
DAIRY = CHECKOUT / "examples" / "dairy.csv"


def dairy():
    """The dairy example as the program reads it: names and the exact doubles."""
    with open(DAIRY, encoding="utf-8") as f:
        names = f.readline().rstrip("\n").split(",")[1:]
    values = numpy.loadtxt(DAIRY, delimiter=",", skiprows=1, usecols=range(1, len(names) + 1))
    return names, values


def run_program(matrix_file, *options):
    """The program's exit status, CSV bytes, summary and error stream."""
    with tempfile.TemporaryDirectory() as folder:
        out = pathlib.Path(folder, "out.csv")
        summary = pathlib.Path(folder, "summary.json")
        done = subprocess.run([PROGRAM, str(matrix_file), "-o", str(out), "--summary", str(summary), *options],
                              capture_output=True, text=True)
        csv = out.read_bytes() if out.exists() else None
        js = json.loads(summary.read_text()) if summary.exists() else None
        return done.returncode, csv, js, done.stderr


def write_csv(path, values, names):
    """A matrix in a CSV the program reads back to the same doubles."""
    frame = vcbend._vcbend.matrix_csv(numpy.asarray(values, dtype=float), list(names))
    pathlib.Path(path).write_text(frame, encoding="utf-8")


def bits(a):
    return numpy.ascontiguousarray(a, dtype=numpy.float64).view(numpy.uint64)


def options_of(kwargs):
    """The program's options for bend()'s keyword arguments."""
    out = []
    for key, value in kwargs.items():
        # True is a flag alone.
        out += ["--" + key.replace("_", "-")] + ([] if value is True else [str(value)])
    return out


CASES = [
    {"method": "reference"},
    {"method": "reference", "reference": "identity"},
    {"method": "reference", "on": "covariance"},
    {"method": "clip"},
    {"method": "clip", "on": "covariance", "min_eigenvalue": 0.5},
    {"method": "weighted"},
    {"method": "weighted", "max_iterations": 3},
    {"method": "weighted", "accelerate": True},
    {"method": "nearest"},
    {"method": "nearest", "on": "covariance", "tolerance": 1e-9},
    {"method": "nearest", "threads": 2},
]


@pytest.mark.parametrize("kwargs", CASES, ids=lambda k: "-".join(str(v) for v in k.values()))
def test_same_bits_and_summary_as_the_program(kwargs):
    names, values = dairy()
    status, csv, summary, err = run_program(DAIRY, *options_of(kwargs))
    if status == 2:
        with pytest.raises(vcbend.NotComputableError) as caught:
            vcbend.bend(values, **kwargs)
        assert err == "vcbend: " + str(caught.value) + "\n"
        return
    assert status in (0, 3), err
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", vcbend.NotReachedWarning)
        bent, result = vcbend.bend(values, **kwargs)
    assert isinstance(bent, numpy.ndarray)
    assert vcbend._vcbend.matrix_csv(bent, names).encode() == csv
    expected = numpy.array([[float(x) for x in line.split(",")[1:]] for line in csv.decode().splitlines()[1:]])
    assert numpy.array_equal(bits(bent), bits(expected))
    mine = result.as_dict()
    assert mine.pop("status") == status
    mine.pop("message")
    # The program names traits from its file; the array here had none.
    for key in ("largest_variance_change", "largest_correlation_change"):
        mine.pop(key)
        summary.pop(key)
    assert mine == summary


# Another process, whose first act is to load the reference BLAS and LAPACK
# into its global scope (as ctypes with RTLD_GLOBAL, or a host that links a
# BLAS, does), then bends with each case and prints the CSV of each result.
GLOBAL_BLAS_RUN = """
import ctypes, json, sys, warnings
loaded = [ctypes.CDLL(library, mode=ctypes.RTLD_GLOBAL) for library in sys.argv[1:3]]
address = lambda f: ctypes.cast(f, ctypes.c_void_p).value
import numpy, vcbend
values = numpy.loadtxt(sys.argv[3], delimiter=",", skiprows=1, usecols=range(1, int(sys.argv[4]) + 1))
warnings.simplefilter("ignore")
out = []
for kwargs in json.loads(sys.argv[5]):
    try:
        out.append(vcbend._vcbend.matrix_csv(vcbend.bend(values, **kwargs)[0], json.loads(sys.argv[6])))
    except vcbend.NotComputableError:
        out.append(None)
# What any library that looks dgemm_ up in the global scope gets.
print(json.dumps([address(ctypes.CDLL(None).dgemm_) == address(loaded[0].dgemm_), out]))
"""


def test_same_bits_as_the_program_with_another_blas_loaded_globally_first():
    """The module's kernels call their own BLAS, not the one the host loaded."""
    import sysconfig

    arch = sysconfig.get_config_var("MULTIARCH") or ""
    blas = pathlib.Path("/usr/lib", arch, "blas", "libblas.so.3")
    lapack = pathlib.Path("/usr/lib", arch, "lapack", "liblapack.so.3")
    if not (arch and blas.exists() and lapack.exists()):
        pytest.skip("no reference BLAS and LAPACK at " + str(blas.parent))
    names, _ = dairy()
    done = subprocess.run([sys.executable, "-c", GLOBAL_BLAS_RUN, str(blas), str(lapack), str(DAIRY),
                           str(len(names)), json.dumps(CASES), json.dumps(names)],
                          capture_output=True, text=True, check=True)
    global_is_reference, results = json.loads(done.stdout)
    assert global_is_reference
    for kwargs, csv in zip(CASES, results):
        status, expected, _, err = run_program(DAIRY, *options_of(kwargs))
        assert (csv is None) == (status == 2), err
        if csv is not None:
            assert csv.encode() == expected, kwargs


HOST_OPENMP_RUN = """
import ctypes, sys
runtime = ctypes.CDLL("libgomp.so.1")
runtime.omp_set_num_threads(3)
import numpy, vcbend
vcbend.bend(numpy.array([[1.0, 1.2], [1.2, 1.0]]))
print(runtime.omp_get_max_threads())
"""


def test_the_hosts_openmp_threads_are_left_as_they_were():
    """OpenBLAS is opened on one thread, but the host's own parallel code
    keeps the count it set."""
    try:
        ctypes_gomp = __import__("ctypes").CDLL("libgomp.so.1")
    except OSError:
        pytest.skip("no OpenMP runtime (libgomp.so.1)")
    del ctypes_gomp
    done = subprocess.run([sys.executable, "-c", HOST_OPENMP_RUN], capture_output=True, text=True, check=True)
    assert done.stdout.split() == ["3"], done.stderr


def test_the_default_method_is_the_tables_first():
    names, values = dairy()
    _, csv, summary, _ = run_program(DAIRY)
    bent, result = vcbend.bend(values)
    assert result.method == vcbend.methods()[0] == summary["method"]
    assert vcbend._vcbend.matrix_csv(bent, names).encode() == csv


def test_a_reference_and_weights_given_as_matrices(tmp_path):
    names, values = dairy()
    reference = numpy.diag(numpy.diag(values)) + 0.1 * numpy.sqrt(numpy.outer(numpy.diag(values), numpy.diag(values)))
    counts = numpy.full(values.shape, 50.0)
    counts[0, 1] = counts[1, 0] = 2000.0
    write_csv(tmp_path / "ref.csv", reference, names)
    write_csv(tmp_path / "w.csv", counts, names)
    for kwargs, options in [
        ({"method": "reference", "reference": reference}, ["--method", "reference", "--reference", str(tmp_path / "ref.csv")]),
        ({"method": "weighted", "weights": counts}, ["--method", "weighted", "--weights", str(tmp_path / "w.csv")]),
        ({"method": "weighted", "weights": 1 / numpy.sqrt(counts), "weights_are": "precision"},
         ["--method", "weighted", "--weights", str(tmp_path / "w.csv")]),
    ]:
        if kwargs.get("weights_are") == "precision":
            write_csv(tmp_path / "w.csv", kwargs["weights"], names)
            options += ["--weights-are", "precision"]
        status, csv, _, err = run_program(DAIRY, *options)
        assert status == 0, err
        bent, _ = vcbend.bend(values, **kwargs)
        assert vcbend._vcbend.matrix_csv(bent, names).encode() == csv


AWKWARD_NAMES = ["milk kg", "fat, %", "1001", "Größe", ' "quoted" ', "0"]


def test_names_and_their_order_kept_in_a_data_frame(tmp_path):
    pandas = pytest.importorskip("pandas")
    _, values = dairy()
    order = [3, 0, 5, 1, 4, 2]
    names = [AWKWARD_NAMES[i] for i in order]
    shuffled = values[numpy.ix_(order, order)]
    frame = pandas.DataFrame(shuffled, index=names, columns=names)
    bent, result = vcbend.bend(frame, method="clip")
    assert isinstance(bent, pandas.DataFrame)
    assert list(bent.index) == names and list(bent.columns) == names
    write_csv(tmp_path / "m.csv", shuffled, names)
    status, csv, summary, err = run_program(tmp_path / "m.csv", "--method", "clip")
    assert status == 0, err
    assert vcbend._vcbend.matrix_csv(bent.to_numpy(), names).encode() == csv
    assert result.largest_correlation_change == summary["largest_correlation_change"]
    assert result.largest_variance_change == summary["largest_variance_change"]


def test_numeric_labels_come_back_as_they_were():
    pandas = pytest.importorskip("pandas")
    _, values = dairy()
    ids = [1001, 1002, 1003, 1004, 1005, 1006]
    bent, result = vcbend.bend(pandas.DataFrame(values, index=ids, columns=ids))
    assert list(bent.columns) == ids and list(bent.index) == ids
    assert result.largest_correlation_change["traits"] == ["1001", "1003"]
    # A frame read without its index: the made-up row numbers give way.
    plain = pandas.DataFrame(values, columns=[str(i) for i in ids])
    bent, _ = vcbend.bend(plain)
    assert list(bent.columns) == [str(i) for i in ids]


def test_not_reached_warns_with_the_programs_note():
    _, values = dairy()
    for kwargs in [{"method": "reference", "reference": "identity", "min_eigenvalue": 1.5},
                   {"method": "clip", "min_eigenvalue": 2}]:
        status, _, _, err = run_program(DAIRY, *options_of(kwargs))
        assert status == 3
        note = [line for line in err.splitlines() if line.startswith("vcbend: note: ")][0]
        with pytest.warns(vcbend.NotReachedWarning) as caught:
            bent, result = vcbend.bend(values, **kwargs)
        assert str(caught[0].message) == note[len("vcbend: note: "):]
        assert result.status == 3 and not result.reached and bent.shape == values.shape


def test_errors_carry_the_programs_message(tmp_path):
    zero = numpy.array([[0.0, 1.0], [1.0, 1.0]])
    write_csv(tmp_path / "z.csv", zero, [])
    status, _, _, err = run_program(tmp_path / "z.csv")
    assert status == 2
    with pytest.raises(vcbend.NotComputableError) as caught:
        vcbend.bend(zero)
    assert caught.value.status == 2
    assert err.strip() == "vcbend: " + str(caught.value)
    with pytest.raises(vcbend.NotComputableError, match="no default for --min-eigenvalue"):
        vcbend.bend(numpy.zeros((2, 2)), on="covariance")


def test_a_matrix_not_symmetric_refused_as_the_program_refuses_it(tmp_path):
    pathlib.Path(tmp_path / "ns.csv").write_text(",a,b\na,1,0.5\nb,0.6,1\n")
    status, _, _, err = run_program(tmp_path / "ns.csv")
    assert status == 1
    pandas = pytest.importorskip("pandas")
    frame = pandas.DataFrame([[1, 0.5], [0.6, 1]], index=["a", "b"], columns=["a", "b"])
    with pytest.raises(vcbend.InputError) as caught:
        vcbend.bend(frame)
    assert caught.value.status == 1
    # The program's message, its positions counted from 1, ours from 0.
    assert str(caught.value) == "the matrix is not symmetric: [1, 0] is 0.6 but [0, 1] is 0.5 ('b' and 'a'); " \
        "they may differ by at most 1e-09, 1e-9 of the larger of the two and of the root of the product of the two " \
        "traits' variances"
    assert err.strip().endswith(": " + str(caught.value).replace("[1, 0]", "(2, 1)").replace("[0, 1]", "(1, 2)"))


# The program counts positions and traits from 1, the module from 0.
@pytest.mark.parametrize("text, program_says, says", [
    # Milk's variance in grams hides no typo between fat and protein.
    (",milk,fat,protein\nmilk,4.225e11,4290000,11115000\nfat,4290000,484,356.4\nprotein,11115000,35.64,324\n",
     "(3, 2) is 35.64 but (2, 3) is 356.4 ('protein' and 'fat')",
     "[2, 1] is 35.64 but [1, 2] is 356.4 ('protein' and 'fat')"),
    # Nor a huge first variance a sign flipped between the other two.
    ("1e16,0,0\n0,1,0.9\n0,-0.9,1\n", "(3, 2) is -0.9 but (2, 3) is 0.9 (traits 3 and 2)",
     "[2, 1] is -0.9 but [1, 2] is 0.9 (traits 2 and 1)"),
])
def test_each_pair_is_judged_on_its_own_scale(tmp_path, text, program_says, says):
    path = tmp_path / "m.csv"
    path.write_text(text)
    status, _, _, err = run_program(path)
    assert status == 1
    lines = text.splitlines()
    named = lines[0].startswith(",")
    rows = [line.split(",")[1:] if named else line.split(",") for line in (lines[1:] if named else lines)]
    values = numpy.array([[float(v) for v in row] for row in rows])
    with pytest.raises(vcbend.InputError) as caught:
        if named:
            pandas = pytest.importorskip("pandas")
            names = lines[0].split(",")[1:]
            vcbend.bend(pandas.DataFrame(values, index=names, columns=names))
        else:
            vcbend.bend(values)
    assert program_says in err
    assert says in str(caught.value)


_, DAIRY_VALUES = dairy()
NAN = DAIRY_VALUES.copy()
NAN[2, 1] = NAN[1, 2] = numpy.nan
INF = DAIRY_VALUES.copy()
INF[0, 0] = numpy.inf

BAD = [
    ("not square", {"x": numpy.ones((2, 3))}, "the matrix is not square: 2 rows and 3 columns"),
    ("no traits", {"x": numpy.ones((0, 0))}, "no data: the matrix has no traits"),
    ("one dimension", {"x": numpy.ones(4)}, "the matrix is not a matrix: it has 1 dimensions"),
    # Positions as numpy counts them, the first met along the rows.
    ("nan", {"x": NAN}, "the matrix: the value [1, 2] is not a number (a not-a-number); every value must be finite"),
    ("infinity", {"x": INF}, "the matrix: the value [0, 0] is an infinity; every value must be finite"),
    ("text", {"x": numpy.array([["1", "0"], ["0", "1"]])}, "the matrix is not numeric: its values are of type <U1"),
    ("unknown method", {"method": "best"},
     "unknown method 'best'; the methods are " + ", ".join(vcbend.methods())),
    ("scale", {"on": "log"}, "on takes correlation or covariance, not 'log'"),
    ("reference kind", {"reference": "mean"}, "reference takes identity, diagonal or a matrix, not 'mean'"),
    ("infinite value", {"min_eigenvalue": float("inf")}, "min_eigenvalue must be a finite number"),
    ("weights elsewhere", {"method": "clip", "weights": numpy.ones((6, 6))},
     "weights and weights_are are for method weighted"),
    ("weights kind", {"method": "weighted", "weights": numpy.ones((6, 6)), "weights_are": "guess"},
     "weights_are takes count or precision, not 'guess'"),
    ("weights shape", {"method": "weighted", "weights": numpy.ones((3, 3))}, "the weights holds 3 traits, the matrix 6"),
    ("weights zero", {"method": "weighted", "weights": numpy.zeros((6, 6))}, "the weights: "),
    ("reference shape", {"method": "reference", "reference": numpy.eye(2)}, "the reference holds 2 traits, the matrix 6"),
    ("limit elsewhere", {"method": "clip", "max_iterations": 5}, "max_iterations is for method nearest and weighted"),
    ("reference elsewhere", {"method": "nearest", "reference": numpy.eye(6)}, "reference is for method reference"),
    ("accelerate elsewhere", {"method": "nearest", "accelerate": True}, "accelerate is for method weighted"),
    ("accelerate text", {"method": "weighted", "accelerate": "yes"}, "accelerate must be True or False, not 'yes'"),
    ("threads none", {"threads": 0}, "threads must be a whole number, 1 or more"),
    ("threads fraction", {"threads": 2.5}, "threads must be a whole number, 1 or more"),
    ("threads text", {"threads": "2"}, "threads must be a number, not '2'"),
    ("min_eigenvalue zero", {"min_eigenvalue": 0}, "min_eigenvalue must be a finite number above 0"),
    ("limit negative", {"method": "nearest", "max_iterations": -1}, "max_iterations must be 0 or more"),
    ("limit fraction", {"method": "nearest", "max_iterations": 1.5}, "max_iterations must be a whole number"),
    ("tolerance elsewhere", {"method": "weighted", "tolerance": 1e-3}, "tolerance is for method nearest"),
    ("tolerance zero", {"method": "nearest", "tolerance": 0}, "tolerance must be a finite number above 0"),
    ("tolerance text", {"method": "nearest", "tolerance": "small"}, "tolerance must be a number, not 'small'"),
]


@pytest.mark.parametrize("case", BAD, ids=[c[0] for c in BAD])
def test_bad_arguments_refused(case):
    _, kwargs, message = case
    kwargs = dict(kwargs)
    x = kwargs.pop("x", DAIRY_VALUES)
    with pytest.raises(vcbend.InputError) as caught:
        vcbend.bend(x, **kwargs)
    assert str(caught.value).startswith(message)
    assert caught.value.status == 1


def test_option_messages_are_the_programs(tmp_path):
    """The program says the same, in its options' names."""
    for options, mine in [(["--method", "best"], {"method": "best"}),
                          (["--on", "log"], {"on": "log"}),
                          (["--method", "clip", "--max-iterations", "5"], {"method": "clip", "max_iterations": 5}),
                          (["--method", "nearest", "--accelerate"], {"method": "nearest", "accelerate": True})]:
        status, _, _, err = run_program(DAIRY, *options)
        with pytest.raises(vcbend.InputError) as caught:
            vcbend.bend(DAIRY_VALUES, **mine)
        assert status == 1
        program = err.strip().replace("--", "").replace("-", "_")
        assert program.startswith("vcbend: " + str(caught.value).replace("-", "_"))


def test_data_frame_problems():
    pandas = pytest.importorskip("pandas")
    names = ["a", "b"]
    with pytest.raises(vcbend.InputError, match=r"row 0 is named 'x' but column 0 'a'"):
        vcbend.bend(pandas.DataFrame(numpy.eye(2), index=["x", "b"], columns=names))
    with pytest.raises(vcbend.InputError, match=r"column 1 \('b'\) is not numeric"):
        vcbend.bend(pandas.DataFrame({"a": [1.0, 0.0], "b": ["0", "1"]}, index=names))
    with pytest.raises(vcbend.InputError, match=r"the name 'a' is given to traits 0 and 1"):
        vcbend.bend(pandas.DataFrame(numpy.eye(2), index=["a", "a"], columns=["a", "a"]))


def test_a_row_major_array_is_read_by_its_lower_triangle():
    # Within the tolerance, not exactly symmetric: the lower triangle counts,
    # whatever the memory order.
    m = numpy.array([[1.0, 0.5], [0.5 + 1e-12, 1.0]])
    a, _ = vcbend.bend(numpy.ascontiguousarray(m), method="clip")
    b, _ = vcbend.bend(numpy.asfortranarray(m), method="clip")
    assert numpy.array_equal(bits(a), bits(b))
    assert a[0, 1] == 0.5 + 1e-12


def test_two_thousand_traits_in_memory():
    n = 2000
    rng = numpy.random.default_rng(7)
    factors = rng.standard_normal((n, 20))
    v = factors @ factors.T / 20 + numpy.diag(rng.uniform(0.05, 0.2, n))
    v = (v + v.T) / 2
    s = numpy.sqrt(numpy.diag(v))
    c = v / numpy.outer(s, s)
    c[0, 1] = c[1, 0] = 0.999
    c[0, 2] = c[2, 0] = -0.999
    for method in ("clip", vcbend.methods()[0]):
        bent, result = vcbend.bend(c, method=method)
        assert result.reached and result.n == n
        assert numpy.linalg.eigvalsh(bent)[0] >= 1e-4 * (1 - 1e-8)
        # The correlation scale keeps every variance, bit for bit.
        assert numpy.array_equal(numpy.diag(bent), numpy.diag(c))


LIMITED_CHILD = """
import subprocess, sys, warnings
import numpy, vcbend
m = numpy.array([[1, 0.9, 0.3], [0.9, 1, 0.9], [0.3, 0.9, 1]])
with warnings.catch_warnings(record=True) as caught:
    warnings.simplefilter("always")
    bent, result = vcbend.bend(m, threads=int(sys.argv[1]))
print(result.status)
for w in caught:
    print(w.category.__name__ + ": " + str(w.message))
names = [line.split("=")[0] for line in subprocess.run(["env"], capture_output=True, text=True).stdout.splitlines()]
print("environment " + " ".join(sorted(n for n in names if n.endswith("_NUM_THREADS"))))
"""


@pytest.mark.parametrize("megabytes, threads", [(4000, 32), (1000, 8)])
def test_a_memory_limit_never_leaves_a_bend_waiting(megabytes, threads):
    # OpenBLAS's buffers (128 MiB a thread) under an address-space limit
    # once left the bend waiting without end: it ends, on the threads the
    # limit and the cores leave, each held-back thread said as a
    # ThreadsWarning; and a process started after it sees the environment
    # the session had (OMP_NUM_THREADS unset, OPENBLAS_NUM_THREADS as given).
    import resource
    import sys

    environment = {k: v for k, v in os.environ.items() if k != "OMP_NUM_THREADS"}
    environment["OPENBLAS_NUM_THREADS"] = "1"
    limit = megabytes * 1000 * 1024
    done = subprocess.run([sys.executable, "-c", LIMITED_CHILD, str(threads)], capture_output=True, text=True, timeout=120,
                          env=environment, preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert lines[0] == "0"
    assert lines[-1] == "environment OPENBLAS_NUM_THREADS"
    for said in lines[1:-1]:
        assert said.startswith("ThreadsWarning: "), said
        assert ("is more than the" in said and "cores this process may run on" in said) or \
            said.startswith(f"ThreadsWarning: the address-space limit of {round(limit / 2**20)} MiB"), said


def indefinite_correlation(n, seed=1):
    """An n x n correlation matrix made indefinite by noise off the
    diagonal: nearest takes several seconds on it at n = 1500."""
    rng = numpy.random.default_rng(seed)
    c = numpy.corrcoef(rng.standard_normal((n, n // 3)))
    e = rng.standard_normal((n, n)) * 0.05
    e = (e + e.T) / 2
    numpy.fill_diagonal(e, 0)
    return c + e


CHILD = """
import signal, sys, numpy, vcbend
sys.path.insert(0, {tests!r})
from test_bend import indefinite_correlation
# Python's own Ctrl-C handler, even where this process was started with
# SIGINT ignored (a background job of a shell).
signal.signal(signal.SIGINT, signal.default_int_handler)
c = indefinite_correlation(1500)
kept = c.copy()
print("bending", flush=True)
try:
    vcbend.bend(c, method="nearest")
except KeyboardInterrupt:
    print("interrupted, input unchanged:", numpy.array_equal(c, kept), flush=True)
    raise
print("finished", flush=True)
"""


def test_ctrl_c_ends_a_long_bend_with_keyboard_interrupt(tmp_path):
    import select
    import signal
    import time

    script = tmp_path / "child.py"
    script.write_text(CHILD.format(tests=str(pathlib.Path(__file__).parent)))
    child = subprocess.Popen([sys.executable, str(script)], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True)
    try:
        ready, _, _ = select.select([child.stdout], [], [], 60)
        assert ready and child.stdout.readline() == "bending\n"
        time.sleep(1)
        child.send_signal(signal.SIGINT)
        sent = time.monotonic()
        out, err = child.communicate(timeout=10)
        took = time.monotonic() - sent
    finally:
        child.kill()
        child.wait(timeout=10)
    assert "interrupted, input unchanged: True" in out, (out, err)
    assert err.rstrip().endswith("KeyboardInterrupt")
    assert took < 3, took


def test_progress_from_about_a_second_and_a_callback_that_raises_ends_the_run():
    c = indefinite_correlation(1500)
    told = []

    class Enough(Exception):
        pass

    def progress(step, seconds):
        told.append((step, seconds))
        raise Enough()

    with pytest.raises(Enough):
        vcbend.bend(c, method="nearest", progress=progress)
    assert len(told) == 1
    step, seconds = told[0]
    assert step.startswith("nearest") and 1 <= seconds < 3


def test_the_progress_line_on_standard_error_only_when_asked(capsys):
    c = indefinite_correlation(1200)  # about 4 s here
    quiet, _ = vcbend.bend(c, method="nearest")
    assert capsys.readouterr().err == ""  # not an interactive session
    shown, _ = vcbend.bend(c, method="nearest", progress=True)
    err = capsys.readouterr().err
    assert numpy.array_equal(bits(quiet), bits(shown))
    assert "\rvcbend: nearest" in err
    # Cleared at the end: blanks over the line, back to its start.
    assert err.endswith(" \r")
    with pytest.raises(vcbend.InputError, match="progress must be"):
        vcbend.bend(DAIRY_VALUES, progress="yes")


def packed_field(values):
    """values as the float64 field of a packed record array: strides of 9
    bytes, every double but the first off its alignment."""
    records = numpy.zeros(values.shape, dtype=numpy.dtype([("x", "<f8"), ("flag", "i1")], align=False))
    records["x"] = values
    return records["x"]


def wide(values):
    """values as every second row and column of a larger array."""
    n = values.shape[0]
    big = numpy.full((2 * n, 2 * n), 7.0)
    big[::2, ::2] = values
    return big[::2, ::2]


# Each a matrix as numpy would read it to DAIRY_VALUES (or as close as its
# dtype holds them): bent as that matrix, bit for bit.
VIEWS = [
    ("packed record field", packed_field, None),
    ("big-endian", lambda v: v.astype(">f8"), None),
    ("every second element", wide, None),
    ("negative strides", lambda v: v[::-1, ::-1].copy()[::-1, ::-1], None),
    ("Fortran order", numpy.asfortranarray, None),
    ("objects", lambda v: v.astype(object), None),
    ("float32", lambda v: v.astype(numpy.float32), numpy.float32),
    ("list of lists", lambda v: v.tolist(), None),
]


@pytest.mark.parametrize("view", VIEWS, ids=[v[0] for v in VIEWS])
def test_every_numpy_layout_and_dtype_read_as_numpy_reads_it(view):
    _, make, dtype = view
    x = make(DAIRY_VALUES)
    expected = numpy.asarray(DAIRY_VALUES if dtype is None else DAIRY_VALUES.astype(dtype), dtype=numpy.float64)
    assert numpy.array_equal(numpy.asarray(x, dtype=numpy.float64), expected)
    bent, result = vcbend.bend(x, method="clip")
    want, want_result = vcbend.bend(numpy.ascontiguousarray(expected), method="clip")
    assert numpy.array_equal(bits(bent), bits(want))
    assert result.as_dict() == want_result.as_dict()


def test_a_singular_matrix_in_a_packed_field_is_bent_from_its_own_values():
    # Read from the wrong bytes, this matrix was taken for another.
    singular = numpy.array([[1.0, 1.0, 0.0], [1.0, 1.0, 0.0], [0.0, 0.0, 1.0]])
    bent, result = vcbend.bend(packed_field(singular), method="clip")
    assert result.smallest_eigenvalue_before == pytest.approx(0, abs=1e-12)
    assert numpy.array_equal(bits(bent), bits(vcbend.bend(singular, method="clip")[0]))


REFUSED_KINDS = [
    ("complex", numpy.eye(2, dtype=complex), "the matrix is not numeric: its values are of type complex128"),
    ("records", numpy.zeros((2, 2), dtype=[("a", "f8"), ("b", "f8")]), "the matrix is not numeric: its values are"),
    ("dates", numpy.zeros((2, 2), dtype="datetime64[D]"), "the matrix is not numeric: its values are of type datetime64"),
    ("text objects", numpy.array([[1.0, "a"], ["a", 1.0]], dtype=object),
     "the matrix is not numeric: its values are of type object"),
]


@pytest.mark.parametrize("case", REFUSED_KINDS, ids=[c[0] for c in REFUSED_KINDS])
def test_values_numpy_cannot_make_doubles_of_are_refused(case):
    _, x, message = case
    with pytest.raises(vcbend.InputError) as caught:
        vcbend.bend(x)
    assert str(caught.value).startswith(message)


def test_a_not_a_number_is_placed_as_numpy_places_it():
    for where in ([(0, 1)], [(0, 1), (1, 0)]):
        x = DAIRY_VALUES.copy()
        for i, j in where:
            x[i, j] = numpy.nan
        with pytest.raises(vcbend.InputError, match=r"^the matrix: the value \[0, 1\] is not a number"):
            vcbend.bend(x)


def test_pandas_missing_values_are_refused_as_not_a_number():
    pandas = pytest.importorskip("pandas")
    names, values = dairy()
    for dtype in ("Float64", object):
        frame = pandas.DataFrame(values, index=names, columns=names).astype(dtype)
        frame.iloc[0, 1] = frame.iloc[1, 0] = pandas.NA
        with pytest.raises(vcbend.InputError, match=r"^the matrix: the value \[0, 1\] is not a number"):
            vcbend.bend(frame if dtype != object else frame.to_numpy())
    # Without a missing value, a nullable frame is its numbers.
    frame = pandas.DataFrame(values, index=names, columns=names).astype("Float64")
    bent, _ = vcbend.bend(frame)
    assert numpy.array_equal(bits(bent.to_numpy(dtype=float)), bits(vcbend.bend(values)[0]))


def test_scipy_sparse_matrices_made_dense_up_to_a_limit():
    sparse = pytest.importorskip("scipy.sparse")
    bent, result = vcbend.bend(sparse.csr_matrix(DAIRY_VALUES), method="clip")
    assert isinstance(bent, numpy.ndarray)
    assert numpy.array_equal(bits(bent), bits(vcbend.bend(DAIRY_VALUES, method="clip")[0]))
    with pytest.raises(vcbend.InputError, match=r"^the matrix is a scipy sparse matrix of 30000 x 30000, larger"):
        vcbend.bend(sparse.identity(30000, format="csr"))
