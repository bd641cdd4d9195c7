#!/usr/bin/env python3
"""Drives a race in the real apex window with key presses only, reading the screen.

A developer smoke run, not a person: it starts Xvfb on a display of its own, starts the release
window straight on a race with a temporary save file, and steers by the minimap (lower left; it
turns with the player, heading up): it follows the grey road ahead of the player's marker, lifts
off and brakes for bends it sees coming, reads the green route arrow (off the road, and to turn
round when facing the wrong way), backs out when held against a barrier, and presses R when it
stays lost, stuck or the wrong way for a while. When the
program logs the finish it reads the result line, keeps a screenshot of the results and prints
track, vehicle, place, laps, respawns and frame rate. On timeout it stops the program and Xvfb
and reports the race as unfinished.

  tools/drive_window.py --display 75 --track Ridge --vehicle Coupe [--laps 3] [--opponents 3] [--difficulty Easy]
                        [--timeout 600] [--shots DIR] [--program build/release/src/main/apex]

It reads the screen and presses keys through libX11 and its XTest extension, at most --rate (8)
times a second, so it acts at a person's pace whatever the load; with --shots it keeps a picture
now and then and, for each R press, the moment of the press and the four seconds before it.
Needs Xvfb (Debian: xvfb), libX11 and libXtst.
"""

import argparse
import ctypes
import ctypes.util
import math
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

# Screen geometry of the 1280x720 window at the default HUD layout.
WIDTH, HEIGHT = 1280, 720
MAP_X, MAP_Y, MAP_W, MAP_H = 26, 462, 216, 215  # the minimap
PLAYER_X, PLAYER_Y = 108, 107                   # the player's marker, minimap coordinates
DIAL_X, DIAL_Y, DIAL_W, DIAL_H = 990, 415, 250, 150  # the speed dial
PIVOT_X, PIVOT_Y = 1113, 540                    # its needle's pivot
ARROW_X, ARROW_Y, ARROW_W, ARROW_H = 480, 420, 320, 200  # where the route arrow is drawn
ARROW_PITCH = math.radians(10)                  # the chase camera's look down
AHEAD = (12, 22, 32, 44, 58, 74, 92)            # rows looked at, pixels ahead of the marker


def is_road(r, g, b):
    """The road of the minimap: asphalt, a dark to middle grey, or an unpaved road's light tan
    (not the darker brown of the dirt beside the road); the racers' dots on it count as road."""
    hi, lo = max(r, g, b), min(r, g, b)
    if hi - lo < 22 and 35 < hi < 130:
        return True
    if r > 170 and b < 100 and (g < 100 or g > 160):  # racers' dots, the marker, edge dashes
        return True
    return 145 < r < 225 and 25 < r - g < 60 and 25 < g - b < 65


class XDisplay:
    """The X display through libX11 and its XTest extension (ctypes): whole-screen pictures in
    a few milliseconds and key presses without starting a process for each, so the script reads
    and acts at the pace it chooses even on a loaded machine."""

    class XImage(ctypes.Structure):
        _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int),
                    ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                    ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                    ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                    ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                    ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                    ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
                    ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p),
                    ("create_image", ctypes.c_void_p), ("destroy_image", ctypes.c_void_p)]

    def __init__(self, name):
        self.x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xtst = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        x = self.x11
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XGetImage.restype = ctypes.POINTER(self.XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.dpy = x.XOpenDisplay(name.encode())
        if not self.dpy:
            raise OSError(f"cannot open display {name}")
        self.root = x.XDefaultRootWindow(self.dpy)
        self.destroy = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(self.XImage))

    def grab(self):
        """The whole screen as a Frame (rows of RGB bytes), or None."""
        image = self.x11.XGetImage(self.dpy, self.root, 0, 0, WIDTH, HEIGHT, 0xFFFFFFFF, 2)
        if not image:
            return None
        im = image.contents
        raw = ctypes.string_at(im.data, im.bytes_per_line * im.height)
        ok = im.bits_per_pixel == 32 and im.bytes_per_line == WIDTH * 4
        self.destroy(im.destroy_image)(image)
        if not ok:
            return None
        rgb = bytearray(WIDTH * HEIGHT * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = raw[2::4], raw[1::4], raw[0::4]
        return Frame(bytes(rgb))

    def key(self, name, down):
        code = self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1 if down else 0, 0)
        self.x11.XFlush(self.dpy)


class Frame:
    """One picture of the screen, 8-bit RGB, and what the script reads off it."""

    def __init__(self, rgb):
        self.rgb = rgb

    def pixel(self, x, y):
        i = (y * WIDTH + x) * 3
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def road_rows(self):
        """The minimap's rows above the player's marker as rows of booleans (road or not)."""
        rgb, rows = self.rgb, []
        for y in range(MAP_Y, MAP_Y + PLAYER_Y + 1):
            base = (y * WIDTH + MAP_X) * 3
            rows.append([is_road(rgb[base + 3 * x], rgb[base + 3 * x + 1], rgb[base + 3 * x + 2])
                         for x in range(MAP_W)])
        return rows

    def speed(self):
        """The speed read off the dial's needle (km/h), None when no needle is seen: the mean of
        the bright red pixels away from its pivot gives its angle, 199 degrees (pointing down
        left) at standstill, one degree less for each 1.07 km/h."""
        rgb = self.rgb
        sx = sy = n = 0
        for y in range(DIAL_Y, DIAL_Y + DIAL_H):
            base = (y * WIDTH + DIAL_X) * 3
            for x in range(0, DIAL_W, 2):
                i = base + 3 * x
                if rgb[i] > 200 and rgb[i + 1] < 110 and rgb[i + 2] < 90:
                    dx, dy = DIAL_X + x - PIVOT_X, y - PIVOT_Y
                    if dx * dx + dy * dy > 400:
                        sx, sy, n = sx + dx, sy + dy, n + 1
        if n < 8:
            return None
        angle = math.degrees(math.atan2(-sy, sx))
        if angle < -90:
            angle += 360
        return max(0.0, (199 - angle) / 1.07 + 1)

    def arrow(self):
        """Where the green route arrow under the vehicle points, in radians from straight ahead
        (right positive, pi when it points back at the camera), or None when it is not seen.

        The arrow (a shaft and a diamond head) is drawn level, a fixed way below and ahead of the
        chase camera, which looks down by about ARROW_PITCH; each lit pixel of its top face is
        traced back onto that level plane, where the face is seen undistorted: its long axis
        gives the line and the end where it is wider (the head) the way."""
        rgb, pts = self.rgb, []
        t = math.tan(math.radians(30))  # half the vertical field of view
        cp, sp = math.cos(ARROW_PITCH), math.sin(ARROW_PITCH)
        ny, nz = cp, -sp  # the world's up in camera coordinates
        height = ny * -0.42 + nz * 1.6 + 0.015  # the top face's plane: n . q = height
        for y in range(ARROW_Y, ARROW_Y + ARROW_H, 2):
            base = (y * WIDTH + ARROW_X) * 3
            dy = -(y + 0.5 - HEIGHT / 2) / (HEIGHT / 2) * t
            for x in range(0, ARROW_W, 2):
                i = base + 3 * x
                r, g, b = rgb[i], rgb[i + 1], rgb[i + 2]
                if g > 190 and r < 130 and b < 170 and g - r > 90:
                    dx = (ARROW_X + x + 0.5 - WIDTH / 2) / (HEIGHT / 2) * t
                    s = height / (ny * dy + nz)
                    qx, qy, qz = s * dx, s * dy + 0.42, s - 1.6
                    pts.append((qx, qy * sp + qz * cp))  # right, forward on the plane
        if len(pts) < 30:
            return None
        n = len(pts)
        mx, my = sum(p[0] for p in pts) / n, sum(p[1] for p in pts) / n
        sxx = sum((p[0] - mx) ** 2 for p in pts)
        syy = sum((p[1] - my) ** 2 for p in pts)
        sxy = sum((p[0] - mx) * (p[1] - my) for p in pts)
        theta = 0.5 * math.atan2(2 * sxy, sxx - syy)  # the long axis
        ux, uy = math.cos(theta), math.sin(theta)
        along = [((p[0] - mx) * ux + (p[1] - my) * uy, (p[0] - mx) * -uy + (p[1] - my) * ux)
                 for p in pts]
        lo, hi = min(a for a, _ in along), max(a for a, _ in along)

        def width(part):
            side = [c for a, c in along if part(a)]
            return max(side) - min(side) if side else 0
        third = (hi - lo) / 3  # the outer thirds: the head's corners against the shaft's end
        if width(lambda a: a < lo + third) > width(lambda a: a > hi - third):
            ux, uy = -ux, -uy
        return math.atan2(ux, uy)

    def wrong_way(self):
        """True when the red "Wrong Way!" banner is up: a row above or under its text is all
        red (a tall vehicle's roof may cover the lower one)."""
        for y in (203, 258):
            red = 0
            for x in range(460, 820):
                r, g, b = self.pixel(x, y)
                red += r > 170 and g < 100 and b < 110
            if red > 300:
                return True
        return False

    def save(self, path):
        """Writes the picture as a PNG (8-bit RGB, unfiltered rows)."""
        stride = WIDTH * 3
        raw = b"".join(b"\0" + self.rgb[y * stride:(y + 1) * stride] for y in range(HEIGHT))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT,
                                                                        8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))


def runs(row):
    """The road's stretches on one row as (start, end) pairs, gaps of 3 pixels or less bridged
    (the markers of the racers and the dashes of the edge lines)."""
    found, start, gap = [], None, 0
    for x, road in enumerate(row):
        if road:
            if start is None:
                start = x
            gap = 0
            end = x
        elif start is not None:
            gap += 1
            if gap > 3:
                found.append((start, end))
                start = None
    if start is not None:
        found.append((start, end))
    return [r for r in found if r[1] - r[0] >= 3]


def follow_road(rows):
    """Road centres ahead, row by row from the marker outwards, each stretch the one nearest the
    one before (so a piece of track further away in the picture is not taken)."""
    centres, last = [], PLAYER_X
    for d in AHEAD:
        y = PLAYER_Y - d
        stretches = runs(rows[y])
        if not stretches:
            centres.append(None)
            continue
        s = min(stretches, key=lambda r: abs((r[0] + r[1]) / 2 - last))
        c = (s[0] + s[1]) / 2
        if abs(c - last) > 40:  # a jump: another part of the track
            centres.append(None)
            continue
        centres.append(c)
        last = c
    return centres


def bend_ahead(centres):
    """How much the road turns between the stretch just ahead and the farthest stretch seen:
    the angle (radians) between their directions, 0 when too little is seen."""
    seen = [(d, c) for d, c in zip(AHEAD, centres) if c is not None]
    if len(seen) < 4:
        return 0.0
    (d0, c0), (d1, c1), (d2, c2) = seen[0], seen[len(seen) // 2], seen[-1]
    return abs(math.atan2(c2 - c1, d2 - d1) - math.atan2(c1 - c0, d1 - d0))


RAY_ANGLES = tuple(math.radians(a) for a in range(-90, 91, 10))


def road_rays(rows):
    """How far the road goes from the marker along rays fanned from left to right, as pairs of
    (angle, length in pixels); gaps of a few pixels (markers, edge dashes) are bridged."""
    found = []
    for a in RAY_ANGLES:
        sin, cos = math.sin(a), math.cos(a)
        last, gap = 0, 0
        for r in range(7, 101, 2):
            x, y = int(PLAYER_X + r * sin), int(PLAYER_Y - r * cos)
            if not (0 <= x < MAP_W and 0 <= y < len(rows)):
                break
            if rows[y][x]:
                last, gap = r, 0
            else:
                gap += 2
                if gap > 5 or last == 0 and r > 19:
                    break
        found.append((a, last))
    return found


def nearest_road(rows):
    """The road pixel nearest the marker in the half of the minimap ahead, or None."""
    best, spot = None, None
    for y in range(PLAYER_Y - 4, -1, -2):
        row = rows[y]
        for x in range(0, MAP_W, 2):
            if row[x]:
                dist = (x - PLAYER_X) ** 2 + (PLAYER_Y - y) ** 2
                if best is None or dist < best:
                    best, spot = dist, (x, PLAYER_Y - y)
    return spot


class Keys:
    def __init__(self, display):
        self.display, self.held = display, set()

    def set(self, key, down):
        if down and key not in self.held:
            self.display.key(key, True)
            self.held.add(key)
        elif not down and key in self.held:
            self.display.key(key, False)
            self.held.discard(key)

    def tap(self, key):
        self.display.key(key, True)
        time.sleep(0.08)
        self.display.key(key, False)

    def release_all(self):
        for key in list(self.held):
            self.set(key, False)


class Recent:
    """The last few pictures, one a second, so that each R press keeps what led to it (the
    moment of the press and the four seconds before) in the shots folder."""

    def __init__(self, folder, prefix):
        self.folder, self.prefix = folder, prefix
        self.ring, self.last = [], 0.0

    def add(self, frame):
        if self.folder and time.time() - self.last >= 1.0:
            self.last = time.time()
            self.ring = (self.ring + [frame])[-4:]

    def keep(self, number, why, now):
        """Writes {prefix}-R{number}-{why}-{age}s.png for now (0 s) and the seconds before."""
        if self.folder:
            for age, frame in enumerate([now] + self.ring[::-1]):
                frame.save(os.path.join(self.folder,
                                        f"{self.prefix}-R{number}-{why}-{age}s.png"))


def drive(args, display, keys, log_path, shots, game):
    """The control loop, at most args.rate decisions a second; returns (finish line or None,
    respawns, decisions, share of them on the road)."""
    respawns, ticks, last_shot = 0, 0, time.time()
    seen_road, moved = False, False
    lost_since = stuck_since = wrong_since = back_since = None  # when each began, or None
    reverse_until, tries = 0.0, 0  # backing out until then; tries to free it so far
    turn_side = 1  # the way round while turning to face the right way (right 1, left -1)
    driven = on_road = 0  # decisions since the road was first seen, and those on the road
    recent = Recent(shots, f"{args.track}-{args.vehicle}")
    deadline = time.time() + args.timeout
    period = 1.0 / args.rate
    next_tick = time.time()

    def respawn(why, frame):
        nonlocal respawns, lost_since, stuck_since, wrong_since, back_since
        keys.release_all()
        respawns += 1
        recent.keep(respawns, why, frame)
        keys.tap("r")
        lost_since = stuck_since = wrong_since = back_since = None
        time.sleep(1.5)

    while time.time() < deadline:
        time.sleep(max(0.0, next_tick - time.time()))
        next_tick = max(next_tick + period, time.time())
        now = time.time()
        with open(log_path, errors="replace") as f:
            m = re.search(r"Race finished: .*", f.read())
        if m:
            return m.group(0), respawns, ticks, on_road / max(driven, 1)
        if game.poll() is not None:
            print(f"drive_window: the program ended (exit code {game.returncode})")
            break
        frame = display.grab()
        if frame is None:
            continue
        ticks += 1
        recent.add(frame)
        if shots and now - last_shot > args.shot_every:
            frame.save(os.path.join(shots, f"{args.track}-{args.vehicle}-{ticks:05d}.png"))
            last_shot = now
        rows, speed = frame.road_rows(), frame.speed()
        arrow = frame.arrow()
        centres = follow_road(rows)
        near = [(d, c) for d, c in zip(AHEAD[:4], centres[:4]) if c is not None]
        moved = moved or speed is not None and speed > 20  # not before the start
        if speed is not None and speed > 30:
            tries = 0
        # Backing out: the wheels turned away from the way to go swing the nose towards it.
        if now < reverse_until:
            keys.set("Up", False)
            keys.set("Down", True)
            keys.set("Left", arrow is not None and arrow > 0.3)
            keys.set("Right", arrow is not None and arrow < -0.3)
            continue
        # Held still (against a wall or a barrier, across the road) for 1.5 s: back out for
        # 1.5 s, as a person would; R when the second try has not freed it either (the game
        # offers R after 3 s).
        if moved and speed is not None and speed < 8:
            stuck_since = stuck_since or now
            if now - stuck_since > 1.5:
                stuck_since = None
                tries += 1
                if tries > 2:
                    tries = 0
                    respawn("stuck", frame)
                else:
                    reverse_until = now + 1.5
                continue
        else:
            stuck_since = None
        # Facing the wrong way (the banner, or the arrow pointing back while off the road):
        # slow down and turn round, to the arrow's side when it shows one (an arrow that does
        # not point back may aim at a route node across a bend), else to the side with more
        # road about, keeping that side until facing the right way; R after 8 s of it.
        back = arrow is not None and abs(arrow) > 2.0
        back_since = (back_since or now) if back else None
        if frame.wrong_way() or not near and back_since and now - back_since > 0.5:
            if wrong_since is None:
                wrong_since = now
                if arrow is not None and abs(arrow) > 0.7:
                    turn_side = 1 if arrow > 0 else -1
                else:
                    rays = road_rays(rows)
                    right = sum(n for a, n in rays if a > 0)
                    turn_side = 1 if right >= sum(n for a, n in rays if a < 0) else -1
            if now - wrong_since > 8:
                respawn("wrongway", frame)
                continue
            slow = speed is not None and speed > 30
            keys.set("Down", slow)
            keys.set("Up", not slow and ticks % 2 == 0)
            keys.set("Left", turn_side < 0)
            keys.set("Right", turn_side > 0)
            continue
        else:
            wrong_since = None
        if not seen_road:  # still loading or counting down: nothing to steer by yet
            seen_road = bool(near)
            continue
        driven += 1
        on_road += any(rows[PLAYER_Y - 10][PLAYER_X - 2:PLAYER_X + 3])
        if not near:
            lost_since = lost_since or now
            # Off the road: head for the nearest road pixel ahead (an unpaved stretch may start
            # some way off the end of the asphalt), or where the arrow points when that is
            # elsewhere (patches of dirt off the route look like road on the minimap); R after
            # 4 s, 8 s while the arrow shows the way, 1 s with neither road nor arrow.
            spot = nearest_road(rows)
            keys.set("Down", False)
            keys.set("Up", speed is None or speed < 70 or ticks % 2 == 0)
            turn = None if spot is None else math.atan2(spot[0] - PLAYER_X, max(spot[1], 1))
            if arrow is not None and (turn is None or abs(arrow - turn) > 0.8):
                turn = arrow
            keys.set("Left", turn is not None and turn < -0.1)
            keys.set("Right", turn is not None and turn > 0.1)
            limit = 8 if arrow is not None else 4 if spot else 1
            if now - lost_since > limit:
                respawn("offroad" if spot or arrow is not None else "noroad", frame)
            continue
        lost_since = None
        # Steer towards the road a little ahead (short look-ahead, so bends are not cut through
        # the grass on their inside) and back onto its middle.
        aim = [math.atan2(c - PLAYER_X, d) for d, c in near[1:3]] or [
            math.atan2(near[0][1] - PLAYER_X, near[0][0])]
        angle = sum(aim) / len(aim)
        if near[0][0] == AHEAD[0]:  # off the middle right ahead: back towards it
            angle = 0.6 * angle + 0.4 * math.atan2(near[0][1] - PLAYER_X, near[0][0])
        # How sharp the bend coming is: how much the road turns, or how far it swings away from
        # the heading, whichever is more; the speed it takes falls with it.
        swing = max((abs(math.atan2(c - PLAYER_X, d)) for d, c in zip(AHEAD, centres)
                     if c is not None and d >= 32), default=0.0)
        sharp = max(bend_ahead(centres), swing)
        # A road that turns across the heading (a hairpin, a right angle) leaves the rows
        # ahead; the longest ray along the road shows the way then.
        rays = road_rays(rows)
        ahead = max(length for a, length in rays if abs(a) < 0.2)
        best_angle, best = max(rays, key=lambda r: (r[1], -abs(r[0])))
        if ahead < 40 and best > ahead + 15 and abs(best_angle) > 0.5:
            angle = best_angle
            sharp = max(sharp, abs(best_angle))
        # Held in runs, as a finger does: of each four decisions the first ones in proportion
        # to how far to steer (a key held for one decision alone barely moves the wheel, the
        # steering ramps in while it is held).
        duty = min(1.0, abs(angle) / args.full_lock)
        press = ticks % 4 < round(4 * duty)
        keys.set("Left", press and angle < 0)
        keys.set("Right", press and angle > 0)
        if speed is not None:
            target = max(args.slowest, args.fastest - max(0.0, sharp - 0.25) * args.slow_per_rad)
            brake = speed > target + 10 and speed > 35
            keys.set("Down", brake)
            keys.set("Up", not brake and speed < target)
        elif sharp > args.brake_angle and ticks % 3 == 0:
            keys.set("Up", False)
            keys.set("Down", True)
        elif sharp > args.lift_angle:
            keys.set("Down", False)
            keys.set("Up", ticks % 2 == 0)
        else:
            keys.set("Down", False)
            keys.set("Up", True)
    return None, respawns, ticks, on_road / max(driven, 1)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--display", default="75", help="X display number for Xvfb")
    p.add_argument("--track", default="Coastline")
    p.add_argument("--vehicle", default="Coupe")
    p.add_argument("--laps", type=int, default=3)
    p.add_argument("--opponents", type=int, default=3)
    p.add_argument("--difficulty",
                   help="the opponents' difficulty (Easy, Medium, Hard); the store's when left out")
    p.add_argument("--timeout", type=float, default=600, help="seconds of driving at most")
    p.add_argument("--shots", help="folder for a screenshot now and then, and of the results")
    p.add_argument("--shot-every", type=float, default=30)
    p.add_argument("--program", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                     "..", "build", "release", "src", "main",
                                                     "apex"))
    p.add_argument("--rate", type=float, default=8, help="decisions a second at most")
    p.add_argument("--full-lock", type=float, default=0.45, help="angle (rad) steered fully")
    p.add_argument("--lift-angle", type=float, default=0.35, help="bend angle to lift off at")
    p.add_argument("--brake-angle", type=float, default=0.7, help="bend angle to brake at")
    p.add_argument("--fastest", type=float, default=210, help="km/h on a straight")
    p.add_argument("--slowest", type=float, default=55, help="km/h in the sharpest bend")
    p.add_argument("--slow-per-rad", type=float, default=260,
                   help="km/h less for each radian of bend beyond 0.25")
    args = p.parse_args()
    if not shutil.which("Xvfb"):
        sys.exit("drive_window: Xvfb is not installed")
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)

    display = ":" + args.display.lstrip(":")
    socket = f"/tmp/.X11-unix/X{display[1:]}"
    if os.path.exists(socket):
        sys.exit(f"drive_window: display {display} is in use; give another --display")
    # A stop asked from outside (kill, Ctrl+C) still ends the program and Xvfb.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(3))
    signal.signal(signal.SIGINT, lambda *_: sys.exit(3))
    work = tempfile.mkdtemp(prefix="apex_drive_")
    log_path = os.path.join(work, "apex.log")
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", f"{WIDTH}x{HEIGHT}x24", "-nolisten",
                             "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    game = keys = None
    result, respawns, ticks, share, started = None, 0, 0, 0.0, time.time()
    try:
        for _ in range(100):
            if os.path.exists(socket) or xvfb.poll() is not None:
                break
            time.sleep(0.1)
        time.sleep(0.5)
        if xvfb.poll() is not None or not os.path.exists(socket):
            sys.exit(f"drive_window: Xvfb could not start on {display}")
        try:
            screen = XDisplay(display)
        except OSError as e:
            sys.exit(f"drive_window: {e} (libX11 and libXtst are needed)")
        keys = Keys(screen)
        env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy",
                   APEX_SAVE_PATH=os.path.join(work, "save.db"))
        with open(log_path, "w") as log:
            game = subprocess.Popen(
                [args.program, "--track", args.track, "--vehicle", args.vehicle, "--laps",
                 str(args.laps), "--opponents", str(args.opponents), "--save",
                 os.path.join(work, "save.db")] +
                (["--difficulty", args.difficulty] if args.difficulty else []),
                env=env, stdout=log, stderr=subprocess.STDOUT,
                cwd=work, start_new_session=True)
        started = time.time()
        result, respawns, ticks, share = drive(args, screen, keys, log_path, args.shots, game)
        keys.release_all()
        if result:
            time.sleep(4.5)  # the results panel opens 3 s after the finish
        frame = screen.grab() if args.shots else None
        if frame:
            frame.save(os.path.join(args.shots, f"{args.track}-{args.vehicle}-end.png"))
            # Escape, then a second picture: the house advert that may cover the results does
            # not close on Escape today, so the result comes from the log line, not the screen.
            if result:
                keys.tap("Escape")
                time.sleep(1.5)
                frame = screen.grab()
                if frame:
                    frame.save(os.path.join(args.shots,
                                            f"{args.track}-{args.vehicle}-results.png"))
    finally:
        if keys:
            keys.release_all()
        for proc in (game, xvfb):
            if proc and proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
    elapsed = time.time() - started
    print(f"track {args.track}, vehicle {args.vehicle}, laps asked {args.laps}, "
          f"opponents {args.opponents}")
    print(f"respawns (R presses) {respawns}, screen reads {ticks} "
          f"({ticks / max(elapsed, 1e-6):.1f} a second), driven {elapsed:.0f} s, "
          f"on the road in {100 * share:.0f}% of them")
    if result:
        print(result)
        shutil.rmtree(work, ignore_errors=True)
        return 0
    print(f"NOT FINISHED within {args.timeout:.0f} s (log kept: {log_path})")
    return 1


if __name__ == "__main__":
    sys.exit(main())
