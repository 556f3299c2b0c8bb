"""The package as a desktop knows it, checked on its unpacked files and its running program: the
metainfo provides every command the package installs; haoma-rank's bash completion, where
bash-completion looks, completes its options and then files; the window's class on X11 is the
desktop entry's StartupWMClass and its icon carries every size of the package's icon set; on
Wayland the window's app id is the desktop entry's name; the Windows icon resource holds the same
sizes; the manual names the site's addresses.

Usage: own-display identity_check.py UNPACKED_ROOT SOURCE_DIR (the X checks use $DISPLAY)
The program runs without a network (its own network namespace) on a display of its own.
"""

import configparser
import contextlib
import glob
import gzip
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_text import help_options  # noqa: E402

APP_ID = "org.haoma.Haoma"
faults = []


def check(condition, fault):
    if not condition:
        faults.append(fault)
    return condition


def wait_for(condition, what, timeout=60.0):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(0.05)  # a poll interval


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


@contextlib.contextmanager
def running(command, output, **options):
    """The command running for the with-block, its output to the file output; stopped after."""
    process = subprocess.Popen(command, stdout=output, stderr=subprocess.STDOUT, **options)
    try:
        yield process
    finally:
        stop(process)


def offline(command):
    """The command in a network namespace of its own (no way out but the display's socket file),
    so that neither the advert nor the update request leaves the machine."""
    return ["unshare", "--net", *command] if os.geteuid() == 0 else ["unshare", "-rn", *command]


def check_metainfo(root):
    metainfo = ElementTree.parse(f"{root}/usr/share/metainfo/{APP_ID}.metainfo.xml")
    provided = {b.text for b in metainfo.findall("./provides/binary")}
    commands = set(os.listdir(f"{root}/usr/bin"))
    check(provided == commands, f"the metainfo provides {sorted(provided)}, the package installs "
          f"{sorted(commands)}")


COMPLETE = r"""
source "$1"
shift
function=$(complete -p haoma-rank | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
COMP_WORDS=(haoma-rank "$@")
COMP_CWORD=$#
COMPREPLY=()
"$function" haoma-rank "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
"""


def check_completion(root):
    script = f"{root}/usr/share/bash-completion/completions/haoma-rank"
    if not check(os.path.isfile(script), "no bash completion for haoma-rank where bash-completion "
                 "looks"):
        return
    options = {o for o in help_options(f"{root}/usr/bin/haoma-rank") if o.startswith("--")}
    files = {"候选 名单.txt", "b.csv", "-odd.txt", "sub"}
    cases = [  # the words after the command, the last being completed; what it offers
        (["--"], options),
        (["--t"], {"--threads", "--top"}),
        (["--top", ""], set()),
        (["--threads", "=", ""], set()),
        ([""], files),
        (["--csv", "候"], {"候选 名单.txt"}),
        (["-"], options),
        (["--", "-"], {"-odd.txt"}),
        (["--top", "5", "b"], {"b.csv"}),
    ]
    with tempfile.TemporaryDirectory() as folder:
        for name in files - {"sub"}:
            open(os.path.join(folder, name), "w").close()
        os.mkdir(os.path.join(folder, "sub"))
        for words, expected in cases:
            run = subprocess.run(["bash", "--norc", "-c", COMPLETE, "complete", script, *words],
                                 cwd=folder, capture_output=True, text=True)
            offered = {line for line in run.stdout.splitlines() if line}
            check(run.returncode == 0 and offered == expected,
                  f"completing haoma-rank {' '.join(words)!r} offers {sorted(offered)}, not "
                  f"{sorted(expected)} {run.stderr}")
    print(f"bash completion: {len(cases)} cases; options {' '.join(sorted(options))}")


def desktop_entry(root):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(f"{root}/usr/share/applications/{APP_ID}.desktop", encoding="utf-8")
    return entry["Desktop Entry"]


def session(folder):
    """An environment whose home and runtime folder are in folder: the program writes nowhere
    else, and meets no settings of the person running the test."""
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, 0o700, exist_ok=True)
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("QT_", "XDG_", "WAYLAND", "DBUS_")) and k != "DISPLAY"}
    return dict(env, HOME=folder, XDG_RUNTIME_DIR=runtime)


def by_width(size):
    return int(size.split("x")[0])


def icon_set(root):
    """The sizes of the package's hicolor PNGs, as "16x16" and so on, smallest first."""
    return sorted((os.path.basename(os.path.dirname(os.path.dirname(p))) for p in
                   glob.glob(f"{root}/usr/share/icons/hicolor/*x*/apps/{APP_ID}.png")), key=by_width)


def check_x11_window(root, folder):
    from Xlib import X, display

    # The display is the one this check runs on: an Xvfb of its own (tests/support/own-display).
    number = os.environ["DISPLAY"].lstrip(":")
    env = dict(session(folder), DISPLAY=f":{number}", QT_QPA_PLATFORM="xcb")
    log = open(os.path.join(folder, "x11.log"), "w")
    with running(offline([f"{root}/usr/bin/haoma"]), log, env=env):
        connection = display.Display(f":{number}")
        screen = connection.screen().root

        def window():
            for child in screen.query_tree().children:
                if child.get_attributes().map_state == X.IsViewable and child.get_wm_class():
                    return child
            return None

        mapped = wait_for(window, "the program's window on X11")
        instance, wm_class = mapped.get_wm_class()
        icon = mapped.get_full_property(connection.intern_atom("_NET_WM_ICON"),
                                        X.AnyPropertyType)
    startup_class = desktop_entry(root).get("StartupWMClass")
    check(wm_class == startup_class, f"the window's class is {wm_class}, the desktop entry's "
          f"StartupWMClass {startup_class}")
    # _NET_WM_ICON: width, height, then width x height pixels, for each image.
    values = list(icon.value) if icon else []
    sizes, at = [], 0
    while at + 2 <= len(values):
        width, height = values[at], values[at + 1]
        sizes.append(f"{width}x{height}")
        at += 2 + width * height
    check(sorted(sizes, key=by_width) == icon_set(root),
          f"the window's _NET_WM_ICON holds {sizes}, the icon set {icon_set(root)}")
    print(f"X11: WM_CLASS {instance}.{wm_class}; _NET_WM_ICON {' '.join(sizes)}")


def check_wayland_app_id(root, folder):
    missing = [tool for tool in ("weston",) if not shutil.which(tool)]
    if not glob.glob("/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so"):
        missing.append("qt6-wayland")
    if not check(not missing, f"the Wayland check needs {', '.join(missing)} (scripts/packages)"):
        return
    env = session(folder)
    runtime = env["XDG_RUNTIME_DIR"]
    # The compositor logs each request it receives, the window's app id among them.
    compositor_log = os.path.join(folder, "weston.log")

    def app_id():
        with open(compositor_log, encoding="utf-8", errors="replace") as f:
            found = re.findall(r'xdg_toplevel@\d+\.set_app_id\("([^"]*)"\)', f.read())
        return found[-1] if found else None

    weston = running(["weston", "--backend=headless-backend.so", "--socket=wayland-haoma",
                      "--idle-time=0"], open(compositor_log, "w"),
                     env=dict(env, WAYLAND_DEBUG="server"))
    with weston:
        wait_for(lambda: os.path.exists(os.path.join(runtime, "wayland-haoma")), "weston")
        log = open(os.path.join(folder, "wayland.log"), "w")
        with running(offline([f"{root}/usr/bin/haoma"]), log,
                     env=dict(env, WAYLAND_DISPLAY="wayland-haoma", QT_QPA_PLATFORM="wayland")):
            given = wait_for(app_id, "the window's app id on Wayland")
    check(given == APP_ID, f"the window's Wayland app id is {given}, the desktop entry "
          f"{APP_ID}.desktop")
    print(f"Wayland: app id {given}")


def check_windows_icon(root, source_dir):
    """The Windows programs' icon resource holds every size of the package's icon set too."""
    with open(os.path.join(source_dir, "app/windows/haoma.ico"), "rb") as f:
        data = f.read()
    count = struct.unpack("<H", data[4:6])[0]
    sizes = sorted((f"{data[6 + 16 * i] or 256}x{data[7 + 16 * i] or 256}" for i in range(count)),
                   key=by_width)
    check(sizes == icon_set(root), f"haoma.ico holds {sizes}, the icon set {icon_set(root)}")


def check_manual(root, source_dir):
    with open(os.path.join(source_dir, "app/SiteAddresses.h"), encoding="utf-8") as f:
        paths = re.findall(r'Path = "([^"]+)"', f.read())
    metainfo = open(f"{root}/usr/share/metainfo/{APP_ID}.metainfo.xml", encoding="utf-8").read()
    host = re.search(r'<url type="homepage">http://([^/]+)/', metainfo).group(1)
    with gzip.open(f"{root}/usr/share/man/man6/haoma.6.gz") as f:
        page = subprocess.run(["groff", "-man", "-Tutf8", "-P-cbou"], input=f.read(),
                              capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"),
                              check=True).stdout.decode()
    check(len(paths) == 3 and "NETWORK" in page, "the manual has no NETWORK section, or the "
          "site's paths were not found")
    for path in paths:
        check(f"http://{host}{path}" in page, f"the manual does not name http://{host}{path}")


def main():
    root, source_dir = sys.argv[1], sys.argv[2]
    check_metainfo(root)
    check_completion(root)
    check_manual(root, source_dir)
    check_windows_icon(root, source_dir)
    with tempfile.TemporaryDirectory() as folder:
        timed_out = False
        for check_window in (check_x11_window, check_wayland_app_id):
            try:
                check_window(root, folder)
            except AssertionError as timeout:
                faults.append(str(timeout))
                timed_out = True
        if timed_out:
            for log in sorted(glob.glob(f"{folder}/*.log")):
                with open(log, encoding="utf-8", errors="replace") as f:
                    print(f"--- {os.path.basename(log)}\n{f.read()[-4000:]}")
    for fault in faults:
        print(f"FAIL: {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
