"""Waiting for something that another process does, and saying what did not
come."""

import time


class Timeout(AssertionError):
    """What was waited for did not come in time; the message names it and
    shows what was on view."""


def wait_until(condition, limit=10.0, step=0.05):
    """Polls `condition` until it returns something true or `limit` seconds
    have passed; its last value. A busy machine makes the programs slower,
    never a check weaker: the limit is generous and the poll ends at once."""
    end = time.monotonic() + limit
    while True:
        value = condition()
        if value or time.monotonic() >= end:
            return value
        time.sleep(step)
