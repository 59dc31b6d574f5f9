#!/usr/bin/env python3
"""Checks the end-to-end tests make on what the game leaves behind: scene
dumps, screenshots and trace files. Each sub-command exits 1 with a message
saying what was wrong."""
import json
import subprocess
import sys


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def load_dump(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        fail(f"cannot read the scene dump {path}: {e}")


def find(dump, name):
    return [o for o in dump if o["name"] == name]


def pixels(path):
    """(width, height, rows of (r, g, b, a)) through ImageMagick."""
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True)
    if size.returncode != 0:
        fail(f"{path} is not a picture: {size.stderr.strip()}")
    w, h = (int(v) for v in size.stdout.split())
    raw = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True).stdout
    if len(raw) != w * h * 4:
        fail(f"cannot read the pixels of {path}")
    return w, h, raw


def pixel(img, x, y):
    w, _, raw = img
    i = (y * w + x) * 4
    return tuple(raw[i:i + 4])


def cmd_on_screen(args):
    """on-screen DUMP W H NAME...: each named object is active with a rect inside the window."""
    dump = load_dump(args[0])
    w, h = float(args[1]), float(args[2])
    for name in args[3:]:
        objs = find(dump, name)
        if not objs:
            fail(f"{name} is not in the scene dump")
        o = objs[0]
        if not o.get("active"):
            fail(f"{name} is not active")
        r = o.get("rect")
        if not r or r[2] <= 0 or r[3] <= 0:
            fail(f"{name} has no rectangle: {r}")
        if r[0] < -0.5 or r[1] < -0.5 or r[0] + r[2] > w + 0.5 or r[1] + r[3] > h + 0.5:
            fail(f"{name} is not on screen: {r}")


def cmd_field(args):
    """field DUMP NAME KEY VALUE: the first object called NAME has KEY == VALUE (JSON)."""
    dump = load_dump(args[0])
    objs = find(dump, args[1])
    if not objs:
        fail(f"{args[1]} is not in the scene dump")
    want = json.loads(args[3])
    got = objs[0].get(args[2])
    if got != want:
        fail(f"{args[1]}.{args[2]} is {got!r}, expected {want!r}")


def cmd_bound(args):
    """bound DUMP NAME OPERATION: the object's controls call OPERATION."""
    dump = load_dump(args[0])
    objs = find(dump, args[1])
    if not objs or args[2] not in objs[0].get("bound", []):
        fail(f"{args[1]} is not bound to {args[2]}: {objs[0].get('bound') if objs else None}")


def cmd_size(args):
    """size PNG W H"""
    img = pixels(args[0])
    if (img[0], img[1]) != (int(args[1]), int(args[2])):
        fail(f"{args[0]} is {img[0]}x{img[1]}, expected {args[1]}x{args[2]}")


def cmd_colourful(args):
    """colourful PNG MIN: at least MIN distinct colours (a blank or faded screen has few)."""
    _, _, raw = img = pixels(args[0])
    colours = {raw[i:i + 3] for i in range(0, len(raw), 4 * 7)}
    if len(colours) < int(args[1]):
        fail(f"{args[0]} shows only {len(colours)} colours; expected a drawn screen")
    del img


def cmd_not_colour(args):
    """not-colour PNG X Y R G B TOL: the pixel at (X, Y) differs from (R, G, B) by more than TOL."""
    img = pixels(args[0])
    p = pixel(img, int(args[1]), int(args[2]))
    want = [int(v) for v in args[3:6]]
    if max(abs(p[i] - want[i]) for i in range(3)) <= int(args[6]):
        fail(f"pixel ({args[1]}, {args[2]}) of {args[0]} is {p[:3]}, the colour it must not be")


def cmd_near_colour(args):
    """near-colour PNG X Y R G B TOL: the pixel at (X, Y) is (R, G, B) within TOL per channel."""
    img = pixels(args[0])
    p = pixel(img, int(args[1]), int(args[2]))
    want = [int(v) for v in args[3:6]]
    if max(abs(p[i] - want[i]) for i in range(3)) > int(args[6]):
        fail(f"pixel ({args[1]}, {args[2]}) of {args[0]} is {p[:3]}, expected about {tuple(want)}")


def cmd_same_colour(args):
    """same-colour PNG1 X1 Y1 PNG2 X2 Y2 TOL: the two pixels match within TOL per channel."""
    a = pixel(pixels(args[0]), int(args[1]), int(args[2]))
    b = pixel(pixels(args[3]), int(args[4]), int(args[5]))
    if max(abs(a[i] - b[i]) for i in range(3)) > int(args[6]):
        fail(f"pixel ({args[1]}, {args[2]}) of {args[0]} is {a[:3]} but ({args[4]}, {args[5]}) of {args[3]} is {b[:3]}")


def cmd_touch_targets(args):
    """touch-targets DUMP W H MIN: every control on screen (an active object whose
    events call an operation, with a rectangle inside the window in part) is at
    least MIN x MIN window pixels."""
    dump = load_dump(args[0])
    w, h, least = float(args[1]), float(args[2]), float(args[3])
    small = []
    for o in dump:
        r = o.get("rect")
        if not o.get("active") or not o.get("bound") or not r or r[2] <= 0 or r[3] <= 0:
            continue
        if r[0] >= w or r[1] >= h or r[0] + r[2] <= 0 or r[1] + r[3] <= 0:
            continue
        if r[2] < least - 0.5 or r[3] < least - 0.5:
            small.append(f"{o['path']} is {r[2]:.0f} x {r[3]:.0f}")
    if small:
        fail(f"controls smaller than {least:.0f} x {least:.0f} px in {args[0]}:\n  " + "\n  ".join(small))


def cmd_same_region(args):
    """same-region PNG1 PNG2 DUMP NAME TOL: the two screenshots show the same pixels
    (within TOL per channel) inside the rectangle of the object NAME of DUMP."""
    a, b = pixels(args[0]), pixels(args[1])
    objs = [o for o in find(load_dump(args[2]), args[3]) if o.get("rect")]
    if not objs:
        fail(f"{args[3]} has no rectangle in {args[2]}")
    x, y, w, h = (int(round(v)) for v in objs[0]["rect"])
    tol = int(args[4])
    for yy in range(max(y, 0), min(y + h, a[1], b[1])):
        for xx in range(max(x, 0), min(x + w, a[0], b[0])):
            p, q = pixel(a, xx, yy), pixel(b, xx, yy)
            if max(abs(p[i] - q[i]) for i in range(3)) > tol:
                fail(f"{args[0]} and {args[1]} differ at ({xx}, {yy}) inside {args[3]}: {p[:3]} and {q[:3]}")


def cmd_reminders(args):
    """reminders JSON COUNT DUE TOL: COUNT pending reminders, the first due at DUE +- TOL."""
    try:
        with open(args[0]) as f:
            pending = json.load(f)
    except (OSError, ValueError) as e:
        fail(f"cannot read {args[0]}: {e}")
    if len(pending) != int(args[1]):
        fail(f"{len(pending)} reminders are pending, expected {args[1]}")
    due = float(args[2])
    if pending and abs(pending[0]["due"] - due) > float(args[3]):
        fail(f"the reminder is due at {pending[0]['due']}, expected {due}")


def cmd_tile_art(args):
    """tile-art BEFORE.png BEFORE.json AFTER.png AFTER.json TILE...: each named
    gallery tile (after its picture was coloured) draws its outlines where its
    line art drew them before (the boxes of dark pixels match within 2 px), and
    colour now fills the tile around them."""
    shots = [pixels(args[0]), pixels(args[2])]
    dumps = [load_dump(args[1]), load_dump(args[3])]

    def picture_rect(dump, tile):
        for o in dump:
            if o["path"].endswith("/" + tile + "/Frame/Picture") and o.get("active") and o.get("rect"):
                return o["rect"]
        fail(f"the picture of {tile} is not in the scene dump")

    def boxes(img, rect):
        x0, y0 = int(round(rect[0])), int(round(rect[1]))
        x1, y1 = int(round(rect[0] + rect[2])), int(round(rect[1] + rect[3]))
        dark, colour, coloured = None, None, 0
        for y in range(y0, y1):
            for x in range(x0, x1):
                r, g, b, _ = pixel(img, x, y)
                if max(r, g, b) < 100:
                    dark = (x, y, x, y) if dark is None else (min(dark[0], x), min(dark[1], y), max(dark[2], x), max(dark[3], y))
                elif max(r, g, b) - min(r, g, b) > 60:
                    coloured += 1
                    colour = (x, y, x, y) if colour is None else (min(colour[0], x), min(colour[1], y), max(colour[2], x), max(colour[3], y))
        return dark, colour, coloured / float((x1 - x0) * (y1 - y0))

    for tile in args[4:]:
        rects = [picture_rect(d, tile) for d in dumps]
        if max(abs(a - b) for a, b in zip(*rects)) > 0.5:
            fail(f"{tile} moved: {rects[0]} before, {rects[1]} after")
        (dark0, _, share0), (dark1, colour1, share1) = boxes(shots[0], rects[0]), boxes(shots[1], rects[1])
        if dark0 is None or dark1 is None:
            fail(f"{tile} shows no outlines (before {dark0}, after {dark1})")
        if max(abs(a - b) for a, b in zip(dark0, dark1)) > 2:
            fail(f"{tile}'s outlines span {dark1} (x0, y0, x1, y1) once coloured, but {dark0} as line art")
        if share0 > 0.01:
            fail(f"{tile} was already coloured before ({share0:.0%} of it)")
        if share1 < 0.15:
            fail(f"{tile} shows hardly any colour ({share1:.0%} of it)")
        inner = (dark1[0] + 3, dark1[1] + 3, dark1[2] - 3, dark1[3] - 3)
        if not (colour1[0] <= inner[0] and colour1[1] <= inner[1] and colour1[2] >= inner[2] and colour1[3] >= inner[3]):
            fail(f"{tile}'s colour spans {colour1}, not all around its outlines {dark1}")


COMMANDS = {"on-screen": cmd_on_screen, "field": cmd_field, "bound": cmd_bound, "size": cmd_size,
            "colourful": cmd_colourful, "not-colour": cmd_not_colour, "near-colour": cmd_near_colour, "same-colour": cmd_same_colour, "reminders": cmd_reminders,
            "touch-targets": cmd_touch_targets, "same-region": cmd_same_region, "tile-art": cmd_tile_art}

if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in COMMANDS:
        fail("usage: check.py " + "|".join(COMMANDS) + " ...")
    COMMANDS[sys.argv[1]](sys.argv[2:])
