#!/usr/bin/env python3
"""Types keys into whatever window has the keyboard on an X display, as a
keyboard would (XTest), for the whole-program measurements under Xvfb.

    DISPLAY=:99 bench/xkeys.py space t Return 0

Each argument is an X key name (space, Return, Escape, a, E, ...); an upper
case letter is typed with Shift. Keys are typed a tenth of a second apart.
Needs libX11 and libXtst (both come with any X installation); standard
library only.
"""
import ctypes
import ctypes.util
import sys
import time


def load(name):
    path = ctypes.util.find_library(name) or f"lib{name}.so.6"
    return ctypes.CDLL(path)


def main(keys):
    x11 = load("X11")
    xtst = load("Xtst")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("xkeys: cannot open the display")
    shift = x11.XKeysymToKeycode(display, x11.XStringToKeysym(b"Shift_L"))

    def press(code, down):
        xtst.XTestFakeKeyEvent(display, code, 1 if down else 0, 0)
        x11.XFlush(display)

    for key in keys:
        upper = len(key) == 1 and key.isupper()
        code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(key.lower().encode() if upper else key.encode()))
        if code == 0:
            sys.exit(f"xkeys: no key {key!r} on this keyboard")
        if upper:
            press(shift, True)
        press(code, True)
        time.sleep(0.02)
        press(code, False)
        if upper:
            press(shift, False)
        time.sleep(0.1)
    x11.XCloseDisplay(display)


if __name__ == "__main__":
    main(sys.argv[1:])
