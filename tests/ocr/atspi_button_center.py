#!/usr/bin/python3
# Prints the screen centre "x y" of the push button of the running Quorvel
# whose accessible name or description (its tooltip) is argv[1]; exits 1 when
# there is none. Used by the end-to-end tests to press toolbar buttons.
import sys

import pyatspi


def find(acc, name):
    try:
        if acc.getRole() == pyatspi.ROLE_PUSH_BUTTON and name in (acc.name, acc.description):
            ext = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if ext.width > 0 and ext.height > 0:
                return ext.x + ext.width // 2, ext.y + ext.height // 2
        for i in range(acc.childCount):
            found = find(acc.getChildAtIndex(i), name)
            if found:
                return found
    except Exception:
        pass
    return None


for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.name == "Quorvel":
        centre = find(app, sys.argv[1])
        if centre:
            print(*centre)
            sys.exit(0)
sys.exit(1)
