"""The program starts: its window, where it stands, its icon, dragging, tooltips and the Esc key."""
import os
import subprocess
import time
import unittest

from harness import PROGRAM, TITLE, SessionTest, save_artifact, wait_until


class Placement(SessionTest):
    screen = (1920, 1080)

    def test_window_is_borderless_centred_and_titled(self):
        program = self.start()
        self.assertEqual(program.geometry(), (735, 315, 450, 450))
        self.assertIn(f'"{TITLE}"', program.prop("_NET_WM_NAME"))
        extents = program.prop("_NET_FRAME_EXTENTS")
        self.assertIn("0, 0, 0, 0", extents)
        # One icon of 32 x 32 and one of 16 x 16.
        icon = program.prop("_NET_WM_ICON")
        self.assertIn("Icon (32 x 32)", icon, icon[:200])
        self.assertIn("Icon (16 x 16)", icon, icon[:200])
        save_artifact(program.window_shot(), "startup-photo-view.png")


class SmallScreens(unittest.TestCase):
    def test_positions_on_other_screens(self):
        from harness import XSession, Program
        for (width, height), expected in (((1366, 768), (458, 159)), ((449, 600), (0, 75)),
                                          ((448, 600), (-1, 75))):
            session = XSession(width, height)
            try:
                program = Program(session)
                try:
                    program.wait_for_window()
                    time.sleep(0.3)
                    x, y, w, h = program.geometry()
                    self.assertEqual((x, y, w, h), expected + (450, 450), (width, height))
                finally:
                    program.stop()
            finally:
                session.close()


class Input(SessionTest):
    def assert_drag(self, program, x, y, moves):
        before = program.geometry()
        program.drag(x, y, 40, 30)
        after = program.geometry()
        if moves:
            self.assertEqual((after[0] - before[0], after[1] - before[1]), (40, 30), (x, y))
        else:
            self.assertEqual(after, before, (x, y))

    def test_what_drags_the_window(self):
        program = self.start()
        for point in ((200, 20),    # title strip
                      (60, 20),     # title label
                      (400, 433),   # credit label
                      (300, 440)):  # the bare window
            self.assert_drag(program, *point, moves=True)
        for point in ((225, 225),   # photo box
                      (430, 300),   # background picture
                      (30, 400),    # corner picture
                      (404, 14)):   # minimise button
            self.assert_drag(program, *point, moves=False)

    def test_double_click_on_the_title_strip_changes_nothing(self):
        program = self.start()
        before = program.geometry()
        gx, gy, _, _ = before
        self.session.xdotool("mousemove", gx + 200, gy + 20)
        self.session.xdotool("click", "--repeat", "2", "--delay", "80", "1")
        time.sleep(0.5)
        self.assertEqual(program.geometry(), before)

    def tooltip_width(self, program, x, y):
        gx, gy, _, _ = program.geometry()
        self.session.xdotool("mousemove", gx + x, gy + y)

        def find():
            tree = self.session.run("xwininfo", "-root", "-children")
            for line in tree.splitlines():
                parts = line.split()
                if "0x" in line and "+" in line and program.window not in line:
                    for token in parts:
                        if "x" in token and "+" in token and token[0].isdigit():
                            size = token.split("+")[0]
                            w, h = (int(v) for v in size.split("x"))
                            if 10 < h < 60 and 10 < w < 400:
                                wid = parts[0]
                                if "IsViewable" in self.session.run("xwininfo", "-id", wid):
                                    return w
            return None
        width = wait_until(find, timeout=5, what=f"a tooltip at {(x, y)}")
        save_artifact(program.window_shot(), f"tooltip-{x}-{y}.png")
        self.session.xdotool("mousemove", gx + 250, gy + 440)
        time.sleep(0.8)
        return width

    def test_tooltips_show(self):
        program = self.start()
        close = self.tooltip_width(program, 434, 14)     # 关闭
        minimise = self.tooltip_width(program, 404, 14)  # 最小化
        corner = self.tooltip_width(program, 30, 400)    # 嘿嘿！福来啦~
        self.assertLess(close, minimise)
        self.assertLess(minimise, corner)

    def test_escape_alone_closes_and_shift_escape_does_not(self):
        program = self.start()
        program.key("shift+Escape")
        self.assertIsNone(program.wait_exit(1.5))
        program.key("Escape")
        self.assertEqual(program.wait_exit(5), 0)


class NoDisplay(unittest.TestCase):
    def test_no_display_is_a_fatal_report(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["DISPLAY"] = ":987"  # nothing listens there
        result = subprocess.run([PROGRAM], env=env, capture_output=True, timeout=30)
        self.assertEqual(result.returncode, 255)
        self.assertIn("载入启动窗口失败", result.stderr.decode("utf-8", "replace"))


if __name__ == "__main__":
    unittest.main()
