# The black-box harness: the built program on a display and buses of the test's own, used from outside.
"""Starts Xvfb, a D-Bus session with the accessibility bus and a loopback site, then the program as
its own process; finds controls on the accessibility bus by role and name, moves the real pointer
and presses keys through XTest, reads the screen's pixels inside a control's extents, and waits for
conditions with a time limit.

Each test file is run by CTest as `python3 test_x.py PROGRAM`. When the harness's packages are
missing the test exits 77 (skipped), except on CI, where that is a failure.
"""

import contextlib
import ctypes
import http.server
import os
import random
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse
import zlib

SKIP = 77
SITE_HOST = "www.example.com"  # the host the program is built with; mapped to the test's server
AD_PATH = "/ad/201072721_1.html"
SHOTS = os.environ.get("HAOMA_SHOTS")  # a folder for screenshots, when a person wants to look


def _missing():
    missing = []
    for module in ("pyatspi", "Xlib", "gi"):
        try:
            __import__(module)
        except ImportError:
            missing.append(module)
    for tool in ("Xvfb", "dbus-daemon"):
        if not shutil.which(tool):
            missing.append(tool)
    if not os.path.exists(BUS_LAUNCHER):
        missing.append(BUS_LAUNCHER)
    return missing


BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def require_packages():
    missing = _missing()
    if missing:
        text = "desktop tests need " + ", ".join(missing) + " (scripts/packages installs them)"
        if os.environ.get("CI"):
            sys.exit(text)  # never skipped quietly where the packages are meant to be installed
        print("SKIP: " + text)
        sys.exit(SKIP)


def wait_for(condition, what, timeout=30.0, pump=None):
    """Polls condition() until it returns something true; fails naming what after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        if pump:
            pump()
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(0.02)  # a poll interval, not a wait for anything in particular


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Site(http.server.ThreadingHTTPServer):
    """The maker's site on 127.0.0.1 (on a free port unless told): pages by path, redirects by
    path, 404 for the rest, requests remembered."""

    def __init__(self, port=0):
        self.pages = {}
        self.redirects = {}
        self.requests = []

        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                # As the engine's proxy the request names the whole address.
                path = urllib.parse.urlsplit(self.path).path or "/"
                site.requests.append(path)
                if path in site.redirects:
                    self.send_response(302)
                    self.send_header("Location", site.redirects[path])
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                page = site.pages.get(path)
                body, kind = page if page else (b"not here", "text/plain")
                self.send_response(200 if page else 404)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        super().__init__(("127.0.0.1", port), Handler)
        threading.Thread(target=self.serve_forever, daemon=True).start()

    @property
    def port(self):
        return self.server_address[1]

    def close(self):
        self.shutdown()
        self.server_close()


def write_png(path, width, height, rgb):
    """Saves rgb (bytes, 3 a pixel, rows top to bottom) as a PNG, for a person to look at."""
    rows = b"".join(b"\0" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class Pixels:
    """A grabbed rectangle of the screen: rgb bytes, 3 a pixel."""

    def __init__(self, x, y, width, height, rgb):
        self.x, self.y, self.width, self.height, self.rgb = x, y, width, height, rgb

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def row(self, y):
        return [self.at(x, y) for x in range(self.width)]

    def colours(self):
        return {self.rgb[i:i + 3] for i in range(0, len(self.rgb), 3)}

    def differing_rows(self, other):
        """The rows in which self and other (same size) differ."""
        line = self.width * 3
        return [y for y in range(self.height) if self.rgb[y * line:(y + 1) * line] != other.rgb[y * line:(y + 1) * line]]

    def save(self, name):
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            write_png(os.path.join(SHOTS, name + ".png"), self.width, self.height, self.rgb)


def commonest(pixels):
    """The colour most pixels have: a control's background."""
    counts = {}
    for i in range(0, len(pixels.rgb), 3):
        c = pixels.rgb[i:i + 3]
        counts[c] = counts.get(c, 0) + 1
    return tuple(max(counts, key=counts.get))


def far(colour, ground, threshold=160):
    """Whether colour is ink against ground, not a shade of it."""
    return sum(abs(a - b) for a, b in zip(colour, ground)) > threshold


def stroke_width(pixels):
    """The median length of the horizontal runs of ink: how thick the text's upright strokes are."""
    ground = commonest(pixels)
    runs = []
    for y in range(pixels.height):
        run = 0
        for x in range(pixels.width + 1):
            if x < pixels.width and far(pixels.at(x, y), ground):
                run += 1
            elif run:
                runs.append(run)
                run = 0
    runs.sort()
    return runs[len(runs) // 2] if runs else 0


class Desktop:
    """One display, one session bus with its accessibility bus, one site and the program on them."""

    def __init__(self, program, screen="1280x1024x24"):
        self.program = program
        self.extra_env = {}
        self.screen = screen
        self.procs = []
        self.tmp = tempfile.mkdtemp(prefix="haoma-desktop-")
        self.app_proc = None

    # ---- setting up and tearing down

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        self.quit()
        if getattr(self, "x", None):
            self.x.close()
            self.x = None
        for proc in reversed(self.procs):
            if proc.poll() is None:
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(proc.pid, signal.SIGTERM)
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait()
        if getattr(self, "site", None):
            self.site.close()

        shutil.rmtree(self.tmp, ignore_errors=True)
        return False

    def _start_xvfb(self, env):
        """Starts Xvfb on a display number of its own and returns the number once it answers."""
        return start_xvfb(self.screen,
                          lambda args: self._spawn(args, env, stderr=subprocess.DEVNULL))[1]

    def _spawn(self, args, env, **kw):
        proc = subprocess.Popen(args, env=env, start_new_session=True, **kw)
        self.procs.append(proc)
        return proc

    def _start(self):
        base = {k: v for k, v in os.environ.items()
                if not k.startswith(("DBUS_", "AT_SPI", "QT_", "GTK_", "XDG_SESSION", "WAYLAND"))}
        base["XDG_RUNTIME_DIR"] = self.tmp
        base["HOME"] = self.tmp  # no settings of the person running the tests
        base["LANG"] = "zh_CN.UTF-8" if os.path.exists("/usr/lib/locale/zh_CN.utf8") else "C.UTF-8"

        base["DISPLAY"] = ":%d" % self._start_xvfb(base)

        # A session bus of our own; the accessibility bus is started on it.
        read, write = os.pipe()
        self._spawn(["dbus-daemon", "--session", "--nofork", f"--print-address={write}"], base,
                    pass_fds=(write,))
        os.close(write)
        with os.fdopen(read) as f:
            base["DBUS_SESSION_BUS_ADDRESS"] = f.readline().strip()
        self._spawn([BUS_LAUNCHER, "--launch-immediately"], base, stderr=subprocess.DEVNULL)
        # The desktop's opener of addresses, as the toolkit calls it: it writes the address down.
        bin_dir = os.path.join(self.tmp, "bin")
        os.makedirs(bin_dir)
        opener = os.path.join(bin_dir, "xdg-open")
        with open(opener, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{self.tmp}/opened"\n')
        os.chmod(opener, 0o755)
        base["PATH"] = bin_dir + os.pathsep + base.get("PATH", "/usr/bin:/bin")
        self.env = base
        os.environ.update(base)  # pyatspi and Xlib, imported below, connect to these
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, GLib
        import pyatspi
        from Xlib import X, XK, display as xdisplay
        from Xlib.ext import xtest
        self.Atspi, self.GLib, self.pyatspi, self.X, self.XK, self.xtest = Atspi, GLib, pyatspi, X, XK, xtest
        self.x = xdisplay.Display(base["DISPLAY"])
        # A screen reader says it is there; the toolkit then turns its bridge on.
        wait_for(lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
             "variant:boolean:true"], env=base, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL).returncode == 0, "the accessibility bus", 20)

        self.site = Site()
        self.site.pages[AD_PATH] = (
            b"<!doctype html><meta charset=utf-8><body style='margin:0;background:#fff'>"
            b"<p style='font:14px sans-serif'>advert</p>", "text/html; charset=utf-8")

    def quit(self):
        """Ends the program, if it runs."""
        if self.app_proc and self.app_proc.poll() is None:
            self.app_proc.terminate()
            try:
                self.app_proc.wait(10)
            except subprocess.TimeoutExpired:
                self.app_proc.kill()
                self.app_proc.wait()
        self.app_proc = None
        if getattr(self, "log", None):
            self.log.close()
            self.log = None

    def launch(self, env=None, online=True, args=()):
        """Starts the program (ending one that runs) with env added to the session's, and waits
        for its main window on the bus; returns its frame. One session per test process: the
        accessibility library in here stays on the bus it first met."""
        self.quit()
        self.extra_env = dict(env or {})
        self.online = online
        env = dict(self.env)
        env["QT_QPA_PLATFORM"] = "xcb"
        # Online, the engine reaches the site's host through the test's server as its proxy (the
        # engine splits its flags at spaces, so no resolver rules); offline it has no way out.
        if self.online:
            env["QTWEBENGINE_CHROMIUM_FLAGS"] = f"--proxy-server=http://127.0.0.1:{self.site.port}"
        env.update(self.extra_env)
        self.log = open(os.path.join(self.tmp, "program.log"), "w+")
        self.app_proc = subprocess.Popen([self.program, *args], env=env, stdout=self.log,
                                         stderr=subprocess.STDOUT)
        self.frame = wait_for(lambda: self._main_frame(), "the main window on the accessibility bus", 60)
        return self.frame

    def opened(self):
        """The addresses the program asked the desktop to open, in order."""
        with contextlib.suppress(FileNotFoundError), open(os.path.join(self.tmp, "opened")) as f:
            return f.read().split()
        return []

    def process_figures(self):
        """The program's main process: its resident size in KiB and the processor time it has
        used in seconds."""
        pid = self.app_proc.pid
        with open(f"/proc/{pid}/status") as f:
            rss = next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        ticks = os.sysconf("SC_CLK_TCK")
        return rss, (int(fields[11]) + int(fields[12])) / ticks

    def program_output(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()

    # ---- the accessibility bus

    def pump(self):
        context = self.GLib.MainContext.default()
        while context.pending():
            context.iteration(False)

    def applications(self):
        """The program's entries on the bus: with the GTK platform theme, GTK registers one of
        its own beside the toolkit's."""
        self.pump()
        desktop = self.Atspi.get_desktop(0)
        found = []
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            with contextlib.suppress(Exception):
                if app and self.app_proc and app.get_process_id() == self.app_proc.pid:
                    found.append(app)
        return found

    def application(self):
        apps = self.applications()
        return max(apps, key=lambda a: a.get_child_count()) if apps else None

    def top_levels(self):
        return [app.get_child_at_index(i) for app in self.applications() for i in range(app.get_child_count())]

    def _main_frame(self):
        if self.app_proc.poll() is not None:
            raise AssertionError(f"the program ended with {self.app_proc.returncode}:\n{self.program_output()}")
        for top in self.top_levels():
            if top and top.get_name() == "手机号码吉凶测试" and self.showing(top):
                return top
        return None

    def showing(self, acc):
        return acc.get_state_set().contains(self.Atspi.StateType.SHOWING)

    def walk(self, root):
        stack = [root]
        while stack:
            acc = stack.pop()
            if acc is None:
                continue
            yield acc
            try:
                stack.extend(acc.get_child_at_index(i) for i in range(acc.get_child_count() - 1, -1, -1))
            except Exception:
                continue

    def find_all(self, root, role=None, name=None):
        """Accessibles below root (and root) with the role (an Atspi.Role or its name) and name."""
        if isinstance(role, str):
            role = getattr(self.Atspi.Role, role.upper().replace(" ", "_"))
        found = []
        for acc in self.walk(root):
            try:
                if (role is None or acc.get_role() == role) and (name is None or acc.get_name() == name):
                    found.append(acc)
            except Exception:
                continue
        return found

    def find(self, root, role=None, name=None, timeout=20):
        return wait_for(lambda: (self.find_all(root, role, name) or [None])[0],
                        f"a {role} named {name!r}", timeout)

    def find_top_level(self, name, timeout=20):
        return wait_for(lambda: next((t for t in self.top_levels() if t and t.get_name() == name
                                      and self.showing(t) and t is not None), None),
                        f"a window named {name!r}", timeout)

    def extents(self, acc):
        """The control's rectangle in the screen's pixels. The toolkit reports it in its own
        device-independent pixels, so under QT_SCALE_FACTOR it is scaled back here."""
        e = acc.get_extents(self.Atspi.CoordType.SCREEN)
        s = float(self.extra_env.get("QT_SCALE_FACTOR", "1"))
        x, y = int(round(e.x * s)), int(round(e.y * s))
        return x, y, int(round((e.x + e.width) * s)) - x, int(round((e.y + e.height) * s)) - y

    def actions(self, acc):
        if "Action" not in acc.get_interfaces():
            return []
        return [self.Atspi.Action.get_action_name(acc, i) for i in range(self.Atspi.Action.get_n_actions(acc))]

    def do_action(self, acc, name):
        names = self.actions(acc)
        if name not in names:
            raise AssertionError(f"{acc.get_name()!r} has no action {name!r}, only {names}")
        self.Atspi.Action.do_action(acc, names.index(name))

    def text_of(self, acc):
        return self.Atspi.Text.get_text(acc, 0, -1) if "Text" in acc.get_interfaces() else acc.get_name()

    def listen(self, *kinds):
        """Records the events of these kinds ("object:announcement", ...) from the program."""
        events = []

        def on_event(event):
            try:
                if event.source.get_process_id() != self.app_proc.pid:
                    return
                events.append((event.type, event.source.get_role_name(), event.source.get_name(),
                               event.any_data if isinstance(event.any_data, str) else event.detail1,
                               event.source.get_description()))
            except Exception:
                pass

        listener = self.Atspi.EventListener.new(on_event)
        for kind in kinds:
            listener.register(kind)
        self._listeners = getattr(self, "_listeners", []) + [listener]
        return events

    # ---- the X server: pointer, keys, pixels, window properties

    def move_pointer(self, x, y):
        self.xtest.fake_input(self.x, self.X.MotionNotify, x=int(x), y=int(y))
        self.x.sync()

    def click(self, x, y):
        self.move_pointer(x, y)
        self.xtest.fake_input(self.x, self.X.ButtonPress, 1)
        self.xtest.fake_input(self.x, self.X.ButtonRelease, 1)
        self.x.sync()

    def press(self, keysym_name):
        keysym = self.XK.string_to_keysym(keysym_name)
        code = self.x.keysym_to_keycode(keysym)
        if not code:
            raise AssertionError(f"no key for {keysym_name}")
        self.xtest.fake_input(self.x, self.X.KeyPress, code)
        self.xtest.fake_input(self.x, self.X.KeyRelease, code)
        self.x.sync()

    def type_text(self, text):
        for ch in text:
            self.press(ch)

    def grab(self, x, y, width, height):
        root = self.x.screen().root
        image = root.get_image(int(x), int(y), int(width), int(height), self.X.ZPixmap, 0xFFFFFFFF)
        raw = image.data
        rgb = bytearray(width * height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = raw[2::4], raw[1::4], raw[0::4]  # BGRX on a 24-bit screen
        return Pixels(x, y, width, height, bytes(rgb))

    def grab_control(self, acc, margin=0):
        x, y, w, h = self.extents(acc)
        return self.grab(x - margin, y - margin, w + 2 * margin, h + 2 * margin)

    def settled(self, acc, margin=0, timeout=20):
        """The control's pixels once two grabs a moment apart agree."""
        last = [None]

        def same():
            now = self.grab_control(acc, margin)
            was, last[0] = last[0], now
            return now if was is not None and was.rgb == now.rgb else None

        return wait_for(same, f"the pixels of {acc.get_name()!r} to settle", timeout)

    def x_windows(self):
        """Mapped top-level X windows with their WM_NAME, as (window, name)."""
        tree = self.x.screen().root.query_tree()
        found = []
        for w in tree.children:
            with contextlib.suppress(Exception):
                if w.get_attributes().map_state == self.X.IsViewable:
                    found.append((w, self.net_name(w)))
        return found

    def net_name(self, window):
        utf8 = self.x.intern_atom("UTF8_STRING")
        prop = window.get_full_property(self.x.intern_atom("_NET_WM_NAME"), utf8)
        if prop:
            return bytes(prop.value).decode("utf-8", "replace")
        name = window.get_wm_name()
        return name if isinstance(name, str) else (name or b"").decode("latin-1")

    def x_window_named(self, name, timeout=20):
        return wait_for(lambda: next((w for w, n in self.x_windows() if n == name), None),
                        f"an X window named {name!r}", timeout)


_SESSION = []


def session():
    """The one session of this test process (see Desktop.launch), ended when the process ends."""
    if not _SESSION:
        import atexit
        _SESSION.append(Desktop(PROGRAM[0]).__enter__())
        atexit.register(lambda: _SESSION[0].__exit__(None, None, None))
    return _SESSION[0]


def start_xvfb(screen, spawn):
    """Starts Xvfb through spawn (which starts a command in a session of its own) on a display
    number of its own, and returns its process and the number once it answers.
    Not `-displayfd`: with it Xvfb takes no lock and tries a number by its abstract socket, which
    each network namespace has apart, and so takes the socket file of a server outside (or of one
    still closing) that holds the same number. An explicit one is locked first; a random one, well
    above those people and xvfb-run use, is hardly ever held (then the next try)."""
    for _ in range(20):
        number = random.randrange(1000, 31000)
        proc = spawn(["Xvfb", f":{number}", "-screen", "0", screen, "-nolisten", "tcp", "-auth",
                      "/dev/null"])
        deadline = time.monotonic() + 60
        while proc.poll() is None and time.monotonic() < deadline:
            if _lock_holder(number) == proc.pid and _answers(number):
                return proc, number
            time.sleep(0.02)
        with contextlib.suppress(ProcessLookupError):
            os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
    raise RuntimeError("Xvfb did not start")


def _lock_holder(number):
    """The process id in the display's lock file, if there is one."""
    with contextlib.suppress(OSError, ValueError):
        with open(f"/tmp/.X{number}-lock") as f:
            return int(f.read().strip())
    return None


def _answers(number):
    """Whether a client can connect to the display's socket."""
    with socket.socket(socket.AF_UNIX) as s:
        try:
            s.connect(f"\0/tmp/.X11-unix/X{number}")
            return True
        except OSError:
            return False


def isolate_network():
    """Where we may (as root), runs in a network namespace of our own with only loopback up, so
    that nothing the program does (its update check included) reaches any other address."""
    if os.geteuid() != 0:
        return False
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(0x40000000) != 0:  # CLONE_NEWNET
        return False
    import fcntl
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        request = struct.pack("16sH", b"lo", 0)
        flags = struct.unpack("16sH", fcntl.ioctl(s, 0x8913, request))[1]  # SIOCGIFFLAGS
        fcntl.ioctl(s, 0x8914, struct.pack("16sH", b"lo", flags | 1))  # SIOCSIFFLAGS, IFF_UP
    # The engine counts the machine offline without a link besides loopback: a pair of its own,
    # both ends in here, with nowhere to go.
    if shutil.which("ip"):
        for args in (["link", "add", "haoma0", "type", "veth", "peer", "name", "haoma1"],
                     ["link", "set", "haoma0", "up"], ["link", "set", "haoma1", "up"],
                     ["addr", "add", "10.254.0.1/30", "dev", "haoma0"]):
            if subprocess.run(["ip", *args], stderr=subprocess.DEVNULL).returncode != 0:
                break
    return True


def main(program_index=1):
    """Runs the test module's unittest cases with the program path taken from argv."""
    require_packages()
    isolate_network()
    if len(sys.argv) < 2:
        sys.exit("usage: test_x.py PATH/TO/haoma [unittest arguments]")
    PROGRAM[0] = os.path.abspath(sys.argv[program_index])
    unittest.main(argv=[sys.argv[0]] + sys.argv[program_index + 1:], verbosity=2)


PROGRAM = [None]
