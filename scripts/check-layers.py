#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

The program's layers, one folder each under src/, from the top: main -> shell (GTK/WebKit only) ->
shell_core (the shell's platform-free checks and routing of the page's calls) -> host (start-up
step, command table, decoding) -> config (what the shell is built from, and the settings the host
hands to the commands) -> commands -> app (state and handle shared by the layers above) -> db,
imaging, archive, assets -> runtime -> common. A file may include its own folder and any folder of
a lower rank; folders of one rank stay apart, and a third-party library's headers stay in the one layer
that wraps it. Tests, benchmarks and tools may include anything. A folder missing from the table
fails the check, so that a new one gets its place here before code lands in it.

Usage: check-layers.py [repository root]
"""
import pathlib
import re
import sys

RANKS = {
    "common": 0,
    "runtime": 1,
    "db": 2, "imaging": 2, "archive": 2, "assets": 2,
    "app": 3,
    "commands": 4,
    "config": 5,
    "host": 6,
    "shell_core": 7,
    "shell": 8,
    "main": 9,
}

# Each third-party library is used in one layer, which wraps it for the layers above: only the
# shell talks to GTK, GLib, libsoup and WebKit; SQLite stays in db, the zip libraries in archive,
# the image codecs in imaging, Brotli in assets. JSON is the command interface's value type, which
# every layer from the commands up passes around: it is included through common/json.h alone.
LIBRARY_LAYERS = [
    (re.compile(r"^(gtk|gdk|glib|gio|gobject|webkit|webkit2|javascriptcore|jsc|libsoup)[-/.0-9]", re.I),
     "GTK/WebKit", {"shell"}),
    (re.compile(r"^sqlite3\.h$"), "SQLite", {"db"}),
    (re.compile(r"^(zip|zipconf|libdeflate)\.h$"), "zip", {"archive"}),
    (re.compile(r"^(vips/|webp/|png\.h$)"), "image codec", {"imaging"}),
    (re.compile(r"^brotli/"), "Brotli", {"assets"}),
    (re.compile(r"^curl/"), "libcurl", {"commands"}),
    (re.compile(r"^sodium\.h$"), "libsodium", {"commands"}),
    (re.compile(r"^openssl/"), "OpenSSL", {"common"}),
    (re.compile(r"^nlohmann/"), "JSON", {"common"}),
]

# Known exceptions, each with the reason it still stands: (file, included header).
EXCEPTIONS: dict = {}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".inc"}


def layer_of_source(relative: pathlib.PurePosixPath):
    parts = relative.parts
    if parts[0] == "src":
        if len(parts) == 2:
            return "main" if parts[1] == "main.cpp" else None
        return parts[1]
    return None


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    problems = []
    used_exceptions = set()
    files = [p for p in sorted((root / "src").rglob("*")) if p.is_file() and p.suffix in SOURCE_SUFFIXES]
    for path in files:
        relative = pathlib.PurePosixPath(path.relative_to(root).as_posix())
        own = layer_of_source(relative)
        if own not in RANKS:
            problems.append(f"{relative}: folder '{own}' has no place in the layer table "
                            "(scripts/check-layers.py)")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            bracket, target = match.groups()
            where = f"{relative}:{number}"
            if bracket == "<":
                for pattern, library, layers in LIBRARY_LAYERS:
                    if pattern.match(target) and own not in layers:
                        home = ", ".join(sorted(layers))
                        problems.append(f"{where}: {library} header <{target}> outside {home}")
                continue
            if "/" not in target:
                continue  # a header beside the file: its own folder
            layer = target.split("/", 1)[0]
            if layer not in RANKS:
                problems.append(f"{where}: \"{target}\" is in no known layer")
                continue
            if layer == own or RANKS[layer] < RANKS[own]:
                continue
            key = (str(relative), target)
            if key in EXCEPTIONS:
                used_exceptions.add(key)
                continue
            relation = "a layer of the same rank" if RANKS[layer] == RANKS[own] else "a higher layer"
            problems.append(f"{where}: {own} includes \"{target}\" from {relation} ({layer})")
    for key in sorted(set(EXCEPTIONS) - used_exceptions):
        print(f"check-layers: note: exception {key[0]} -> {key[1]} is no longer needed; remove it")
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"check-layers: {len(problems)} include(s) against the layer order", file=sys.stderr)
        return 1
    print(f"check-layers: {len(files)} files follow the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
