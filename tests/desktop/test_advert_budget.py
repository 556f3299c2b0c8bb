# An advert that burns CPU or loads itself over and over falls quiet; an ordinary animated one runs on.
import desktop
import os
import time
import unittest

WHITE = b"\xff\xff\xff"

SPIN = b"<!doctype html><body><p>spin</p><script>setTimeout(function () { while (true) {} }, 0)</script>"
WORKERS = b"<!doctype html><body><p>workers</p><script>for (var i = 0; i < 4; i++) new Worker('spin.js')</script>"
REFRESH = b"<!doctype html><meta http-equiv=refresh content=0><body><p>refresh</p>"
PULSE = (b"<!doctype html><meta charset=utf-8><style>@keyframes pulse { from { transform: scale(1) }"
         b" to { transform: scale(1.3) } } #b { display: inline-block; width: 40px; height: 40px;"
         b" border-radius: 20px; background: #e33; animation: pulse 1s ease-in-out infinite alternate }"
         b"</style><body style='margin:8px;background:#fff'><span id=b></span> today only")


def tree_cpu(root):
    """CPU-seconds (user and system) of a process and each of its descendants, by process id."""
    ticks = os.sysconf("SC_CLK_TCK")
    parents, cpu = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        parents[int(entry)] = int(fields[1])
        cpu[int(entry)] = (int(fields[11]) + int(fields[12])) / ticks
    mine = {}
    for pid in cpu:
        p = pid
        while p and p != root:
            p = parents.get(p, 0)
        if p == root:
            mine[pid] = cpu[pid]
    return mine


class Meter:
    """CPU-seconds a process tree spends from now on, read whenever poll() is called: each
    process counts up to its last reading, so one that ends along the way still counts."""

    def __init__(self, root):
        self.root = root
        self.first = tree_cpu(root)
        self.last = dict(self.first)

    def poll(self):
        self.last.update(tree_cpu(self.root))
        return True

    def spent(self):
        self.poll()
        return sum(seconds - self.first.get(pid, 0.0) for pid, seconds in self.last.items())


class AdvertBudget(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.d = desktop.session()

    def launch_with(self, page):
        d = self.d
        d.site.pages[desktop.AD_PATH] = (page, "text/html; charset=utf-8")
        d.site.pages[os.path.dirname(desktop.AD_PATH) + "/spin.js"] = (b"while (true) {}", "text/javascript")
        d.site.requests.clear()
        frame = d.launch()
        view = d.find(frame, "document web").get_parent()
        return frame, d.extents(view)

    def grab(self, extents):
        return self.d.grab(*extents)

    def test_a_hostile_advert_falls_quiet_and_the_program_idles(self):
        d = self.d
        for name, page in (("spin loop", SPIN), ("four spinning workers", WORKERS), ("refresh of no delay", REFRESH)):
            with self.subTest(page=name):
                frame, panel = self.launch_with(page)
                start = time.monotonic()
                meter = Meter(d.app_proc.pid)
                # The quiet page: the panel in one colour of its own (not the engine's white).
                desktop.wait_for(lambda: meter.poll() and self.grab(panel).colours() != {WHITE} and
                                 len(self.grab(panel).colours()) == 1, f"the panel to fall quiet ({name})", 60)
                stopped_after = time.monotonic() - start
                spent = meter.spent()
                requests = d.site.requests.count(desktop.AD_PATH)
                after = Meter(d.app_proc.pid)
                time.sleep(2)
                idle = after.spent()
                with open("/proc/loadavg") as f:
                    load = " ".join(f.read().split()[:3])
                print(f"{name}: quiet after {stopped_after:.1f} s, {spent:.2f} CPU-s until then, {requests} requests;"
                      f" then {idle:.2f} CPU-s in 2 s (program and its helpers); load average {load}")
                # A tenth of a core: the spin loop alone would be ten times that.
                self.assertLess(idle, 0.2, "the program is not idle once the advert is quiet")
                self.assertEqual(d.site.requests.count(desktop.AD_PATH), requests, "the advert loaded again")
                d.grab(*d.extents(frame)).save(f"advert-budget-{name.replace(' ', '-')}")
                # The window answers as ever.
                field = d.find(frame, "text")
                d.type_text("13800005678")
                desktop.wait_for(lambda: d.text_of(field) == "13800005678", "the number in the field")
                d.press("Return")
                desktop.wait_for(lambda: any(a.get_name() == "吉带凶" for a in d.find_all(frame, "label")),
                                 "the reading")

    def test_an_ordinary_animated_advert_keeps_running(self):
        d = self.d
        frame, panel = self.launch_with(PULSE)
        desktop.wait_for(lambda: len(self.grab(panel).colours()) > 2, "the advert on screen", 60)
        meter = Meter(d.app_proc.pid)
        time.sleep(12)  # more than the budget's window of ten seconds
        spent = meter.spent()
        print(f"small animation: {spent:.2f} CPU-s in 12 s (program and its helpers)")
        d.grab(*d.extents(frame)).save("advert-budget-small-animation")
        first = self.grab(panel)
        desktop.wait_for(lambda: self.grab(panel).rgb != first.rgb, "the advert to move on", 5)
        self.assertGreater(len(self.grab(panel).colours()), 2, "the advert was taken off")
        self.assertEqual(d.site.requests.count(desktop.AD_PATH), 1)


if __name__ == "__main__":
    desktop.main()
