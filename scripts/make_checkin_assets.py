#!/usr/bin/env python3
"""Writes the kiosk's own result sounds and photo pictures (no outside files).

assets/sounds/success.wav  a short rising two-note ping
assets/sounds/failure.wav  three short low beeps
assets/images/Gi1.png      the photo placeholder: a grey head and shoulders
assets/images/error_image.png  a photo that could not be loaded: a crossed frame
"""
import math
import os
import struct
import wave
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
RATE = 44100


def tone(freq, seconds, volume=0.6, decay=6.0):
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        t = i / RATE
        env = math.exp(-decay * t) * min(1.0, i / (RATE * 0.005))
        out.append(volume * env * math.sin(2 * math.pi * freq * t))
    return out


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)  # 16-bit PCM: what the sound player decodes
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32767)) for s in samples))


def write_png(path, size, pixel):
    raw = bytearray()
    for y in range(size):
        raw.append(0)
        for x in range(size):
            raw.extend(pixel(x, y))
    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def placeholder(x, y, s=160):
    cx, cy = s / 2, s * 0.38
    head = (x - cx) ** 2 + (y - cy) ** 2 <= (s * 0.17) ** 2
    body = y >= s * 0.62 and ((x - cx) / (s * 0.36)) ** 2 + ((y - s) / (s * 0.42)) ** 2 <= 1
    return (255, 255, 255, 255) if head or body else (176, 180, 186, 255)


def error_image(x, y, s=160):
    border = x < 6 or y < 6 or x >= s - 6 or y >= s - 6
    d1, d2 = abs(x - y), abs(x + y - (s - 1))
    inside = 30 <= x < s - 30 and 30 <= y < s - 30
    if border:
        return (160, 164, 170, 255)
    if inside and (d1 <= 5 or d2 <= 5):
        return (226, 28, 61, 255)
    return (238, 238, 238, 255)


def main():
    os.makedirs(os.path.join(ROOT, "sounds"), exist_ok=True)
    os.makedirs(os.path.join(ROOT, "images"), exist_ok=True)
    write_wav(os.path.join(ROOT, "sounds", "success.wav"), tone(880, 0.14) + tone(1320, 0.35, decay=8.0))
    beeps = []
    for _ in range(3):
        beeps += tone(330, 0.12, volume=0.5, decay=2.0) + silence(0.06)
    write_wav(os.path.join(ROOT, "sounds", "failure.wav"), beeps)
    write_png(os.path.join(ROOT, "images", "Gi1.png"), 160, placeholder)
    write_png(os.path.join(ROOT, "images", "error_image.png"), 160, error_image)


if __name__ == "__main__":
    main()
