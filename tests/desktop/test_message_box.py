# The message box as a window manager and a person see it: its owner, its caption, its text at each scale.
import desktop
import unittest

TITLE = "手机号码吉凶测试"
MESSAGE = "此号不存在，无法识别!"


class MessageBox(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.d = desktop.session()

    def open_box(self, d, frame, number):
        field = d.find(frame, "text")
        desktop.wait_for(lambda: field.get_state_set().contains(d.Atspi.StateType.FOCUSED), "the focus")
        if number is not None:
            d.type_text(number)
            desktop.wait_for(lambda: d.text_of(field) == number, "the number in the field")
        d.press("Return")
        return desktop.wait_for(lambda: next((t for t in d.top_levels() if t and t.get_name() == TITLE
                                              and t is not frame and d.showing(t)
                                              and d.find_all(t, "push button", "OK")), None),
                                "the message box", 20)

    def title_ink_end(self, d, window):
        """How far right of the title bar's left edge the caption's ink reaches, left of its buttons."""
        buttons = [b for b in d.find_all(window, "push button") if b.get_parent().get_role_name() != "frame"
                   and d.extents(b)[1] - d.extents(window)[1] < 40]
        bar = buttons[0].get_parent()
        bx, by, bw, bh = d.extents(bar)
        right = min(d.extents(b)[0] for b in buttons)
        pixels = d.grab(bx, by, right - bx, bh)
        # The bar is a vertical gradient: each row's own commonest colour is its ground.
        grounds = [max(set(pixels.row(y)), key=pixels.row(y).count) for y in range(pixels.height)]
        ink = [x for x in range(pixels.width) if any(desktop.far(pixels.at(x, y), grounds[y])
                                                     for y in range(pixels.height))]
        return max(ink) if ink else None

    def test_the_box_is_transient_for_the_main_window_and_its_caption_is_whole(self):
        d = self.d
        frame = d.launch()
        main_windows = [w for w, n in d.x_windows() if n == TITLE]
        self.assertEqual(len(main_windows), 1)
        box = self.open_box(d, frame, None)  # Enter on the placeholder text
        self.assertTrue(d.find_all(box, "label", MESSAGE))
        window = desktop.wait_for(lambda: next((w for w, n in d.x_windows()
                                                if n == TITLE and w not in main_windows), None),
                                  "the box's X window")
        owner = window.get_wm_transient_for()
        self.assertIsNotNone(owner, "the box names no owner")
        self.assertEqual(owner.id, main_windows[0].id, "the box is not transient for the main window")
        d.settled(box)
        d.grab(*d.extents(box)).save("message-box-1x")
        # The same caption in the same face: its ink ends where the main window's does.
        self.assertAlmostEqual(self.title_ink_end(d, box), self.title_ink_end(d, frame), delta=1,
                               msg="the box's caption is cut short")

    def test_underscores_and_bold_survive_scaling(self):
        at_one = {}
        for scale in ("1", "1.25", "1.5", "1.75", "2"):
            with self.subTest(scale=scale):
                d = self.d
                frame = d.launch({"QT_SCALE_FACTOR": scale})
                # Bold labels keep strokes thicker than a plain label's, and as much thicker as
                # the scale makes everything else: the look at 1x, scaled.
                plain = desktop.stroke_width(d.settled(d.find(frame, "label", "请输入您想要预测的号码：")))
                for name in ("太极两仪.四象八卦", "吉"):
                    bold = desktop.stroke_width(d.settled(d.find(frame, "label", name)))
                    at_one.setdefault(name, bold)
                    self.assertGreater(bold, plain, f"{name} is not bold at {scale}x")
                    self.assertGreaterEqual(bold, 0.75 * float(scale) * at_one[name],
                                            f"{name} loses its bold at {scale}x")
                # A favoured number's message starts with ^_^: ink in the lower half of its first
                # three half-width characters is the underscore.
                box = self.open_box(d, frame, "13888888888")
                text = next(a for a in d.find_all(box, "label") if a.get_name().startswith("^_^"))
                pixels = d.settled(text)
                d.grab(*d.extents(box)).save(f"message-box-{scale}x")
                ground = desktop.commonest(pixels)
                half = pixels.height // 2
                under = [(x, y) for x in range(min(pixels.width, int(18 * float(scale))))
                         for y in range(half, pixels.height) if desktop.far(pixels.at(x, y), ground)]
                self.assertTrue(under, f"the underscore of ^_^ is not drawn at {scale}x")


if __name__ == "__main__":
    desktop.main()
