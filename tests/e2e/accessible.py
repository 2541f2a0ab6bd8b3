"""What a screen reader hears of the running player, over AT-SPI: the one
place the end-to-end tests and the benchmarks ask the accessibility bus.

  accessible.py lists          the name of every list, one a line
  accessible.py focused        "role: name" of every object that says it has
                               the focus
  accessible.py labels TITLE   the name of every label of the shown window
                               TITLE, once it is shown

Each line is read from the player's own answers; the caller judges them.
Only labels waits, for the window, a minute at most: a guard against a hang."""
import sys
import time

import pyatspi

PLAYER = "Sonabar"


def applications(name=PLAYER):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            yield app


def shown_window(title, name=PLAYER):
    """The window of that title the application shows now, or None."""
    for app in applications(name):
        for window in app:
            if (window is not None and window.name == title
                    and window.getState().contains(pyatspi.STATE_SHOWING)):
                return window
    return None


def objects(node, closed_menus=False):
    """Every object under node, depth first.  What the menus' popups hold is
    left out unless asked for: closed, they show nothing."""
    for child in node:
        if child is None:
            continue
        if not closed_menus and child.getRole() == pyatspi.ROLE_POPUP_MENU:
            continue
        yield child
        yield from objects(child, closed_menus)


def wait_for(what, seconds=60):
    """what()'s first answer that is not empty; None after seconds."""
    deadline = time.monotonic() + seconds
    while True:
        found = what()
        if found or time.monotonic() > deadline:
            return found
        time.sleep(0.05)


def main():
    if sys.argv[1] == "labels":
        title = sys.argv[2]
        window = wait_for(lambda: shown_window(title))
        if window is None:
            return f"no window {title} of {PLAYER}"
        # Where it is on the screen: a question no client keeps an answer to.
        window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        for node in objects(window):
            if node.getRole() == pyatspi.ROLE_LABEL:
                print(node.name)
        return 0
    app = next(applications(), None)
    if app is None:
        return 1
    if sys.argv[1] == "lists":
        for node in objects(app):
            if node.getRole() == pyatspi.ROLE_LIST:
                print(node.name)
    elif sys.argv[1] == "focused":
        for node in objects(app):
            if node.getState().contains(pyatspi.STATE_FOCUSED):
                print(f"{node.getRoleName()}: {node.name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
