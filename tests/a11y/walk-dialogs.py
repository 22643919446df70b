#!/usr/bin/python3
"""Opens every dialog of the running ZEP Administrator as a screen-reader user
would, over the AT-SPI bus, and checks that each field, list and combo box has a
name. Prints what a screen reader would announce for each dialog.

Needs the program already started on the session's AT-SPI bus, on a sandbox as
scripts/make-sandbox seeds it (ZEP users jdoe, asmith, bwayne, cjones; other
accounts besides). tests/a11y/run-walk sets all of that up.
"""

import argparse
import os
import re
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402
from gi.repository import Atspi  # noqa: E402

# Roles whose controls a screen reader can only announce by their name.
NAMED_ROLES = {
    int(role)
    for role in (
        pyatspi.ROLE_TEXT,
        pyatspi.ROLE_PASSWORD_TEXT,
        pyatspi.ROLE_ENTRY,
        pyatspi.ROLE_LIST,
        pyatspi.ROLE_LIST_BOX,
        pyatspi.ROLE_TABLE,
        pyatspi.ROLE_TREE,
        pyatspi.ROLE_TREE_TABLE,
        pyatspi.ROLE_COMBO_BOX,
    )
}
WINDOW_ROLES = {
    pyatspi.ROLE_DIALOG,
    pyatspi.ROLE_FRAME,
    pyatspi.ROLE_WINDOW,
    pyatspi.ROLE_ALERT,
    pyatspi.ROLE_FILE_CHOOSER,
}
MAIN_TITLE = "ZEP Administrator"


class WalkFailed(Exception):
    """A dialog could not be reached: the walk cannot go on."""


def log(text=""):
    print(text, flush=True)


def role_by_name(name):
    wanted = name.strip().lower()
    for value in range(int(Atspi.Role.LAST_DEFINED)):
        role = Atspi.Role(value)
        if Atspi.role_get_name(role) == wanted:
            return value
    raise argparse.ArgumentTypeError(f"no AT-SPI role named {name!r}")


def labelled_by(node):
    """The names of the labels that a relation ties to the node."""
    names = []
    try:
        for relation in node.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                names += [safe_name(relation.getTarget(i)) for i in range(relation.getNTargets())]
    except Exception:
        pass
    return names


def where(node):
    """Where the control lies in its window, for finding one that has no name."""
    try:
        component = node.queryComponent()
        # Qt 6.4 gets the size wrong in window coordinates; the screen's are right.
        at = component.getExtents(pyatspi.WINDOW_COORDS)
        size = component.getExtents(pyatspi.DESKTOP_COORDS)
        return f"(at {at.x},{at.y} in its window, {size.width}x{size.height})"
    except Exception:
        return "(position unknown)"


def has_state(node, state):
    try:
        return node.getState().contains(state)
    except Exception:
        return False


def is_showing(node):
    try:
        states = node.getState()
        return states.contains(pyatspi.STATE_SHOWING) and not states.contains(pyatspi.STATE_DEFUNCT)
    except Exception:
        # A destroyed window no longer answers.
        return False


def children(node):
    try:
        return [child for child in node if child is not None]
    except Exception:
        # A window closing under our feet has no children any more.
        return []


def safe_name(node):
    try:
        return node.name or ""
    except Exception:
        return ""


class Walk:
    def __init__(self, args):
        self.args = args
        self.failures = []
        self.walked = []
        self.app = None
        self.expectations = {}
        for item in args.expect_name:
            key, _, name = item.partition("=")
            self.expectations.setdefault(key.strip(), []).append(name)

    # --- finding things -------------------------------------------------

    def find_app(self):
        deadline = time.monotonic() + self.args.wait
        while time.monotonic() < deadline:
            desktop = pyatspi.Registry.getDesktop(0)
            for app in children(desktop):
                if safe_name(app) == self.args.app_name:
                    # Every read goes to the program: a stale cache would show
                    # windows that are gone and miss new ones.
                    app.set_cache_mask(Atspi.Cache.NONE)
                    self.app = app
                    return
            time.sleep(0.2)
        raise WalkFailed(
            f"program not on the accessibility bus: no application named "
            f"{self.args.app_name!r} appeared in the AT-SPI desktop within "
            f"{self.args.wait:g} s"
        )

    def showing_windows(self):
        return [
            window
            for window in children(self.app)
            if window.getRole() in WINDOW_ROLES and has_state(window, pyatspi.STATE_SHOWING)
        ]

    def wait_window(self, label, title=None, title_prefix=None, role=None, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for window in self.showing_windows():
                name = safe_name(window)
                if title is not None and name != title:
                    continue
                if title_prefix is not None and not name.startswith(title_prefix):
                    continue
                if role is not None and window.getRole() != role:
                    continue
                return window
            time.sleep(0.05)
        seen = ", ".join(f"{w.getRoleName()} {safe_name(w)!r}" for w in self.showing_windows())
        wanted = title if title is not None else f"{title_prefix}..."
        raise WalkFailed(
            f"{label}: could not be opened: no window {wanted!r} showed within "
            f"{timeout:g} s (showing: {seen or 'nothing'})"
        )

    def wait_gone(self, label, window, timeout=10.0):
        deadline = time.monotonic() + timeout
        while is_showing(window):
            if time.monotonic() > deadline:
                raise WalkFailed(f"{label}: did not close within {timeout:g} s")
            time.sleep(0.05)

    def showing(self, root, role, name):
        return any(
            has_state(node, pyatspi.STATE_SHOWING)
            for node in pyatspi.findAllDescendants(
                root, lambda n: n.getRole() == role and safe_name(n) == name)
        )

    def find(self, root, role, name, label):
        for node in pyatspi.findAllDescendants(
            root, lambda n: n.getRole() == role and safe_name(n) == name
        ):
            if has_state(node, pyatspi.STATE_SHOWING):
                return node
        raise WalkFailed(
            f"{label}: no {Atspi.role_get_name(role)} named {name!r} on the screen"
        )

    # --- acting as the person -----------------------------------------

    def act(self, node, action_names, label):
        if not has_state(node, pyatspi.STATE_SENSITIVE):
            raise WalkFailed(f"{label}: {node.getRoleName()} {safe_name(node)!r} is disabled")
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        for wanted in action_names:
            if wanted in names:
                action.doAction(names.index(wanted))
                return
        raise WalkFailed(
            f"{label}: {node.getRoleName()} {safe_name(node)!r} offers no "
            f"{'/'.join(action_names)} action (it offers {names})"
        )

    def press(self, window, name, label):
        self.act(self.find(window, pyatspi.ROLE_PUSH_BUTTON, name, label), ["Press"], label)

    def toggle(self, window, name, label):
        box = self.find(window, pyatspi.ROLE_CHECK_BOX, name, label)
        self.act(box, ["Toggle", "Press"], label)
        return box

    def select_entry(self, window, entry_prefix, label):
        """Selects the entry of the window's list whose text starts with the prefix,
        as a click would. The list is found by its role alone: a list without a name
        is reported by the walk, not a reason to stop it."""
        listbox = next((node for node in pyatspi.findAllDescendants(
            window, lambda n: n.getRole() == pyatspi.ROLE_LIST) if is_showing(node)), None)
        if listbox is None:
            raise WalkFailed(f"{label}: no list on the screen")
        for item in children(listbox):
            if safe_name(item).startswith(entry_prefix):
                if not has_state(item, pyatspi.STATE_SELECTED):
                    self.act(item, ["Toggle"], label)
                self.wait_state(item, pyatspi.STATE_SELECTED, label)
                return item
        raise WalkFailed(f"{label}: the list holds no entry {entry_prefix!r}")

    def wait_state(self, node, state, label, timeout=5.0):
        deadline = time.monotonic() + timeout
        while not has_state(node, state):
            if time.monotonic() > deadline:
                raise WalkFailed(f"{label}: {node.getRoleName()} {safe_name(node)!r} never "
                                 f"became {pyatspi.stateToString(state)}")
            time.sleep(0.05)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], capture_output=True, text=True,
                              check=False).stdout.split()

    def x_windows(self):
        """The program's X windows on the screen."""
        return set(self.xdotool("search", "--onlyvisible", "--class", self.args.app_name))

    def focus(self, window_title, label):
        """Gives the X window the focus, as clicking its title would."""
        ids = self.xdotool("search", "--onlyvisible", "--name", f"^{re.escape(window_title)}$")
        if not ids:
            raise WalkFailed(f"{label}: no X window titled {window_title!r}")
        deadline = time.monotonic() + 5
        while self.xdotool("getwindowfocus") != ids[:1]:
            if time.monotonic() > deadline:
                raise WalkFailed(f"{label}: the window {window_title!r} never took the focus")
            self.xdotool("windowfocus", ids[0])
            time.sleep(0.05)

    def keys(self, keys):
        """Presses keys in whichever window has the focus; events sent to a given
        window are ignored by Qt."""
        subprocess.run(["xdotool", "key", "--delay", "60", *keys], check=True)

    def open_window_menu(self, label, timeout=5.0):
        before = self.x_windows()
        self.focus(MAIN_TITLE, label)
        self.keys(["alt+space"])
        # Qt leaves popups out of the accessibility tree: the menu shows as a new X window.
        deadline = time.monotonic() + timeout
        while not self.x_windows() - before:
            if time.monotonic() > deadline:
                raise WalkFailed(f"{label}: the window menu did not open within {timeout:g} s")
            time.sleep(0.05)

    # --- reading and checking -----------------------------------------

    def describe(self, node, depth, lines, problems, ordinals):
        if not has_state(node, pyatspi.STATE_VISIBLE):
            # A hidden control is not reached by a screen reader, nor by the person.
            return
        role = int(node.getRole())
        name = safe_name(node)
        text = f"{'  ' * depth}{node.getRoleName()}: {name if name else '(no name)'}"
        description = node.description or ""
        if description:
            text += f" -- {description}"
        checked = role in self.checked_roles
        labels = labelled_by(node) if checked else []
        if labels:
            text += f" [labelled by: {', '.join(repr(label) for label in labels)}]"
        lines.append(text)
        if checked:
            ordinals[role] = ordinals.get(role, 0) + 1
            which = f"{node.getRoleName()} no. {ordinals[role]} {where(node)}"
            if not name.strip():
                problems.append(f"{which} has no name")
            if self.args.labels and role == int(pyatspi.ROLE_COMBO_BOX) \
                    and not any(label.strip() for label in labels):
                # Qt on Linux gives a combo box its current choice as its name: only a
                # label tells what it is for.
                problems.append(f"{which}, named {name!r}, is labelled by no label")
        for child in children(node):
            self.describe(child, depth + 1, lines, problems, ordinals)

    def walk(self, label, window, fields=True):
        """Prints the window as a screen reader would announce it and checks it. A
        dialog with fields must show at least one, so that the check is not void."""
        lines, problems = [], []
        self.describe(window, 0, lines, problems, {})
        log(f"== {label} ({window.getRoleName()} {safe_name(window)!r})")
        for line in lines:
            log(line)
        if not lines:
            problems.append("the window is not visible to assistive technology")
        if window.getRole() == pyatspi.ROLE_ALERT and not pyatspi.findDescendant(
                window, lambda n: n.getRole() == pyatspi.ROLE_LABEL and (n.name or "").strip()
                and n.name != safe_name(window)):
            problems.append("the message box's text (a label in it) is empty")
        if window.getRole() == pyatspi.ROLE_ALERT and (window.description or "").strip():
            problems.append("the message box's text is also its description: read twice")
        if fields and not pyatspi.findDescendant(
                window, lambda n: int(n.getRole()) in NAMED_ROLES
                and has_state(n, pyatspi.STATE_VISIBLE)):
            problems.append("shows no field, list or combo box at all")
        for problem in problems:
            self.failures.append(f"{label}: {problem}")
        names = {safe_name(n) for n in pyatspi.findAllDescendants(window, lambda n: True)}
        for expected in self.expectations.get(label, []):
            if expected not in names:
                self.failures.append(f"{label}: no control named {expected!r}")
        self.walked.append(label)
        title = safe_name(window)
        if window.getRole() == pyatspi.ROLE_ALERT:
            # A message box is named with its kind after its title.
            title = title.rsplit(" - ", 1)[0]
        self.screenshot(label, title)
        log()

    def screenshot(self, label, title):
        """Saves the window as the person sees it, when asked to."""
        if not self.args.screenshots:
            return
        ids = self.xdotool("search", "--onlyvisible", "--name", f"^{re.escape(title)}")
        if not ids:
            self.failures.append(f"{label}: no X window titled {title!r} to take a picture of")
            return
        os.makedirs(self.args.screenshots, exist_ok=True)
        slug = re.sub(r"[^a-z0-9]+", "-", label.lower()).strip("-")
        file = os.path.join(self.args.screenshots, slug + ".png")
        # The newest window of that title: a message box shares the main window's.
        subprocess.run(["import", "-window", ids[-1], file], check=True)

    @property
    def checked_roles(self):
        return NAMED_ROLES | set(self.args.role)

    # --- the dialogs, as a person goes through them -------------------

    def run(self):
        self.find_app()
        main = self.wait_window("main window", title=MAIN_TITLE)
        self.walk("main window", main)
        if self.args.main_window_wider_than:
            # The window's pixels on the screen: assistive technology is told sizes
            # before scaling.
            ids = self.xdotool("search", "--onlyvisible", "--name", f"^{re.escape(MAIN_TITLE)}$")
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", ids[0]],
                                      capture_output=True, text=True, check=True).stdout
            width = int(re.search(r"^WIDTH=(\d+)$", geometry, re.M).group(1))
            log(f"main window: {width} pixels wide")
            if width <= self.args.main_window_wider_than:
                self.failures.append(f"main window: {width} pixels wide, not more than "
                                     f"{self.args.main_window_wider_than}: the desktop's font "
                                     f"or scale did not reach it")

        # F1: the help, at the main window's part, read as a document, not as a label.
        self.focus(MAIN_TITLE, "help")
        self.keys(["F1"])
        help_window = self.wait_window("help", title="ZEP Administrator Help")
        self.walk("help", help_window, fields=False)
        readable = pyatspi.findDescendant(
            help_window, lambda n: n.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_DOCUMENT_TEXT,
                                                   pyatspi.ROLE_DOCUMENT_FRAME))
        if readable is None or "ZEP Administrator" not in readable.queryText().getText(0, -1):
            self.failures.append("help: no text or document a screen reader can read through")
        else:
            text = readable.queryText()
            heard = text.getTextAtOffset(text.caretOffset, pyatspi.TEXT_BOUNDARY_LINE_START)[0]
            log(f"help: read from the caret: {heard.strip()!r}")
            if heard.strip() != "The main window":
                self.failures.append(f"help: F1 in the main window starts at {heard.strip()!r}, "
                                     "not at the main window's section")
        self.focus("ZEP Administrator Help", "help")
        self.keys(["Escape"])
        self.wait_gone("help", help_window)

        # Options, left as it was.
        self.press(main, "Options", "Options")
        options = self.wait_window("Options", title="ZEP Administrator Options")
        self.walk("Options", options)
        self.press(options, "Cancel", "Options")
        self.wait_gone("Options", options)

        # ADD offers the machine's accounts that are not ZEP users yet.
        self.press(main, "ADD", "add existing user")
        pick = self.wait_window("add existing user", title="Set up user for ZEP")
        self.walk("add existing user", pick)
        # OK with nothing picked tells the person to pick someone.
        self.press(pick, "OK", "message box (nothing picked)")
        box = self.wait_window("message box (nothing picked)", role=pyatspi.ROLE_ALERT,
                               title_prefix=MAIN_TITLE)
        self.walk("message box (nothing picked)", box, fields=False)
        self.press(box, "OK", "message box (nothing picked)")
        self.wait_gone("message box (nothing picked)", box)
        self.press(pick, "Create new user", "account (new user)")
        account = self.wait_window("account (new user)", title="Add a new user to the system")
        self.walk("account (new user)", account)
        self.press(account, "Cancel", "account (new user)")
        self.wait_gone("account (new user)", account)
        self.press(pick, "Cancel", "add existing user")
        self.wait_gone("add existing user", pick)

        # Adding by name is an option; it is set back afterwards.
        self.set_add_by_name(main, True)
        self.press(main, "ADD", "add by name")
        by_name = self.wait_window("add by name", title="Set up user for ZEP")
        self.walk("add by name", by_name)
        self.press(by_name, "Cancel", "add by name")
        self.wait_gone("add by name", by_name)
        self.set_add_by_name(main, False)

        # The details of a user whose environment is another's...
        self.select_entry(main, "bwayne", "user details (template)")
        self.press(main, "EDIT", "user details (template)")
        details = self.wait_window("user details (template)",
                                   title="ZEP user details for: bwayne")
        self.walk("user details (template)", details)
        self.press(details, "Cancel", "user details (template)")
        self.wait_gone("user details (template)", details)
        # ...and of one with variables of its own.
        self.select_entry(main, "cjones", "user details")
        self.press(main, "EDIT", "user details")
        details = self.wait_window("user details", title="ZEP user details for: cjones")
        self.walk("user details", details)
        self.press(details, "ADD", "environment variable (new)")
        variable = self.wait_window("environment variable (new)",
                                    title="Add an environment variable")
        self.walk("environment variable (new)", variable)
        self.press(variable, "Cancel", "environment variable (new)")
        self.wait_gone("environment variable (new)", variable)
        self.select_entry(details, "ZEP_LANG=", "environment variable (change)")
        self.press(details, "EDIT", "environment variable (change)")
        variable = self.wait_window("environment variable (change)",
                                    title="Change Environment Variable")
        self.walk("environment variable (change)", variable)
        self.press(variable, "Cancel", "environment variable (change)")
        self.wait_gone("environment variable (change)", variable)
        if self.showing(details, pyatspi.ROLE_PUSH_BUTTON, "User Details"):
            self.press(details, "User Details", "account (existing user)")
            account = self.wait_new_window("account (existing user)", details)
            self.walk("account (existing user)", account)
            self.press(account, "Cancel", "account (existing user)")
            self.wait_gone("account (existing user)", account)
        else:
            log("(account (existing user): offered in registry-password mode only, "
                "which this sandbox is not in)")
            log()
        self.press(details, "Cancel", "user details")
        self.wait_gone("user details", details)

        # DEL asks first; the answer here is no.
        self.select_entry(main, "jdoe", "message box (delete)")
        self.press(main, "DEL", "message box (delete)")
        box = self.wait_window("message box (delete)", role=pyatspi.ROLE_ALERT,
                               title_prefix=MAIN_TITLE)
        self.walk("message box (delete)", box, fields=False)
        self.press(box, "Cancel", "message box (delete)")
        self.wait_gone("message box (delete)", box)

        # About lives in the window menu; its last item, behind the separator.
        self.open_window_menu("About")
        self.keys(["Up", "Return"])
        about = self.wait_window("About", title="About ZEP Administrator")
        self.walk("About", about, fields=False)
        self.press(about, "OK", "About")
        self.wait_gone("About", about)

        # Cancel ends the program.
        self.press(main, "Cancel", "main window")
        self.wait_gone("main window", main)

    def wait_new_window(self, label, parent, timeout=10.0):
        """The next showing window other than the main window and the parent."""
        known = {MAIN_TITLE, safe_name(parent)}
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for window in self.showing_windows():
                if safe_name(window) not in known:
                    return window
            time.sleep(0.05)
        raise WalkFailed(f"{label}: could not be opened: no new window within {timeout:g} s")

    def set_add_by_name(self, main, wanted):
        label = "Options (add by name)"
        self.press(main, "Options", label)
        options = self.wait_window(label, title="ZEP Administrator Options")
        box = self.find(options, pyatspi.ROLE_CHECK_BOX, "Add User by name (not from list)", label)
        if has_state(box, pyatspi.STATE_CHECKED) != wanted:
            self.toggle(options, "Add User by name (not from list)", label)
            deadline = time.monotonic() + 5
            while has_state(box, pyatspi.STATE_CHECKED) != wanted:
                if time.monotonic() > deadline:
                    raise WalkFailed(f"{label}: the check box did not change")
                time.sleep(0.05)
        self.press(options, "OK", label)
        self.wait_gone(label, options)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app-name", default="zepadmin",
                        help="the program's name on the AT-SPI bus")
    parser.add_argument("--wait", type=float, default=20.0,
                        help="seconds to wait for the program to show up on the bus")
    parser.add_argument("--expect-name", action="append", default=[], metavar="DIALOG=NAME",
                        help="also require a control with this name in the dialog "
                             "(DIALOG as printed after '==')")
    parser.add_argument("--role", action="append", default=[], type=role_by_name,
                        help="also require names for controls of this AT-SPI role "
                             "(as printed, e.g. 'push button')")
    parser.add_argument("--labels", action="store_true",
                        help="also require every combo box to be labelled by a label "
                             "(AT-SPI labelled-by relation)")
    parser.add_argument("--screenshots", metavar="DIR",
                        help="save a picture of every dialog walked into DIR")
    parser.add_argument("--main-window-wider-than", type=int, default=0, metavar="PIXELS",
                        help="also require the main window to be wider than this, as a "
                             "larger desktop font or scale makes it")
    args = parser.parse_args()

    walk = Walk(args)
    fatal = None
    try:
        walk.run()
    except WalkFailed as error:
        fatal = str(error)
    except Exception as error:  # an AT-SPI call failing is a failed walk, not a crash
        fatal = f"AT-SPI error: {type(error).__name__}: {error}"

    log(f"dialogs walked: {', '.join(walk.walked) if walk.walked else 'none'}")
    for failure in walk.failures:
        log(f"FAIL: {failure}")
    if fatal:
        log(f"FAIL: {fatal}")
    if fatal or walk.failures:
        return 1
    log(f"OK: every field, list and combo box of {len(walk.walked)} dialogs has a name")
    return 0


if __name__ == "__main__":
    sys.exit(main())
