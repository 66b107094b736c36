"""The documentation against the code. Each list is read from the sources
(or the built program), never written down here, so that an option, a
method, a note, an exit status or a summary key added to the code and not
to the docs fails this test:

  links       every relative link of README.md, docs/ and tests/e2e/README.md
              leads to a file and a heading that exist
  vcbend      every vcbend option (the CLI setup) and method (the method
              table) is in --help, the manual page and docs/vcbend.md's
              tables, and those name no option or method the code lacks
  notes       every note: and stop: text of the three programs is in the
              program's --help, its manual page and a table of docs/
  statuses    every exit status is in --help, the manual page's EXIT STATUS
              and a table of the program's guide
  summary     every key of vcbend's JSON summary is in the manual page's
              JSON SUMMARY and in docs/vcbend.md's table of keys
  setup       .ci/run installs the packages of the README's apt-get line,
              and the make commands of both are targets of the Makefile
  bindings    every argument of R's and Python's bend() is in ?bend (its
              usage with the code's defaults) and in the docstring, and the
              default smallest eigenvalue they, --help and the manual page
              give is the one the built program uses

  docs_test.py CHECK SOURCE_DIR BIN_DIR
"""
import ast
import json
import re
import subprocess
import sys
import tempfile
from pathlib import Path

# The checks run from the source tree: no compiled copy is left in it.
sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).parent))
import links  # noqa: E402

PROGRAMS = ("covtune", "partune", "vcbend")
# The sources whose messages each program writes: its own folder and, for
# the two dialog programs, the run they share.
SOURCES = {"covtune": ("covtune", "run"), "partune": ("partune", "run"), "vcbend": ("vcbend",)}
GUIDE = {"covtune": "docs/covtune-partune.md", "partune": "docs/covtune-partune.md", "vcbend": "docs/vcbend.md"}
MESSAGE_PREFIXES = ("note: ", "Note: ", "stop: ")


# --- reading the texts -------------------------------------------------------

def squeeze(text):
    return re.sub(r"\s+", " ", text).strip()


def markdown_plain(text):
    """Markdown as a reader sees it: no backticks, table pipes unescaped."""
    return squeeze(text.replace("`", "").replace("\\|", "|"))


ROFF_ESCAPES = [(r"\(aq", "'"), (r"\(dq", '"'), (r"\(mu", "x"), (r"\(em", "-"), (r"\(en", "-"),
                (r"\(ha", "^"), (r"\(bu", ""), (r"\(co", "(c)"), (r"\-", "-"), (r"\e", "\\"),
                (r"\&", ""), (r"\ ", " "), (r"\~", " "), (r"\|", "")]


def roff_plain(source):
    """A manual page's text without its requests and font changes, as a
    reader sees it; the requests that alternate fonts join their words."""
    out = []
    for line in source.splitlines():
        if line.startswith(".") or line.startswith("'"):
            request, _, rest = line[1:].partition(" ")
            words = re.findall(r'"[^"]*"|\S+', rest)
            words = [w[1:-1] if w.startswith('"') else w for w in words]
            if request in ("B", "I", "SM", "SB"):
                out.append(" ".join(words))
            elif request in ("BR", "RB", "BI", "IB", "IR", "RI"):
                out.append("".join(words))
            elif request in ("SH", "SS", "TP", "IP"):
                out.append(" ".join(words) if request in ("SH", "SS") else "")
            continue
        out.append(line)
    text = "\n".join(out)
    text = re.sub(r"\\f(\(..|\[[^\]]*\]|.)", "", text)
    for escape, plain in ROFF_ESCAPES:
        text = text.replace(escape, plain)
    return squeeze(text)


def man_sections(source):
    """{section name: its roff source} of a manual page."""
    sections = {}
    name = None
    for line in source.splitlines():
        m = re.match(r"\.SH\s+\"?([^\"]*)\"?\s*$", line)
        if m:
            name = m.group(1).strip()
            sections[name] = ""
        elif name is not None:
            sections[name] += line + "\n"
    return sections


def markdown_sections(text):
    """{heading: the lines under it, up to the next heading of any level}."""
    sections = {}
    name = None
    for line in links.prose_lines(text):
        m = links.HEADING.match(line)
        if m:
            name = m.group(1)
            sections[name] = []
        elif name is not None:
            sections[name].append(line)
    return sections


def table_rows(lines):
    """The cells of each body row of the Markdown tables among lines."""
    def separator(line):
        return re.fullmatch(r"\|[|:\-\s]+", line.strip()) is not None

    lines = list(lines)
    rows = []
    for i, line in enumerate(lines):
        line = line.strip()
        if not line.startswith("|") or separator(line):
            continue
        if i + 1 < len(lines) and separator(lines[i + 1]):
            continue  # the header
        rows.append([c.strip() for c in re.split(r"(?<!\\)\|", line.strip("|"))])
    return rows


def help_text(bin_dir, program):
    run = subprocess.run([str(Path(bin_dir) / program), "--help"], capture_output=True, text=True, timeout=30)
    if run.returncode != 0:
        raise SystemExit(f"{program} --help: exit status {run.returncode}")
    return run.stdout


# --- reading the code ----------------------------------------------------------

STRING = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def unescape(literal):
    return re.sub(r"\\(.)", lambda m: {"n": " ", "t": " "}.get(m.group(1), m.group(1)), literal)


def source_files(root, folders, skip=()):
    for folder in folders:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in (".cpp", ".h") and path.name not in skip:
                yield path


def messages(root, program):
    """Each note: and stop: the program can write, as the list of its
    literal pieces; a piece the code fills in at run time (a name, a
    number) lies between two of them."""
    found = []
    for path in source_files(root, SOURCES[program], skip=("help.cpp",)):
        code = path.read_text(encoding="utf-8")
        for m in STRING.finditer(code):
            if not unescape(m.group(1)).startswith(MESSAGE_PREFIXES):
                continue
            found.append((path.relative_to(root), message_pieces(code, m.start())))
    return found


def message_pieces(code, start):
    """The literals of the expression that starts with the literal at start,
    up to the end of the argument it is: [text, None (a gap), text, ...]."""
    pieces = []
    depth = 0
    i = start
    while i < len(code):
        m = STRING.match(code, i)
        if m:
            text = unescape(m.group(1))
            if pieces and isinstance(pieces[-1], str):
                pieces[-1] += text  # adjacent literals are one
            else:
                pieces.append(text)
            i = m.end()
            continue
        c = code[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                break
            depth -= 1
        elif c in ";," and depth == 0:
            break
        if not c.isspace() and c not in "+":
            if pieces and pieces[-1] is not None:
                pieces.append(None)
        i += 1
    while pieces and pieces[-1] is None:
        pieces.pop()
    return pieces


def message_pattern(pieces):
    """A pattern for the message as docs show it: each literal piece as it
    is (any blanks as one), each gap a short placeholder such as NAME or N."""
    parts = []
    for piece in pieces:
        if piece is None:
            parts.append(r".{1,80}?")
        else:
            words = piece.split()
            if words:
                parts.append(r"\s*" + r"\s+".join(re.escape(w) for w in words) + r"\s*")
    return re.compile("".join(parts), re.DOTALL)


def shown(pieces):
    return "".join("..." if p is None else p for p in pieces)


def vcbend_options(root):
    """Every option name the CLI setup of vcbend gives, long and short."""
    names = set()
    for path in source_files(root, ("vcbend",), skip=("help.cpp",)):
        for literal in STRING.findall(path.read_text(encoding="utf-8")):
            if re.fullmatch(r"(-[a-zA-Z],)?--[a-z][a-z0-9-]*(,-[a-zA-Z])?", literal):
                names.update(literal.split(","))
    return names


def vcbend_methods(root):
    """The names of the rows of vcbend's method table."""
    code = (root / "vcbend/method_table.cpp").read_text(encoding="utf-8")
    code = re.sub(r"//[^\n]*", "", code)
    return re.findall(r'\{\s*(?:\.name\s*=\s*)?"([a-z][a-z0-9-]*)"\s*,', code)


def exit_statuses(root, program):
    """{status: constant name} of the exit statuses the program's code names."""
    statuses = {}
    for path in source_files(root, SOURCES[program]):
        if path.suffix != ".h":
            continue
        for name, value in re.findall(r"constexpr\s+int\s+(Exit\w+)\s*=\s*(\d+)", path.read_text(encoding="utf-8")):
            statuses[int(value)] = name
    return statuses


def summary_keys(root):
    """The keys of the JSON summary, nested ones among them."""
    code = (root / "vcbend/summary.cpp").read_text(encoding="utf-8")
    body = code[code.index("summaryJson("):]
    return sorted(set(re.findall(r'\\"([a-z_]+)\\":', body)))


# --- the checks ----------------------------------------------------------------

def has_token(text, token):
    return re.search(r"(?<![\w-])" + re.escape(token) + r"(?![\w-])", text) is not None


def check_links(root, bin_dir):
    files = [root / "README.md", *sorted((root / "docs").glob("*.md")), root / "tests/e2e/README.md"]
    return [f"{f}: link {t}: {why}" for f, t, why in links.broken_links(root, [p for p in files if p.exists()])]


def check_vcbend(root, bin_dir):
    failures = []
    options = vcbend_options(root)
    methods = vcbend_methods(root)
    if len(options) < 2 or not methods:
        return [f"found {len(options)} options and {len(methods)} methods in the code: the test cannot read them"]
    help = help_text(bin_dir, "vcbend")
    man_source = (root / "man/vcbend.1.in").read_text(encoding="utf-8")
    man_options = man_sections(man_source).get("OPTIONS", "")
    man = roff_plain(man_options)
    guide = markdown_sections((root / GUIDE["vcbend"]).read_text(encoding="utf-8"))
    option_rows = table_rows(guide.get("Options", []))
    method_rows = table_rows(guide.get("The methods", []))
    if not option_rows or not method_rows:
        return ["docs/vcbend.md has no table under 'Options' or under 'The methods'"]
    option_cells = " ".join(markdown_plain(r[0]) for r in option_rows)
    for option in sorted(options):
        if not has_token(help, option):
            failures.append(f"vcbend --help does not name the option {option}")
        if not has_token(man, option):
            failures.append(f"man/vcbend.1.in's OPTIONS does not name the option {option}")
        if not has_token(option_cells, option):
            failures.append(f"docs/vcbend.md's options table has no row for {option}")
    for text, where in ((help, "vcbend --help"), (man, "man/vcbend.1.in's OPTIONS"),
                        (option_cells, "docs/vcbend.md's options table")):
        for named in sorted(set(re.findall(r"(?<![\w-])--[a-z][a-z0-9-]*", text)) - options):
            failures.append(f"{where} names {named}, which vcbend does not take")

    guide_methods = [m for r in method_rows for m in re.findall(r"^`([a-z][a-z0-9-]*)`", r[0])]
    method_section = man_options[man_options.find(r".BI \-\-method"):]
    method_section = method_section[:method_section.find(".TP")]
    for method in methods:
        if not re.search(r"(?m)^\s+" + re.escape(method) + r":", help):
            failures.append(f"vcbend --help does not list the method {method}")
        if not re.search(r"(?m)^\.BR?\s+" + re.escape(method) + r"(\s|$)", method_section):
            failures.append(f"man/vcbend.1.in's --method does not name the method {method}")
        if method not in guide_methods:
            failures.append(f"docs/vcbend.md's methods table has no row for {method}")
    for method in sorted(set(guide_methods) - set(methods)):
        failures.append(f"docs/vcbend.md's methods table has {method}, which the method table lacks")
    return failures


def docs_tables(root):
    rows = []
    for path in [root / "README.md", *sorted((root / "docs").glob("*.md"))]:
        rows += [" | ".join(r) for r in table_rows(links.prose_lines(path.read_text(encoding="utf-8")))]
    return markdown_plain("\n".join(rows))


def check_notes(root, bin_dir):
    failures = []
    tables = docs_tables(root)
    for program in PROGRAMS:
        found = messages(root, program)
        if not found:
            failures.append(f"no note: or stop: found in the sources of {program}: the test cannot read them")
            continue
        places = {f"{program} --help": squeeze(help_text(bin_dir, program)),
                  f"man/{program}.1.in": roff_plain((root / f"man/{program}.1.in").read_text(encoding="utf-8")),
                  "the tables of README.md and docs/": tables}
        for path, pieces in found:
            pattern = message_pattern(pieces)
            for where, text in places.items():
                if not pattern.search(text):
                    failures.append(f"{where} lacks {program}'s message from {path}: '{shown(pieces)}'")
    return failures


def check_statuses(root, bin_dir):
    failures = []
    for program in PROGRAMS:
        statuses = exit_statuses(root, program)
        if not statuses:
            failures.append(f"no exit status constants found for {program}: the test cannot read them")
            continue
        help = help_text(bin_dir, program)
        help = help[help.find("Exit status"):]
        man = man_sections((root / f"man/{program}.1.in").read_text(encoding="utf-8")).get("EXIT STATUS", "")
        guide = markdown_sections((root / GUIDE[program]).read_text(encoding="utf-8"))
        rows = table_rows(guide.get("Exit statuses", []))
        for status, name in sorted(statuses.items()):
            if not re.search(r"(?m)(^\s*|[:;]\s+)" + str(status) + r"\s+[a-zA-Z]", help):
                failures.append(f"{program} --help's exit statuses lack {status} ({name})")
            if not re.search(r"(?m)^\.B\s+" + str(status) + r"\s*$", man):
                failures.append(f"man/{program}.1.in's EXIT STATUS lacks {status} ({name})")
            if not any(r[0] == str(status) for r in rows):
                failures.append(f"{GUIDE[program]}'s table of exit statuses lacks {status} ({name})")
    return failures


def summary_of_a_run(bin_dir):
    """The JSON summary of a run on two named traits, where every figure is
    defined."""
    with tempfile.TemporaryDirectory() as work:
        matrix = Path(work) / "m.csv"
        matrix.write_text(",a,b\na,1,2\nb,2,1\n")
        run = subprocess.run([str(Path(bin_dir) / "vcbend"), str(matrix), "-o", "-", "--summary", str(Path(work) / "s.json")],
                             capture_output=True, text=True, timeout=60)
        if run.returncode not in (0, 3):
            raise SystemExit(f"vcbend on a 2 x 2 matrix: exit status {run.returncode}: {run.stderr}")
        return json.loads((Path(work) / "s.json").read_text())


def check_summary(root, bin_dir):
    failures = []
    keys = summary_keys(root)
    top = set(summary_of_a_run(bin_dir))
    if not keys or not top:
        return ["no key found in vcbend/summary.cpp's JSON or in a run's summary: the test cannot read them"]
    sections = man_sections((root / "man/vcbend.1.in").read_text(encoding="utf-8"))
    man = roff_plain(sections.get("JSON SUMMARY", ""))
    guide = markdown_sections((root / GUIDE["vcbend"]).read_text(encoding="utf-8"))
    rows = table_rows(guide.get("The JSON summary's keys", []))
    first = {markdown_plain(r[0]) for r in rows}
    table = markdown_plain(" ".join(" ".join(r) for r in rows))
    for key in sorted(set(keys) | top):
        if not has_token(man, key):
            failures.append(f"man/vcbend.1.in's JSON SUMMARY lacks the key {key}")
        if not has_token(table, key):
            failures.append(f"docs/vcbend.md's table of the JSON summary's keys lacks {key}")
    for key in sorted(top - first):
        failures.append(f"docs/vcbend.md's table of the JSON summary's keys has no row of its own for {key}")
    for key in sorted(first - top):
        failures.append(f"docs/vcbend.md's table of the JSON summary's keys has {key}, which the summary lacks")
    return failures


def check_setup(root, bin_dir):
    failures = []
    ci = (root / ".ci/run").read_text(encoding="utf-8")
    readme = (root / "README.md").read_text(encoding="utf-8")
    apt = re.search(r"apt-get install -y ([^\n]*)", readme)
    if not apt:
        return ["README.md has no apt-get install line"]
    # CI installs what the README's line lists, read from it.
    if not re.search(r"^mapfile -t packages < <\(readme_packages\)", ci, re.MULTILINE):
        failures.append(".ci/run no longer takes its packages from README.md's apt-get line (readme_packages)")
    read = subprocess.run(["bash", "-c", ". .ci/packages.sh && readme_packages"], cwd=root, capture_output=True,
                          text=True)
    if read.returncode != 0 or read.stdout.split() != apt.group(1).split():
        failures.append(f"readme_packages reads {read.stdout.split()} from README.md, whose line lists "
                        f"{apt.group(1).split()}")
    makefile = (root / "Makefile").read_text(encoding="utf-8")
    commands = re.findall(r"^    make (\w[\w-]*)", readme, re.MULTILINE)
    for command in commands:
        if not re.search(r"^" + re.escape(command) + r":", makefile, re.MULTILINE):
            failures.append(f"README.md runs make {command}, which the Makefile lacks")
    for command in re.findall(r"^step make (\w[\w-]*)", ci, re.MULTILINE):
        if not re.search(r"^" + re.escape(command) + r":", makefile, re.MULTILINE):
            failures.append(f".ci/run runs make {command}, which the Makefile lacks")
    if "make test" not in ci:
        failures.append(".ci/run no longer runs the README's make test")
    return failures

# --- the bindings' help ---------------------------------------------------------

def rd_plain(source):
    """An Rd file's text as a reader sees it: markup dropped, its braces'
    contents kept."""
    text = re.sub(r"(?m)^%.*$", "", source)
    text = re.sub(r"\\(code|option|command|emph|bold|samp|file|dQuote|sQuote|pkg|link)\{([^{}]*)\}", r"\2", text)
    return squeeze(text.replace("\\dots", "..."))


def rd_items(source):
    """{argument name: its text} of an Rd file's \\arguments."""
    section = source[source.find("\\arguments{"):]
    items = {}
    for m in re.finditer(r"\\item\{([^{}]+)\}\{", section):
        depth, i = 1, m.end()
        while depth and i < len(section):
            depth += {"{": 1, "}": -1}.get(section[i], 0)
            i += 1
        for name in m.group(1).split(","):
            items[name.strip()] = rd_plain(section[m.end():i - 1])
    return items


def balanced(text, start):
    """text[start:] up to the parenthesis that closes the one at start."""
    depth = 0
    for i in range(start, len(text)):
        depth += {"(": 1, ")": -1}.get(text[i], 0)
        if depth == 0:
            return text[start + 1:i]
    return text[start + 1:]


def r_formals(root):
    """bend()'s arguments as R's code writes them, whitespace squeezed."""
    code = (root / "bindings/R/vcbend/R/bend.R").read_text(encoding="utf-8")
    m = re.search(r"(?m)^bend <- function\(", code)
    return squeeze(balanced(code, m.end() - 1)) if m else None


def python_bend(root):
    """bend()'s argument names and its docstring, read from the module's source."""
    tree = ast.parse((root / "bindings/python/vcbend/__init__.py").read_text(encoding="utf-8"))
    for node in tree.body:
        if isinstance(node, ast.FunctionDef) and node.name == "bend":
            return [a.arg for a in node.args.args], ast.get_docstring(node) or ""
    return None, ""


def default_rule(bin_dir):
    """The default smallest eigenvalue as the built program applies it: the
    value on the correlation scale, and which variance it multiplies on the
    covariance scale (variances 1, 4 and 16: smallest, mean and largest
    differ)."""
    with tempfile.TemporaryDirectory() as folder:
        matrix = Path(folder, "v.csv")
        matrix.write_text("1,0,0\n0,4,0\n0,0,16\n", encoding="utf-8")
        required = []
        for scale in ("correlation", "covariance"):
            summary = Path(folder, scale + ".json")
            subprocess.run([str(Path(bin_dir, "vcbend")), str(matrix), "-o", str(Path(folder, "out.csv")), "--on",
                            scale, "--method", "clip", "--summary", str(summary)], capture_output=True, check=True)
            required.append(json.loads(summary.read_text(encoding="utf-8"))["required"])
    value, covariance = required
    statistics = {"smallest": 1.0, "mean": 7.0, "largest": 16.0}
    word = [w for w, v in statistics.items() if abs(covariance - value * v) <= 1e-12 * covariance]
    return value, word[0] if len(word) == 1 else None


def states_default(text, value, word):
    """Whether text gives the default: the value, and the value times the
    variance the program takes on the covariance scale."""
    numbers = [float(n) for n in re.findall(r"(?<![\w.])\d+(?:\.\d+)?(?:e-?\d+)?(?![\w.])", text)]
    return any(n == value for n in numbers) and re.search(r"times the " + word + r" variance", text) is not None


def check_bindings(root, bin_dir):
    failures = []
    value, word = default_rule(bin_dir)
    if word is None:
        return ["the program's default on the covariance scale is none of the smallest, mean and largest variance "
                "times its default on the correlation scale: the test cannot read it"]
    help = help_text(bin_dir, "vcbend")
    help_option = squeeze(help[help.find("--min-eigenvalue"):help.find("--weights ")])
    man_source = man_sections((root / "man/vcbend.1.in").read_text(encoding="utf-8")).get("OPTIONS", "")
    man_option = man_source[man_source.find(r".BI \-\-min\-eigenvalue"):]
    man_option = roff_plain(man_option[:man_option.find(".TP")])
    rd_source = (root / "bindings/R/vcbend/man/bend.Rd").read_text(encoding="utf-8")
    items = rd_items(rd_source)
    names, docstring = python_bend(root)
    if names is None:
        return ["bindings/python/vcbend/__init__.py has no bend(): the test cannot read it"]
    doc_items = {}
    for m in re.finditer(r"(?ms)^(\w+): (.*?)(?=^\w+: |^\S|\Z)", docstring):
        doc_items[m.group(1)] = squeeze(m.group(2))
    for text, where in ((help_option, "vcbend --help's --min-eigenvalue"),
                        (man_option, "man/vcbend.1.in's --min-eigenvalue"),
                        (items.get("min_eigenvalue", ""), "?bend's min_eigenvalue"),
                        (doc_items.get("min_eigenvalue", ""), "the docstring's min_eigenvalue")):
        if not states_default(text, value, word):
            failures.append(f"{where} does not say the default is {value:g}, on the covariance scale {value:g} times "
                            f"the {word} variance (the program's own): {text!r}")

    formals = r_formals(root)
    usage = rd_plain(rd_source[rd_source.find("\\usage{"):])
    m = re.search(r"(?<![\w.])bend\(", usage)
    if formals is None or m is None:
        return failures + ["bend.R's bend <- function( or ?bend's usage bend( not found: the test cannot read them"]
    if squeeze(balanced(usage, m.end() - 1)) != formals:
        failures.append(f"?bend's usage bend({squeeze(balanced(usage, m.end() - 1))}) is not the code's "
                        f"bend({formals})")
    for argument in re.findall(r"(?:^|,)\s*(\w+)", re.sub(r"\([^()]*\)", "", formals)):
        if argument not in items:
            failures.append(f"?bend has no \\item for R's argument {argument}")
    for argument in names:
        if argument not in doc_items:
            failures.append(f"the docstring of Python's bend() does not describe its argument {argument}")
    return failures


CHECKS = {"setup": check_setup, "links": check_links, "vcbend": check_vcbend, "notes": check_notes,
          "statuses": check_statuses, "summary": check_summary,
          "bindings": check_bindings}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in CHECKS:
        raise SystemExit(__doc__)
    failures = CHECKS[sys.argv[1]](Path(sys.argv[2]).resolve(), sys.argv[3])
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        raise SystemExit(1)
    print(f"docs {sys.argv[1]}: ok")


if __name__ == "__main__":
    main()
