#!/usr/bin/python3
"""Drags files (or a text) from outside onto the window under a screen point and drops them there,
as a file manager does over the XDND protocol.

    xdnd_drag.py X Y FILE...            drop a list of files (text/uri-list, file:// URIs)
    xdnd_drag.py X Y --text TEXT        drag a text instead

Prints one line per step: "target 0x..." (the XDND-aware window found under the point),
"accepted ACTION" or "refused", then after a drop "finished ACTION" (the action the target reports
as done) or "not finished" when the target sent no end within --finish-timeout seconds. The target
may end inside the drop, so a missing end is no failure.

Exit code: 0 when the drop was made, 3 when the target refused the drag, 1 when no drop target was
under the point or it did not answer (2: wrong arguments).
"""

import argparse
import select
import sys
import time
import urllib.parse

from Xlib import X, Xatom, display
from Xlib.protocol import event

XDND_VERSION = 5
# The target asks for the data as soon as the drag enters and waits about half a second for it,
# so requests are answered at every step.
STATUS_TIMEOUT = 3.0


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("x", type=int, help="screen x of the drop point")
    parser.add_argument("y", type=int, help="screen y of the drop point")
    parser.add_argument("files", nargs="*", help="absolute paths of the files to drop")
    parser.add_argument("--text", help="drag this text instead of files")
    parser.add_argument("--finish-timeout", type=float, default=2.0)
    arguments = parser.parse_intermixed_args()
    if (arguments.text is None) == (not arguments.files):
        parser.error("give either files or --text")
    return arguments


def uri_list(paths):
    """text/uri-list: one file:// URI per line, CR LF after each, blanks and the like escaped."""
    return "".join("file://" + urllib.parse.quote(path) + "\r\n" for path in paths).encode()


class DragSource:
    def __init__(self, screen_display, offered):
        self.display = screen_display
        self.root = screen_display.screen().root
        self.atom = screen_display.intern_atom
        # data by target atom: what a SelectionRequest for that target receives
        self.offered = {self.atom(name): data for name, data in offered}
        self.window = self.root.create_window(
            -10, -10, 1, 1, 0, X.CopyFromParent, event_mask=X.PropertyChangeMask
        )
        self.time = self.server_time()
        self.window.set_selection_owner(self.atom("XdndSelection"), self.time)
        self.display.flush()

    def server_time(self):
        """A real timestamp: the time of a property change on the source's own window."""
        stamp = self.atom("VX_XDND_TIME")
        self.window.change_property(stamp, Xatom.STRING, 8, b"")
        self.display.flush()
        while True:
            e = self.display.next_event()
            if e.type == X.PropertyNotify and e.atom == stamp:
                return e.time

    def find_target(self, x, y):
        """The topmost window under the point that carries XdndAware, walking down from the root,
        with its protocol version; (None, 0) when there is none."""
        aware = self.atom("XdndAware")
        window = self.root
        while True:
            if window != self.root:
                version = window.get_full_property(aware, Xatom.ATOM)
                if version is not None and len(version.value) > 0:
                    return window, int(version.value[0])
            child = window.translate_coords(self.root, x, y).child
            if not child or child == X.NONE:
                return None, 0
            window = child

    def send(self, target, name, data):
        message = event.ClientMessage(
            window=target, client_type=self.atom(name), data=(32, (data + [0] * 5)[:5])
        )
        target.send_event(message, event_mask=0)
        self.display.flush()

    def answer(self, request):
        """Hands the data of the requested target to the requestor, or refuses the request."""
        prop = request.property if request.property != X.NONE else request.target
        targets = self.atom("TARGETS")
        if request.target == targets:
            request.requestor.change_property(
                prop, Xatom.ATOM, 32, [targets] + list(self.offered)
            )
        elif request.target in self.offered:
            request.requestor.change_property(prop, request.target, 8, self.offered[request.target])
        else:
            prop = X.NONE
        notify = event.SelectionNotify(
            time=request.time,
            requestor=request.requestor,
            selection=request.selection,
            target=request.target,
            property=prop,
        )
        request.requestor.send_event(notify, event_mask=0)
        self.display.flush()

    def wait_for(self, message_name, seconds):
        """Answers data requests until the client message arrives; None after seconds."""
        wanted = self.atom(message_name)
        deadline = time.monotonic() + seconds
        while True:
            while self.display.pending_events():
                e = self.display.next_event()
                if e.type == X.SelectionRequest:
                    self.answer(e)
                elif e.type == X.ClientMessage and e.client_type == wanted:
                    return e
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([self.display.fileno()], [], [], min(left, 0.05))

    def action_name(self, atom):
        return self.display.get_atom_name(atom) if atom else "none"


def main():
    arguments = parse_arguments()
    if arguments.text is not None:
        text = arguments.text.encode()
        offered = [("text/plain;charset=utf-8", text), ("UTF8_STRING", text), ("text/plain", text)]
    else:
        offered = [("text/uri-list", uri_list(arguments.files))]
    source = DragSource(display.Display(), offered)
    x, y = arguments.x, arguments.y

    target, version = source.find_target(x, y)
    if target is None:
        print("no drop target under the point")
        return 1
    print("target 0x%x" % target.id, flush=True)
    types = list(source.offered)[:3]
    source.send(target, "XdndEnter", [source.window.id, min(version, XDND_VERSION) << 24] + types)
    # Wine offers its drop target every effect whatever action is named here, so only copying is
    # asked for, as a file manager does by default.
    action = source.atom("XdndActionCopy")
    source.send(target, "XdndPosition", [source.window.id, 0, (x << 16) | y, source.time, action])

    status = source.wait_for("XdndStatus", STATUS_TIMEOUT)
    if status is None:
        print("no answer from the target")
        source.send(target, "XdndLeave", [source.window.id])
        return 1
    if not status.data[1][1] & 1:
        print("refused", flush=True)
        source.send(target, "XdndLeave", [source.window.id])
        return 3
    print("accepted " + source.action_name(status.data[1][4]), flush=True)

    source.send(target, "XdndDrop", [source.window.id, 0, source.time])
    finished = source.wait_for("XdndFinished", arguments.finish_timeout)
    if finished is None:
        print("not finished")
    else:
        done = finished.data[1][1] & 1
        print("finished " + (source.action_name(finished.data[1][2]) if done else "without drop"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
