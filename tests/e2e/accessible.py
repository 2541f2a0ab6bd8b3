"""What a screen reader hears of the running player, over AT-SPI.

  accessible.py lists     the name of every list, one a line
  accessible.py focused   "role: name" of every object that says it has the focus

Each line is read from the player's own answers; the caller waits for what
it expects."""
import sys

import pyatspi


def player():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Sonabar":
            return app
    return None


def objects(node):
    """Every object under node; the menus' popups are left out (closed)."""
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None or child.getRole() == pyatspi.ROLE_POPUP_MENU:
            continue
        yield child
        yield from objects(child)


def main():
    app = player()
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


sys.exit(main())
