# Offline, the advert panel is a quiet area of one colour: no engine error page, no host name.
import desktop
import unittest


class OfflinePanel(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.d = desktop.session()

    def test_an_unreachable_site_leaves_the_panel_quiet(self):
        d = self.d
        frame = d.launch(online=False)
        document = d.find(frame, "document web")
        view = document.get_parent()
        # The engine's empty white view may come first; what it shows once it has given up on the
        # page replaces it (the panel's own colour, or an error page), perhaps before the first
        # grab.
        white = {b"\xff\xff\xff"}
        desktop.wait_for(lambda: d.grab_control(view).colours() != white, "the panel to show the failed load", 60)
        pixels = d.settled(view, timeout=60)
        desktop.wait_for(lambda: d.grab_control(view).rgb == pixels.rgb, "the panel to settle", 10)
        pixels.save("offline-panel")
        texts = " ".join(a.get_name() or "" for a in d.walk(document))
        self.assertNotIn(desktop.SITE_HOST, texts)
        self.assertEqual(d.find_all(document, "link"), [], "the panel offers a link")
        self.assertEqual(len(pixels.colours()), 1, "the panel shows more than its background colour")


if __name__ == "__main__":
    desktop.main()
