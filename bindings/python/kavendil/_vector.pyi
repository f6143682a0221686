# The compiled loop (_vector.c).
from typing import Any

def evaluate(address: int, temperatures: Any, results: Any, z1: float, z2: float, count: int, /) -> None: ...
