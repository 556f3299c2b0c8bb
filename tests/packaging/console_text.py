"""Checks a manual written as plain text for an 80-column console: no line wider than 80 display
columns (a CJK character takes two), no tab (a console's tab stops vary), no reference to a
manual page (Windows has none). With --program, every option the program's --help names and every
column of its CSV header must be in the text too.

Usage: console_text.py FILE [--program HAOMA_RANK]
Exits 1 naming each fault.
"""

import argparse
import re
import subprocess
import sys
import unicodedata

WIDTH = 80


def columns(line):
    """Display columns of a line: East Asian wide and full-width characters take two, and so do
    the ambiguous ones (“ ” ÷ ★), as a Chinese console draws them; combining marks none."""
    width = 0
    for char in line:
        if unicodedata.combining(char):
            continue
        width += 2 if unicodedata.east_asian_width(char) in ("W", "F", "A") else 1
    return width


def layout_faults(text):
    faults = []
    for number, line in enumerate(text.splitlines(), 1):
        if "\t" in line:
            faults.append(f"line {number} holds a tab")
        if columns(line) > WIDTH:
            faults.append(f"line {number} is {columns(line)} columns wide: {line}")
        if re.search(r"\b[\w.-]+\([1-9]\)", line):
            faults.append(f"line {number} names a manual page: {line}")
    return faults


def help_options(program):
    """The options that the program's --help lists, short and long."""
    help_text = subprocess.run([program, "--help"], capture_output=True, text=True,
                               check=True).stdout
    options = set()
    for line in help_text.splitlines():
        # "  -h, --help   show this help": the options before the gap that starts the description.
        named = re.match(r"\s+(-.*?)(\s{2,}|$)", line)
        if named:
            options.update(re.findall(r"(?<![\w-])--?[A-Za-z][\w-]*", named.group(1)))
    return options


def program_faults(text, program):
    """Options of the program's help and its CSV columns that the text leaves out."""
    options = help_options(program)
    csv = subprocess.run([program, "--csv", "--no-bom"], input="", capture_output=True, text=True,
                         check=True).stdout
    header = [c for c in csv.partition("\n")[0].split(",") if c]
    words = set(re.findall(r"(?<![\w-])--?[\w-]+|\w+", text))
    faults = [f"the text leaves out the option {o}" for o in sorted(options) if o not in words]
    faults += [f"the text leaves out the column {c}" for c in header if c not in words]
    if not options or not header:
        faults.append("no options or columns read from the program")
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--program")
    args = parser.parse_args()
    with open(args.file, encoding="utf-8-sig", newline="") as f:
        text = f.read()
    faults = layout_faults(text.replace("\r\n", "\n"))
    if args.program:
        faults += program_faults(text, args.program)
    for fault in faults:
        print(f"{args.file}: {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
