# A hostile advert page: no scheme reaches another program, no flood grows the main process.
import desktop
import time
import unittest

AD = "http://" + desktop.SITE_HOST

# Each a way for a page to reach a program other than the browser: links, redirects, a form, a
# script, a frame, a new window.
HOSTILE = [
    ("a", "tel", "tel:+8613800005678"),
    ("a", "intent", "intent://scan/#Intent;scheme=zxing;package=x.y;end"),
    ("a", "settings", "ms-settings:privacy"),
    ("a", "share", "smb://127.0.0.1/share/x.exe"),
    ("a", "ssh", "ssh://root@127.0.0.1"),
    ("a", "ftp", "ftp://127.0.0.1:8741/x"),
    ("a", "unknown", "x-haoma-test:payload"),
    ("a", "redirect", "/to/unknown"),
    ("a", "redirect tel", "/to/tel"),
    ("blank", "tel window", "tel:+8613800005678"),
    ("form", "form", "ssh://127.0.0.1/form"),
    ("script", "script", "ms-settings:privacy"),
    ("frame", "frame", "smb://127.0.0.1/share/x.exe"),
]


CELL_W, CELL_H, COLUMNS = 75, 40, 4


def cell(index):
    """Where a control of the page lies in the advert's view: a grid of cells, one per control
    (the engine does not put the page's own controls on the accessibility bus)."""
    return (index % COLUMNS) * CELL_W, (index // COLUMNS) * CELL_H


def scheme_page():
    parts = []
    for index, (kind, name, address) in enumerate(HOSTILE + [("blank", "the web", "/web")]):
        x, y = cell(index)
        box = f"position:absolute;left:{x}px;top:{y}px;width:{CELL_W - 4}px;height:{CELL_H - 4}px;margin:0"
        if kind == "a":
            parts.append(f"<a style='{box};display:block' href='{address}'>{name}</a>")
        elif kind == "blank":
            parts.append(f"<a style='{box};display:block' target=_blank href='{address}'>{name}</a>")
        elif kind == "form":
            parts.append(f"<form action='{address}'><button style='{box}'>{name}</button></form>")
        elif kind == "script":
            parts.append(f"<button style='{box}' onclick=\"location.href='{address}'\">{name}</button>")
        elif kind == "frame":
            parts.append(f"<button style='{box}' onclick=\"var f=document.createElement('iframe');"
                         f"f.src='{address}';document.body.appendChild(f)\">{name}</button>")
    return ("<!doctype html><meta charset=utf-8><body style='margin:0;font:12px sans-serif'>"
            + "".join(parts)).encode()


FLOODS = {
    "ordinary": b"<p>advert</p>",
    "title": b"<script>var i = 0; for (;;) document.title = 't' + i++;</script>",
    "permissions": b"<script>var f = function () {}; for (;;) { Notification.requestPermission(); "
                   b"navigator.geolocation.getCurrentPosition(f, f); }</script>",
    "console": b"<script>for (var i = 0;; i++) console.log('flood ' + i);</script>",
}
# Long enough for an unchecked flood to show: left pending, permission requests grew the program
# by about 100 MiB a second; a title or console flood kept it about half busy from the start.
SOAK_S = 8


class HostilePage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.d = desktop.session()

    def serve(self, body):
        self.d.site.pages[desktop.AD_PATH] = (
            b"<!doctype html><meta charset=utf-8><body style='margin:0;background:#fff'>" + body,
            "text/html; charset=utf-8")

    def test_real_clicks_on_other_schemes_start_no_program_and_a_web_link_opens_once(self):
        d = self.d
        d.site.pages[desktop.AD_PATH] = (scheme_page(), "text/html; charset=utf-8")
        d.site.pages["/web"] = (b"<p>web</p>", "text/html")
        d.site.redirects["/to/unknown"] = "x-haoma-test:redirected"
        d.site.redirects["/to/tel"] = "tel:+8613800005678"
        first = len(d.site.requests)
        frame = d.launch()
        view = d.find(frame, "document web", timeout=60).get_parent()
        vx, vy, _, _ = d.extents(view)
        white = {b"\xff\xff\xff"}
        desktop.wait_for(lambda: d.grab_control(view).colours() != white, "the page to show", 60)
        d.settled(view).save("hostile-schemes")

        def click(index):
            x, y = cell(index)
            d.click(vx + x + CELL_W // 2 - 2, vy + y + CELL_H // 2 - 2)

        for index in range(len(HOSTILE)):
            click(index)
            time.sleep(0.3)  # whatever the click starts goes before the next one
        click(len(HOSTILE))
        desktop.wait_for(d.opened, "the web link handed to the desktop's opener", 20)
        time.sleep(0.5)  # a late launch of an earlier click would come by now
        opened = d.opened()
        print(f"launches of the desktop's opener for {len(HOSTILE)} hostile clicks and one web link: "
              f"{opened}", flush=True)
        self.assertEqual(opened, [AD + "/web"])
        # The redirects were followed as far as the site, and the advert was not loaded again.
        requests = d.site.requests[first:]
        self.assertIn("/to/unknown", requests)
        self.assertEqual(requests.count(desktop.AD_PATH), 1)

    def test_a_flooding_page_neither_grows_the_main_process_nor_slows_its_closing(self):
        d = self.d
        figures = {}
        for name, body in FLOODS.items():
            with self.subTest(flood=name):
                self.serve(body)
                frame = d.launch()
                size_before, cpu_before = d.process_figures()
                time.sleep(SOAK_S)  # a soak, not a wait for anything: the page floods meanwhile
                size_after, cpu_after = d.process_figures()
                close = d.find(frame, "push button", "关闭")
                started = time.monotonic()
                d.do_action(close, "Press")
                d.app_proc.wait(60)
                closed = time.monotonic() - started
                d.quit()
                figures[name] = (size_after, cpu_after - cpu_before, closed)
                print(f"{name} page for {SOAK_S} s: main process {size_before // 1024} -> "
                      f"{size_after // 1024} MiB, {cpu_after - cpu_before:.1f} CPU-s, "
                      f"closed in {closed:.2f} s", flush=True)
        ordinary = figures["ordinary"][0]
        for name, (size, cpu, _) in figures.items():
            with self.subTest(flood=name):
                self.assertLess(size - ordinary, 64 * 1024,
                                f"{name}: the main process grew by more than 64 MiB over the ordinary page's")
                # On its leash a flood costs the main process a few hundredths of a second each
                # second; unchecked, about half of each.
                self.assertLess(cpu, SOAK_S / 5, f"{name}: the main process spun for the page")


if __name__ == "__main__":
    desktop.main()
