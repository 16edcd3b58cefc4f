#!/usr/bin/env python3
# What a viewer waits for after typing `scripts/run` on a built tree: the time from the command
# to the window's first painted frame on the X screen, and to the frame that shows the focus's
# gold (the home page's first tab). It counts what the command does before the window: the
# packages' check, Ninja's look at the build, the content service's start. Each run starts with
# an empty home folder (settings, history, cache), as on a first start of the program.
#
# The yardstick, run before each start in the same state of the machine: bench_bare_window, the
# least Qt Widgets program that shows a window, to its first paint on screen (its own report).
#
# From the source root, on a display of its own:
#   scripts/with-display xvfb python3 bench/home/run_start.py [runs=5]
# BUILD_DIR names the build (default build/); bench/bench_bare_window must be built there.
#
# The screen is read every 50 ms, so the program's figures are late by up to that much.

import ctypes
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

GOLD_ROWS = 300  # the top bar and the tab row, in a 1920 x 1080 screen
TIMEOUT_S = 120

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


display = x11.XOpenDisplay(None)
if not display:
    sys.exit("run_start: no X display (run it under scripts/with-display xvfb)")
root = x11.XDefaultRootWindow(display)
width, height = x11.XDisplayWidth(display, 0), x11.XDisplayHeight(display, 0)
libc = ctypes.CDLL(None)


def grab(rows):
    """The top rows of the screen as 32-bit BGRX, and the bytes per line."""
    pointer = x11.XGetImage(display, root, 0, 0, width, rows, 0xFFFFFFFF, 2)  # ZPixmap
    image = XImage.from_address(pointer)
    data = ctypes.string_at(image.data, image.bytes_per_line * rows)
    line = image.bytes_per_line
    libc.free(ctypes.c_void_p(image.data))
    libc.free(ctypes.c_void_p(pointer))
    return data, line


def painted(data, line, rows):
    return any(data[y * line + x * 4:y * line + x * 4 + 3] != b"\0\0\0"
               for y in range(0, rows, 20) for x in range(0, width, 20))


def gold(data, line):
    count = 0
    for y in range(0, GOLD_ROWS, 2):
        row = y * line
        for x in range(0, width, 2):
            b, g, r = data[row + x * 4], data[row + x * 4 + 1], data[row + x * 4 + 2]
            if r > 235 and 185 < g < 215 and b < 30:
                count += 1
    return count > 150


def program_run(build_dir):
    home = tempfile.mkdtemp(prefix="run-start-")
    env = dict(os.environ, BUILD_DIR=build_dir, HOME=home, XDG_CONFIG_HOME=home + "/.config",
               TMPDIR=home)
    start = time.monotonic()
    process = subprocess.Popen(["scripts/run"], env=env, start_new_session=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = focus = None
    try:
        while time.monotonic() - start < TIMEOUT_S and process.poll() is None:
            now = time.monotonic() - start
            if window is None:
                data, line = grab(height)
                if painted(data, line, height):
                    window = now
            if window is not None and gold(*grab(GOLD_ROWS)):
                focus = now
                break
            time.sleep(0.05)
    finally:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
        subprocess.run(["rm", "-rf", home])
    return window, focus


def bare_run(build_dir):
    with tempfile.NamedTemporaryFile("r", suffix=".report") as report:
        env = dict(os.environ, VELMOR_BENCH_REPORT=report.name)
        start = time.monotonic()
        subprocess.run([build_dir + "/bench/bench_bare_window"], env=env, timeout=TIMEOUT_S,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for line in report.read().splitlines():
            fields = line.split()
            if fields and fields[0] == "first_frame":
                return int(fields[1]) / 1e9 - start
    return None


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    build_dir = os.environ.get("BUILD_DIR", "build")
    bares, windows, focuses = [], [], []
    for i in range(runs):
        bare = bare_run(build_dir)
        window, focus = program_run(build_dir)
        print(f"run {i + 1}: bare window {bare:.2f} s; scripts/run window {window or 0:.2f} s,"
              f" focus {focus or 0:.2f} s", flush=True)
        if bare is not None:
            bares.append(bare)
        if window is not None:
            windows.append(window)
        if focus is not None:
            focuses.append(focus)
    if not windows or not focuses or not bares:
        sys.exit("run_start: a run showed no window or no focus")
    print(f"median of {runs}: bare window {statistics.median(bares):.2f} s;"
          f" scripts/run window {statistics.median(windows):.2f} s"
          f" ({min(windows):.2f} to {max(windows):.2f}),"
          f" focus {statistics.median(focuses):.2f} s ({min(focuses):.2f} to {max(focuses):.2f});"
          f" load {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")


main()
