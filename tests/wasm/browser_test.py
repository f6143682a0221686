"""The web page in headless Chromium, served from 127.0.0.1 as any static
file server would serve it: a state typed in, the table read to the bit, a
plot drawn, the CSV downloaded, a bad composition refused, the verification
run to N of N, the page readable at a phone's width, and no console error.

    browser_test.py PAGE_ZIP CASES SCREENSHOT_DIR

The page is served from its ZIP, unpacked into a scratch folder, as a user
gets it.
"""

import functools
import http.server
import os
import shutil
import struct
import sys
import tempfile
import threading
import time
import unittest
import zipfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

PAGE_ZIP, CASES, SCREENSHOTS = sys.argv[1:4]
del sys.argv[1:4]

# cp of air (0.79, 0.21) at 300 K and its molar mass, as the verification
# data states their bits (generated from the correlations alone).
CP_AIR_300 = "3f9dec55faf08dfe"
M_AIR = "403cd99d883ba345"


def bits(text):
    return struct.pack(">d", float(text)).hex()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.unpacked = tempfile.mkdtemp(prefix="kavendil-web-")
        with zipfile.ZipFile(PAGE_ZIP) as archive:
            archive.extractall(cls.unpacked)
        handler = functools.partial(QuietHandler, directory=os.path.join(cls.unpacked, "kavendil-web"))
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.url = "http://127.0.0.1:%d/" % cls.server.server_address[1]
        cls.downloads = tempfile.mkdtemp(prefix="kavendil-downloads-")
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                         "--window-size=1280,1400"):
            options.add_argument(argument)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        options.add_experimental_option("prefs", {"download.default_directory": cls.downloads,
                                                  "download.prompt_for_download": False})
        cls.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        cls.driver.set_script_timeout(120)
        os.makedirs(SCREENSHOTS, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.shutdown()
        shutil.rmtree(cls.unpacked)
        shutil.rmtree(cls.downloads)

    def open(self, query=""):
        self.driver.get(self.url + query)
        WebDriverWait(self.driver, 60).until(lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready"))

    def type_into(self, element_id, text):
        field = self.driver.find_element(By.ID, element_id)
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(Keys.DELETE)
        field.send_keys(text)
        return field

    def column(self, head):
        heads = [th.text for th in self.driver.find_elements(By.CSS_SELECTOR, "#table thead th")]
        index = next(i for i, h in enumerate(heads) if h.startswith(head + " "))
        return [row.find_elements(By.CSS_SELECTOR, "th, td")[index].text
                for row in self.driver.find_elements(By.CSS_SELECTOR, "#table tbody tr")]

    def console_errors(self):
        return [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]

    def test_1_typed_state_reads_to_the_bit_and_plots(self):
        self.open()
        self.type_into("zN2", "0.79")
        self.type_into("T", "300").send_keys(Keys.ENTER)
        WebDriverWait(self.driver, 10).until(lambda d: d.find_elements(By.CSS_SELECTOR, "#table tbody tr"))
        self.assertEqual([bits(v) for v in self.column("cp")], [CP_AIR_300])
        self.assertEqual([bits(v) for v in self.column("M")], [M_AIR])
        # The oxygen fraction follows in decimal: 0.21, not 1 - 0.79 in binary.
        self.assertIn("z(O2) = 0.21;", self.driver.find_element(By.ID, "caption").text)
        heads = [th.text for th in self.driver.find_elements(By.CSS_SELECTOR, "#table thead th")]
        self.assertIn("cp [kJ/(mol K)]", heads)
        self.assertIn("mu [Pa s]", heads)
        # 300 K lies outside the liquid viscosity's range: marked, with the reason.
        self.assertTrue(self.column("mu")[0].endswith("*"))
        self.assertIn("viscosity 63 K to 80 K (liquid)", self.driver.find_element(By.ID, "notes").text)

        # A range: a table of rows and one plot a property, drawn.
        self.type_into("T", "200:1200:10").send_keys(Keys.ENTER)
        WebDriverWait(self.driver, 10).until(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#table tbody tr")) == 101)
        cp = self.column("cp")
        self.assertTrue(cp[0].endswith("*"))            # 200 K: below 250 K
        self.assertFalse(cp[10].endswith("*"))          # 300 K
        self.assertEqual(bits(cp[10]), CP_AIR_300)
        self.assertIn("cp 250 K to 1100 K (ideal gas)", self.driver.find_element(By.ID, "notes").text)
        drawn = self.driver.execute_script("""
            const canvases = [...document.querySelectorAll('#charts canvas')];
            return canvases.map((c) => {
              const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
              let ink = 0;
              for (let i = 3; i < data.length; i += 4) ink += data[i] > 0 ? 1 : 0;
              return ink;
            });""")
        self.assertEqual(len(drawn), 4)  # cp, cv, H, mu; the molar mass is constant
        self.assertTrue(all(ink > 1000 for ink in drawn), drawn)
        query = self.driver.execute_script("return location.search")
        self.assertIn("T=200%3A1200%3A10", query)
        self.assertIn("zN2=0.79", query)
        self.driver.save_screenshot(os.path.join(SCREENSHOTS, "page-range.png"))

        # The CSV of the table.
        self.driver.find_element(By.ID, "csv").click()
        path = os.path.join(self.downloads, "kavendil.csv")
        deadline = time.time() + 20
        while not os.path.exists(path) and time.time() < deadline:
            time.sleep(0.2)
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
        self.assertEqual(lines[0], "T_K,M_g_per_mol,cp_kJ_per_mol_K,cv_kJ_per_mol_K,H_kJ_per_mol,mu_Pa_s")
        self.assertEqual(len(lines), 102)
        self.assertEqual(bits(lines[11].split(",")[2]), CP_AIR_300)
        self.assertEqual(self.console_errors(), [])

    def test_2_state_from_the_url_and_mass_basis(self):
        self.open("?T=300&zN2=0.79&basis=mass&properties=cp,H")
        heads = [th.text for th in self.driver.find_elements(By.CSS_SELECTOR, "#table thead th")]
        self.assertEqual(heads, ["T [K]", "cp [kJ/(kg K)]", "H [kJ/kg]"])
        cp_mass = float(self.column("cp")[0])
        cp_molar = struct.unpack(">d", bytes.fromhex(CP_AIR_300))[0]
        molar_mass = struct.unpack(">d", bytes.fromhex(M_AIR))[0]
        self.assertEqual(cp_mass, cp_molar * 1000 / molar_mass)
        self.assertRegex(self.driver.find_element(By.ID, "version").text, r"kavendil \d+\.\d+\.\d+")
        self.assertEqual(self.console_errors(), [])

    def test_3_bad_compositions_are_refused(self):
        self.open()
        for text, message in (("1.5", "z[0] = 1.5: a mole fraction must lie between 0 and 1"),
                              ("-0.25", "z[0] = -0.25: a mole fraction must lie between 0 and 1"),
                              ("abc", "z[0] = nan: not a finite number")):
            self.type_into("zN2", text).send_keys(Keys.ENTER)
            error = self.driver.find_element(By.ID, "error")
            WebDriverWait(self.driver, 5).until(lambda d: error.is_displayed())
            self.assertEqual(error.text, message)
            self.assertFalse(self.driver.find_element(By.ID, "results").is_displayed())
        self.type_into("zN2", "0.5")
        self.type_into("T", "300:200:10").send_keys(Keys.ENTER)
        self.assertEqual(self.driver.find_element(By.ID, "error").text,
                         'temperature range "300:200:10" is empty: the step points away from STOP')
        self.assertEqual(self.console_errors(), [])

    def test_4_verify_this_copy(self):
        with open(CASES, encoding="utf-8") as f:
            lines = [l for l in f if l.strip() and not l.lstrip().startswith("#")]
        digests = [l.split()[1] for l in lines if l.startswith("digest ")]
        expected = len(lines) - 1 - len(digests)  # less the format line and the digests
        self.open("?verify=1")
        summary = self.driver.find_element(By.ID, "verify-summary")
        grids = self.driver.find_element(By.ID, "verify-grids")
        WebDriverWait(self.driver, 60).until(lambda d: "agree" in summary.text)
        self.assertEqual(summary.text, "%d of %d cases agree" % (expected, expected))
        # The dense grids follow, recomputed in the page.
        WebDriverWait(self.driver, 240).until(lambda d: "dense grids" in grids.text)
        self.assertRegex(grids.text, r"^%d of %d dense grids agree \(2\^26 states each; [0-9.]+ s\)$"
                         % (len(digests), len(digests)))
        print("the page's verification: %s, %s" % (summary.text, grids.text), file=sys.stderr)
        report = self.driver.find_element(By.ID, "verify-report").text
        for name in digests:
            self.assertIn("dense grid of %s: 67108864 states, every result as expected" % name, report)
        self.assertIn("all %d cases passed" % expected, report)
        self.driver.save_screenshot(os.path.join(SCREENSHOTS, "page-verified.png"))
        self.assertEqual(self.console_errors(), [])

    def test_5_keyboard_and_phone_width(self):
        self.driver.set_window_size(390, 844)
        try:
            self.open("?T=250:300:5&zN2=0.79")
            # Tab reaches every control in order.
            self.driver.execute_script("document.activeElement.blur()")
            reached = []
            for _ in range(14):
                ActionChains(self.driver).send_keys(Keys.TAB).perform()
                reached.append(self.driver.switch_to.active_element.get_attribute("id")
                               or self.driver.switch_to.active_element.get_attribute("value"))
            for control in ("zN2", "T", "basis", "cp", "compute", "csv", "verify"):
                self.assertIn(control, reached)
            overflow = self.driver.execute_script(
                "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
            self.assertLessEqual(overflow, 0)
            self.driver.save_screenshot(os.path.join(SCREENSHOTS, "page-phone.png"))
        finally:
            self.driver.set_window_size(1280, 1400)
        self.assertEqual(self.console_errors(), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
