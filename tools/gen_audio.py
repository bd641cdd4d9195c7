#!/usr/bin/env python3
"""Synthesises the bundled sound clips into content/audio/ as 16-bit mono WAV files.

Every sound is made from sines and seeded noise, so running this again gives the same files.
Loops hold whole numbers of cycles and crossfade their noise, so they repeat without a click.
Run from anywhere: python3 tools/gen_audio.py
"""
import math
import os
import random
import struct
import wave

RATE = 22050
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "audio")


def write(name, samples, rate=RATE):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 0.89 / peak  # leave headroom so nothing clips after resampling
    path = os.path.join(OUT, name + ".wav")
    with wave.open(path, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(rate)
        f.writeframes(b"".join(struct.pack("<h", int(round(s * scale * 32767))) for s in samples))
    print(path, round(len(samples) / rate, 3), "s")


def envelope(i, n, attack, release):
    t = i / RATE
    left = (n - i) / RATE
    return min(1.0, t / attack if attack else 1.0, left / release if release else 1.0)


def noise(n, seed, smooth=0.0):
    rng = random.Random(seed)
    out, last = [], 0.0
    for _ in range(n):
        last = smooth * last + (1 - smooth) * rng.uniform(-1, 1)
        out.append(last)
    return out


def seamless(samples, fade):
    """Crossfades the last `fade` samples into the first ones and drops them."""
    n = len(samples) - fade
    out = samples[:n]
    for i in range(fade):
        w = i / fade
        out[i] = out[i] * w + samples[n + i] * (1 - w)
    return out


def tone(freqs, seconds, attack=0.005, release=0.05, decay=0.0):
    n = int(seconds * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        v = sum(a * math.sin(2 * math.pi * f * t) for f, a in freqs)
        out.append(v * envelope(i, n, attack, release) * math.exp(-decay * t))
    return out


def engine_loop():
    # A four-stroke hum: 60 Hz firing with odd-heavy harmonics and a little rumble; pitch is
    # raised by the source at speed.
    n = RATE
    rumble = seamless(noise(n + 2205, 1, smooth=0.97), 2205)
    out = []
    for i in range(n):
        t = i / RATE
        v = sum(a * math.sin(2 * math.pi * 60 * k * t + k) for k, a in
                ((1, 1.0), (2, 0.5), (3, 0.6), (4, 0.25), (5, 0.3), (7, 0.12)))
        v *= 0.75 + 0.25 * math.sin(2 * math.pi * 30 * t)
        out.append(v + 2.5 * rumble[i])
    return out


def nitro_loop():
    n = RATE
    hiss = seamless(noise(n + 2205, 2, smooth=0.2), 2205)
    return [h + 0.3 * math.sin(2 * math.pi * 110 * i / RATE) for i, h in enumerate(hiss)]


def skid_loop():
    n = RATE
    scrape = seamless(noise(n + 2205, 3, smooth=0.6), 2205)
    return [s * (0.6 + 0.4 * math.sin(2 * math.pi * 12 * i / RATE)) +
            0.2 * math.sin(2 * math.pi * 880 * i / RATE) for i, s in enumerate(scrape)]


def crash(seed, seconds, body):
    n = int(seconds * RATE)
    crunch = noise(n, seed, smooth=0.5)
    out = []
    for i in range(n):
        t = i / RATE
        thud = math.sin(2 * math.pi * body * t) * math.exp(-t * 12)
        out.append((crunch[i] * math.exp(-t * 7) + 1.5 * thud) * envelope(i, n, 0.002, 0.05))
    return out


def music(seed, seconds, root):
    # A plain loop-friendly tune: bass, chords and a melody on a fixed grid of eighth notes.
    rng = random.Random(seed)
    bpm = 120
    step = 60.0 / bpm / 2
    scale = [0, 2, 4, 7, 9, 12, 14, 16]
    chords = [0, 5, 3, 4]
    n = int(seconds * RATE)
    notes = []
    steps = int(seconds / step)
    for s in range(steps):
        bar = (s // 8) % len(chords)
        chord_root = [0, 7, 9, 5][bar]
        if s % 2 == 0:
            notes.append((s * step, step * 2, root / 2 * 2 ** (chord_root / 12), 0.5))
        if s % 8 == 0:
            for third in (0, 4, 7):
                notes.append((s * step, step * 8, root * 2 ** ((chord_root + third) / 12), 0.12))
        if rng.random() < 0.7:
            notes.append((s * step, step, root * 2 * 2 ** (rng.choice(scale) / 12), 0.25))
    out = [0.0] * n
    for start, length, freq, amp in notes:
        a = int(start * RATE)
        b = min(n, a + int(length * RATE))
        for i in range(a, b):
            t = (i - a) / RATE
            env = min(1.0, t / 0.01) * math.exp(-3 * t) * min(1.0, (b - i) / (0.02 * RATE))
            out[i] += amp * env * (math.sin(2 * math.pi * freq * t) +
                                   0.3 * math.sin(4 * math.pi * freq * t))
    return out


def main():
    os.makedirs(OUT, exist_ok=True)
    write("engine_loop", engine_loop())
    write("nitro_loop", nitro_loop())
    write("skid_loop", skid_loop())
    write("crash_1", crash(11, 0.6, 70))
    write("crash_2", crash(12, 0.5, 95))
    write("crash_3", crash(13, 0.8, 55))
    write("countdown_beep", tone([(880, 1.0), (1760, 0.2)], 0.25))
    write("start_race", tone([(1320, 1.0), (2640, 0.3)], 0.7, release=0.3))
    write("checkpoint", tone([(988, 1.0)], 0.12) + tone([(1319, 1.0)], 0.2))
    write("speed_trap", tone([(660, 1.0), (1320, 0.4)], 0.35, decay=6))
    write("button_click", tone([(2000, 1.0), (3000, 0.5)], 0.04, attack=0.001, release=0.03,
                               decay=60))
    write("music_1", music(21, 16, 220))
    write("music_2", music(22, 16, 196))


if __name__ == "__main__":
    main()
