"""Every program and tool as a user first meets it: --version, --help and -h print and exit 0
without doing anything else, a wrong command line exits 2, a failure exits 1, and no option is
ever taken for a file name.

Arguments: NAME=PATH for each program that is part of the build."""
import os
import socket
import subprocess
import sys
import tempfile
import time

PROGRAMS = dict(arg.split("=", 1) for arg in sys.argv[1:])
# A build of some targets only leaves the others unbuilt: they are named, not failed.
for name in [n for n, path in PROGRAMS.items() if not os.path.exists(path)]:
    print(f"tools: {name} is not built, not checked")
    del PROGRAMS[name]
failures = []


def check(name, got, want):
    if got != want:
        failures.append(f"{name}:\n  got  {got!r}\n  want {want!r}")


def run(program, args, cwd, stdin=b"", timeout=120):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", ASAN_OPTIONS="detect_leaks=0")
    start = time.monotonic()
    p = subprocess.run([PROGRAMS[program]] + args, cwd=cwd, input=stdin, capture_output=True,
                       timeout=timeout, env=env)
    return p.returncode, p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace"), \
        time.monotonic() - start


def closed_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def files_in(folder):
    return sorted(os.listdir(folder))


# Usage errors of each program: arguments that must exit 2 before any work is done.
USAGE_ERRORS = {
    "ledgerlark-setup": [[], ["--no-such-option", "x"], ["a", "b"], ["x", "--invoices", "none"]],
    "tarnfs": [[], ["ls"], ["frobnicate", "x.qdb"], ["ls", "x.qdb", "--no-such-option"]],
    "tarnsql": [[], ["--no-such-option", "MEMORY"], ["MEMORY", "SELECT 1", "extra"]],
    "qxb": [[], ["frobnicate"], ["create", "-", "*.txt"], ["list", "-"], ["test", "-"],
            ["extract", "-", "out"], ["create", "a.qxb"], ["create", "a.qxb", "x", "--level", "huge"]],
    "ledgermail": [[], ["--server", "127.0.0.1"], ["--no-such-option"],
                   ["--server", "h", "--from", "a@x", "--to", "b@x", "--subject", "s", "--timeout", "0"]],
    "pdf-showcase": [[], ["-"], ["--no-such-option"], ["a.pdf", "b.pdf"]],
    "container_bench": [["--no-such-option"], [".", "lots"]],
    "table_bench": [["--no-such-option"], ["--records", "none"]],
    "sql_vs_sqlite": [["--no-such-option"]],
    "pdf_bench": [["--no-such-option"], ["--pages", "0"]],
    "archive_bench": [["--no-such-option"], ["--sizes", "big"]],
    "smtp_bench": [["--no-such-option"], ["many"]],
    "ledgerlark": [],
}

# Failures: (program, arguments, text expected on standard error); exit 1.
FAILURES = [
    ("ledgerlark-setup", ["plain-file"], "is not a folder"),
    ("tarnfs", ["ls", "missing.qdb"], "not found"),
    ("tarnsql", ["missing.qdb", "SELECT * FROM Invoice"], "no such file"),
    ("qxb", ["test", "plain-file"], "Cannot read archive"),
    ("qxb", ["list", "missing.qxb"], "Cannot read archive"),
    ("ledgermail", ["--server", "127.0.0.1", "--port", str(closed_port()), "--from", "a@x.test",
                    "--to", "b@x.test", "--subject", "s"], "Can not connect to server"),
    ("pdf-showcase", ["no/such/folder/out.pdf"], "pdf-showcase: "),
]

for program in sorted(PROGRAMS):
    with tempfile.TemporaryDirectory() as cwd:
        # --version, --help and -h: print, exit 0, write nothing, start nothing.
        for option in ("--version", "--help", "-h"):
            rc, out, err, seconds = run(program, [option], cwd)
            check(f"{program} {option} status", (rc, err), (0, ""))
            if option == "--version":
                check(f"{program} --version text", out.startswith(program + " (Ledgerlark) "), True)
                check(f"{program} --version one line", out.count("\n"), 1)
            else:
                check(f"{program} {option} text", "Usage:" in out and program in out, True)
            check(f"{program} {option} writes nothing", files_in(cwd), [])
            # Nothing ran: even the benchmarks answer at once.
            check(f"{program} {option} at once", seconds < 20, True)
        # The options also count after other arguments.
        rc, out, err, _ = run(program, ["something", "--version"], cwd)
        check(f"{program} late --version", (rc, out.startswith(program + " ")), (0, True))
        check(f"{program} late --version writes nothing", files_in(cwd), [])

        for args in USAGE_ERRORS.get(program, []):
            rc, out, err, _ = run(program, args, cwd)
            check(f"{program} {args} status", rc, 2)
            check(f"{program} {args} says why", err.startswith(program + ": ") and
                  err.endswith("\n"), True)
            check(f"{program} {args} writes nothing", files_in(cwd), [])

    for name, args, text in FAILURES:
        if name != program:
            continue
        with tempfile.TemporaryDirectory() as cwd:
            with open(os.path.join(cwd, "plain-file"), "w") as f:
                f.write("not an archive, not a folder\n")
            rc, out, err, _ = run(program, args, cwd)
            check(f"{program} {args} status", rc, 1)
            check(f"{program} {args} says {text!r}", text in err and err.endswith("\n"), True)
            check(f"{program} {args} writes nothing", files_in(cwd), ["plain-file"])

# pdf_bench makes the folder it is given when it is missing.
if "pdf_bench" in PROGRAMS:
    with tempfile.TemporaryDirectory() as cwd:
        rc, out, err, _ = run("pdf_bench", ["--pages", "1", "--dir", "new/folder"], cwd, timeout=300)
        check("pdf_bench --dir missing folder", (rc, os.path.isdir(os.path.join(cwd, "new/folder"))),
              (0, True))
        with open(os.path.join(cwd, "file"), "w") as f:
            f.write("x")
        rc, out, err, _ = run("pdf_bench", ["--pages", "1", "--dir", "file"], cwd, timeout=300)
        check("pdf_bench --dir on a file", (rc, "pdf_bench: cannot use the folder" in err), (1, True))

# qxb create - : a usage error, and no file named "-" anywhere.
if "qxb" in PROGRAMS:
    with tempfile.TemporaryDirectory() as cwd:
        with open(os.path.join(cwd, "a.txt"), "w") as f:
            f.write("text")
        rc, out, err, _ = run("qxb", ["create", "-", os.path.join(cwd, "a.txt")], cwd)
        check("qxb create - status", rc, 2)
        check("qxb create - writes no file", files_in(cwd), ["a.txt"])

if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"tools: all checks passed for {', '.join(sorted(PROGRAMS))}")
