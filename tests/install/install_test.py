"""`cmake --install` puts the program, its desktop entry and its theme icon under the prefix."""
import configparser
import os
import shutil
import subprocess
import tempfile
import unittest

from PIL import Image

BUILD_DIR = os.environ["QAT_BUILD_DIR"]
SOURCE_DIR = os.environ["QAT_SOURCE_DIR"]
WM_CLASS = os.environ["QAT_WM_CLASS"]
CMAKE = os.environ.get("QAT_CMAKE", "cmake")

PROGRAM = "bin/quillo-ar-tamsel"
ENTRY = "share/applications/quillo-ar-tamsel.desktop"
ICON = "share/icons/hicolor/48x48/apps/quillo-ar-tamsel.png"


class Install(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="qat-install-")
        result = subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", cls.prefix],
                                capture_output=True, text=True, timeout=60)
        if result.returncode != 0:
            shutil.rmtree(cls.prefix, ignore_errors=True)
            raise AssertionError(f"cmake --install failed: {result.stdout}{result.stderr}")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.prefix, name)

    def entry(self):
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str  # keys are case-sensitive in a desktop entry
        parser.read(self.path(ENTRY), encoding="utf-8")
        return parser["Desktop Entry"]

    def test_installs_the_program_its_entry_and_its_icon_and_nothing_else(self):
        installed = sorted(os.path.relpath(os.path.join(folder, name), self.prefix)
                           for folder, _, names in os.walk(self.prefix) for name in names)
        self.assertEqual(installed, sorted([PROGRAM, ENTRY, ICON]))
        self.assertTrue(os.access(self.path(PROGRAM), os.X_OK))
        with open(self.path(PROGRAM), "rb") as f:
            self.assertEqual(f.read(4), b"\x7fELF")

    def test_the_entry_is_valid_and_names_the_program_its_icon_and_its_window_class(self):
        result = subprocess.run(["desktop-file-validate", self.path(ENTRY)],
                                capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotIn("error:", result.stdout + result.stderr)
        entry = self.entry()
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Exec"].split()[0], os.path.basename(PROGRAM))
        self.assertEqual(entry["Icon"], os.path.splitext(os.path.basename(ICON))[0])
        self.assertEqual(entry["StartupWMClass"], WM_CLASS)

    def test_the_icon_is_the_embedded_icon_as_a_48_by_48_png(self):
        with Image.open(self.path(ICON)) as icon:
            self.assertEqual(icon.format, "PNG")
            self.assertEqual(icon.size, (48, 48))
            installed = icon.convert("RGBA")
        with Image.open(os.path.join(SOURCE_DIR, "assets", "files", "default_icon.ico")) as ico:
            embedded = ico.convert("RGBA")
        self.assertEqual(list(installed.getdata()), list(embedded.getdata()))


if __name__ == "__main__":
    unittest.main()
