# The everyday path and what a screen reader meets, seen from the accessibility bus.
import desktop
import unittest

TITLE = "手机号码吉凶测试"


def beside(d, frame, prompt):
    """The label to the right of the prompt label, on its row: the value a person reads there."""
    p = d.find(frame, "label", prompt)
    px, py, pw, ph = d.extents(p)
    row = []
    for label in d.find_all(frame, "label"):
        x, y, w, h = d.extents(label)
        if label.get_name() != prompt and x >= px + pw and abs((y + h / 2) - (py + ph / 2)) <= ph:
            row.append((x, label))
    return min(row, key=lambda r: r[0])[1].get_name() if row else None


def verse(d, frame):
    """The two verse labels of the group 吉凶断语, top to bottom."""
    group = d.find(frame, None, "吉凶断语")
    labels = sorted(d.find_all(group, "label"), key=lambda a: d.extents(a)[1])
    return [a.get_name() for a in labels if a.get_name() != "吉凶断语"]


class Reading(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.d = desktop.session()

    def test_a_typed_number_and_enter_show_its_reading_in_the_five_labels(self):
        cases = [  # number, nature, stars, verse
            ("13800005678", "吉带凶", "★★", ["有得有失.华而不实", "须防劫财.始保平安"]),
            ("13900000081", "吉", "★", ["大展鸿图.信用得固", "无远弗界.可获成功"]),
        ]
        d = self.d
        frame = d.launch()
        field = d.find(frame, "text")
        desktop.wait_for(lambda: field.get_state_set().contains(d.Atspi.StateType.FOCUSED),
                         "the focus in the number field")
        for number, nature, stars, lines in cases:
            with self.subTest(number=number):
                d.type_text(number)  # the field's text is selected on entry and after a reading
                desktop.wait_for(lambda: d.text_of(field) == number, f"{number} in the field")
                d.press("Return")
                desktop.wait_for(lambda: beside(d, frame, "号    码：") == number, "the number label")
                self.assertEqual(beside(d, frame, "性    质："), nature)
                self.assertEqual(beside(d, frame, "吉祥指数："), stars)
                self.assertEqual(verse(d, frame), lines)
                # the next number replaces the whole text, as a person expects after a reading
                for _ in range(11):
                    d.press("BackSpace")

    def test_the_start_button_under_the_pointer_shows_each_look_and_a_click_gives_the_reading(self):
        d = self.d
        frame = d.launch()
        field = d.find(frame, "text")
        desktop.wait_for(lambda: field.get_state_set().contains(d.Atspi.StateType.FOCUSED), "the focus")
        d.type_text("13900000081")
        desktop.wait_for(lambda: d.text_of(field) == "13900000081", "the number in the field")
        button = d.find(frame, "push button", "开始预测")
        x, y, w, h = d.extents(button)
        d.move_pointer(x + w / 2, y + h + 40)
        plain = d.settled(button)

        def changed_from(before, what):
            desktop.wait_for(lambda: d.grab_control(button).rgb != before.rgb, what)
            return d.settled(button)

        d.move_pointer(x + w / 2, y + h / 2)
        hovered = changed_from(plain, "the button's look under the pointer")
        d.xtest.fake_input(d.x, d.X.ButtonPress, 1)
        d.x.sync()
        pressed = changed_from(hovered, "the button's pressed look")
        d.xtest.fake_input(d.x, d.X.ButtonRelease, 1)
        d.x.sync()
        desktop.wait_for(lambda: beside(d, frame, "号    码：") == "13900000081", "the reading")
        released = changed_from(pressed, "the button's look once let go")
        self.assertEqual(verse(d, frame), ["大展鸿图.信用得固", "无远弗界.可获成功"])
        for look, name in ((plain, "plain"), (hovered, "hovered"), (pressed, "pressed"), (released, "released")):
            look.save(f"start-button-{name}")
        d.grab(*d.extents(frame)).save("window-after-a-click")
        # The same state paints the same look: pressed again, and let go again, the button shows
        # the very same pixels.
        d.xtest.fake_input(d.x, d.X.ButtonPress, 1)
        d.x.sync()
        self.assertEqual(changed_from(released, "the pressed look again").rgb, pressed.rgb)
        d.xtest.fake_input(d.x, d.X.ButtonRelease, 1)
        d.x.sync()
        self.assertEqual(changed_from(pressed, "the look once let go again").rgb, released.rgb)


class ScreenReader(Reading):
    """One program for all of these: none changes what the others look at."""

    @classmethod
    def setUpClass(cls):
        cls.d = desktop.session()
        cls.frame = cls.d.launch()

    test_a_typed_number_and_enter_show_its_reading_in_the_five_labels = None
    test_the_start_button_under_the_pointer_shows_each_look_and_a_click_gives_the_reading = None

    def test_the_reading_is_announced_when_it_is_shown(self):
        d = self.d
        field = d.find(self.frame, "text")
        desktop.wait_for(lambda: field.get_state_set().contains(d.Atspi.StateType.FOCUSED), "the focus")
        events = d.listen("object:state-changed:showing", "object:announcement",
                          "object:property-change:accessible-description")
        d.type_text("13800005678")
        desktop.wait_for(lambda: d.text_of(field) == "13800005678", "the number in the field")
        d.press("Return")

        def spoken():
            # What Orca speaks: a notification that is shown, or a new description of the focus.
            for kind, role, name, data, description in events:
                if kind.startswith("object:state-changed:showing") and role == "notification" and data == 1:
                    return name
                if kind == "object:property-change:accessible-description" and \
                        field.get_state_set().contains(d.Atspi.StateType.FOCUSED) and role == "text":
                    return description
            return None

        text = desktop.wait_for(spoken, "an announcement of the reading", 15, pump=d.pump)
        for part in ("吉带凶", "2 星", "有得有失.华而不实", "须防劫财.始保平安"):
            self.assertIn(part, text)

    def test_the_window_is_a_frame_with_named_title_bar_buttons(self):
        d = self.d
        self.assertEqual(self.frame.get_role_name(), "frame")
        for name in ("最小化", "关闭"):
            with self.subTest(button=name):
                button = d.find(self.frame, "push button", name)
                self.assertIn("Press", d.actions(button))

    def test_no_stray_window_sits_beside_the_main_window(self):
        names = [(t.get_role_name(), t.get_name()) for t in self.d.top_levels() if t]
        self.assertEqual(names, [("frame", TITLE)])

    def test_the_stars_are_described_by_their_count(self):
        d = self.d
        prompt = d.find(self.frame, "label", "吉祥指数：")
        name = beside(d, self.frame, "吉祥指数：")
        stars = next(a for a in d.find_all(self.frame, "label", name) if a is not prompt)
        self.assertEqual(stars.get_description(), f"{len(name)} 星")

    def test_the_site_link_is_a_link_with_a_press_action_that_opens_the_site(self):
        d = self.d
        link = d.find(self.frame, "link", "访问官网")
        d.do_action(link, "Press")
        opened = desktop.wait_for(d.opened, "the site handed to the desktop's opener")
        self.assertEqual(opened, [f"http://{desktop.SITE_HOST}/201072121.html"])


if __name__ == "__main__":
    desktop.main()
