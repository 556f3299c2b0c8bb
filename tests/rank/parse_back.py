#!/usr/bin/env python3
"""haoma-rank's CSV and JSON read back by Python's own parsers, and agree with each other."""
import csv
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile

tool, fixtures = sys.argv[1], sys.argv[2]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


with tempfile.TemporaryDirectory() as temp:
    # A file name that CSV has to quote, and candidates that JSON has to escape.
    odd = os.path.join(temp, 'shop, "b".txt')
    shutil.copy(os.path.join(fixtures, "shop_b.txt"), odd)
    inputs = [os.path.join(fixtures, "shop_a.txt"), odd, os.path.join(fixtures, "tricky.txt")]

    def run(*options):
        done = subprocess.run([tool, *options, *inputs], capture_output=True, check=False)
        check(done.returncode == 0, f"exit {done.returncode} for {options}: {done.stderr!r}")
        return done.stdout.decode("utf-8")  # strict: the output must be UTF-8

    rows = list(csv.DictReader(io.StringIO(run("--csv"), newline="")))
    objects = [json.loads(line) for line in run("--json").splitlines()]

check(len(rows) == len(objects) > 0, f"{len(rows)} CSV rows, {len(objects)} JSON objects")
# The columns are the CSV header's: JSON has the same keys in the same order.
fields = list(rows[0].keys())
check(fields[:3] == ["rank", "number", "count"] and fields[-1] == "line", f"CSV header {fields}")
for row, obj in zip(rows, objects):
    check(list(obj.keys()) == fields, f"JSON keys {list(obj.keys())}")
    for field in fields:
        value = obj[field]
        as_csv = "" if value is None else str(value)
        check(row[field] == as_csv, f"{field}: CSV {row[field]!r}, JSON {value!r}")

check([o["rank"] for o in objects] == list(range(1, len(objects) + 1)), "ranks run from 1")
check(objects[0]["kind"] == "favoured" and objects[0]["number"] == "13888888888", f"first: {objects[0]}")
check(objects[0]["count"] == 2, "the favoured number is in two files")
by_number = {o["number"]: o for o in objects}
check('a"quoted"' in by_number, "a candidate with quotes survives CSV and JSON")
check("1390000\\\\0063" in by_number, "a candidate with backslashes survives")
check(by_number['a"quoted"']["message"] == "^_^请输入正确的手机号码！^_^", "its message")
check(by_number["13700000041"]["file"].endswith('shop, "b".txt'), "a file name with a comma and quotes")
check(by_number["13900000073"]["count"] == 2 and by_number["13900000073"]["stars"] == 5, "13900000073")
readings = [o for o in objects if o["kind"] == "reading"]
check(all(isinstance(o["stars"], int) and o["last_four"] == o["number"][-4:] for o in readings), "reading fields")
check(all(o["index"] == int(o["last_four"]) % 80 for o in readings), "index is the last four digits mod 80")
kinds = [o["kind"] for o in objects]
check(kinds == sorted(kinds, key=["favoured", "reading", "message"].index), f"favoured, readings, messages: {kinds}")

for failure in failures:
    print("FAILED:", failure)
print(f"{len(rows)} rows read back" if not failures else f"{len(failures)} checks failed")
sys.exit(1 if failures else 0)
