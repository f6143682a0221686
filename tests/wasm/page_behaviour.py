"""The behaviour table (tests/behaviour/cases.txt, its format at its top) as
the web page takes it: each case the page's form can state, with the field
its refusal belongs beside, or why the page cannot state it.

The page takes T (for the viscosity, its own field Tmu), z_N2 with z_O2 as
1 - z_N2 in decimal, the basis and the properties to show; it has no count
(it sums both components) and no inverse, and it shows the molar mass and
the viscosity on the molar basis whatever the basis chosen. Used by
browser_test.py, which fills the page's form with each state in Chromium
and judges what the page shows."""

import collections
import decimal
import os

CASES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "behaviour", "cases.txt")

# Each property's check box on the page, the table that shows it and the
# field that holds its temperatures.
SHOWN = {
    "molar mass": ("M", "gas", "T"),
    "cp": ("cp", "gas", "T"),
    "cv": ("cv", "gas", "T"),
    "enthalpy": ("H", "gas", "T"),
    "viscosity": ("mu", "liquid", "Tmu"),
}
PER_MOLE_ONLY = ("molar mass", "viscosity")

Case = collections.namedtuple("Case", "number line property T z1 z2 count basis verdict message")
# form: the text of each field of the form; key: the property's check box
# and its column in table; field: where a refusal shows; z2: the z_O2 the
# page derives, as the case states it.
PageState = collections.namedtuple("PageState", "form key table field z2")


def read_cases(path=CASES):
    cases = []
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, start=1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            fields = [f.strip() for f in line.rstrip("\n").split("|")]
            if len(fields) != 8:
                raise ValueError("%s:%d: eight fields expected, got %d" % (path, number, len(fields)))
            if fields[6] not in ("value", "warning", "refused"):
                raise ValueError("%s:%d: no verdict %r" % (path, number, fields[6]))
            cases.append(Case(number, line.strip(), *fields))
    return cases


def quoted(text):
    return len(text) >= 2 and text[0] == text[-1] == "'"


def oxygen_of(z1):
    """1 - z_N2 exactly in decimal, as the page derives z_O2 from the digits
    typed; None where z_N2 is no finite decimal."""
    try:
        z = decimal.Decimal(z1)
    except decimal.InvalidOperation:
        return None
    return 1 - z if z.is_finite() else None


def page_state(case):
    """(PageState, None) for a case the page can state, (None, why) else."""
    if case.property not in SHOWN:
        return None, "the page has no %s" % case.property
    if case.count != "2":
        return None, "the page has no count (it sums both components)"
    if case.basis == "mass" and case.property in PER_MOLE_ONLY:
        return None, "the page shows the molar mass and the viscosity on the molar basis"
    z2 = oxygen_of(case.z1)
    if z2 is None or quoted(case.z2) or decimal.Decimal(case.z2) != z2:
        return None, "z_O2 is not 1 - z_N2 (the page derives it)"
    key, table, field = SHOWN[case.property]
    unquote = lambda text: text[1:-1] if quoted(text) else text
    form = {field: unquote(case.T), "zN2": unquote(case.z1), "basis": case.basis}
    return PageState(form, key, table, refusal_field(case, field), case.z2), None


def refusal_field(case, temperature_field):
    """The field a refusal shows beside: the argument the message names (or,
    for a front end's own words, the argument written as a text)."""
    if case.verdict != "refused":
        return None
    if case.message == "*":
        return temperature_field if quoted(case.T) else "zN2"
    if case.message.startswith("T = "):
        return temperature_field
    if case.message.startswith(("z_N2", "z_O2")):
        return "zN2"
    raise ValueError("cases.txt:%d: no field on the page for %r" % (case.number, case.message))


SUPERSCRIPTS = str.maketrans("\u207b\u2070\u00b9\u00b2\u00b3\u2074\u2075\u2076\u2077\u2078\u2079", "-0123456789")


def number_shown(text):
    """A table's number as the page writes it (4.1×10⁻⁵) as a float."""
    return float(text.replace("\u00d710", "e").translate(SUPERSCRIPTS))
