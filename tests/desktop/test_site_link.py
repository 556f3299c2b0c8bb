# The site link's underline under the real pointer, in the screen's pixels, at each scale.
import desktop
import unittest

SCALES = ["1", "1.5", "2"]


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


if __name__ == "__main__":
    desktop.main()
