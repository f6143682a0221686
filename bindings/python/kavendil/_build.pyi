# What _build.py.in gives every copy of the package.
from typing import Dict, Tuple

VERSION: str
MODULE_DIR: str
CASES_DIR: str
VALIDITY: Dict[str, Tuple[Tuple[float, float], Tuple[float, float], str]]
