# Drags from another program onto the number field and the advert: a small XDND source of our own.
"""The source is what a file manager or an editor is to the program: a window of another client
that owns the XdndSelection, sends XdndEnter, XdndPosition and XdndDrop to the window under the
pointer, and hands over the data when the target asks for it. It drops anyway, whether or not the
target said it would take the drop (a careless or hostile source does).

What a drop may not do: open or read the dropped file (a regular file whose access time is set back,
and a FIFO; inotify reports any open of either), let the advert page see what was dropped (the page
reports any drop it sees to the site), navigate the panel (the site's request log, the panel's
pixels), or change the number field's text.
"""
import desktop
import os
import struct
import time
import unittest
import urllib.parse

XDND_VERSION = 5
# The advert: a page that reads whatever is dropped on it and tells the site, in its left half; a
# plain page, where the engine's own handling of a drop applies, in its right half.
ADVERT = b"""<!doctype html><meta charset=utf-8>
<body style='margin:0;background:#fff;font:14px sans-serif'>
<div id=catch style='position:fixed;left:0;top:0;width:50%;height:100%;background:#fff'>advert</div>
<script>
function tell(what, value) { new Image().src = '/told/' + what + '?' + encodeURIComponent(value); }
const zone = document.getElementById('catch');
for (const kind of ['dragenter', 'dragover'])
  zone.addEventListener(kind, e => { e.preventDefault(); tell(kind, ''); });
zone.addEventListener('drop', e => {
  e.preventDefault();
  tell('drop', e.dataTransfer.types.join(','));
  for (const kind of e.dataTransfer.types) tell('data', e.dataTransfer.getData(kind));
  for (const file of e.dataTransfer.files) {
    const reader = new FileReader();
    reader.onload = () => tell('file', reader.result);
    reader.readAsText(file);
  }
});
</script>"""
SECRET = "the contents of a local file"
NUMBER = "1380000"  # room left in the field for dropped text


class XdndSource:
    """One drag and drop, from a window of a client of our own, at a point on the screen."""

    def __init__(self, d):
        from Xlib import X, Xatom, display
        self.X, self.Xatom = X, Xatom
        self.x = display.Display(d.env["DISPLAY"])
        self.root = self.x.screen().root
        self.window = self.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        self.atom = lambda name: self.x.intern_atom(name)

    def close(self):
        self.window.destroy()
        self.x.close()

    def _target(self, x, y):
        """The XdndAware window under the point, from the root down."""
        window, found = self.root, None
        aware = self.atom("XdndAware")
        while window:
            if window.get_full_property(aware, self.X.AnyPropertyType):
                found = window
            child = window.translate_coords(self.root, x, y).child
            window = child if child else None
        return found

    def _send(self, target, kind, data):
        from Xlib.protocol import event
        message = event.ClientMessage(window=target, client_type=self.atom(kind),
                                      data=(32, [self.window.id] + data + [0] * (4 - len(data))))
        target.send_event(message)
        self.x.flush()

    def _events(self, seconds, until=None):
        """Serves selection requests for `seconds`, or until until(event) says it is done;
        returns the events of the target (XdndStatus, XdndFinished) as (kind, data)."""
        got = []
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while self.x.pending_events():
                e = self.x.next_event()
                if e.type == self.X.SelectionRequest:
                    self._answer(e)
                elif e.type == self.X.ClientMessage:
                    got.append((self.x.get_atom_name(e.client_type), list(e.data[1])))
                    if until and until(got[-1]):
                        return got
            time.sleep(0.01)  # a poll interval of the source's event loop
        return got

    def _answer(self, request):
        from Xlib.protocol import event
        prop = request.property or request.target
        name = self.x.get_atom_name(request.target)
        if name in self.data:
            request.requestor.change_property(prop, request.target, 8, self.data[name])
            self.served.append(name)
        else:
            prop = self.X.NONE
        request.requestor.send_event(event.SelectionNotify(
            time=request.time, requestor=request.requestor, selection=request.selection,
            target=request.target, property=prop))
        self.x.flush()

    def drop(self, x, y, data):
        """Drags `data` ({mime type: bytes}) to (x, y) and drops it there. Returns whether the
        target said it would take it, what it asked for, and whether it said it finished."""
        self.data, self.served = data, []
        self.window.set_selection_owner(self.atom("XdndSelection"), self.X.CurrentTime)
        target = self._target(x, y)
        if target is None:
            return {"accepted": False, "served": [], "finished": False, "aware": False,
                    "answered": False}
        types = [self.atom(t) for t in data]
        self._send(target, "XdndEnter", [XDND_VERSION << 24 | (len(types) > 3)] + types[:3])
        status = []
        # A few positions, as a moving pointer sends them, the last where the drop is.
        for dx in (-6, -3, 0):
            self._send(target, "XdndPosition",
                       [0, (x + dx) << 16 | y, self.X.CurrentTime, self.atom("XdndActionCopy")])
            status += self._events(2, lambda e: e[0] == "XdndStatus")
        accepted = bool([s for s in status if s[0] == "XdndStatus"][-1:] and
                        [s for s in status if s[0] == "XdndStatus"][-1][1][1] & 1)
        self._send(target, "XdndDrop", [0, self.X.CurrentTime])
        finished = self._events(3, lambda e: e[0] == "XdndFinished")
        return {"accepted": accepted, "served": list(self.served), "aware": True,
                "answered": any(s[0] == "XdndStatus" for s in status),
                "finished": any(e[0] == "XdndFinished" for e in finished)}


class OpenWatch:
    """The names in a folder that anyone opened, from inotify (a FIFO's open included)."""
    IN_ACCESS, IN_OPEN, IN_NONBLOCK = 0x1, 0x20, 0o4000

    def __init__(self, folder):
        import ctypes
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(self.IN_NONBLOCK)
        if self.fd < 0 or libc.inotify_add_watch(self.fd, folder.encode(),
                                                 self.IN_OPEN | self.IN_ACCESS) < 0:
            raise OSError(ctypes.get_errno(), "inotify")

    def close(self):
        os.close(self.fd)

    def opened(self):
        names = set()
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return names
            at = 0
            while at < len(data):
                _, _, _, length = struct.unpack_from("iIII", data, at)
                names.add(data[at + 16:at + 16 + length].rstrip(b"\0").decode())
                at += 16 + length


class Drops(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.d = desktop.session()

    def setUp(self):
        d = self.d
        self.folder = os.path.join(d.tmp, "dropped")
        os.makedirs(self.folder, exist_ok=True)
        self.file = os.path.join(self.folder, "secret.txt")
        with open(self.file, "w") as f:
            f.write(SECRET)
        # Set well back, before the file's last change: any read moves it (relatime included).
        os.utime(self.file, (time.time() - 86400, os.stat(self.file).st_mtime))
        self.fifo = os.path.join(self.folder, "pipe.txt")
        if not os.path.exists(self.fifo):
            os.mkfifo(self.fifo)
        if not getattr(self, "watch", None):
            self.watch = OpenWatch(self.folder)
            self.addCleanup(self.watch.close)

    def start(self):
        """The program with the advert shown and a number typed; the panel's pixels."""
        d = self.d
        frame = d.launch()
        self.field = d.find(frame, "text")
        self.view = d.find(frame, "document web").get_parent()
        # The advert's word in black on white.
        desktop.wait_for(lambda: len(d.grab_control(self.view).colours()) > 1, "the advert", 60)
        self.panel = d.settled(self.view, timeout=60)
        desktop.wait_for(lambda: self.field.get_state_set().contains(d.Atspi.StateType.FOCUSED),
                         "the focus in the number field")
        d.type_text(NUMBER)
        desktop.wait_for(lambda: d.text_of(self.field) == NUMBER, "the number in the field")

    def test_a_dropped_file_or_text_is_neither_read_nor_opened_and_changes_nothing(self):
        d = self.d
        d.site.pages[desktop.AD_PATH] = (ADVERT, "text/html; charset=utf-8")
        address = f"http://{desktop.SITE_HOST}/dropped.html"
        d.site.pages["/dropped.html"] = (b"<p>dropped</p>", "text/html")
        drops = {"a local file": {"text/uri-list": f"file://{self.file}\r\n".encode()},
                 "a FIFO": {"text/uri-list": f"file://{self.fifo}\r\n".encode()},
                 "an address as text": {"text/plain": address.encode(),
                                        "UTF8_STRING": address.encode()},
                 "plain text": {"text/plain": b"13912345678", "UTF8_STRING": b"13912345678"}}
        source = XdndSource(d)
        self.addCleanup(source.close)
        self.start()
        fx, fy, fw, fh = d.extents(self.field)
        vx, vy, vw, vh = d.extents(self.view)
        targets = {"the number field": (fx + fw // 2, fy + fh // 2),
                   "the advert's drop-reading half": (vx + vw // 4, vy + vh // 2),
                   "the advert's plain half": (vx + 3 * vw // 4, vy + vh // 2)}
        atime = os.stat(self.file).st_atime
        self.watch.opened()  # the test's own writing of the file
        seen = {}
        for where, (x, y) in targets.items():
            for what, data in drops.items():
                d.move_pointer(x, y)
                requests = len(d.site.requests)
                result = source.drop(x, y, data)
                time.sleep(1)  # for what a drop would set going: a read, a page load
                new = d.site.requests[requests:]
                result.update({
                    "page told": [urllib.parse.unquote(p) for p in new if p.startswith("/told/")],
                    "pages loaded": [p for p in new if not p.startswith("/told/")],
                    "file read": os.stat(self.file).st_atime != atime,
                    "opened": sorted(self.watch.opened()),
                    "field": d.text_of(self.field),
                    "panel changed": d.grab_control(self.view).rgb != self.panel.rgb,
                })
                seen[f"{what} on {where}"] = result
                print(f"{what} on {where}: {result}", flush=True)
                if result["file read"] or result["opened"] or result["field"] != NUMBER or \
                        result["panel changed"]:
                    # Each drop on a program as it was: the next one starts afresh.
                    self.setUp()
                    atime = os.stat(self.file).st_atime
                    self.start()
                    self.watch.opened()  # the test's own writing of the file
        for name, result in seen.items():
            with self.subTest(drop=name):
                # The program took part: it said what it would do and that it was done.
                self.assertTrue(result["aware"] and result["answered"] and result["finished"], result)
                self.assertFalse(result["accepted"], "the drop was taken")
                self.assertEqual(result["served"], [], "the program asked for the dropped data")
                self.assertEqual(result["page told"], [], "the advert page saw the drag")
                self.assertEqual(result["pages loaded"], [], "the panel loaded a page")
                self.assertFalse(result["file read"], "the file was read")
                self.assertEqual(result["opened"], [], "a dropped file was opened")
                self.assertEqual(result["field"], NUMBER, "the field's text changed")
                self.assertFalse(result["panel changed"], "the panel changed")
        self.assertEqual(d.opened(), [], "an address went to the desktop")


if __name__ == "__main__":
    desktop.main()
