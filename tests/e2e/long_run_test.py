"""Long runs against a hostile image host: a download that drips is given up at its deadline,
and the refresh goes on with the next tick."""
import unittest

from harness import ImageHost, SessionTest, close_enough, wait_until
from refresh_test import served_picture


class LongRun(SessionTest):
    def test_a_dripping_download_ends_by_120_s_and_the_next_tick_downloads(self):
        host = ImageHost(mode="drip3")
        self.addCleanup(host.close)
        program = self.start(prefix=host.prefix)
        first = wait_until(lambda: host.requests(), 8, what="the first download")[0]
        host.set_mode("ok")
        # Every tick meanwhile finds the last download still running; the one after its
        # deadline starts the next.
        requests = wait_until(lambda: len(host.requests()) >= 2 and host.requests(), 140,
                              interval=0.5, what="the download after the dripping one")
        gap = requests[1]["time"] - first["time"]
        print(f"the download after the dripping one began {gap:.1f} s after it")
        self.assertGreater(gap, 115)
        self.assertLess(gap, 127)
        picture = served_picture(requests[1])
        w, h = picture.size
        left, top = 50 + (350 - w) // 2, 50 + (350 - h) // 2

        def shows_it():
            shot = program.window_shot()
            return close_enough(shot.getpixel((left + w // 2, top + h // 2)),
                                picture.getpixel((w // 2, h // 2)), 24)
        wait_until(shows_it, 3, what="the next picture")
        self.assertIsNone(program.proc.poll())


if __name__ == "__main__":
    unittest.main()
