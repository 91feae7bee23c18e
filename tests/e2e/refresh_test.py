"""The photo view moves: downloads from the local image host, the slide, the views, close and
minimise, and a host that misbehaves."""
import io
import os
import re
import sys
import time
import unittest
import zlib

from PIL import Image

from harness import (SOURCE_DIR, ImageHost, SessionTest, close_enough, save_artifact,
                     shows_picture, wait_until)

sys.path.insert(0, os.path.join(SOURCE_DIR, "image_host"))
import image_host  # noqa: E402

AGENT = ("Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1; VARNO; .NET CLR 2.0.50727; "
         ".NET CLR 3.0.04506.648; .NET CLR 3.5.21022)")
with open(os.path.join(SOURCE_DIR, "assets", "files", "image_list.txt"), "rb") as f:
    IMAGE_LIST = f.read().decode("ascii").split("\r\n")
PICTURES = image_host.load_pictures()
BODY = Image.open(os.path.join(SOURCE_DIR, "assets", "files", "body_background.png")).convert("RGB")

PHOTO_BOX = (225, 225)    # the middle of the photo box
VIEW_SWITCH = (90, 340)
CLOSE = (434, 14)
MINIMISE = (404, 14)


def served_picture(request):
    path = request["request_line"].split()[1]
    m = image_host.NUMBER.search(path)
    number = int(m.group(1)) if m else zlib.crc32(path.encode("latin-1"))
    return Image.open(io.BytesIO(PICTURES[number % len(PICTURES)])).convert("RGB")


def body_pixel(x, y):
    """The body picture stretched from 266 x 189 to 451 x 382 at (0, 34)."""
    sx = min(265, max(0, int((x + 0.5) * 266 / 451)))
    sy = min(188, max(0, int((y - 34 + 0.5) * 189 / 382)))
    return BODY.getpixel((sx, sy))


class Refresh(SessionTest):
    def setUp(self):
        super().setUp()
        self.host = ImageHost()
        self.addCleanup(self.host.close)

    def start_program(self):
        return self.start(prefix=self.host.prefix)

    def wait_requests(self, count, timeout=15):
        return wait_until(lambda: len(self.host.requests()) >= count and self.host.requests(),
                          timeout, what=f"{count} requests")

    def shows_served_picture(self, program, request):
        return shows_picture(program.window_shot(), served_picture(request))

    def test_downloads_every_five_seconds_with_the_default_request(self):
        started = time.time()
        program = self.start_program()
        requests = self.wait_requests(2, timeout=16)
        first, second = requests[0], requests[1]
        self.assertAlmostEqual(first["time"] - started, 5.0, delta=1.5)
        self.assertAlmostEqual(second["time"] - first["time"], 5.0, delta=0.6)
        for request in requests:
            method, path, version = request["request_line"].split()
            self.assertEqual((method, version), ("GET", "HTTP/1.1"))
            url = "https://img.tamsel.test" + path
            self.assertIn(url, IMAGE_LIST)
            headers = request["headers"]
            names = [h.split(":")[0].lower() for h in headers]
            self.assertNotIn("cookie", names)
            self.assertNotIn("content-length", names)
            self.assertIn(f"User-Agent: {AGENT}", headers)
            self.assertIn("Host: img.tamsel.test", headers)
            four = [h for h in headers if not h.startswith(("Host:", "User-Agent:"))]
            self.assertEqual(four, [f"Referer: {url}", "Accept: */*", "Accept-Language: zh-cn",
                                    "Content-Type: application/x-www-form-urlencoded"])
        # The picture slid in and stands centred at its natural size.
        wait_until(lambda: self.shows_served_picture(program, self.host.requests()[-1]), 3,
                   what="the downloaded picture")
        save_artifact(program.window_shot(), "refresh-downloaded.png")

    def test_clicks_download_at_once_but_never_two_at_a_time(self):
        program = self.start_program()
        program.click(*PHOTO_BOX)
        self.wait_requests(1, timeout=2)
        program.click(430, 300)  # the background picture
        self.wait_requests(2, timeout=2)
        # With the host stalling, clicks and ticks start nothing new.
        self.host.set_mode("stall")
        time.sleep(0.4)
        program.click(*PHOTO_BOX)
        self.wait_requests(3, timeout=2)
        for _ in range(3):
            program.click(*PHOTO_BOX)
            time.sleep(0.3)
        time.sleep(5.5)
        self.assertEqual(len(self.host.requests()), 3)

    def test_card_view_downloads_nothing(self):
        program = self.start_program()
        photo_pixel = program.window_shot().getpixel((150, 300))
        program.click(*VIEW_SWITCH)

        def card_view_shown():
            shot = program.window_shot()
            return shot if shot.getpixel((150, 300)) != photo_pixel else None
        card_view = wait_until(card_view_shown, 3, what="the card view")
        program.click(430, 300)
        time.sleep(6)
        self.assertEqual(self.host.requests(), [])
        program.click(*VIEW_SWITCH)  # back: nothing until the next tick or click
        wait_until(lambda: program.window_shot().getpixel((150, 300)) == photo_pixel, 3,
                   what="the photo view again")
        self.assertEqual(self.host.requests(), [])
        save_artifact(card_view, "refresh-card-view.png")
        self.wait_requests(1, timeout=6)

    def test_empty_and_error_bodies_leave_the_box_empty_until_a_good_one(self):
        program = self.start_program()
        for mode in ("empty", "not-found"):
            self.host.set_mode(mode)
            count = len(self.host.requests())
            program.click(*PHOTO_BOX)
            self.wait_requests(count + 1, timeout=3)
            time.sleep(0.8)
            shot = program.window_shot()
            for point in ((225, 225), (140, 140), (310, 310)):
                self.assertTrue(close_enough(shot.getpixel(point), body_pixel(*point), 48),
                                (mode, point, shot.getpixel(point), body_pixel(*point)))
        save_artifact(shot, "refresh-empty-box.png")
        self.host.set_mode("ok")
        count = len(self.host.requests())
        program.click(*PHOTO_BOX)
        requests = self.wait_requests(count + 1, timeout=3)
        wait_until(lambda: self.shows_served_picture(program, requests[-1]), 3,
                   what="the next good picture")

    def test_close_button_ends_at_once_even_while_a_download_stalls(self):
        self.host.set_mode("stall")
        program = self.start_program()
        program.click(*PHOTO_BOX)
        self.wait_requests(1, timeout=3)
        began = time.monotonic()
        program.click(*CLOSE)
        self.assertEqual(program.wait_exit(3), 0)
        self.assertLess(time.monotonic() - began, 1.2)

    def test_window_manager_close_ends_with_zero(self):
        program = self.start_program()
        self.session.run("wmctrl", "-i", "-c", program.window)
        self.assertEqual(program.wait_exit(5), 0)

    def test_minimise_keeps_the_view_and_downloads_go_on(self):
        program = self.start_program()
        program.click(*PHOTO_BOX)
        requests = self.wait_requests(1, timeout=3)
        wait_until(lambda: self.shows_served_picture(program, requests[-1]), 3, what="a picture")
        program.click(*MINIMISE)
        wait_until(lambda: "Iconic" in program.prop("WM_STATE"), 3, what="iconic state")
        count = len(self.host.requests())
        self.wait_requests(count + 1, timeout=7)  # the timer goes on while minimised
        self.host.set_mode("stall")  # keep the picture as it is from here on
        time.sleep(0.5)
        picture = served_picture(self.host.requests()[-1])
        self.session.xdotool("windowactivate", program.window)
        wait_until(lambda: "Normal" in program.prop("WM_STATE"), 3, what="normal state")
        time.sleep(0.8)
        after = program.window_shot()
        w, h = picture.size
        left, top = 50 + (350 - w) // 2, 50 + (350 - h) // 2
        self.assertTrue(close_enough(after.getpixel((left + w // 2, top + h // 2)),
                                     picture.getpixel((w // 2, h // 2)), 24))


class HostileHost(SessionTest):
    def setUp(self):
        super().setUp()
        self.host = ImageHost()
        self.addCleanup(self.host.close)

    def answers(self, program):
        """The window still answers: the view switch shows the card view and takes it back."""
        before = program.window_shot().getpixel((150, 300))
        program.click(*VIEW_SWITCH)
        changed = wait_until(lambda: program.window_shot().getpixel((150, 300)) != before, 2,
                             what="the card view")
        program.click(*VIEW_SWITCH)
        time.sleep(0.2)
        return changed

    def test_bad_answers_never_stop_the_program(self):
        program = self.start_program()
        for mode in ("truncated", "html", "huge-png", "oversize", "reset", "redirect-loop",
                     "to-http", "cut"):
            self.host.set_mode(mode)
            count = len(self.host.requests())
            program.click(*PHOTO_BOX)
            wait_until(lambda: len(self.host.requests()) > count, 5, what=mode)
            time.sleep(1.0 if mode != "oversize" else 4.0)
            self.assertIsNone(program.proc.poll(), mode)
            self.assertTrue(self.answers(program), mode)
        self.host.set_mode("ok")
        count = len(self.host.requests())
        wait_until(lambda: self.click_until_request(program, count), 15, interval=0.5,
                   what="a good download after the bad ones")

    def click_until_request(self, program, count):
        program.click(*PHOTO_BOX)
        time.sleep(0.3)
        return len([r for r in self.host.requests()[count:] if r["scheme"] == "https"]) > 0

    def test_a_dripping_host_holds_the_download_but_not_the_window(self):
        self.host.set_mode("drip")
        program = self.start_program()
        program.click(*PHOTO_BOX)
        wait_until(lambda: self.host.requests(), 3, what="the dripping request")
        time.sleep(1)
        self.assertTrue(self.answers(program))
        began = time.monotonic()
        program.click(*CLOSE)
        self.assertEqual(program.wait_exit(3), 0)
        self.assertLess(time.monotonic() - began, 1.2)

    def start_program(self):
        return self.start(prefix=self.host.prefix)


class Soak(SessionTest):
    def test_three_hundred_downloads_grow_memory_by_less_than_5_mb(self):
        host = ImageHost()
        self.addCleanup(host.close)
        program = self.start(prefix=host.prefix)

        def rss_kb():
            with open(f"/proc/{program.proc.pid}/status") as f:
                return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))

        gx, gy, _, _ = program.geometry()
        self.session.xdotool("mousemove", gx + PHOTO_BOX[0], gy + PHOTO_BOX[1])
        baseline = None
        for n in range(1, 301):
            count = len(host.requests())
            wait_until(lambda: (self.session.xdotool("click", "1") or True) and
                       len(host.requests()) > count, 10, interval=0.15, what=f"download {n}")
            if n == 50:
                time.sleep(0.5)
                baseline = rss_kb()
        time.sleep(1)
        grown = rss_kb() - baseline
        print(f"memory after 50 downloads: {baseline} kB, growth over 250 more: {grown} kB")
        self.assertLess(grown, 5 * 1024)
        self.assertIsNone(program.proc.poll())


if __name__ == "__main__":
    unittest.main()
