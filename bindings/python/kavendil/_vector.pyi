# The compiled loop (_vector.c).
from typing import Any

def evaluate(address: int, temperatures: Any, results: Any, z1: float, z2: float, count: int, /) -> None: ...
def evaluate_cells(
    address: int, cells: Any, width: int, results: Any, count: int, idx1: int, idx2: int, idx3: int, /
) -> None: ...
