#!/usr/bin/env python3
"""Synthesises the bundled sound clips into content/audio/.

Effects and cues are 16-bit mono WAV files; the two music loops are whole songs (chords, bass
line, drums and a tune, about 70 seconds each) kept as Ogg Vorbis, encoded with oggenc from
vorbis-tools, so the repository stays small.

Every sound is made from sines and seeded noise, so running this again gives the same files.
Loops hold whole numbers of cycles and crossfade their noise, so they repeat without a click;
the songs wrap their last notes' tails into their first bar.
Run from anywhere: python3 tools/gen_audio.py [--no-music]
"""
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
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


# ---------------------------------------------------------------------------------------------
# Music: whole songs from seeded synthesis, rendered in stereo and kept as Ogg Vorbis.

MUSIC_RATE = 32000
NOTE_NAMES = {"C": 0, "C#": 1, "D": 2, "D#": 3, "E": 4, "F": 5, "F#": 6, "G": 7, "G#": 8,
              "A": 9, "A#": 10, "B": 11}


def midi_hz(note):
    return 440.0 * 2 ** ((note - 69) / 12)


class Mix:
    """A stereo bus as long as the loop. Sound running past the end wraps to the start, so
    the last bar's tails ring on into the first one and the loop joins without a seam."""

    def __init__(self, seconds):
        self.n = int(round(seconds * MUSIC_RATE))
        self.left = [0.0] * self.n
        self.right = [0.0] * self.n

    def add(self, at_seconds, samples, gain, pan=0.0):
        # Constant-power pan, -1 left .. 1 right.
        angle = (pan + 1) * math.pi / 4
        gl, gr = gain * math.cos(angle), gain * math.sin(angle)
        n, left, right = self.n, self.left, self.right
        j = int(round(at_seconds * MUSIC_RATE)) % n
        for s in samples:
            left[j] += s * gl
            right[j] += s * gr
            j += 1
            if j == n:
                j = 0


_cache = {}


def cached(key, make):
    if key not in _cache:
        _cache[key] = make()
    return _cache[key]


def kick():
    def make():
        n = int(0.4 * MUSIC_RATE)
        out, phase = [], 0.0
        click = noise(80, 901, smooth=0.3)
        for i in range(n):
            t = i / MUSIC_RATE
            phase += 2 * math.pi * (44 + 120 * math.exp(-t * 28)) / MUSIC_RATE
            v = math.sin(phase) * math.exp(-t * 7.5)
            if i < len(click):
                v += 0.35 * click[i] * (1 - i / len(click))
            out.append(v)
        return out
    return cached("kick", make)


def snare():
    def make():
        n = int(0.28 * MUSIC_RATE)
        raw = noise(n + 1, 902)
        out = []
        for i in range(n):
            t = i / MUSIC_RATE
            crack = (raw[i + 1] - raw[i]) * 0.6 * math.exp(-t * 16)
            body = math.sin(2 * math.pi * 182 * t) * math.exp(-t * 28)
            out.append(crack + 0.8 * body)
        return out
    return cached("snare", make)


def hat(open_hat):
    def make():
        n = int((0.32 if open_hat else 0.07) * MUSIC_RATE)
        raw = noise(n + 2, 903 + open_hat)
        decay = 11 if open_hat else 70
        # A second difference keeps only the hiss.
        return [(raw[i + 2] - 2 * raw[i + 1] + raw[i]) * 0.25 * math.exp(-i / MUSIC_RATE * decay)
                for i in range(n)]
    return cached(("hat", open_hat), make)


def crash_cymbal():
    def make():
        n = int(1.8 * MUSIC_RATE)
        raw = noise(n + 1, 905)
        return [(raw[i + 1] - raw[i]) * 0.3 * math.exp(-i / MUSIC_RATE * 2.2) for i in range(n)]
    return cached("crash", make)


def bass_note(note, seconds):
    """A plucked saw: bright at the attack, darker as the upper harmonics die away."""
    def make():
        f = midi_hz(note)
        n = int(seconds * MUSIC_RATE)
        partials = [k for k in range(1, 9) if f * k < 3000]
        out = []
        for i in range(n):
            t = i / MUSIC_RATE
            v = 0.0
            for k in partials:
                v += math.sin(2 * math.pi * f * k * t) / k * math.exp(-t * (1.5 + 2.5 * k))
            env = min(1.0, t / 0.004) * min(1.0, (n - i) / (0.012 * MUSIC_RATE))
            out.append(v * env)
        return out
    return cached(("bass", note, seconds), make)


def pad_chord(notes, seconds):
    """Soft detuned voices, slow to rise and fall, one per chord tone."""
    def make():
        n = int(seconds * MUSIC_RATE)
        out = [0.0] * n
        for note in notes:
            for detune in (-0.0035, 0.0035):
                f = midi_hz(note) * (1 + detune)
                for k, a in ((1, 1.0), (2, 0.35), (3, 0.18), (4, 0.08)):
                    w = 2 * math.pi * f * k / MUSIC_RATE
                    for i in range(n):
                        out[i] += a * math.sin(w * i)
        attack, release = 0.35 * MUSIC_RATE, 0.45 * MUSIC_RATE
        return [s * min(1.0, i / attack, (n - i) / release) / len(notes) for i, s in enumerate(out)]
    return cached(("pad", tuple(notes), seconds), make)


def stab_chord(notes, seconds):
    """A short bright chord hit for the off-beats."""
    def make():
        n = int(seconds * MUSIC_RATE)
        out = [0.0] * n
        for note in notes:
            f = midi_hz(note)
            for k, a in ((1, 1.0), (2, 0.5), (3, 0.3), (5, 0.12)):
                w = 2 * math.pi * f * k / MUSIC_RATE
                for i in range(n):
                    out[i] += a * math.sin(w * i)
        return [s * math.exp(-i / MUSIC_RATE * 9) * min(1.0, i / 80) *
                min(1.0, (n - i) / 200) / len(notes) for i, s in enumerate(out)]
    return cached(("stab", tuple(notes), seconds), make)


def lead_note(note, seconds):
    """A hollow square-ish voice with a late vibrato."""
    def make():
        f = midi_hz(note)
        n = int(seconds * MUSIC_RATE)
        out, phase = [], 0.0
        for i in range(n):
            t = i / MUSIC_RATE
            vib = 1 + 0.006 * math.sin(2 * math.pi * 5.5 * t) * min(1.0, max(0.0, t - 0.12) / 0.2)
            phase += 2 * math.pi * f * vib / MUSIC_RATE
            v = (math.sin(phase) + math.sin(3 * phase) / 3 * 0.7 + math.sin(5 * phase) / 5 * 0.4
                 + math.sin(2 * phase) * 0.15)
            env = min(1.0, t / 0.01) * (0.75 + 0.25 * math.exp(-t * 6)) * \
                min(1.0, (n - i) / (0.03 * MUSIC_RATE))
            out.append(v * env)
        return out
    return cached(("lead", note, seconds), make)


def pluck_note(note, seconds):
    def make():
        f = midi_hz(note)
        n = int(seconds * MUSIC_RATE)
        return [(math.sin(2 * math.pi * f * i / MUSIC_RATE) +
                 0.4 * math.sin(4 * math.pi * f * i / MUSIC_RATE)) *
                math.exp(-i / MUSIC_RATE * 14) * min(1.0, i / 40) * min(1.0, (n - i) / 120)
                for i in range(n)]
    return cached(("pluck", note, seconds), make)


def chord_notes(root, quality, octave_base):
    third = 3 if quality == "m" else 4
    return [octave_base + root, octave_base + root + third, octave_base + root + 7]


def make_melody(rng, chords, key_root, minor_scale, bars, steps_per_bar=16):
    """Two-bar phrases made once and repeated with small changes (A A' B A''), so the tune
    has a hook instead of wandering; notes lean on the chord of their bar."""
    scale = [key_root + 60 + s for s in minor_scale] + [key_root + 72 + s for s in minor_scale]

    def phrase(first_chord):
        notes, step = [], 0
        pos = rng.randrange(2, 7)
        while step < 2 * steps_per_bar:
            length = rng.choice((2, 2, 2, 4, 4, 6, 8))
            length = min(length, 2 * steps_per_bar - step)
            if rng.random() < 0.18 and step > 0:
                step += length  # a rest
                continue
            chord = chords[(first_chord + step // steps_per_bar) % len(chords)]
            pos = max(0, min(len(scale) - 1, pos + rng.choice((-2, -1, -1, 0, 1, 1, 2))))
            if step % 4 == 0:
                # Strong beats move to the nearest chord tone.
                tones = [(chord[0] + t) % 12 for t in (0, 3 if chord[1] == "m" else 4, 7)]
                while (scale[pos] % 12) not in tones:
                    pos = max(0, min(len(scale) - 1, pos + rng.choice((-1, 1))))
            notes.append((step, length, scale[pos]))
            step += length
        return notes

    def varied(p):
        out = []
        for step, length, note in p:
            if rng.random() < 0.25:
                note += rng.choice((-2, 2, 3, -3))
            out.append((step, length, note))
        return out

    a = phrase(0)
    b = phrase(2)
    pattern = [a, varied(a), b, varied(a)]
    melody = []
    for bar in range(0, bars, 2):
        for step, length, note in pattern[(bar // 2) % len(pattern)]:
            melody.append((bar * steps_per_bar + step, length, note))
    return melody


def song(seed, bpm, key, progression, sections, swing=0.0):
    """Renders a song. `progression` is a list of (root name, "m" or "") chords, one per bar;
    `sections` lists (bars, parts) with parts from kick, snare, hats, open, bass, pad, stabs,
    lead, arp, crash."""
    rng = random.Random(seed)
    key_root = NOTE_NAMES[key]
    minor_scale = [0, 2, 3, 5, 7, 8, 10]
    chords = [(NOTE_NAMES[r], q) for r, q in progression]
    beat = 60.0 / bpm
    bar_len = 4 * beat
    step = beat / 4
    bars = sum(b for b, _ in sections)
    mix = Mix(bars * bar_len)
    melody = make_melody(rng, chords, key_root, minor_scale, bars)
    bass_rhythm = [rng.random() < 0.55 for _ in range(16)]
    bass_rhythm[0] = bass_rhythm[8] = True
    arp_order = [rng.randrange(3) for _ in range(16)]

    def at(bar, s):
        # Swing pushes every second sixteenth a little late.
        return bar * bar_len + s * step + (swing * step if s % 2 else 0.0)

    bar = 0
    for count, parts in sections:
        for b in range(count):
            root, quality = chords[bar % len(chords)]
            if "crash" in parts and b == 0:
                mix.add(at(bar, 0), crash_cymbal(), 0.35, 0.3)
            for s in range(16):
                if "kick" in parts and s % 4 == 0:
                    mix.add(at(bar, s), kick(), 0.9)
                if "kick" in parts and "snare" in parts and s == 14 and rng.random() < 0.3:
                    mix.add(at(bar, s), kick(), 0.6)
                if "snare" in parts and s in (4, 12):
                    mix.add(at(bar, s), snare(), 0.55, -0.1)
                if "snare" in parts and b == count - 1 and s in (13, 15):
                    mix.add(at(bar, s), snare(), 0.3, -0.1)  # a fill into the next section
                if "hats" in parts and s % 2 == 0:
                    mix.add(at(bar, s), hat(False), 0.5 if s % 4 else 0.3, 0.35)
                if "hats" in parts and s % 2 == 1 and rng.random() < 0.3:
                    mix.add(at(bar, s), hat(False), 0.2, 0.35)
                if "open" in parts and s % 4 == 2:
                    mix.add(at(bar, s), hat(True), 0.22, -0.35)
                if "bass" in parts and bass_rhythm[s]:
                    octave = 12 if s in (6, 14) else 0
                    length = step * (2 if s % 4 == 0 else 1) * 0.9
                    mix.add(at(bar, s), bass_note(36 + root + octave, round(length, 4)), 0.55)
                if "stabs" in parts and s % 4 == 2:
                    mix.add(at(bar, s), stab_chord(chord_notes(root, quality, 60), 0.3), 0.22, 0.2)
                if "arp" in parts:
                    tones = chord_notes(root, quality, 72)
                    mix.add(at(bar, s), pluck_note(tones[arp_order[s]], round(step * 0.95, 4)),
                            0.16, -0.45 if s % 2 else 0.45)
            if "pad" in parts:
                mix.add(at(bar, 0), pad_chord(chord_notes(root, quality, 48), round(bar_len * 1.1, 4)),
                        0.32, 0.0)
            if "lead" in parts:
                for s0, length, note in melody:
                    if s0 // 16 == bar:
                        seconds = round(length * step * 0.92, 4)
                        mix.add(at(bar, s0 % 16), lead_note(note, seconds), 0.2, 0.15)
                        # An echo three sixteenths later on the other side.
                        mix.add(at(bar, s0 % 16) + 3 * step, lead_note(note, seconds), 0.07, -0.6)
            bar += 1
    return mix


def soft_limit(mix):
    peak = max(1e-9, max(max(abs(v) for v in mix.left), max(abs(v) for v in mix.right)))
    drive = 1.6 / peak
    norm = math.tanh(1.6)
    for ch in (mix.left, mix.right):
        for i, v in enumerate(ch):
            ch[i] = math.tanh(v * drive) / norm * 0.9


def write_ogg(name, mix, quality):
    encoder = shutil.which("oggenc")
    if not encoder:
        sys.exit("gen_audio: oggenc is missing; install vorbis-tools (bash tools/install_deps.sh)")
    soft_limit(mix)
    path = os.path.join(OUT, name + ".ogg")
    with tempfile.TemporaryDirectory() as tmp:
        wav_path = os.path.join(tmp, name + ".wav")
        with wave.open(wav_path, "wb") as f:
            f.setnchannels(2)
            f.setsampwidth(2)
            f.setframerate(MUSIC_RATE)
            frames = bytearray()
            for l, r in zip(mix.left, mix.right):
                frames += struct.pack("<hh", int(round(l * 32767)), int(round(r * 32767)))
            f.writeframes(bytes(frames))
        # A fixed stream serial number, so the same song gives the same file.
        subprocess.run([encoder, "--quiet", "-q", str(quality), "--serial", "1",
                        "-o", path, wav_path], check=True)
    print(path, round(mix.n / MUSIC_RATE, 2), "s,", os.path.getsize(path), "bytes")


def music_1():
    # A minor, 124 bpm: a driving four-to-the-floor race tune.
    sections = [
        (4, {"kick", "hats", "pad"}),
        (8, {"kick", "hats", "bass", "pad", "crash"}),
        (8, {"kick", "snare", "hats", "open", "bass", "stabs", "lead", "crash"}),
        (4, {"pad", "lead", "hats"}),
        (8, {"kick", "snare", "hats", "open", "bass", "stabs", "lead", "arp", "crash"}),
        (4, {"kick", "hats", "bass", "pad"}),
    ]
    return song(31, 124, "A", [("A", "m"), ("F", ""), ("C", ""), ("G", "")], sections)


def music_2():
    # E minor, 138 bpm, a little swing: a busier chase with an arpeggio running through it.
    sections = [
        (4, {"arp", "pad", "hats"}),
        (8, {"kick", "hats", "bass", "arp", "crash"}),
        (8, {"kick", "snare", "hats", "open", "bass", "lead", "pad", "crash"}),
        (4, {"arp", "pad", "bass"}),
        (8, {"kick", "snare", "hats", "open", "bass", "stabs", "lead", "arp", "crash"}),
        (8, {"kick", "snare", "hats", "bass", "arp", "pad"}),
    ]
    return song(47, 138, "E", [("E", "m"), ("A", "m"), ("D", ""), ("G", "")], sections,
                swing=0.12)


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
    if "--no-music" not in sys.argv:
        write_ogg("music_1", music_1(), 2)
        write_ogg("music_2", music_2(), 2)


if __name__ == "__main__":
    main()
