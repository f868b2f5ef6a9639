#!/usr/bin/env python3
"""Draws the eight preset avatars (flat barber-shop portraits) that ship with the page, so that no
avatar depends on the network. Standard library only; writes ui/src/assets/avatars/<id>.png.

Run from the repository root: python3 scripts/make-avatars.py
"""
import importlib.util
import math
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SIZE = 200

_spec = importlib.util.spec_from_file_location("icons", ROOT / "scripts" / "make-icons.py")
icons = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(icons)


def ellipse(x, y, cx, cy, rx, ry):
    """Approximate signed distance (pixels) to an ellipse's edge; negative inside."""
    k = math.hypot((x - cx) / rx, (y - cy) / ry)
    return (k - 1.0) * min(rx, ry)


def box(x, y, x0, y0, x1, y1):
    dx, dy = max(x0 - x, 0.0, x - x1), max(y0 - y, 0.0, y - y1)
    inside = max(x0 - x, x - x1, y0 - y, y - y1)
    return math.hypot(dx, dy) if dx > 0 or dy > 0 else inside


def hexrgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


# id: background top/bottom, skin, hair, shirt, hair style, beard style.
PRESETS = {
    "avatar_barber": ("#2C3539", "#0B0C10", "#E0AC8A", "#2B1B14", "#C5A880", "quiff", "full"),
    "avatar_lumo": ("#3A2F25", "#15110D", "#C68863", "#15100C", "#6E4B2F", "side", "moustache"),
    "avatar_brisel": ("#1F2833", "#0B0C10", "#8D5A3B", "#0E0A08", "#E2D1B9", "short", "goatee"),
    "avatar_vusco": ("#243B3B", "#0B1414", "#F1C7A5", "#B07A3F", "#1F2833", "quiff", "none"),
    "avatar_vintage1": ("#4A3426", "#1A120C", "#D9A07A", "#3D2A1E", "#9A7E56", "side", "full"),
    "avatar_vintage2": ("#3B2633", "#140C11", "#A8704D", "#1C1410", "#7A2E2E", "short", "moustache"),
    "avatar_vintage3": ("#2F3A2A", "#10140E", "#EDBE9A", "#8C8C8C", "#F5F0E6", "bald", "full"),
    "avatar_vintage4": ("#33302A", "#0F0E0C", "#6B4330", "#0A0807", "#C5A880", "short", "full"),
}


def portrait(top, bottom, skin, hair, shirt, hair_style, beard):
    top, bottom, skin, hair, shirt = map(hexrgb, (top, bottom, skin, hair, shirt))
    dark = tuple(round(c * 0.55) for c in skin)
    out = bytearray()
    for j in range(SIZE):
        for i in range(SIZE):
            x, y = i + 0.5, j + 0.5
            t = y / SIZE
            colour = [a * (1 - t) + b * t for a, b in zip(top, bottom)]

            def paint(distance, rgb):
                cover = icons.smooth(distance)
                if cover > 0:
                    for k in range(3):
                        colour[k] = colour[k] * (1 - cover) + rgb[k] * cover

            paint(ellipse(x, y, 100, 212, 78, 58), shirt)
            paint(box(x, y, 86, 120, 114, 160), dark)
            paint(min(ellipse(x, y, 62, 92, 7, 11), ellipse(x, y, 138, 92, 7, 11)), skin)
            head = ellipse(x, y, 100, 88, 38, 46)
            paint(head, skin)
            if hair_style != "bald":
                hairline = {"short": 66, "side": 70, "quiff": 68}[hair_style]
                cap = max(ellipse(x, y, 100, 84, 41, 48), y - hairline)
                if hair_style == "quiff":
                    cap = min(cap, ellipse(x, y, 108, 44, 30, 14))
                if hair_style == "side":
                    cap = min(cap, ellipse(x, y, 84, 52, 26, 12))
                paint(cap, hair)
            if beard in ("full", "goatee"):
                if beard == "goatee":
                    jaw = ellipse(x, y, 100, 124, 13, 12)
                else:
                    jaw = max(ellipse(x, y, 100, 92, 40, 48), 104 - y + abs(x - 100) * 0.25)
                paint(jaw, hair)
                paint(ellipse(x, y, 100, 117, 9, 4), dark)
            if beard in ("moustache", "full", "goatee"):
                paint(min(ellipse(x, y, 91, 108, 10, 4), ellipse(x, y, 109, 108, 10, 4)), hair)
            if beard == "none":
                paint(ellipse(x, y, 100, 116, 8, 2.5), dark)
            paint(min(ellipse(x, y, 86, 86, 4, 3.5), ellipse(x, y, 114, 86, 4, 3.5)), (25, 18, 14))
            paint(min(box(x, y, 78, 76, 94, 79), box(x, y, 106, 76, 122, 79)), hair)
            out += bytes(round(c) for c in colour) + b"\xff"
    return bytes(out)


def main():
    folder = ROOT / "ui" / "src" / "assets" / "avatars"
    folder.mkdir(parents=True, exist_ok=True)
    for name, preset in PRESETS.items():
        (folder / f"{name}.png").write_bytes(icons.png(SIZE, SIZE, portrait(*preset)))


if __name__ == "__main__":
    main()
