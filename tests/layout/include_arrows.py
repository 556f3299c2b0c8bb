#!/usr/bin/env python3
"""Checks every include of our own headers against the arrows between the folders.

A folder may include its own headers and those of the folders it points to; a lower folder that
includes a higher one fails here, with the file, the line and the arrow it breaks. Includes of our
own headers must also be written from the root ("platform/classlib/Forms.h"), so that a reader
sees the arrow at the include itself.
"""
import pathlib
import re
import sys

# Folder -> the folders it may include (besides its own). Tests and benchmarks may include anything.
ALLOWED = {
    "reading": set(),
    "platform/text": set(),
    "platform/com": {"platform/text"},
    "platform/classlib": {"platform/text"},
    "platform/skin": {"platform/classlib", "platform/text"},
    "platform/update": {"platform/text"},
    "platform/browser": {"platform/classlib", "platform/com", "platform/text"},
    "webhost": {"platform/browser", "platform/classlib", "platform/com", "platform/text"},
    "tools/rank": {"reading", "platform/text"},
    "app": {"webhost", "reading", "platform/browser", "platform/classlib", "platform/com",
            "platform/skin", "platform/text", "platform/update"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCES = {".h", ".hpp", ".cpp", ".c", ".cc"}


def module_of(rel: pathlib.PurePosixPath):
    """The checked folder a path belongs to, the longest match first; None outside them."""
    text = rel.as_posix()
    for folder in sorted(ALLOWED, key=len, reverse=True):
        if text == folder or text.startswith(folder + "/"):
            return folder
    return None


def check(root: pathlib.Path):
    faults = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        rel = pathlib.PurePosixPath(path.relative_to(root).as_posix())
        if rel.parts[0] in {"build", "tests", "bench"} or rel.parts[0].startswith("."):
            continue
        source = module_of(rel)
        if source is None:
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace")
                                      .splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            name = match.group(1)
            if (root / name).is_file():
                target_rel = pathlib.PurePosixPath(name)
            elif (path.parent / name).is_file():
                target_rel = pathlib.PurePosixPath(
                    (path.parent / name).resolve().relative_to(root.resolve()).as_posix())
                faults.append(f"{rel}:{number}: write \"{target_rel}\" from the root, "
                              f"not \"{name}\"")
            else:
                continue  # a generated header or a system one
            target = module_of(target_rel)
            if target is None or target == source or target in ALLOWED[source]:
                continue
            faults.append(f"{rel}:{number}: {source} may not include {target} (\"{name}\")")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) break the folders' arrows", file=sys.stderr)
        return 1
    print("every include follows the folders' arrows")
    return 0


if __name__ == "__main__":
    sys.exit(main())
