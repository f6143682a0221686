# What _build.py.in gives every copy of the package.
VERSION: str
MODULE_DIR: str
CASES_DIR: str
