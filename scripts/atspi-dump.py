"""Walks the servoprog window's AT-SPI tree (scripts/atspi-dump starts it): prints each slider and
spin box, and fails on a control in the tree that is not visible."""
import sys
import time

import pyatspi

# Roles of what a user works with; a hidden one of these in the tree is a fault.
CONTROLS = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_LABEL, pyatspi.ROLE_LINK,
}


def application(name, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name and app.childCount > 0:
                return app
        time.sleep(0.2)
    sys.exit(f"atspi-dump: no application {name!r} on the accessibility bus")


def walk(node, path):
    yield node, path
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, path + [child.name or child.getRoleName()])


def main():
    app = application("servoprog")
    hidden = []
    shown = 0
    objects = 0
    for node, path in walk(app, [app.name]):
        objects += 1
        role = node.getRole()
        states = node.getState()
        if role in CONTROLS and not states.contains(pyatspi.STATE_VISIBLE):
            hidden.append(" / ".join(path))
        if role == pyatspi.ROLE_FRAME or role == pyatspi.ROLE_WINDOW:
            print(f"window {node.name!r}: {node.getRoleName()}")
        if role in (pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON):
            value = node.queryValue()
            shown += 1
            print(f"{node.getRoleName()} {node.name!r}: {value.currentValue:g} in "
                  f"{value.minimumValue:g}..{value.maximumValue:g} step {value.minimumIncrement:g}"
                  f" ({node.description})")
    if shown == 0:
        sys.exit("atspi-dump: no slider or spin box found")
    print(f"{objects} objects, {shown} sliders and spin boxes, {len(hidden)} hidden controls")
    for path in hidden:
        print(f"hidden control in the tree: {path}", file=sys.stderr)
    sys.exit(1 if hidden else 0)


main()
