"""The web page in headless Chromium, served from 127.0.0.1 as any static
file server would serve it: the first view (a range, its plots, the
viscosity on its own liquid range) fitting 1280x800 and 390x844 with no
element wider than the screen or clipped, a state typed in and read to the
bit, 6 significant digits and every digit on demand, the copy and the CSV
exact, hostile links refused beside their fields in bounded time, a bad
composition refused, the verification run to N of N, the keyboard, every
case of the behaviour table the page can state, and no console error.

    browser_test.py PAGE_ZIP CASES SCREENSHOT_DIR [unittest arguments]

The page is served from its ZIP, unpacked into a scratch folder, as a user
gets it. The first-view test saves web-page.png (1280x800) and
web-page-phone.png (390x844) into SCREENSHOT_DIR: the build's target
kavendil_web_screenshots runs it alone with docs/ as that folder.
"""

import collections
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

import page_behaviour

PAGE_ZIP, CASES, SCREENSHOTS = sys.argv[1:4]
del sys.argv[1:4]

# cp of air (0.79, 0.21) at 300 K and its molar mass, as the verification
# data states their bits (generated from the correlations alone).
CP_AIR_300 = "3f9dec55faf08dfe"
M_AIR = "403cd99d883ba345"

WIDE = (1280, 800)
PHONE = (390, 844)
MAX_TEXT = 256  # the longest temperature or fraction text the page reads


def bits(text):
    return struct.pack(">d", float(text.rstrip("*"))).hex()


def value_of(hex_bits):
    return struct.unpack(">d", bytes.fromhex(hex_bits))[0]


def six_digits(value):
    """6 significant digits as C's %.6g writes them, with the power of ten
    outside 1e-4 .. 1e6 written ×10ⁿ."""
    text = "%.6g" % value
    if "e" not in text:
        return text
    mantissa, exponent = text.split("e")
    superscript = str.maketrans("-0123456789", "\u207b\u2070\u00b9\u00b2\u00b3\u2074\u2075\u2076\u2077\u2078\u2079")
    return "%s\u00d710%s" % (mantissa, str(int(exponent)).translate(superscript))


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


# Every element wider than the viewport, reaching past its right edge, or
# holding more than it shows across (scrollWidth > clientWidth: a column cut,
# a line that runs out of its box). A text field scrolls its own text, so a
# field is measured by its box only.
OVERFLOW = """
const width = document.documentElement.clientWidth;
const found = [];
if (document.documentElement.scrollWidth > width) {
  found.push(`document: ${document.documentElement.scrollWidth} > ${width}`);
}
for (const e of document.body.querySelectorAll('*')) {
  const style = getComputedStyle(e);
  if (style.display === 'none' || style.display === 'inline' || e.closest('[hidden]')) continue;
  const box = e.getBoundingClientRect();
  const name = `${e.tagName.toLowerCase()}${e.id ? '#' + e.id : ''}${e.className && typeof e.className === 'string' ? '.' + e.className : ''}`;
  if (box.right > width + 0.5 || box.left < -0.5) {
    found.push(`${name}: from ${box.left} to ${box.right} of ${width}`);
  }
  if (!['INPUT', 'TEXTAREA', 'SELECT'].includes(e.tagName) && e.scrollWidth > e.clientWidth + 1 && e.clientWidth > 0) {
    found.push(`${name}: scrollWidth ${e.scrollWidth} > clientWidth ${e.clientWidth}`);
  }
}
return found;
"""

# The ink on each plot's canvas, and where each lies.
PLOTS = """
return [...document.querySelectorAll('#charts canvas')].map((c) => {
  const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let ink = 0;
  for (let i = 3; i < data.length; i += 4) ink += data[i] > 0 ? 1 : 0;
  const box = c.getBoundingClientRect();
  return {label: c.getAttribute('aria-label'), ink, top: box.top, bottom: box.bottom};
});
"""

# Fills the form as a user would (the fields, z_N2's input event, one
# property's box), sends it, and returns what the page shows: z_O2, the
# errors beside the fields and above the results, and the property's column
# and notes.
FILL_AND_COMPUTE = """
const [fields, key, table] = arguments;
const $ = (id) => document.getElementById(id);
for (const [id, text] of Object.entries(fields)) $(id).value = text;
$('zN2').dispatchEvent(new Event('input'));
for (const box of document.querySelectorAll('input[name=property]')) box.checked = box.value === key;
$('state').requestSubmit();
const errors = {};
for (const e of document.querySelectorAll('.field-error')) {
  if (!e.hidden) errors[e.id.slice(0, -'-error'.length)] = e.textContent;
}
const section = $(table);
const heads = [...section.querySelectorAll('thead th')].map((th) => th.textContent.trim().split(' ')[0]);
const column = heads.indexOf(key);
return {
  zO2: $('zO2').textContent,
  errors,
  error: $('error').hidden ? '' : $('error').textContent,
  results: !$('results').hidden && !section.hidden,
  cells: column < 0 ? [] : [...section.querySelectorAll('tbody tr')].map((tr) => tr.children[column].textContent),
  notes: section.querySelector('.notes').textContent,
};
"""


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
                         "--hide-scrollbars", "--window-size=%d,%d" % WIDE):
            options.add_argument(argument)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        options.add_experimental_option("prefs", {"download.default_directory": cls.downloads,
                                                  "download.prompt_for_download": False})
        cls.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        cls.driver.set_script_timeout(120)
        cls.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": cls.url.rstrip("/"), "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        os.makedirs(SCREENSHOTS, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.shutdown()
        shutil.rmtree(cls.unpacked)
        shutil.rmtree(cls.downloads)

    def setUp(self):
        self.viewport(*WIDE)

    def viewport(self, width, height):
        # The page's own viewport, exactly, whatever the window's frame takes.
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": width < 600})

    def open(self, query=""):
        self.driver.get(self.url + query)
        WebDriverWait(self.driver, 60).until(lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready"))

    def type_into(self, element_id, text):
        field = self.driver.find_element(By.ID, element_id)
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(Keys.DELETE)
        field.send_keys(text)
        return field

    def heads(self, table):
        # "cp [kJ/(mol K)]": the unit sits on a line of its own.
        return [" ".join(th.get_attribute("textContent").split()) for th in self.driver.find_elements(By.CSS_SELECTOR, "#%s thead th" % table)]

    def column(self, head, table="gas"):
        index = next(i for i, h in enumerate(self.heads(table)) if h.startswith(head + " "))
        return [row.find_elements(By.CSS_SELECTOR, "th, td")[index].get_attribute("textContent")
                for row in self.driver.find_elements(By.CSS_SELECTOR, "#%s tbody tr" % table)]

    def download(self, button, name):
        """The lines of the file a button downloads."""
        self.driver.find_element(By.CSS_SELECTOR, button).click()
        path = os.path.join(self.downloads, name)
        deadline = time.time() + 20
        while not os.path.exists(path) and time.time() < deadline:
            time.sleep(0.2)
        with open(path, encoding="utf-8") as f:
            return f.read().splitlines()

    def show_every_digit(self, on):
        toggle = self.driver.find_element(By.ID, "digits")
        if toggle.is_selected() != on:
            toggle.click()

    def field_errors(self):
        return {e.get_attribute("id")[:-len("-error")]: e.text
                for e in self.driver.find_elements(By.CSS_SELECTOR, ".field-error") if e.is_displayed()}

    def console_errors(self):
        return [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]

    def link_seconds(self):
        # The page's measure from reading its link to showing the result.
        return self.driver.execute_script(
            "return performance.getEntriesByName('kavendil-link')[0].duration") / 1000

    def test_1_first_view_fits_both_widths(self):
        for (width, height), name in ((WIDE, "web-page.png"), (PHONE, "web-page-phone.png")):
            with self.subTest(width=width):
                self.viewport(width, height)
                self.open()
                # The range and its plots; the viscosity on its liquid range.
                self.assertEqual(len(self.column("T")), 101)
                self.assertEqual(self.column("T")[0], "200")
                self.assertEqual(self.column("T", "liquid")[0], "63")
                self.assertEqual(self.column("T", "liquid")[-1], "80")
                self.assertFalse(any(v.endswith("*") for v in self.column("mu", "liquid")))
                plots = self.driver.execute_script(PLOTS)
                self.assertEqual([p["label"].split(" [")[0] for p in plots], ["cp", "cv", "enthalpy", "viscosity"])
                self.assertTrue(all(p["ink"] > 1000 for p in plots), plots)
                # On a wide screen every plot is in the first view; on a
                # phone the first plot starts in it.
                seen = plots if width == WIDE[0] else plots[:1]
                self.assertTrue(all(p["top"] < height for p in seen), plots)
                for digits in (False, True):
                    self.show_every_digit(digits)
                    self.assertEqual(self.driver.execute_script(OVERFLOW), [], "every digit: %s" % digits)
                self.show_every_digit(False)
                self.driver.execute_script("window.scrollTo(0, 0)")
                self.driver.save_screenshot(os.path.join(SCREENSHOTS, name))
        self.assertEqual(self.console_errors(), [])

    def test_2_typed_state_in_six_digits_and_to_the_bit(self):
        self.open()
        self.type_into("zN2", "0.79")
        self.type_into("T", "300").send_keys(Keys.ENTER)
        WebDriverWait(self.driver, 10).until(lambda d: len(self.column("T")) == 1)
        self.assertEqual(self.column("cp"), [six_digits(value_of(CP_AIR_300))])
        self.assertEqual(self.column("cp"), ["0.0292219"])
        self.assertEqual(self.column("M"), [six_digits(value_of(M_AIR))])
        self.show_every_digit(True)
        self.assertEqual([bits(v) for v in self.column("cp")], [CP_AIR_300])
        self.assertEqual([bits(v) for v in self.column("M")], [M_AIR])
        self.show_every_digit(False)
        # The oxygen fraction follows in decimal: 0.21, not 1 - 0.79 in binary.
        self.assertIn("z_O2 = 0.21;", self.driver.find_element(By.CSS_SELECTOR, "#gas caption").text)
        self.assertEqual(self.heads("gas"), ["T [K]", "M [g/mol]", "cp [kJ/(mol K)]", "cv [kJ/(mol K)]", "H [kJ/mol]"])
        self.assertEqual(self.heads("liquid"), ["T [K]", "mu [Pa s]"])

        # A range: a table of rows and one plot a property, drawn.
        self.type_into("T", "200:1200:10").send_keys(Keys.ENTER)
        WebDriverWait(self.driver, 10).until(lambda d: len(self.column("T")) == 101)
        cp = self.column("cp")
        self.assertTrue(cp[0].endswith("*"))            # 200 K: below 250 K
        self.assertFalse(cp[10].endswith("*"))          # 300 K
        self.assertIn("cp: the correlation holds from 250 K to 1100 K (ideal gas)",
                      self.driver.find_element(By.CSS_SELECTOR, "#gas .notes").text)
        query = self.driver.execute_script("return location.search")
        self.assertIn("T=200%3A1200%3A10", query)
        self.assertIn("zN2=0.79", query)

        # The CSV and the copy hold every digit, whichever the table shows.
        lines = self.download("#gas .csv", "kavendil.csv")
        self.assertEqual(lines[0], "T_K,M_g_per_mol,cp_kJ_per_mol_K,cv_kJ_per_mol_K,H_kJ_per_mol")
        self.assertEqual(len(lines), 102)
        self.assertEqual(bits(lines[11].split(",")[2]), CP_AIR_300)
        lines = self.download("#liquid .csv", "kavendil-viscosity.csv")
        self.assertEqual(lines[0], "T_K,mu_Pa_s")
        self.assertEqual([line.split(",")[0] for line in lines[1:]], ["%g" % (63 + k / 2) for k in range(35)])
        self.assertEqual(self.column("mu", "liquid")[0], six_digits(float(lines[1].split(",")[1])))
        self.driver.find_element(By.CSS_SELECTOR, "#gas .copy").click()
        WebDriverWait(self.driver, 10).until(
            lambda d: d.find_element(By.CSS_SELECTOR, "#gas .copied").text.startswith("Copied"))
        copied = self.driver.execute_async_script(
            "navigator.clipboard.readText().then(arguments[0], (e) => arguments[0]('failed: ' + e))")
        rows = [line.split("\t") for line in copied.splitlines()]
        self.assertEqual(rows[0], ["T [K]", "M [g/mol]", "cp [kJ/(mol K)]", "cv [kJ/(mol K)]", "H [kJ/mol]"])
        self.assertEqual(len(rows), 102)
        self.assertEqual(rows[11][0], "300")
        self.assertEqual(bits(rows[11][2]), CP_AIR_300)
        # Served over plain http on a network the page has no Clipboard API:
        # it copies by selection instead.
        self.driver.execute_script("""
            window.clipboardApi = navigator.clipboard;
            Object.defineProperty(Navigator.prototype, 'clipboard', {get: () => undefined});
            return window.clipboardApi.writeText('');""")
        self.driver.find_element(By.CSS_SELECTOR, "#liquid .copy").click()
        WebDriverWait(self.driver, 10).until(
            lambda d: d.find_element(By.CSS_SELECTOR, "#liquid .copied").text.startswith("Copied"))
        copied = self.driver.execute_async_script(
            "window.clipboardApi.readText().then(arguments[0], (e) => arguments[0]('failed: ' + e))")
        self.assertEqual(copied.splitlines()[0], "T [K]\tmu [Pa s]")
        self.assertEqual(len(copied.splitlines()), 36)
        self.assertEqual(self.console_errors(), [])

    def test_3_state_from_the_link_and_mass_basis(self):
        self.open("?T=300&zN2=0.79&basis=mass&properties=cp,H")
        self.assertEqual(self.heads("gas"), ["T [K]", "cp [kJ/(kg K)]", "H [kJ/kg]"])
        self.assertFalse(self.driver.find_element(By.ID, "liquid").is_displayed())
        self.show_every_digit(True)
        cp_mass = float(self.column("cp")[0])
        self.assertEqual(cp_mass, value_of(CP_AIR_300) * 1000 / value_of(M_AIR))
        self.assertRegex(self.driver.find_element(By.ID, "version").text, r"kavendil \d+\.\d+\.\d+")
        # A link from before the viscosity had its own temperatures: T for both.
        self.open("?T=70&zN2=1&properties=mu")
        self.assertEqual(self.column("T", "liquid"), ["70"])
        self.assertFalse(self.driver.find_element(By.ID, "gas").is_displayed())
        # 85 K lies inside oxygen's liquid range, outside nitrogen's: a
        # value marked only where nitrogen is in the mixture.
        for z_n2, marked in (("0", False), ("0.79", True)):
            self.open("?Tmu=85&zN2=%s&properties=mu" % z_n2)
            self.assertEqual(self.column("mu", "liquid")[0].endswith("*"), marked, z_n2)
        # Exactly the row limit is taken.
        self.open("?T=1:10000:1&zN2=0.79&properties=cp")
        self.assertEqual(self.driver.execute_script("return document.querySelectorAll('#gas tbody tr').length"), 10000)
        self.assertEqual(self.console_errors(), [])

    def test_4_hostile_links_refused_beside_their_fields(self):
        nines = "9" * 60000 + "x"
        cases = (
            ("T=300%0A400", "T", "T = '300\\n400': spaces or control characters in a temperature"),
            ("basis=MASS", "basis", "basis = 'MASS': not molar or mass"),
            ("properties=cp,rho", "properties", "properties = 'cp,rho': not a list of M, cp, cv, H, mu"),
            ("T=300&T=400", "T", "T appears more than once in the link"),
            ("zN2=0x1", "zN2", "z_N2 = '0x1': not a number"),
            ("zN2=0b1", "zN2", "z_N2 = '0b1': not a number"),
            ("zN2=0o1", "zN2", "z_N2 = '0o1': not a number"),
            # The host library's number syntax, read through the package.
            ("zN2=nan(1)", "zN2", "z_N2 = 'nan(1)': not a number"),
            ("zN2=1e-400", "zN2", "z_N2 = '1e-400': beyond the range of a double"),
            ("zN2=1.5", "zN2", "z_N2 = 1.5: a mole fraction must lie between 0 and 1"),
            # Tmu given: a link without it takes T for the viscosity too.
            ("T=1:10000.99999999999:1&Tmu=70", "T", "temperature range '1:10000.99999999999:1' has more than 10000 rows"),
            ("Tmu=-70", "Tmu", "T = -70 K: a temperature must lie above 0 K"),
            ("T=" + nines, "T", "T: 60001 characters, longer than the %d the page takes" % MAX_TEXT),
            ("Tmu=70&T=" + nines[-MAX_TEXT:], "T", "temperature '%s' is not a number" % nines[-MAX_TEXT:]),
        )
        for query, field, message in cases:
            with self.subTest(query=query[:48]):
                self.open("?" + query)
                spent = self.link_seconds()
                self.assertLess(spent, 0.2, "the link took %.3f s" % spent)
                self.assertEqual(self.field_errors(), {field: message})
                self.assertEqual(self.driver.find_element(By.ID, field).get_attribute("aria-invalid"), "")
                self.assertFalse(self.driver.find_element(By.ID, "results").is_displayed())
        # A text the field cannot hold stays out of it: "300\n400" is never
        # computed as 300400 K. Once the field is fixed, the page computes.
        self.open("?T=300%0A400&Tmu=70&basis=MASS")
        self.assertEqual(self.driver.find_element(By.ID, "T").get_attribute("value"), "")
        self.driver.find_element(By.ID, "compute").click()
        self.assertEqual(self.field_errors(), {"T": "temperature '' is not a number"})
        self.type_into("T", "300").send_keys(Keys.ENTER)
        self.assertEqual(self.field_errors(), {})
        self.assertEqual(self.column("T"), ["300"])
        self.assertIn("basis=molar", self.driver.execute_script("return location.search"))
        # The longest message, a text at the cap quoted whole, wraps on a phone.
        self.viewport(*PHONE)
        self.open("?Tmu=70&T=" + nines[-MAX_TEXT:])
        self.assertEqual(self.driver.execute_script(OVERFLOW), [])
        self.viewport(*WIDE)
        # A link's unknown key: the link's error, above the results.
        self.open("?zN2=0.79&colour=red")
        self.assertEqual(self.driver.find_element(By.ID, "error").text,
                         "the link has an unknown parameter 'colour' (the page takes T, Tmu, zN2, basis, properties, verify)")
        self.assertFalse(self.driver.find_element(By.ID, "results").is_displayed())
        self.assertEqual(self.console_errors(), [])

    def test_5_bad_states_typed_are_refused(self):
        self.open()
        for text, message in (("1.5", "z_N2 = 1.5: a mole fraction must lie between 0 and 1"),
                              ("-0.25", "z_N2 = -0.25: a mole fraction must lie between 0 and 1"),
                              ("abc", "z_N2 = 'abc': not a number"),
                              ("nan", "z_N2 = nan: not a finite number")):
            self.type_into("zN2", text).send_keys(Keys.ENTER)
            WebDriverWait(self.driver, 5).until(lambda d: self.field_errors())
            self.assertEqual(self.field_errors(), {"zN2": message})
            self.assertFalse(self.driver.find_element(By.ID, "results").is_displayed())
        self.type_into("zN2", "0.5")
        self.type_into("T", "300:200:10").send_keys(Keys.ENTER)
        self.assertEqual(self.field_errors(),
                         {"T": "temperature range '300:200:10' is empty: the step points away from STOP"})
        self.type_into("T", "300")
        for box in self.driver.find_elements(By.CSS_SELECTOR, "input[name=property]:checked"):
            box.click()
        self.driver.find_element(By.ID, "compute").click()
        self.assertEqual(self.field_errors(), {"properties": "choose at least one property"})
        self.assertEqual(self.console_errors(), [])

    def test_6_verify_this_copy(self):
        with open(CASES, encoding="utf-8") as f:
            lines = [l for l in f if l.strip() and not l.lstrip().startswith("#")]
        digests = [l.split()[1] for l in lines if l.startswith("digest ")]
        # Less the format line, the digests and the closing line.
        expected = len([l for l in lines if not l.startswith(("kavendil-verification ", "digest ", "end "))])
        self.open("?verify=1")
        summary = self.driver.find_element(By.ID, "verify-summary")
        grids = self.driver.find_element(By.ID, "verify-grids")
        WebDriverWait(self.driver, 60).until(lambda d: "agree" in summary.text)
        self.assertEqual(summary.text, "%d of %d cases agree" % (expected, expected))
        # The dense grids follow, recomputed in the page.
        # The grids run off the page's thread: the page answers meanwhile.
        WebDriverWait(self.driver, 60).until(lambda d: grids.text.startswith("Recomputing"))
        lag = self.driver.execute_async_script("""
            const done = arguments[0], asked = performance.now();
            setTimeout(() => done(performance.now() - asked), 0);""")
        self.assertLess(lag, 200)
        WebDriverWait(self.driver, 240).until(lambda d: "dense grids agree" in grids.text or "differ" in grids.text)
        self.assertRegex(grids.text, r"^%d of %d dense grids agree \(2\^26 states each; [0-9.]+ s\)$"
                         % (len(digests), len(digests)))
        print("the page's verification: %s, %s" % (summary.text, grids.text), file=sys.stderr)
        report = self.driver.find_element(By.ID, "verify-report").text
        for name in digests:
            self.assertIn("dense grid of %s: 67108864 states, every result as expected" % name, report)
        self.assertIn("all %d cases passed" % expected, report)
        self.assertEqual(self.driver.execute_script(OVERFLOW), [])
        self.driver.save_screenshot(os.path.join(SCREENSHOTS, "page-verified.png"))
        self.assertEqual(self.console_errors(), [])

    def test_7_keyboard_at_phone_width(self):
        self.viewport(*PHONE)
        self.open("?T=250:300:5&zN2=0.79")
        # Tab reaches every control in order.
        self.driver.execute_script("document.activeElement.blur()")
        reached = []
        for _ in range(18):
            ActionChains(self.driver).send_keys(Keys.TAB).perform()
            active = self.driver.switch_to.active_element
            reached.append(active.get_attribute("id") or active.get_attribute("value")
                           or active.get_attribute("class"))
        for control in ("zN2", "T", "Tmu", "basis", "cp", "compute", "digits", "verify", "copy", "csv"):
            self.assertIn(control, reached)
        self.assertEqual(self.driver.execute_script(OVERFLOW), [])
        self.driver.save_screenshot(os.path.join(SCREENSHOTS, "page-phone-keyboard.png"))
        self.assertEqual(self.console_errors(), [])

    def test_8_behaviour_cases_through_the_form(self):
        """Each case of the behaviour table the page can state, typed into
        its form: a refusal beside its field with the library's message, a
        value marked * with the range text below the table for a warning,
        a value unmarked otherwise."""
        cases = page_behaviour.read_cases()
        self.assertTrue(cases)
        self.open()
        ran = 0
        skipped = collections.Counter()
        started = time.perf_counter()
        for case in cases:
            state, why = page_behaviour.page_state(case)
            if state is None:
                skipped[why] += 1
                continue
            ran += 1
            with self.subTest(case="cases.txt:%d: %s" % (case.number, case.line)):
                shown = self.driver.execute_script(FILL_AND_COMPUTE, state.form, state.key, state.table)
                self.judge_case(case, state, shown)
        spent = time.perf_counter() - started
        print("\nthe behaviour table through the page's form: %d cases run (%.2f s), %d skipped:"
              % (ran, spent, sum(skipped.values())), file=sys.stderr)
        for why, count in sorted(skipped.items()):
            print("  %d: %s" % (count, why), file=sys.stderr)
        self.assertEqual(self.console_errors(), [])

    def judge_case(self, case, state, shown):
        # The page derives z_O2 from z_N2: the case's, or the page computes
        # another state.
        self.assertEqual(float(shown["zO2"]), float(state.z2), "z_O2 shown")
        self.assertEqual(shown["error"], "")
        if case.verdict == "refused":
            self.assertEqual(list(shown["errors"]), [state.field], shown)
            message = shown["errors"][state.field]
            if case.message == "*":
                self.assertTrue(message)
            else:
                self.assertIn(case.message, message)
            self.assertFalse(shown["results"])
            return
        self.assertEqual(shown["errors"], {})
        self.assertTrue(shown["results"])
        cells = shown["cells"]
        self.assertEqual(len(cells), 1, shown)
        # A number, as the page writes one (-Infinity too: cp at 1e308 K).
        page_behaviour.number_shown(cells[0].rstrip("*"))
        if case.verdict == "warning":
            self.assertTrue(cells[0].endswith("*"), shown)
            self.assertEqual([line.strip() for line in shown["notes"].splitlines()[1:]], [case.message], shown)
        else:
            self.assertFalse(cells[0].endswith("*"), shown)
            self.assertEqual(shown["notes"], "")

if __name__ == "__main__":
    unittest.main(verbosity=2)
