"""tarnsql end to end: output formats, scripts from standard input, dot commands, errors."""
import subprocess
import sys

TARNSQL = sys.argv[1]
failures = []


def run(args, stdin=None):
    p = subprocess.run([TARNSQL] + args, input=stdin.encode() if stdin else None,
                       capture_output=True, timeout=60)
    return p.returncode, p.stdout.decode(), p.stderr.decode()


def check(name, got, want):
    if got != want:
        failures.append(f"{name}:\n  got  {got!r}\n  want {want!r}")


SETUP = ("CREATE TABLE T (Id AUTOINC, Name STRING(20), Amount CURRENCY, Stamp DATETIME, Ok LOGICAL, "
         "F FLOAT);"
         "INSERT INTO T (Name, Amount, Stamp, Ok, F) VALUES ('a, \"b\"', 12.5, '2024-02-29 13:05:09', "
         "True, 0.1);"
         "INSERT INTO T (Name) VALUES ('plain');")

rc, out, err = run(["MEMORY", SETUP + "SELECT Name, Amount, Stamp, Ok, F, Id FROM T ORDER BY Id"])
check("tsv rc", rc, 0)
check("tsv", out, "Name\tAmount\tStamp\tOk\tF\tId\n"
      "a, \"b\"\t12.5\t2024-02-29 13:05:09\tTrue\t0.1\t1\nplain\t\t\t\t\t2\n")

rc, out, err = run(["--csv", "MEMORY", SETUP + "SELECT Name, Amount, Ok FROM T"])
check("csv", out, "Name,Amount,Ok\r\n\"a, \"\"b\"\"\",12.5,True\r\nplain,,\r\n")

rc, out, err = run(["--date-format", "dd/MM/yyyy", "MEMORY"],
                   stdin="CREATE TABLE D (X DATE);\nINSERT INTO D (X) VALUES ('31/01/2024');\n"
                         "SELECT X FROM D;\n.tables\n.schema D\n")
check("stdin rc", (rc, err), (0, ""))
check("stdin", out, "X\n2024-01-31\nD\nCREATE TABLE [D] ([X] DATE);\n")

rc, out, err = run(["MEMORY", "SELECT Nope FROM"])
check("error rc", rc, 1)
check("error text", err, "Unexpected end of SQL command found at line 1 - Native error: 01008\n")

rc, out, err = run(["--help"])
check("help", (rc, out.startswith("Usage: tarnsql")), (0, True))

# A container file is created when missing and keeps its tables between runs.
import os
import tempfile
with tempfile.TemporaryDirectory() as tmp:
    db = os.path.join(tmp, "Test.qdb")
    rc, out, err = run([db, "CREATE TABLE A (Id AUTOINC, N STRING(10), PRIMARY KEY (N));"
                            "INSERT INTO A (N) VALUES ('x'); INSERT INTO A (N) VALUES ('y')"])
    check("container create", (rc, err), (0, ""))
    rc, out, err = run([db, "UPDATE A SET N = 'z' WHERE Id = 2; SELECT N, Id FROM A ORDER BY N DESC"])
    check("container reopen", (rc, out), (0, "N\tId\nz\t2\nx\t1\n"))
    rc, out, err = run([db], stdin=".tables\n")
    check("container tables", out, "A\n")
    rc, out, err = run([db, "INSERT INTO A (N) VALUES ('x')"])
    check("key violation", (rc, err),
          (1, 'TTarnDataSet.InternalAddRecord - key violation.\r\nTable name = "A".\r\n'
              'Unique index name = "PRIMARY".\n'))
    folder = os.path.join(tmp, "folder")
    os.mkdir(folder)
    rc, out, err = run([folder, "CREATE TABLE B (K INTEGER); INSERT INTO B (K) VALUES (5);"
                                "SELECT K * 2 AS D FROM B"])
    check("folder", (rc, out, err), (0, "D\n10\n", ""))
    check("folder files", sorted(f.lower() for f in os.listdir(folder)), ["b.dat", "b.idx"])

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("tarnsql: all checks passed")
