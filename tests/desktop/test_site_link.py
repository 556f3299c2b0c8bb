# The site link: its underline under the real pointer, in the screen's pixels, at each scale; the
# link from the keyboard, as a screen reader meets it.
import desktop
import unittest

SCALES = ["1", "1.5", "2"]
TITLE = "手机号码吉凶测试"
SITE_PAGE = "http://www.example.com/201072121.html"
HIGHLIGHT = (0xB0, 0x36, 0x2C)  # the default skin's highlight (platform/skin/default.skin)


def shift_tab(d):
    shift = d.x.keysym_to_keycode(d.XK.string_to_keysym("Shift_L"))
    d.xtest.fake_input(d.x, d.X.KeyPress, shift)
    d.press("Tab")
    d.xtest.fake_input(d.x, d.X.KeyRelease, shift)
    d.x.sync()


class SiteLink(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.d = desktop.session()

    def test_the_pointer_on_the_link_underlines_it_and_leaving_takes_the_underline_away(self):
        for scale in SCALES:
            with self.subTest(scale=scale):
                d = self.d
                frame = d.launch({"QT_SCALE_FACTOR": scale})
                link = (d.find_all(frame, "link", "访问官网") or [d.find(frame, "label", "访问官网")])[0]
                x, y, w, h = d.extents(link)
                d.move_pointer(x - 40, y + h + 60)  # somewhere else in the window first
                before = d.settled(link, margin=2)
                d.move_pointer(x + w // 2, y + h // 2)
                hovered = desktop.wait_for(
                    lambda: (lambda p: p if p.rgb != before.rgb else None)(d.grab_control(link, 2)),
                    "the link's pixels to change under the pointer", 10)
                hovered = d.settled(link, margin=2)
                hovered.save(f"hover-{scale}x")
                before.save(f"hover-before-{scale}x")
                # The change is an underline: a row that was mostly ground now carries ink
                # nearly across the text's width.
                background = before.at(0, 0)
                rows = hovered.differing_rows(before)
                self.assertTrue(rows, "no row changed")

                def inked(pixels, r):
                    return sum(desktop.far(c, background) for c in pixels.row(r))

                underline = [r for r in rows if inked(before, r) < 0.5 * w and inked(hovered, r) >= 0.8 * w]
                self.assertTrue(underline, f"the changed rows {rows} hold no underline")
                d.move_pointer(x - 40, y + h + 60)
                desktop.wait_for(lambda: d.grab_control(link, 2).rgb == before.rgb,
                                 "the link's pixels to return when the pointer leaves", 10)

    def test_tab_reaches_the_link_after_the_page_and_enter_and_space_open_the_site(self):
        d = self.d
        frame = d.launch()
        field = d.find(frame, "text")
        link = d.find(frame, "link", "访问官网")

        def focused(acc):
            return acc.get_state_set().contains(d.Atspi.StateType.FOCUSED)

        desktop.wait_for(lambda: focused(field), "the focus in the number field")
        self.assertTrue(link.get_state_set().contains(d.Atspi.StateType.FOCUSABLE))
        x, y, w, h = d.extents(link)
        d.move_pointer(x - 40, y + h + 60)  # away from the link: no hover underline
        margin = 3
        before = d.settled(link, margin=margin)
        button = d.find(frame, "push button", "开始预测")
        d.press("Tab")
        desktop.wait_for(lambda: focused(button), "the focus on 开始预测")
        d.press("Tab")
        desktop.wait_for(lambda: not focused(button), "the focus in the page")
        d.press("Tab")
        desktop.wait_for(lambda: focused(link), "the focus on the link")
        # What a screen reader says for it: its name and its role.
        self.assertEqual((link.get_name(), link.get_role_name()), ("访问官网", "link"))
        # Drawn focused: a rectangle in the skin's colour around the text, which stays as it was.
        shown = d.settled(link, margin=margin)
        shown.save("link-focused")
        d.grab(*d.extents(frame)).save("link-focused-window")
        ring = [(px, py) for py in range(shown.height) for px in range(shown.width)
                if not (margin <= px < margin + w and margin <= py < margin + h)
                and shown.at(px, py) != before.at(px, py)]
        self.assertTrue(ring, "nothing is drawn around the focused link")
        self.assertTrue(all(shown.at(px, py) == HIGHLIGHT for px, py in ring),
                        f"the focus rectangle is not in the skin's colour: {shown.at(*ring[0])}")
        self.assertTrue(any(px < margin for px, _ in ring) and any(px >= margin + w for px, _ in ring)
                        and any(py < margin for _, py in ring) and any(py >= margin + h for _, py in ring),
                        "the focus rectangle does not go round the link")
        # Enter and Space open the site page, once each; Enter presses no default button.
        d.press("Return")
        desktop.wait_for(lambda: d.opened() == [SITE_PAGE], "the site page opened by Enter")
        d.press("space")
        desktop.wait_for(lambda: d.opened() == [SITE_PAGE, SITE_PAGE], "the site page opened by Space")
        self.assertEqual([t for t in d.top_levels() if t and t.get_name() == TITLE and d.showing(t)],
                         [frame], "a message box came up: Enter pressed the start button")
        self.assertTrue(focused(link))
        # Round the cycle: the number field after the link, the link again before it.
        d.press("Tab")
        desktop.wait_for(lambda: focused(field), "the focus back in the number field")
        desktop.wait_for(lambda: d.settled(link, margin=margin).rgb == before.rgb,
                         "the focus rectangle gone with the focus", 10)
        shift_tab(d)
        desktop.wait_for(lambda: focused(link), "the focus on the link by Shift+Tab")
        self.assertEqual(d.opened(), [SITE_PAGE, SITE_PAGE])


if __name__ == "__main__":
    desktop.main()
