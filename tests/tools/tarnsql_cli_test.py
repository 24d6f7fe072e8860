"""tarnsql end to end: output formats, scripts from standard input, dot commands, errors, and
when a missing container file is created."""
import os
import subprocess
import sys
import tempfile

TARNSQL = sys.argv[1]
failures = []


def run(args, stdin=None):
    p = subprocess.run([TARNSQL] + args, input=stdin.encode() if stdin is not None else None,
                       capture_output=True, timeout=120)
    return p.returncode, p.stdout.decode(), p.stderr.decode()


def check(name, got, want):
    if got != want:
        failures.append(f"{name}:\n  got  {got!r}\n  want {want!r}")


SETUP = ("CREATE TABLE T (Id AUTOINC, Name STRING(20), Amount CURRENCY, Stamp DATETIME, Ok LOGICAL, "
         "F FLOAT);"
         "INSERT INTO T (Name, Amount, Stamp, Ok, F) VALUES ('a, \"b\"', 12.5, '2024-02-29 13:05:09', "
         "True, 0.1);"
         "INSERT INTO T (Name) VALUES ('plain');")

# Output of one SELECT after SETUP on MEMORY: (name, options, select, expected standard output).
OUTPUT_CASES = [
    ("tab", [], "SELECT Name, Amount, Stamp, Ok, F, Id FROM T ORDER BY Id",
     "Name\tAmount\tStamp\tOk\tF\tId\n"
     "a, \"b\"\t12.50\t2024-02-29 13:05:09\tTrue\t0.1\t1\nplain\t\t\t\t\t2\n"),
    ("csv", ["--csv"], "SELECT Name, Amount, Ok FROM T",
     "Name,Amount,Ok\r\n\"a, \"\"b\"\"\",12.50,True\r\nplain,,\r\n"),
    # A row of one empty value is quoted, or CSV readers drop it as an empty line.
    ("csv one empty value", ["--csv"], "SELECT Ok FROM T WHERE Id = 2", "Ok\r\n\"\"\r\n"),
    # Expression columns are named by their place in the select list, the same on every run.
    ("expression headers", [], "SELECT Id, Id + 1, UPPER(Name) FROM T WHERE Id = 2",
     "Id\tEXPR2\tEXPR3\n2\t3\tPLAIN\n"),
]
for name, options, select, want in OUTPUT_CASES:
    rc, out, err = run(options + ["MEMORY", SETUP + select])
    check(name, (rc, out, err), (0, want, ""))

# Currency values show at least two decimals, stored or summed.
CURRENCY = ("CREATE TABLE C (K INTEGER, A CURRENCY); INSERT INTO C (K, A) VALUES (1, 9464.5);"
            "INSERT INTO C (K, A) VALUES (2, 0.1234); INSERT INTO C (K, A) VALUES (3, -3);"
            "INSERT INTO C (K, A) VALUES (4, 0);")
rc, out, err = run(["MEMORY", CURRENCY + "SELECT A FROM C"])
check("currency places", (rc, out, err), (0, "A\n9464.50\n0.1234\n-3.00\n0.00\n", ""))
rc, out, err = run(["--csv", "MEMORY", CURRENCY + "SELECT SUM(A) AS S FROM C"])
check("currency sum", (rc, out, err), (0, "S\r\n9461.6234\r\n", ""))

# Expression headers do not change from run to run.
runs = {run(["MEMORY", "CREATE TABLE E (K INTEGER); INSERT INTO E (K) VALUES (1);"
                       "SELECT K * 2, K + 3 FROM E"])[1] for _ in range(3)}
check("headers stable", runs, {"EXPR1\tEXPR2\n2\t4\n"})

# Tabs, line breaks and backslashes inside values keep one row per line.
rc, out, err = run(["MEMORY", "CREATE TABLE W (S STRING(20)); INSERT INTO W (S) VALUES ('x');"
                              "UPDATE W SET S = 'a' || '\t' || 'b\\c' || '\r\n' || 'd';"
                              "SELECT S, 1 AS N FROM W"])
check("tab, line break and backslash escaped", (rc, out), (0, "S\tN\na\\tb\\\\c\\r\\nd\t1\n"))

rc, out, err = run(["--date-format", "dd/MM/yyyy", "MEMORY"],
                   stdin="CREATE TABLE D (X DATE);\nINSERT INTO D (X) VALUES ('31/01/2024');\n"
                         "SELECT X FROM D;\n.tables\n.schema D\n")
check("stdin", (rc, out, err), (0, "X\n2024-01-31\nD\nCREATE TABLE [D] ([X] DATE);\n", ""))

# "-" stands for standard input.
rc, out, err = run(["MEMORY", "-"], stdin="CREATE TABLE Q (K INTEGER); INSERT INTO Q (K) VALUES (7);"
                                          "SELECT K FROM Q")
check("dash script", (rc, out), (0, "K\n7\n"))

# Errors: the engine's message on standard error, ending with a line break, status 1.
ERROR_CASES = [
    ("parse error", ["MEMORY", "SELECT Nope FROM"],
     "Unexpected end of SQL command found at line 1 - Native error: 01008\n"),
    ("unknown table", ["MEMORY", "SELECT * FROM Missing"], None),
    ("unknown dot command", ["MEMORY", ".nonsense"], "Unknown command .nonsense\n"),
]
for name, args, want in ERROR_CASES:
    rc, out, err = run(args)
    check(name + " status", rc, 1)
    check(name + " ends with a line break", err.endswith("\n") and err.count("\n") >= 1, True)
    if want is not None:
        check(name, err, want)

# Usage errors: status 2.
for args in (["--csv"], ["--no-such-option", "MEMORY"], ["MEMORY", "SELECT 1", "extra"],
             ["--password"]):
    rc, out, err = run(args)
    check(f"usage {args}", (rc, out == "", err.startswith("tarnsql: ")), (2, True, True))

with tempfile.TemporaryDirectory() as tmp:
    db = os.path.join(tmp, "Test.qdb")
    # A query against a missing file fails and creates nothing.
    rc, out, err = run([db, "SELECT * FROM A"])
    check("missing file query", (rc, os.path.exists(db)), (1, False))
    check("missing file says so", "no such file" in err and err.endswith("\n"), True)
    rc, out, err = run([db], stdin=".tables\n")
    check("missing file tables", (rc, os.path.exists(db)), (1, False))
    # A failing script that would have written leaves nothing behind either.
    rc, out, err = run([db, "CREATE TABLE A (N STRING(10)); SELECT Nope FROM A"])
    check("failed creation", (rc, os.path.exists(db), sorted(os.listdir(tmp))), (1, False, []))
    # A script that writes creates it; the tables stay between runs.
    rc, out, err = run([db, "-"], stdin="-- a new database\n/* with two rows */ CREATE TABLE A "
                                        "(Id AUTOINC, N STRING(10), PRIMARY KEY (N));"
                                        "INSERT INTO A (N) VALUES ('x'); INSERT INTO A (N) VALUES ('y')")
    check("container create", (rc, err, sorted(os.listdir(tmp))), (0, "", ["Test.qdb"]))
    rc, out, err = run([db, "UPDATE A SET N = 'z' WHERE Id = 2; SELECT N, Id FROM A ORDER BY N DESC"])
    check("container reopen", (rc, out), (0, "N\tId\nz\t2\nx\t1\n"))
    rc, out, err = run([db, "INSERT INTO A (N) VALUES ('x')"])
    check("key violation", (rc, err),
          (1, 'TTarnDataSet.InternalAddRecord - key violation.\r\nTable name = "A".\r\n'
              'Unique index name = "PRIMARY".\n'))
    # Table names are listed whole, and .schema without a table covers every table.
    rc, out, err = run([db, "CREATE TABLE Customers (Name STRING(10)); CREATE TABLE Invoice (K INTEGER);"
                            "CREATE TABLE Items (K INTEGER); CREATE TABLE Products (P FLOAT)"])
    rc, out, err = run([db], stdin=".tables\n")
    check("container tables", (rc, out), (0, "A\nCustomers\nInvoice\nItems\nProducts\n"))
    rc, out, err = run([db], stdin=".schema\n")
    check("schema of all", (rc, err, [l.split(" (")[0] for l in out.splitlines()
                                      if l.startswith("CREATE TABLE")]),
          (0, "", ["CREATE TABLE [A]", "CREATE TABLE [Customers]", "CREATE TABLE [Invoice]",
                   "CREATE TABLE [Items]", "CREATE TABLE [Products]"]))
    rc, out, err = run(["MEMORY"], stdin="CREATE TABLE Customers (N INTEGER);\n.tables\n")
    check("memory tables", (rc, out), (0, "Customers\n"))
    folder = os.path.join(tmp, "folder")
    os.mkdir(folder)
    rc, out, err = run([folder, "CREATE TABLE Bravo (K INTEGER); INSERT INTO Bravo (K) VALUES (5);"
                                "SELECT K * 2 AS D FROM Bravo"])
    check("folder", (rc, out, err), (0, "D\n10\n", ""))
    check("folder files", sorted(f.lower() for f in os.listdir(folder)), ["bravo.dat", "bravo.idx"])
    rc, out, err = run([folder], stdin=".tables\n")
    check("folder tables", (rc, out), (0, "Bravo\n"))

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("tarnsql: all checks passed")
