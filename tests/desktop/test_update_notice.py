# The update notice under a real window manager (openbox), appearing while a person types a number:
# the keyboard stays in the number field, and Enter gives the reading.
import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import desktop

TITLE = "手机号码吉凶测试"
UPDATE_PATH = "/SiteBack/updateTxt/21.txt"
NUMBER = "13800005678"


def name_the_site_loopback():
    """The update library asks the site's host on port 80 itself, through no proxy: in a mount
    namespace of our own the host's name is 127.0.0.1, where the test serves port 80 (in the
    network namespace the harness makes). An error text where that cannot be (not root)."""
    if os.geteuid() != 0:
        return "the update notice test needs root (namespaces of its own)"
    libc = ctypes.CDLL(None, use_errno=True)
    ms_rec, ms_private, ms_bind = 0x4000, 0x40000, 0x1000
    if libc.unshare(0x00020000) != 0 or libc.mount(None, b"/", None, ms_rec | ms_private, None) != 0:
        return "no mount namespace of our own"
    folder = tempfile.mkdtemp(prefix="haoma-hosts-")
    hosts = os.path.join(folder, "hosts")
    with open(hosts, "w") as f:
        f.write(f"127.0.0.1 localhost {desktop.SITE_HOST}\n")
    ok = libc.mount(hosts.encode(), b"/etc/hosts", None, ms_bind, None) == 0
    import atexit
    atexit.register(lambda: shutil.rmtree(folder, ignore_errors=True))
    return None if ok else "/etc/hosts cannot be replaced in our namespace"


class UpdateNotice(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.d = d = desktop.session()
        cls.site80 = desktop.Site(80)
        cls.site80.pages[UPDATE_PATH] = (
            "# 手机号码吉凶测试\nversion=9.0\nurl=https://example.com/haoma-9.0.exe\n".encode(),
            "text/plain; charset=utf-8")
        wm = d._spawn(["openbox", "--sm-disable"], d.env, stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL)
        check = d.x.intern_atom("_NET_SUPPORTING_WM_CHECK")
        desktop.wait_for(lambda: wm.poll() is None and d.x.screen().root.get_full_property(check, 0),
                         "openbox on the display", 20)

    @classmethod
    def tearDownClass(cls):
        cls.site80.close()

    def clients(self):
        """The window manager's client windows (inside its frames) with their names."""
        d = self.d
        prop = d.x.screen().root.get_full_property(d.x.intern_atom("_NET_CLIENT_LIST"), 0)
        windows = [d.x.create_resource_object("window", w) for w in (prop.value if prop else [])]
        return [(w, d.net_name(w)) for w in windows]

    def active_window(self):
        d = self.d
        prop = d.x.screen().root.get_full_property(d.x.intern_atom("_NET_ACTIVE_WINDOW"), 0)
        return prop.value[0] if prop and len(prop.value) else None

    def test_the_notice_shown_while_a_number_is_typed_leaves_the_keyboard_in_the_field(self):
        d = self.d
        frame = d.launch()
        field = d.find(frame, "text")

        def focused():
            return field.get_state_set().contains(d.Atspi.StateType.FOCUSED)

        desktop.wait_for(focused, "the focus in the number field")
        main = desktop.wait_for(lambda: next((w for w, n in self.clients() if n == TITLE), None),
                                "the main window managed")
        desktop.wait_for(lambda: self.active_window() == main.id, "the main window active")

        def notice():
            return next((w for w, n in self.clients() if n == TITLE and w.id != main.id
                         and w.get_attributes().map_state == d.X.IsViewable), None)

        # Numbers typed one after another until the notice is mapped; then the one under way is
        # finished and a whole one typed again, while the window manager takes the new window.
        def key(name):
            d.press(name)
            time.sleep(0.03)  # a quick typist's pace, not a wait for anything

        typed = 0
        deadline = time.monotonic() + 30
        while not notice():
            self.assertLess(time.monotonic(), deadline, "no notice came up")
            key(NUMBER[typed % len(NUMBER)])
            typed += 1
            if typed % len(NUMBER) == 0:
                for _ in NUMBER:
                    key("BackSpace")
        for name in [*NUMBER[typed % len(NUMBER):], *["BackSpace"] * len(NUMBER), *NUMBER]:
            key(name)
        desktop.wait_for(lambda: d.text_of(field) == NUMBER, "the whole number in the field", 10)
        self.assertEqual(self.active_window(), main.id, "the notice took the keyboard")
        self.assertTrue(focused(), "the focus left the number field")
        d.grab(0, 0, 1280, 1024).save("notice-over-typing")
        d.press("Return")
        desktop.wait_for(lambda: d.find_all(frame, "label", "吉带凶"), "the reading of the number", 10)
        self.assertIsNotNone(notice(), "Enter closed the notice")
        self.assertEqual(self.site80.requests, [UPDATE_PATH])


if __name__ == "__main__":
    desktop.require_packages()
    problem = None if shutil.which("openbox") else "openbox (scripts/packages installs it)"
    problem = problem or name_the_site_loopback()
    if problem:
        if os.environ.get("CI"):
            sys.exit("the update notice test needs " + problem)
        print("SKIP: " + problem)
        sys.exit(desktop.SKIP)
    desktop.main()
