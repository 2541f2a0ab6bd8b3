#!/usr/bin/python3
# Asks the accessibility bus, as a screen reader does, what the shown window
# TITLE of the application NAME says: the name of each of its labels, one a
# line.  It waits for the window for a minute at most, a guard against a
# hang only; the caller judges what it says.
import sys
import time

import pyatspi

name, title = sys.argv[1], sys.argv[2]


def shown_window():
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != name:
            continue
        for window in app:
            if (window is not None and window.name == title
                    and window.getState().contains(pyatspi.STATE_SHOWING)):
                return window
    return None


def labels(accessible):
    for child in accessible:
        if child is None:
            continue
        if child.getRole() == pyatspi.ROLE_LABEL:
            yield child.name
        yield from labels(child)


deadline = time.monotonic() + 60
window = shown_window()
while window is None:
    if time.monotonic() > deadline:
        sys.exit(f"no window {title} of {name}")
    time.sleep(0.1)
    window = shown_window()
# Where it is on the screen: a question no client keeps an answer to.
window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
for text in labels(window):
    print(text)
