"""The X server goes away under the program (a crash, the end of a session): whatever the program
is doing, it ends within a second with a report, and nothing of it keeps running."""
import time
import unittest

from harness import ImageHost, SessionTest, wait_until

VIEW_SWITCH = (90, 340)
OPEN_BUTTON = (225, 290)


def clock(when):
    return dict(prefix=["faketime", when],
                env={"TZ": "UTC", "FAKETIME_DONT_FAKE_MONOTONIC": "1"})


class DisplayLoss(SessionTest):
    def assert_ends_when_the_server_dies(self, program):
        self.session.kill_server()
        began = time.monotonic()
        self.assertTrue(program.wait_gone(1.0),
                        f"still running {time.monotonic() - began:.2f} s after the server died")
        self.assertIn("connection to the X display was lost", program.output())

    def test_idle(self):
        program = self.start()
        self.assert_ends_when_the_server_dies(program)
        self.assertNotEqual(program.proc.wait(5), 0)

    def test_during_a_toast(self):
        program = self.start(**clock("2021-02-11 13:58:00"))
        program.click(*VIEW_SWITCH)
        time.sleep(0.3)
        program.click(*OPEN_BUTTON)
        time.sleep(0.3)  # the toast shows for a second
        self.assert_ends_when_the_server_dies(program)

    def test_during_the_animation(self):
        program = self.start(**clock("2023-01-22 08:00:00"))
        program.click(*VIEW_SWITCH)
        time.sleep(0.3)
        program.click(*OPEN_BUTTON)
        time.sleep(0.5)  # the animation runs for about a second and a half
        self.assert_ends_when_the_server_dies(program)

    def test_during_a_download(self):
        host = ImageHost("stall")
        self.addCleanup(host.close)
        program = self.start(prefix=host.prefix)
        program.click(225, 225)  # the photo box: a download at once, which the host holds
        wait_until(lambda: host.requests(), 10, what="the download")
        self.assert_ends_when_the_server_dies(program)


if __name__ == "__main__":
    unittest.main()
