#!/usr/bin/python3
# Finds a control of the running Quorvel on the accessibility bus by its
# accessible name and reports or presses it, so end-to-end tests reach
# controls by name instead of by pixel position.
#
#   atspi_control.py find  NAME   prints "role|state,state,...|x y w h"
#   atspi_control.py press NAME   runs its press (or toggle) action
#   atspi_control.py list         prints every named control, one a line
#   atspi_control.py unnamed      prints every control a user acts on that has
#                                 no name (role and place), one a line
#
# Only showing controls count (a hidden bar keeps its buttons on the bus).
# Exits 1 when no such control is showing.
import sys

import pyatspi

APP = "Quorvel"


def walk(acc, depth=0):
    if acc is None or depth > 40:
        return
    yield acc
    try:
        count = acc.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def controls():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == APP:
            for acc in walk(app):
                if showing(acc):
                    yield acc


def describe(acc):
    states = ",".join(sorted(pyatspi.stateToString(s) for s in acc.getState().getStates()))
    ext = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return f"{acc.getRoleName()}|{states}|{ext.x} {ext.y} {ext.width} {ext.height}"


# Roles of the controls a user presses, types into or chooses.
INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_LINK, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_PAGE_TAB,
}


def find(name):
    for acc in controls():
        try:
            if acc.name == name:
                return acc
        except Exception:
            continue
    return None


def main(argv):
    if len(argv) == 2 and argv[1] == "list":
        for acc in controls():
            try:
                if acc.name:
                    print(f"{acc.name}|{describe(acc)}")
            except Exception:
                continue
        return 0
    if len(argv) == 2 and argv[1] == "unnamed":
        for acc in controls():
            try:
                if acc.getRole() in INTERACTIVE and not acc.name:
                    print(describe(acc))
            except Exception:
                continue
        return 0
    if len(argv) != 3 or argv[1] not in ("find", "press"):
        print(__doc__, file=sys.stderr)
        return 2
    acc = find(argv[2])
    if acc is None:
        return 1
    if argv[1] == "find":
        print(describe(acc))
        return 0
    action = acc.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "Toggle", "press", "toggle"):
            return 0 if action.doAction(i) else 1
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
