"""The warnings of the plain functions. Each has one text per property (or
one text), from the host library, so that the warnings registry holds one
entry per call site however many calls warn; what varies from call to call
is in attributes."""

from __future__ import annotations

from typing import Tuple


class RangeWarning(UserWarning):
    """Temperatures outside the range where a property's correlation holds.

    ``count``: how many states of the call lie outside; ``T``: the first
    such temperature; ``index``: its index in T (() for a single value).
    """

    # What one warning of one state says; a call sets its own.
    count: int = 1
    T: float = float("nan")
    index: Tuple[int, ...] = ()


class InvalidStateWarning(RuntimeWarning):
    """States refused under invalid="nan", which gave NaN instead.

    ``count``: how many states of the call; ``first``: why the first was
    refused, in the words of the ValueError it would otherwise have raised.
    """

    def __init__(self, count: int = 1, first: str = "") -> None:
        super().__init__("states that are refused give NaN (invalid=\"nan\")")
        self.count = count
        self.first = first
