"""The card opens: the toast before the opening moment, the animation from then on, with the
program's clock set by libfaketime."""
import os
import time
import unittest

from PIL import Image

from harness import SOURCE_DIR, SessionTest, close_enough, save_artifact

CARD_OPENED = Image.open(os.path.join(SOURCE_DIR, "assets", "files", "card_opened.png")).convert("RGBA")
VIEW_SWITCH = (90, 340)
OPEN_BUTTON = (225, 290)
CARD = (113, 65)  # the fortune card's top-left corner; 224 x 320


def clock(when):
    return dict(prefix=["faketime", when],
                env={"TZ": "UTC", "FAKETIME_DONT_FAKE_MONOTONIC": "1"})


def toast_shown(shot, reference):
    """The toast box darkens the strip it covers (125..325, 100..130)."""
    darker = 0
    for x in range(140, 310, 10):
        a, b = shot.getpixel((x, 104)), reference.getpixel((x, 104))
        darker += sum(a) < sum(b) - 120
    return darker > 12


def card_shows_opened(shot):
    points = [(112, 160), (40, 40), (180, 280), (112, 20), (60, 250)]
    for x, y in points:
        r, g, b, a = CARD_OPENED.getpixel((x, y))
        if a == 255 and not close_enough(shot.getpixel((CARD[0] + x, CARD[1] + y)), (r, g, b), 30):
            return False
    return True


class BeforeTheMoment(SessionTest):
    def test_three_presses_give_the_toast_timeline(self):
        program = self.start(**clock("2021-02-11 13:58:00"))
        program.click(*VIEW_SWITCH)
        time.sleep(0.5)
        reference = program.window_shot()
        gx, gy, _, _ = program.geometry()
        self.session.xdotool("mousemove", gx + OPEN_BUTTON[0], gy + OPEN_BUTTON[1])
        time.sleep(0.2)
        began = time.monotonic()
        samples = []
        presses = [0.0, 0.6, 1.2]
        checks = [(0.3, True), (1.1, False), (1.45, True), (1.85, False), (2.45, False)]
        while checks:
            now = time.monotonic() - began
            if presses and now >= presses[0]:
                self.session.xdotool("click", "1")
                presses.pop(0)
                continue
            if now >= checks[0][0]:
                at, expected = checks.pop(0)
                shot = program.window_shot()
                samples.append((at, round(time.monotonic() - began, 2), toast_shown(shot, reference), expected))
                if at == 0.3:
                    save_artifact(shot, "card-toast.png")
                continue
            time.sleep(0.01)
        for at, taken, shown, expected in samples:
            self.assertEqual(shown, expected, f"at {at} s (taken at {taken} s): {samples}")


class AfterTheMoment(SessionTest):
    def test_the_card_opens_and_can_be_opened_again(self):
        program = self.start(**clock("2023-01-22 08:00:00"))
        program.click(*VIEW_SWITCH)
        time.sleep(0.5)
        closed = program.window_shot()
        self.assertFalse(card_shows_opened(closed))
        for round_ in (1, 2):
            program.click(*OPEN_BUTTON)
            time.sleep(0.45)
            middle = program.window_shot()
            time.sleep(1.8)
            opened = program.window_shot()
            if round_ == 1:
                save_artifact(middle, "card-animation.png")
                save_artifact(opened, "card-opened.png")
            self.assertTrue(card_shows_opened(opened), round_)
            # The open button, the card strip and the caption are gone with the overlay.
            self.assertNotEqual(opened.getpixel(OPEN_BUTTON), closed.getpixel(OPEN_BUTTON))
            # Away and back: the closed card and its button return.
            program.click(*VIEW_SWITCH)
            time.sleep(0.3)
            program.click(*VIEW_SWITCH)
            time.sleep(0.4)
            again = program.window_shot()
            self.assertFalse(card_shows_opened(again), round_)
            self.assertTrue(close_enough(again.getpixel(OPEN_BUTTON), closed.getpixel(OPEN_BUTTON), 8))


if __name__ == "__main__":
    unittest.main()
