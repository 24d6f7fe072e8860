# Reads a CSV file with Python's csv module and prints its rows as JSON, so the test sees the
# file as a spreadsheet program's reader does.
import csv
import json
import sys

with open(sys.argv[1], newline="", encoding="latin-1") as f:
    print(json.dumps(list(csv.reader(f))))
