# The skin's window menu, opened from the title bar as a person opens it: its items and which are
# greyed, read on the accessibility bus, and 移动 asking the window manager (here the test, in
# its place) for a move with the keyboard.
import unittest

import desktop

TITLE = "手机号码吉凶测试"
# The system menu of a fixed-size window that is neither minimised nor maximised.
ITEMS = [("还原(R)", False), ("移动(M)", True), ("大小(S)", False), ("最小化(N)", True),
         ("最大化(X)", False), ("关闭(C)", True)]
MOVE_KEYBOARD = 10  # _NET_WM_MOVERESIZE_MOVE_KEYBOARD


class CaptionMenu(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.d = desktop.session()

    def test_the_window_menu_offers_move_and_size_and_move_asks_the_window_manager(self):
        d = self.d
        frame = d.launch()
        main = d.x_window_named(TITLE)
        # Where a window manager listens: requests to the root window. No window manager runs,
        # so the test may take its place.
        from Xlib import X, display as xdisplay
        watcher = xdisplay.Display(d.env["DISPLAY"])
        self.addCleanup(watcher.close)
        watcher.screen().root.change_attributes(
            event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        watcher.sync()
        moveresize = watcher.intern_atom("_NET_WM_MOVERESIZE")

        x, y, w, h = d.extents(frame)
        d.move_pointer(x + w // 3, y + 12)  # on the title bar, clear of its buttons
        d.xtest.fake_input(d.x, d.X.ButtonPress, 3)
        d.xtest.fake_input(d.x, d.X.ButtonRelease, 3)
        d.x.sync()
        menu = desktop.wait_for(lambda: next((t for t in d.top_levels()
                                              if t and t.get_role_name() == "popup menu"), None),
                                "the window menu on the bus")
        desktop.wait_for(lambda: len(d.find_all(menu, "menu item")) == len(ITEMS), "its items")
        items = [(a.get_name(), a.get_state_set().contains(d.Atspi.StateType.ENABLED))
                 for a in d.find_all(menu, "menu item")]
        self.assertEqual(items, ITEMS)
        mx, my, mw, mh = d.extents(menu)
        d.settled(menu, margin=0)
        d.grab(x, y, max(w, mx + mw - x), max(h, my + mh - y)).save("caption-menu")

        d.press("m")  # the item's mnemonic
        requests = []

        def seen():
            while watcher.pending_events():
                event = watcher.next_event()
                if event.type == X.ClientMessage and event.client_type == moveresize:
                    requests.append((event.window.id, list(event.data[1])))
            return requests

        desktop.wait_for(seen, "the move request at the root window", 10)
        self.assertEqual(len(requests), 1)
        window, data = requests[0]
        self.assertEqual(window, main.id)
        self.assertEqual(data[2], MOVE_KEYBOARD)
        self.assertEqual(data[3], 0, "a keyboard move names no button")
        desktop.wait_for(lambda: not any(t.get_role_name() == "popup menu" for t in d.top_levels() if t),
                         "the menu closed")


if __name__ == "__main__":
    desktop.main()
