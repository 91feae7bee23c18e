"""The program starts: its window, where it stands, its icon, dragging, tooltips and the Esc key,
with and without a window manager."""
import os
import subprocess
import time
import unittest

from harness import BUILD_DIR, PROGRAM, TITLE, SessionTest, save_artifact, wait_until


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
        # The class that the desktop entry names, so that a taskbar shows the entry's icon.
        with open(os.path.join(BUILD_DIR, "desktop", "quillo-ar-tamsel.desktop")) as entry:
            wm_class = next(line.split("=", 1)[1].strip() for line in entry
                            if line.startswith("StartupWMClass="))
        self.assertIn(f'"quillo-ar-tamsel", "{wm_class}"', program.prop("WM_CLASS"))
        self.assertIn(str(program.proc.pid), program.prop("_NET_WM_PID"))
        hints = program.prop("WM_NORMAL_HINTS")  # not resizable: as small as it is large
        self.assertIn("minimum size: 450 by 450", hints)
        self.assertIn("maximum size: 450 by 450", hints)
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


VIEW_SWITCH = (90, 340)
CARD_CENTRE = (225, 225)


def shown_geometry(session, window):
    """(x, y, width, height) on the screen of a window that is shown, or None: for a window that
    is not shown or is gone."""
    fields = {}
    for line in session.run("xwininfo", "-id", window).splitlines():
        key, _, value = line.strip().partition(":")
        fields[key] = value.strip()
    if fields.get("Map State") != "IsViewable":
        return None
    return tuple(int(fields[key]) for key in ("Absolute upper-left X", "Absolute upper-left Y",
                                              "Width", "Height"))


def shown_tooltip(session, program):
    """(x, y, width, height) on the screen of the tooltip window shown now, or None.

    The program keeps one tooltip window and moves and resizes it before mapping it, so a window
    read while it was being shown could pair its new map state with its old size: a tooltip counts
    only when two reads in a row find it shown with the same geometry."""
    tree = session.run("xwininfo", "-root", "-children")
    for line in tree.splitlines():
        parts = line.split()
        if "0x" not in line or "+" not in line or program.window in line:
            continue
        for token in parts:
            if "x" in token and "+" in token and token[0].isdigit():
                w, h = (int(v) for v in token.split("+")[0].split("x"))
                if not (10 < h < 60 and 10 < w < 400):
                    continue
                geometry = shown_geometry(session, parts[0])
                if geometry and shown_geometry(session, parts[0]) == geometry:
                    return geometry
    return None


def tap_then_move(session, program, x, y):
    """A press and release at once on (x, y) of the window, as a touchpad's tap gives, then the
    pointer wanders off with no button held."""
    gx, gy, _, _ = program.geometry()
    session.xdotool("mousemove", gx + x, gy + y)
    time.sleep(0.1)
    session.xdotool("click", "1")
    for step in range(1, 6):
        session.xdotool("mousemove", gx + x + 12 * step, gy + y + 9 * step)
        time.sleep(0.05)
    time.sleep(0.3)


class DragChecks:
    def assert_drag(self, program, x, y, moves):
        before = program.geometry()
        program.drag(x, y, 40, 30)
        after = program.geometry()
        if moves:
            self.assertEqual((after[0] - before[0], after[1] - before[1]), (40, 30), (x, y))
        else:
            self.assertEqual(after, before, (x, y))

    def assert_tap_leaves_the_window_and_the_next_click_works(self, program):
        before = program.geometry()
        photo_view = program.window_shot()
        tap_then_move(self.session, program, 200, 20)  # the title strip
        self.assertEqual(program.geometry(), before, "the window followed the pointer")
        program.click(*VIEW_SWITCH)
        wait_until(lambda: program.window_shot().getpixel(CARD_CENTRE) !=
                   photo_view.getpixel(CARD_CENTRE), 3, what="the card view")
        self.assertEqual(program.geometry(), before)


class Input(SessionTest, DragChecks):
    def test_a_tap_on_the_title_strip_is_no_drag(self):
        program = self.start()
        self.assert_tap_leaves_the_window_and_the_next_click_works(program)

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
        _, _, width, _ = wait_until(lambda: shown_tooltip(self.session, program), timeout=5,
                                    what=f"a tooltip at {(x, y)}")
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


class WithoutAWindowManager(SessionTest, DragChecks):
    window_manager = False

    def test_drags_move_the_window_and_taps_do_not(self):
        program = self.start()
        self.assert_drag(program, 200, 20, moves=True)   # title strip
        self.assert_drag(program, 225, 225, moves=False)  # photo box
        self.assert_tap_leaves_the_window_and_the_next_click_works(program)

    def test_escape_closes_while_a_tooltip_shows(self):
        program = self.start()
        gx, gy, _, _ = program.geometry()
        self.session.xdotool("mousemove", gx + 434, gy + 14)  # the close button's tooltip
        wait_until(lambda: shown_tooltip(self.session, program), 5, what="the tooltip")
        # Nobody activates the window: it has had the keyboard focus since it was shown.
        self.session.xdotool("key", "Escape")
        self.assertEqual(program.wait_exit(5), 0)


class TooltipsAtTheScreensEdges(SessionTest):
    screen = (450, 450)  # the window covers the whole screen
    window_manager = False

    def test_tooltips_stay_on_the_screen(self):
        program = self.start()
        for x, y in ((434, 14),     # the close button, at the right edge
                     (30, 445)):    # the corner picture, at the bottom
            self.session.xdotool("mousemove", x, y)
            tx, ty, w, h = wait_until(lambda: shown_tooltip(self.session, program), 5,
                                      what=f"the tooltip at {(x, y)}")
            self.assertTrue(0 <= tx and tx + w <= 450 and 0 <= ty and ty + h <= 450,
                            (x, y, tx, ty, w, h))
            self.session.xdotool("mousemove", 250, 440)
            wait_until(lambda: not shown_tooltip(self.session, program), 5, what="no tooltip")


class NoDisplay(unittest.TestCase):
    def test_no_display_is_a_fatal_report(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["DISPLAY"] = ":987"  # nothing listens there
        result = subprocess.run([PROGRAM], env=env, capture_output=True, timeout=30)
        self.assertEqual(result.returncode, 255)
        self.assertIn("载入启动窗口失败", result.stderr.decode("utf-8", "replace"))


if __name__ == "__main__":
    unittest.main()
