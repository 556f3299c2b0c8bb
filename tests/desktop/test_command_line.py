#!/usr/bin/env python3
"""The built program from a terminal: its options, a missing display, and a quiet ordinary run.

Usage: test_command_line.py HAOMA XWATCH
HAOMA is the built program; XWATCH the helper that reports the first window mapped on a display
and closes it as a window manager would. The test starts its own Xvfb servers, each on a display
number of its own as the desktop harness starts them (desktop.start_xvfb), and needs only
python3's standard library.
"""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import desktop

PROGRAM = ""
XWATCH = ""
VERSION = "1.0.8.3"
# Guards against a hang only: a program that opened its window instead of answering would wait.
LIMIT = 60
# How long an ordinary run is watched for output after its window maps: time for the engine to
# start and the advertisement page to fail offline, which from outside shows no moment of its own
# (the panel is its one colour before and after). Output ends the watch at once.
QUIET = 4


def bare_environment(**extra):
    """The caller's environment with no display of any kind, plus what is given."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE")}
    env.update(extra)
    return env


def run(args, env):
    return subprocess.run([PROGRAM, *args], env=env, capture_output=True, timeout=LIMIT)


def unused_display():
    """A display number that no server holds (no lock file, no socket)."""
    for number in range(4000 + os.getpid() % 1000, 6000):
        if not any(os.path.exists(p) for p in (f"/tmp/.X{number}-lock",
                                                f"/tmp/.X11-unix/X{number}")):
            return f":{number}"
    raise RuntimeError("no unused display number")


class Xvfb:
    """An X server of its own on a free display number, stopped again on leaving."""

    def __init__(self, screen="1280x1024x24"):
        self.screen = screen  # xvfb-run's default

    def __enter__(self):
        self.process, number = desktop.start_xvfb(
            self.screen, lambda args: subprocess.Popen(args, start_new_session=True,
                                                       stdout=subprocess.DEVNULL,
                                                       stderr=subprocess.DEVNULL))
        self.display = f":{number}"
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=LIMIT)


class Options(unittest.TestCase):
    """Answered before any window system is touched: no display is needed for them."""

    def test_version_prints_the_program_and_its_version(self):
        for option in ("--version", "-V", "-v"):
            with self.subTest(option=option):
                result = run([option], bare_environment())
                self.assertEqual(result.returncode, 0, result.stderr.decode())
                self.assertEqual(result.stdout.decode(), f"haoma {VERSION}\n")
                self.assertEqual(result.stderr, b"")

    def test_help_is_a_short_usage_in_chinese_and_english(self):
        for option in ("--help", "-h"):
            with self.subTest(option=option):
                result = run([option], bare_environment())
                self.assertEqual(result.returncode, 0, result.stderr.decode())
                text = result.stdout.decode()
                for word in ("用法", "Usage: haoma", "--help", "--version", "xvfb-run"):
                    self.assertIn(word, text)
                self.assertLessEqual(len(text.splitlines()), 20)
                self.assertEqual(result.stderr, b"")

    def test_the_toolkits_own_options_are_let_through(self):
        result = run(["-platform", "offscreen", "-style=fusion", "--version"], bare_environment())
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(result.stdout.decode(), f"haoma {VERSION}\n")

    def test_anything_else_is_refused_in_one_line_with_exit_code_two(self):
        cases = [
            (["--frobnicate"], "--frobnicate"),
            (["-x"], "-x"),
            (["--versio"], "--versio"),
            (["--version=2"], "--version"),
            (["numbers.txt"], "numbers.txt"),
            (["--help", "--frobnicate"], "--frobnicate"),
            (["-display"], "-display"),
        ]
        for args, named in cases:
            with self.subTest(args=args):
                result = run(args, bare_environment())
                self.assertEqual(result.returncode, 2, result.stderr.decode())
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn(named, lines[0])
                self.assertIn("haoma --help", lines[0])
                self.assertEqual(result.stdout, b"")


class NoDisplay(unittest.TestCase):
    def test_no_display_is_one_clear_line_and_exit_code_one(self):
        gone = unused_display()
        cases = [
            ("no DISPLAY", bare_environment(), "DISPLAY"),
            ("DISPLAY empty", bare_environment(DISPLAY=""), "DISPLAY"),
            ("no server", bare_environment(DISPLAY=gone), gone),
            ("xcb chosen", bare_environment(QT_QPA_PLATFORM="xcb"), "DISPLAY"),
            ("-display to no server", bare_environment(), gone, ["-display", gone]),
        ]
        for name, env, named, *args in cases:
            with self.subTest(case=name):
                result = run(args[0] if args else [], env)
                self.assertEqual(result.returncode, 1, result.stderr.decode())
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn(named, lines[0])
                self.assertIn("xvfb-run", lines[0])
                self.assertEqual(result.stdout, b"")

    def test_a_server_without_the_screen_asked_for_is_no_display_either(self):
        with Xvfb() as x:
            for name, env, args in [
                    ("DISPLAY", bare_environment(DISPLAY=x.display + ".7"), []),
                    ("-display", bare_environment(), ["-display", x.display + ".1"])]:
                with self.subTest(given=name):
                    result = run(args, env)
                    self.assertEqual(result.returncode, 1, result.stderr.decode())
                    lines = result.stderr.decode().splitlines()
                    self.assertEqual(len(lines), 1, lines)
                    self.assertIn(x.display, lines[0])
                    self.assertIn("xvfb-run", lines[0])
                    self.assertEqual(result.stdout, b"")


class QuietRun(unittest.TestCase):
    """An ordinary run on an X display: the window maps, is closed, and nothing is written."""

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="haoma-home-")
        self.addCleanup(shutil.rmtree, self.home, ignore_errors=True)
        # What a desktop session provides: a private runtime folder.
        self.runtime = os.path.join(self.home, "runtime")
        os.mkdir(self.runtime, 0o700)

    def run_window(self, display, wanted=None, **extra):
        """Starts the program, waits for its window, then watches its standard error: until the
        text `wanted` has come, or else for QUIET seconds or until anything comes (what an
        ordinary run must not write). Then closes the window; returns the exit code and output."""
        env = bare_environment(DISPLAY=display, HOME=self.home, XDG_RUNTIME_DIR=self.runtime,
                               **extra)
        with subprocess.Popen([XWATCH], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              text=True) as watch:
            try:
                self.assertEqual(watch.stdout.readline().strip(), "ready")
                with subprocess.Popen([PROGRAM], env=env, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE) as program:
                    try:
                        mapped = watch.stdout.readline().split()
                        self.assertEqual(mapped[:1], ["mapped"], "no window was mapped")
                        early = self.watch_errors(program, wanted)
                        self.assertIsNone(program.poll(),
                                          "the program ended before its window was closed")
                        watch.stdin.write("close\n")
                        watch.stdin.flush()
                        out, err = program.communicate(timeout=LIMIT)
                    finally:
                        if program.poll() is None:
                            program.kill()
            finally:
                watch.kill()
        return (program.returncode, out.decode(errors="replace"),
                (early + err).decode(errors="replace"))

    @staticmethod
    def watch_errors(program, wanted):
        """What the program writes on standard error while it is watched (see run_window)."""
        seen = b""
        deadline = time.monotonic() + (LIMIT if wanted else QUIET)
        while (wanted.encode() not in seen) if wanted else not seen:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([program.stderr], [], [], left)[0]:
                break
            chunk = os.read(program.stderr.fileno(), 65536)
            if not chunk:
                break
            seen += chunk
        return seen

    def test_an_ordinary_run_writes_nothing_on_standard_error(self):
        # The engine's GPU side logs its errors now and then, not every time: two runs.
        for screen in ("1280x1024x24", "1024x768x24"):
            with self.subTest(screen=screen), Xvfb(screen) as x:
                code, out, err = self.run_window(x.display)
                self.assertEqual(code, 0, err)
                self.assertEqual(err, "")
                self.assertEqual(out, "")

    def test_the_users_own_logging_rules_still_win(self):
        with Xvfb() as x:
            # Watched until the engine's own line comes, not for a fixed time.
            code, _, err = self.run_window(x.display, wanted="qt.webenginecontext",
                                           QT_LOGGING_RULES="qt.webenginecontext.info=true")
        self.assertEqual(code, 0, err)
        self.assertIn("qt.webenginecontext", err)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    PROGRAM, XWATCH = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
