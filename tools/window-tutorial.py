#!/usr/bin/env python3
"""Plays a first start through the tutorial in the game's window under Xvfb, as a player who
follows the pointing hand, and keeps a screenshot (the game's F12) of each thing the hand asks.

    tools/window-tutorial.py [--game build/app/quellorn] [--display :61] [--out DIR]
                             [--size 576x852] [--seconds 300] [--clock UNIX] [--from DOCS]
                             [--wait S] [--tap X,Y ...] [--past-end]

--from continues the game saved in a documents folder (a copy of it; the intro is not tapped);
--past-end follows the hand's hints after the tutorial too (a late save), until --seconds;
--tap adds taps (content units) made first, a second apart and --wait seconds after the window
opens, for what the hand does not show.

The game logs each gesture of the hand ("hand <ms>: <label> point X Y", "... drag X0 Y0 X1 Y1",
"... hidden", in content units of 768 x 1136) and its window queue's heartbeat every 2 s. This
player taps the intro, then does what the hand shows (a drag that starts on a bottom strip item
is a tap on it, as the headless follower does), answers the windows that wait for a touch, and
makes the touch a step's text asks for where no hand points (the sun tree's pay board of step 9);
where the hand points at the drum, it drums.
It stops when the saved tutorial is complete, when the hand asks for the same thing too often,
or after the seconds given. The screenshots and the game's log are left in the output folder,
numbered in the order they were taken, with what the hand asked in their names.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

# The windows that wait for a touch: the touches, in content units, seconds after they show.
WINDOW_TOUCHES = {
    "tutorialbonus": [(0, 384, 807)],
    # The ticket button, the lowest; with no ticket held it is missing and "No, thanks" closes.
    "boxrew": [(0, 384, 938), (2.0, 384, 763)],
    "subscribe_reward": [(0, 384, 828)],
    "newPok": [(0, 609, 216)],
    "rewardquest": [(0, 388, 615), (2.5, 584, 268), (3.1, 720, 150)],
}
# What the step's text asks where, by its design, no hand points: (step, the big blocker's phase)
# -> the touch, in content units of the default window. Step 9's first phase asks for the sun
# tree to be grown: its pay board stands over the newest slot, where a start shows the field.
TEXT_TOUCHES = {
    (9, 1): (229, 467),
}
# A point at the drum asks for drumming: a worker of the big blocker comes after many beats, and
# runs only while the drum plays. The drum stands at the screen's bottom right.
def at_drum(x, y):
    return x >= 600 and 840 <= y <= 960


DRUM_BEATS, DRUM_GAP = 24, 0.3
HAND = re.compile(r"^hand (\d+): (\S+) (point|drag|hidden)\s*([-\d ]*)$")


def xdo(display, *args):
    return subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": display},
                          capture_output=True, text=True).stdout.strip()


class Window:
    def __init__(self, display, wid, width):
        self.display, self.wid, self.scale = display, wid, width / 768.0

    def at(self, x, y):
        return str(int(round(x * self.scale))), str(int(round(y * self.scale)))

    def tap(self, x, y):
        xdo(self.display, "mousemove", "--window", self.wid, *self.at(x, y))
        xdo(self.display, "mousedown", "1")
        time.sleep(0.06)
        xdo(self.display, "mouseup", "1")

    def drag(self, x0, y0, x1, y1, hold=0.6):
        xdo(self.display, "mousemove", "--window", self.wid, *self.at(x0, y0))
        xdo(self.display, "mousedown", "1")
        time.sleep(hold)
        for i in range(1, 9):
            xdo(self.display, "mousemove", "--window", self.wid,
                *self.at(x0 + (x1 - x0) * i / 8, y0 + (y1 - y0) * i / 8))
            time.sleep(0.05)
        time.sleep(0.1)
        xdo(self.display, "mouseup", "1")

    def screenshot(self):
        xdo(self.display, "key", "--window", self.wid, "F12")


def tutorial_done(docs):
    try:
        with open(os.path.join(docs, "settings.json")) as f:
            t = json.load(f).get("training", {})
        return bool(t.get("trainComplete")), t.get("numberTrain")
    except (OSError, ValueError, AttributeError):
        return False, None


def text_asks(docs, step):
    """What the step's text asks for that no hand shows, as a key of TEXT_TOUCHES, or None."""
    try:
        with open(os.path.join(docs, "settings.json")) as f:
            s = json.load(f)
        phase = s.get("blocker", {}).get("current_phase")
        # Paid for, the sun tree grows: its growth is saved with the current slot's tree.
        growing = "growtree" in s.get("layer", {}).get("tree_cur", {})
    except (OSError, ValueError, AttributeError):
        return None
    return None if growing else (step, phase)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--game", default="build/app/quellorn")
    p.add_argument("--display", default=":61")
    p.add_argument("--out", default=None)
    p.add_argument("--size", default="576x852")
    p.add_argument("--seconds", type=float, default=300)
    p.add_argument("--clock", default="1798486200")
    p.add_argument("--from", dest="source", default=None)
    p.add_argument("--tap", action="append", default=[])
    p.add_argument("--wait", type=float, default=0)
    p.add_argument("--past-end", action="store_true",
                   help="go on following the hand after the tutorial, until the seconds run out")
    a = p.parse_args()
    out = a.out or tempfile.mkdtemp(prefix="quellorn-tutorial.")
    docs = os.path.join(out, "documents")
    shutil.rmtree(docs, ignore_errors=True)
    if a.source:
        shutil.copytree(a.source, docs)
        for f in ("quellorn.lock",):
            if os.path.exists(os.path.join(docs, f)):
                os.remove(os.path.join(docs, f))
        for f in os.listdir(docs):
            if f.startswith("screenshot-"):
                os.remove(os.path.join(docs, f))
    else:
        os.makedirs(docs)
    w, h = (int(v) for v in a.size.split("x"))
    with open(os.path.join(docs, "window.json"), "w") as f:
        json.dump({"width": w, "height": h}, f)
    xvfb = subprocess.Popen(["Xvfb", a.display, "-screen", "0", "%dx%dx24" % (w + 200, h + 200)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    log_path = os.path.join(out, "game.log")
    log = open(log_path, "w")
    game = subprocess.Popen([a.game, "--documents", docs, "--clock", a.clock], stdout=log,
                            stderr=subprocess.STDOUT, env={**os.environ, "DISPLAY": a.display})
    shots = []  # the pictures kept, in order

    def shoot(what):
        before = set(os.listdir(docs))
        win.screenshot()
        for _ in range(30):
            time.sleep(0.1)
            new = [f for f in set(os.listdir(docs)) - before if f.startswith("screenshot-")]
            if new:
                time.sleep(0.2)  # written whole
                name = "%02d-%s.png" % (len(shots), what)
                shutil.move(os.path.join(docs, new[0]), os.path.join(out, name))
                shots.append(name)
                return

    try:
        wid = ""
        for _ in range(100):
            wid = xdo(a.display, "search", "--name", "^Quellorn$").split("\n")[0]
            if wid:
                break
            time.sleep(0.1)
        if not wid:
            print("the game's window did not open", file=sys.stderr)
            return 1
        win = Window(a.display, wid, w)
        time.sleep(5)
        if not a.source:
            shoot("intro")
            win.tap(384, 568)  # past the intro
        time.sleep(a.wait)
        for t in a.tap:
            time.sleep(1)
            x, y = (float(v) for v in t.split(","))
            shoot("tap-%d-%d" % (x, y))
            win.tap(x, y)
        start = time.time()
        seen = 0  # lines of the log read
        gesture, done_at, repeats = None, 0.0, 0
        answered = {}  # window -> time answered
        text_done = {}  # (step, phase) -> time its touch was made
        front = None  # the window at the queue's front at the last heartbeat
        while time.time() - start < a.seconds and game.poll() is None:
            time.sleep(0.3)
            with open(log_path, errors="replace") as f:
                lines = f.read().split("\n")
            for line in lines[seen:-1]:
                m = HAND.match(line.strip())
                if m:
                    nums = [int(v) for v in m.group(4).split()] if m.group(4).strip() else []
                    gesture = None if m.group(3) == "hidden" else (m.group(3), nums)
                    done_at, repeats = 0.0, 0
                elif line.strip() in WINDOW_TOUCHES:
                    front = line.strip()
            seen = len(lines) - 1
            complete, step = tutorial_done(docs)
            if complete and not a.past_end:
                time.sleep(3)
                shoot("tutorial-complete")
                break
            now = time.time()
            if front and now - answered.get(front, 0) > 6:
                time.sleep(0.6)
                shoot("window-" + front)
                t0 = time.time()
                for after, x, y in WINDOW_TOUCHES[front]:
                    time.sleep(max(0, t0 + after - time.time()))
                    win.tap(x, y)
                answered[front] = time.time()
                front = None
                continue
            front = None
            asked = text_asks(docs, step)
            if asked in TEXT_TOUCHES and now - text_done.get(asked, 0) > 20:
                time.sleep(0.7)
                shoot("step%s-text-%s" % (step, "-".join(str(v) for v in TEXT_TOUCHES[asked])))
                win.tap(*TEXT_TOUCHES[asked])
                text_done[asked] = time.time()
                continue
            if gesture and now - done_at > 6:
                if repeats >= 8:
                    shoot("stuck")
                    print("stuck: the hand asks again and again for", gesture, file=sys.stderr)
                    break
                time.sleep(0.7)
                kind, n = gesture
                shoot("step%s-%s-%s" % (step, kind, "-".join(str(v) for v in n)))
                if kind == "point" and at_drum(n[0], n[1]):
                    for _ in range(DRUM_BEATS):
                        win.tap(n[0], n[1])
                        time.sleep(DRUM_GAP)
                elif kind == "point":
                    win.tap(n[0], n[1])
                elif n[1] >= 880:
                    win.tap(n[0], n[1])  # a strip item: tapped, as a player does
                else:
                    win.drag(*n)
                done_at, repeats = time.time(), repeats + 1
        else:
            shoot("end")
        time.sleep(1)
    finally:
        game.terminate()
        try:
            game.wait(10)
        except subprocess.TimeoutExpired:
            game.kill()
        xvfb.terminate()
        xvfb.wait()
        log.close()
    complete, step = tutorial_done(docs)
    print("tutorial complete: %s, step %s; %d screenshots in %s" % (complete, step, len(shots),
                                                                   out))
    return 0 if complete else 2


if __name__ == "__main__":
    sys.exit(main())
