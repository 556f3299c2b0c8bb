# A dark desktop theme leaves the skinned window as it is: the labels and the message box, pixel for pixel.
import desktop
import unittest

LABELS = ["号    码：", "性    质：", "吉祥指数：", "请输入您想要预测的号码：", "说明：本程序仅供娱乐！"]
LIGHT = {"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": "Adwaita"}
DARK = {"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": "Adwaita:dark"}


def differing(a, b):
    """How many pixels differ between two grabs of the same size."""
    return sum(a.rgb[i:i + 3] != b.rgb[i:i + 3] for i in range(0, len(a.rgb), 3))


class DarkTheme(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.d = desktop.session()

    def look(self, theme, name):
        """The five labels' pixels and the message box's, under the theme."""
        d = self.d
        frame = d.launch(theme)
        labels = {label: d.settled(d.find(frame, "label", label)) for label in LABELS}
        field = d.find(frame, "text")
        desktop.wait_for(lambda: field.get_state_set().contains(d.Atspi.StateType.FOCUSED), "the focus")
        d.press("Return")  # the placeholder's message
        box = desktop.wait_for(lambda: next((t for t in d.top_levels() if t and t.get_name() == frame.get_name()
                                             and d.find_all(t, "push button", "OK")), None), "the message box")
        shot = d.settled(box)
        shot.save(f"theme-box-{name}")
        d.grab(*d.extents(frame)).save(f"theme-window-{name}")
        return labels, shot

    def test_the_skinned_window_looks_the_same_under_a_dark_theme(self):
        light_labels, light_box = self.look(LIGHT, "light")
        dark_labels, dark_box = self.look(DARK, "dark")
        for label in LABELS:
            with self.subTest(label=label):
                self.assertEqual(differing(dark_labels[label], light_labels[label]), 0, f"{label} changes colour")
        self.assertEqual((dark_box.width, dark_box.height), (light_box.width, light_box.height))
        self.assertEqual(differing(dark_box, light_box), 0, "the message box changes under the dark theme")


if __name__ == "__main__":
    desktop.main()
