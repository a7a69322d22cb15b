"""Player-level test harness for Ferrovox: runs the real game under its own Xvfb.

Python 3 standard library only; needs the Debian tools Xvfb and xdotool, and
libX11 (loaded through ctypes for screenshots and the close message).

Typical use::

    from harness import Game, Keys

    with Game() as g:                       # copies the game folder, starts Xvfb
        g.clear_dir("maps")                 # prepare files before the start
        g.write_file("maps/a.txt", text)
        g.start()                           # starts ./ferrovox, finds and focuses its window
        shot = g.wait_menu()                # first complete main-menu frame (an Image)
        assert shot.pixel(320, 260) == (255, 255, 255)
        g.tap(Keys.UP)                      # key down, ~100 ms, key up
        g.tap(Keys.ESC)
        assert g.wait_exit() == 0           # exit code as the shell sees it (0, 255, 254)
        g.wait_log("GameState shut down.")

API (kept small and stable; other test files depend on it):

  Game(game_dir=None, *, display=True, xvfb=None, env=None, time_limit=120,
       readonly=False, keep=None, program=None, workdir=None, wrapper=())
      game_dir: the built game folder; default $FERROVOX_GAME_DIR.
      program:  an installed ferrovox to start instead of a copy of the game
                folder; then dir is the user's folder, root/data/ferrovox
                (XDG_DATA_HOME is root/data), and the game starts in root/work.
      workdir:  the working folder to start the game in (default: dir).
      wrapper:  a command the game is started through, which then runs the
                game in its own process (e.g. ("ip", "netns", "exec", NS):
                the game in a network namespace).
      display:  False runs the game with no DISPLAY at all (and starts no Xvfb).
      xvfb:     an Xvfb object to share between games; default: a fresh one.
      env:      extra environment variables for the game.
      time_limit: seconds after the start at which the game is killed.
      readonly: make the copied game folder read-only before the start (as root
                the game then runs as user "nobody" so that the mode holds;
                start() raises CannotDropRoot where that is not allowed).
      keep:     keep the temporary folder afterwards (default: only on failure,
                or when $FERROVOX_KEEP_TMP is set).
    Attributes: root (temp folder), dir (the game folder copy), home (the game's
      HOME, for an .asoundrc), proc (Popen), window (X window id), xvfb.
    Files before/after the start: path(rel), write_file(rel, text|bytes),
      remove_file(rel), clear_dir(rel), read_file(rel), exists(rel),
      wait_file(rel, timeout).
    Running: start(wait_window=True, focus=True, args=()), running(), pid, wait_exit(timeout) ->
      shell-style exit code, returncode, stop() (kills if still running).
    Log: log_text(), log_lines(), wait_log(text_or_regex, timeout) -> line.
    Keys (xdotool key names, see Keys): key_down(*k), key_up(*k) (a key goes
      down again at least REPRESS_GAP = 0.1 s after its release, so the
      game's once-per-pass sampling sees the release),
      tap(*k, hold=0.1), hold(keys, seconds), type_text(text, delay_ms=30),
      press_until(k, predicate, timeout) -> Image (down until the screen shows
      the effect, then up: for keys that act when they go down).
    Screen: screenshot(name=None, box=None, full=False) -> Image in game
      coordinates (name: also save a PNG in root/shots; the last screen is
      saved there on failure); origin: where the game's unscaled picture sits
      on the screen, (0, 0); picture: (x, y, w, h) of a scaled picture (a
      larger window, full screen), read back in game pixels; window_geometry()
      -> (x, y, w, h) of the game's window; wait_screen(predicate,
      timeout) -> Image; wait_menu(timeout) -> Image; close_window()
      (WM_DELETE_WINDOW, as a window manager does).

  Main menu: is_menu_frame(img), menu_selection(img) -> entry index or None,
    MENU_BOX, FOOTER_BOX (inclusive corners), MENU_ENTRY_Y, MENU_ENTRY_COUNT,
    EXIT_GAME, MENU_REPLAYS, MENU_VERSUS_COMPUTER, MENU_NETWORK_GAME, MENU_OPTIONS;
    colours WHITE, YELLOW, BLACK; PLAIN (the plain lines of the menus and
    boxes, light grey over their black outline), LIGHT_RED (messages that
    something failed), LILAC (the computer opponents' names).

  Image: width, height, pixel(x, y) -> (r, g, b), crop((x0, y0, x1, y1)) with
    inclusive corners, same(other) -> bool, count(colour, box=None),
    rows_with(colour, box=None), save_png(path); px holds the pixels as
    0xRRGGBB integers in row order.

  Xvfb(size=(1024, 768)): start()/stop(), .display (":N"), .number, .size; usable as
    a context manager.

  wait_until(predicate, timeout, interval=0.02, what="...") -> the first truthy
    value of predicate(), or raises HarnessTimeout.

Every process the harness starts (Xvfb, the game, xdotool) is stopped again: by
the context managers, at interpreter exit, on timeouts, and by the kernel when
the test process dies (PR_SET_PDEATHSIG).
"""

import array
import atexit
import ctypes
import ctypes.util
import glob
import os
import re
import shutil
import signal
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

WINDOW_TITLE = "Ferrovox 1.0e, Build: 4th Jan 2010"
SCREEN_SIZE = (1024, 768)
GAME_SIZE = (800, 600)

WHITE = (255, 255, 255)
YELLOW = (255, 255, 0)
BLACK = (0, 0, 0)
# The inks of lines written over the see-through boxes (each outlined in
# black, so that it reads on whatever lies behind): plain lines, messages
# that something failed, the computer opponents' names.
PLAIN = (192, 192, 192)
LIGHT_RED = (255, 112, 112)
LILAC = (204, 153, 255)


class Keys:
    """xdotool names of the keys the game reads."""

    UP = "Up"
    DOWN = "Down"
    LEFT = "Left"
    RIGHT = "Right"
    ENTER = "Return"
    ESC = "Escape"
    BACKSPACE = "BackSpace"
    DELETE = "Delete"
    SPACE = "space"
    PGUP = "Prior"
    PGDN = "Next"
    HOME = "Home"
    END = "End"
    # Keypad 7, 8, 9, 4, 5, 6 (Allegro's KEY_7_PAD ...): these names do not
    # toggle NumLock the way KP_7 does.
    PAD7 = "KP_Home"
    PAD8 = "KP_Up"
    PAD9 = "KP_Prior"
    PAD4 = "KP_Left"
    PAD5 = "KP_Begin"
    PAD6 = "KP_Right"


# Letters and digits under their own names: Keys.E is "e", Keys.D1 is "1".
for _c in "ABCDEFGHIJKLMNOPQRSTUVWXYZ":
    setattr(Keys, _c, _c.lower())
for _c in "0123456789":
    setattr(Keys, "D" + _c, _c)
del _c


class HarnessError(Exception):
    """The harness itself could not do what was asked (missing tool, no window...)."""


class HarnessTimeout(HarnessError):
    pass


class CannotDropRoot(HarnessError):
    """Game(readonly=True) as root, where this machine does not let us change user."""


def wait_until(predicate, timeout, interval=0.02, what="condition"):
    """Polls predicate() until it returns something truthy; returns that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise HarnessTimeout("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


# --------------------------------------------------------------------------
# Process bookkeeping: every child we start is recorded here until reaped.

_live = set()
_live_lock = threading.Lock()


def _die_with_parent():
    # Runs in the child between fork and exec.
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    except Exception:
        pass


def _spawn(args, **kw):
    extra = kw.pop("preexec", None)

    def preexec():
        if extra:
            extra()
        _die_with_parent()  # after any change of user: that clears the setting

    proc = subprocess.Popen(args, preexec_fn=preexec, **kw)
    with _live_lock:
        _live.add(proc)
    return proc


def _reap(proc, grace=3.0):
    """Stops proc (TERM, then KILL) if it still runs, and waits for it."""
    if proc is None:
        return None
    if proc.poll() is None:
        try:
            proc.terminate()
            proc.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(timeout=10)
        except OSError:
            pass
    with _live_lock:
        _live.discard(proc)
    return proc.returncode


def _terminated(signum, frame):
    # CTest's timeout and a plain kill send SIGTERM: unwind normally so that
    # every context manager and the atexit hook stop what they started.
    raise SystemExit(128 + signum)


try:
    if signal.getsignal(signal.SIGTERM) is signal.SIG_DFL:
        signal.signal(signal.SIGTERM, _terminated)
except ValueError:
    pass  # imported outside the main thread


@atexit.register
def _reap_all():
    with _live_lock:
        procs = list(_live)
    for p in procs:
        try:
            if p.poll() is None:
                p.kill()
                p.wait(timeout=5)
        except Exception:
            pass


def _tool(name):
    path = shutil.which(name)
    if not path:
        raise HarnessError(
            "required tool '%s' is not installed (apt-get install %s; `make test` installs it)"
            % (name, {"Xvfb": "xvfb"}.get(name, name))
        )
    return path


def _shell_code(returncode):
    """Exit status as a shell reports it: 0..255, or 128+N after signal N."""
    if returncode is None:
        return None
    if returncode < 0:
        return 128 - returncode
    return returncode & 0xFF


# --------------------------------------------------------------------------
# Xlib through ctypes: screenshots (XGetImage) and the close message.


class _XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_ubyte)),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
        ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong),
        ("blue_mask", ctypes.c_ulong),
    ]


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("l", ctypes.c_long * 5),
    ]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_x_errors = []


@_ERROR_HANDLER
def _ignore_x_error(display, event):
    # A window that vanished between lookup and use must not end the test
    # process (Xlib's default handler calls exit()).
    _x_errors.append(1)
    return 0


_libx11 = None


def _x11():
    global _libx11
    if _libx11 is None:
        name = ctypes.util.find_library("X11") or "libX11.so.6"
        try:
            lib = ctypes.CDLL(name)
        except OSError as e:
            raise HarnessError("libX11 not found (%s); install xvfb/x11-utils" % e)
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XGetImage.restype = ctypes.POINTER(_XImage)
        lib.XGetImage.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
            ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
        ]
        lib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XSendEvent.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
            ctypes.POINTER(_XEvent),
        ]
        lib.XFlush.argtypes = [ctypes.c_void_p]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XSetErrorHandler.restype = ctypes.c_void_p
        lib.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
        lib.XSetErrorHandler(_ignore_x_error)
        _libx11 = lib
    return _libx11


class _XConnection:
    def __init__(self, display):
        self.lib = _x11()
        self.dpy = self.lib.XOpenDisplay(display.encode())
        if not self.dpy:
            raise HarnessError("cannot open X display %s" % display)
        self.root = self.lib.XDefaultRootWindow(self.dpy)

    def close(self):
        if self.dpy:
            self.lib.XCloseDisplay(self.dpy)
            self.dpy = None

    def grab(self, x, y, w, h):
        ZPixmap, AllPlanes = 2, 0xFFFFFFFF
        img = self.lib.XGetImage(self.dpy, self.root, x, y, w, h, AllPlanes, ZPixmap)
        if not img:
            raise HarnessError("XGetImage failed")
        try:
            im = img.contents
            if im.bits_per_pixel != 32 or im.byte_order != 0 or im.red_mask != 0xFF0000:
                raise HarnessError(
                    "unexpected X image layout (bpp %d, order %d, red mask %#x)"
                    % (im.bits_per_pixel, im.byte_order, im.red_mask)
                )
            stride = im.bytes_per_line
            raw = ctypes.string_at(im.data, stride * h)
        finally:
            self.lib.XDestroyImage(img)
        if stride != w * 4:
            raw = b"".join(raw[r * stride : r * stride + w * 4] for r in range(h))
        if sys.byteorder != "little" or array.array("I").itemsize != 4:
            raise HarnessError("unsupported machine byte order for screenshots")
        # Drop the unused top byte of each 32-bit pixel: keep 0xRRGGBB.
        buf = bytearray(raw)
        buf[3::4] = bytes(len(buf) // 4)
        px = array.array("I")
        px.frombytes(bytes(buf))
        return Image(w, h, px, origin=(x, y))

    def send_delete_window(self, window):
        lib = self.lib
        protocols = lib.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        delete = lib.XInternAtom(self.dpy, b"WM_DELETE_WINDOW", 0)
        ev = _XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.send_event = 1
        ev.xclient.display = self.dpy
        ev.xclient.window = window
        ev.xclient.message_type = protocols
        ev.xclient.format = 32
        ev.xclient.l[0] = delete
        ev.xclient.l[1] = 0  # CurrentTime
        del _x_errors[:]
        lib.XSendEvent(self.dpy, window, 0, 0, ctypes.byref(ev))
        lib.XSync(self.dpy, 0)
        if _x_errors:
            raise HarnessError("sending WM_DELETE_WINDOW to window %d failed" % window)


# --------------------------------------------------------------------------
# Images


class Image:
    """An RGB picture; coordinates are screen coordinates (origin = top-left of the grab).

    Pixels are kept as 0xRRGGBB integers in row order (px), so that counting
    and comparing stay fast enough to poll with.
    """

    def __init__(self, width, height, px, origin=(0, 0)):
        self.width = width
        self.height = height
        self.px = px
        self.origin = origin

    @staticmethod
    def _key(colour):
        r, g, b = colour
        return (r << 16) | (g << 8) | b

    def pixel(self, x, y):
        ox, oy = self.origin
        lx, ly = x - ox, y - oy
        if not (0 <= lx < self.width and 0 <= ly < self.height):
            raise IndexError("pixel (%d, %d) outside the picture" % (x, y))
        v = self.px[ly * self.width + lx]
        return (v >> 16, (v >> 8) & 0xFF, v & 0xFF)

    def crop(self, box):
        """box = (x0, y0, x1, y1), both corners included, in screen coordinates."""
        x0, y0, x1, y1 = box
        ox, oy = self.origin
        if (x0 < ox or y0 < oy or x1 >= ox + self.width or y1 >= oy + self.height
                or x1 < x0 or y1 < y0):
            raise IndexError("box %r outside the picture" % (box,))
        w = x1 - x0 + 1
        out = array.array("I")
        for y in range(y0, y1 + 1):
            i = (y - oy) * self.width + (x0 - ox)
            out.extend(self.px[i : i + w])
        return Image(w, y1 - y0 + 1, out, origin=(x0, y0))

    def same(self, other):
        return (self.width, self.height, self.px) == (other.width, other.height, other.px)

    def _area(self, box):
        return self if box is None else self.crop(box)

    def count(self, colour, box=None):
        """Number of pixels of exactly this colour (in box, if given)."""
        return self._area(box).px.count(self._key(colour))

    def rows_with(self, colour, box=None):
        """Screen y of every row that holds at least one pixel of this colour."""
        im = self._area(box)
        key = self._key(colour)
        w = im.width
        return [im.origin[1] + r for r in range(im.height) if key in im.px[r * w : (r + 1) * w]]

    def rgb_bytes(self):
        raw = self.px.tobytes()  # native little-endian: B, G, R, 0
        rgb = bytearray(len(self.px) * 3)
        rgb[0::3] = raw[2::4]
        rgb[1::3] = raw[1::4]
        rgb[2::3] = raw[0::4]
        return bytes(rgb)

    def save_png(self, path):
        rgb = self.rgb_bytes()
        stride = self.width * 3
        raw = b"".join(b"\x00" + rgb[r * stride : (r + 1) * stride] for r in range(self.height))

        def chunk(tag, body):
            return (struct.pack(">I", len(body)) + tag + body
                    + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 1)))
            f.write(chunk(b"IEND", b""))


# --------------------------------------------------------------------------
# Xvfb


class Xvfb:
    """An Xvfb of its own on a free display number (1024x768x24 unless size says
    otherwise, no TCP, no reset).

    It takes its number the usual way, with /tmp/.X<n>-lock, so other tools
    that look for free displays see it.
    """

    def __init__(self, size=SCREEN_SIZE):
        self.proc = None
        self.number = None
        self.display = None
        self.size = tuple(size)
        self._log = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self, timeout=20):
        exe = _tool("Xvfb")
        args = ["-screen", "0", "%dx%dx24" % self.size, "-nolisten", "tcp", "-noreset"]
        # Parallel runs start at different numbers; a number whose lock file or
        # socket exists is taken. Two servers racing for one number: the loser
        # exits at once, and we go on with the next number.
        first = 20 + (os.getpid() * 7) % 400
        last = "no free display number"
        for n in range(first, first + 60):
            if os.path.exists("/tmp/.X%d-lock" % n) or os.path.exists("/tmp/.X11-unix/X%d" % n):
                continue
            self._log = tempfile.TemporaryFile()
            proc = _spawn([exe, ":%d" % n] + args, stdout=subprocess.DEVNULL, stderr=self._log)
            if self._ready(n, proc, timeout):
                self.proc, self.number, self.display = proc, n, ":%d" % n
                return self
            _reap(proc)
            self._log.seek(0)
            last = self._log.read().decode(errors="replace")[-400:]
            self._log.close()
            self._log = None
        raise HarnessError("Xvfb did not start: %s" % last)

    @staticmethod
    def _ready(n, proc, timeout):
        """True once this Xvfb holds the lock of display n and accepts connections."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and proc.poll() is None:
            try:
                with open("/tmp/.X%d-lock" % n) as f:
                    owner = int(f.read().strip() or 0)
            except (OSError, ValueError):
                owner = 0
            if owner == proc.pid:
                try:
                    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as sk:
                        sk.connect("/tmp/.X11-unix/X%d" % n)
                    return proc.poll() is None
                except OSError:
                    pass
            time.sleep(0.01)
        return False

    def stop(self):
        _reap(self.proc)
        self.proc = None
        if self._log is not None:
            self._log.close()
            self._log = None


# --------------------------------------------------------------------------
# The game


_NOBODY = 65534

# What a game folder ships (cmake/Dist.cmake packs the same): its programs, its
# manual, and these folders. Everything else in a game folder was written by a
# game played there (its log, players file, tuning, keys, settings, display
# choice, recordings) and is not copied.
SHIPPED_FOLDERS = ("gfx", "sfx", "music", "maps", "locale")


def copy_shipped(source, dest):
    """Copies what the game folder source ships into dest (made here)."""
    os.makedirs(dest)
    for name in sorted(os.listdir(source)):
        path = os.path.join(source, name)
        if name in SHIPPED_FOLDERS and os.path.isdir(path):
            shutil.copytree(path, os.path.join(dest, name), symlinks=True)
        elif os.path.isfile(path) and (os.access(path, os.X_OK) or
                                       re.fullmatch(r"(?i)readme.*\.txt", name)):
            shutil.copy2(path, os.path.join(dest, name))


class Game:
    def __init__(self, game_dir=None, *, display=True, xvfb=None, env=None,
                 time_limit=120, readonly=False, keep=None, program=None, workdir=None,
                 wrapper=()):
        self.wrapper = list(wrapper)
        self.program = os.path.abspath(program) if program else None
        if self.program:
            if not os.access(self.program, os.X_OK):
                raise HarnessError("no executable %s" % self.program)
        else:
            game_dir = game_dir or os.environ.get("FERROVOX_GAME_DIR")
            if not game_dir:
                raise HarnessError("no game folder: set FERROVOX_GAME_DIR or pass game_dir")
            self.source = os.path.abspath(game_dir)
            if not os.access(os.path.join(self.source, "ferrovox"), os.X_OK):
                raise HarnessError("no executable %s/ferrovox: build the game first" % self.source)
        self.use_display = display
        self.xvfb = xvfb
        self._own_xvfb = False
        self.env = dict(env or {})
        self.time_limit = time_limit
        self.readonly = readonly
        self.keep = keep if keep is not None else bool(os.environ.get("FERROVOX_KEEP_TMP"))
        self.proc = None
        self.window = None
        self.timed_out = False
        self._x = None
        self._timer = None
        self._shots = 0
        self.started_at = None
        self.origin = (0, 0)
        self.picture = None
        self._released = {}
        self.root = tempfile.mkdtemp(prefix="ferrovox-player-")
        os.chmod(self.root, 0o755)
        self.home = os.path.join(self.root, "home")
        if self.program:
            self.dir = os.path.join(self.root, "data", "ferrovox")
            self.workdir = workdir or os.path.join(self.root, "work")
            os.makedirs(self.workdir, exist_ok=True)
            self.env.setdefault("XDG_DATA_HOME", os.path.join(self.root, "data"))
        else:
            self.dir = os.path.join(self.root, "game")
            self.workdir = workdir or self.dir
            # A fresh installation: only what the game ships, so whatever a game
            # played in the build folder wrote there (make run) stays behind.
            copy_shipped(self.source, self.dir)
        os.makedirs(self.home)
        os.makedirs(os.path.join(self.root, "shots"))

    # -- context management

    def __enter__(self):
        if self.use_display and self.xvfb is None:
            try:
                self.xvfb = Xvfb().start()
            except BaseException:
                self.close()
                raise
            self._own_xvfb = True
        return self

    def __exit__(self, exc_type, exc, tb):
        failed = exc_type is not None
        if failed and self._x is not None:
            try:
                self.screenshot("at-failure", full=True)
            except Exception:
                pass
        self.close(keep=self.keep or failed)
        return False

    def close(self, keep=False):
        self.stop()
        if self._x is not None:
            self._x.close()
            self._x = None
        if self._own_xvfb and self.xvfb is not None:
            self.xvfb.stop()
            self.xvfb = None
        if keep:
            sys.stderr.write("harness: kept %s\n" % self.root)
        else:
            self._make_writable()
            shutil.rmtree(self.root, ignore_errors=True)

    # -- files

    def path(self, rel):
        return os.path.join(self.dir, rel)

    def write_file(self, rel, content):
        p = self.path(rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(content.encode("latin-1") if isinstance(content, str) else content)
        return p

    def read_file(self, rel, binary=False):
        try:
            with open(self.path(rel), "rb") as f:
                data = f.read()
        except FileNotFoundError:
            self._still_there()
            raise
        return data if binary else data.decode("latin-1")

    def _still_there(self):
        """A file the game keeps is gone: says so plainly when the whole
        folder went (something outside the test removed it while the game
        ran), which no game fault can do."""
        if not os.path.isdir(self.dir):
            raise AssertionError("the test's game folder %s was removed from outside the test "
                                 "while the game ran" % self.dir)

    def exists(self, rel):
        return os.path.exists(self.path(rel))

    def remove_file(self, rel):
        for p in glob.glob(self.path(rel)):
            if os.path.isdir(p) and not os.path.islink(p):
                shutil.rmtree(p)
            else:
                os.remove(p)

    def clear_dir(self, rel):
        p = self.path(rel)
        shutil.rmtree(p, ignore_errors=True)
        os.makedirs(p)

    def wait_file(self, rel, timeout=10):
        return wait_until(lambda: self.exists(rel), timeout, what="file %s" % rel)

    # -- the log

    def log_text(self):
        try:
            return self.read_file("errorLog.txt")
        except FileNotFoundError:
            return ""

    def log_lines(self):
        return self.log_text().splitlines()

    def wait_log(self, pattern, timeout=10):
        """Waits for a log line containing pattern (a str) or matching it (a compiled regex)."""

        def found():
            for line in self.log_lines():
                if (pattern.search(line) if hasattr(pattern, "search") else pattern in line):
                    return line
            return None

        return wait_until(found, timeout, what="log line %r" % (pattern,))

    # -- the process

    def _environment(self):
        # The game speaks the language of its environment: English unless a
        # test asks for another (env={"LANG": ...}).
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "XAUTHORITY", "LANGUAGE", "LC_ALL", "LC_MESSAGES")}
        env["LANG"] = "C"
        env["HOME"] = self.home
        if self.use_display:
            env["DISPLAY"] = self.xvfb.display
        env.update(self.env)
        return env

    def _make_writable(self):
        for base, dirs, files in os.walk(self.root):
            for n in dirs + files:
                p = os.path.join(base, n)
                if not os.path.islink(p):
                    try:
                        os.chmod(p, os.stat(p).st_mode | stat.S_IWUSR)
                    except OSError:
                        pass

    def _make_readonly(self):
        for base, dirs, files in os.walk(self.dir):
            for n in files + dirs:
                p = os.path.join(base, n)
                if not os.path.islink(p):
                    os.chmod(p, os.stat(p).st_mode & ~0o222 | 0o444)
        os.chmod(self.dir, 0o555)
        os.chmod(self.home, 0o777)

    def start(self, wait_window=True, timeout=30, focus=True, args=()):
        """Starts ./ferrovox in the game folder copy; by default waits for its window and focuses it.

        args: the game's command-line arguments (e.g. ("--host", "27531")).

        focus=False: only wait for the titled window to exist, not to be shown,
        and leave the focus alone (a full-screen game shows an untitled
        window of its own and grabs the keyboard).
        """
        if self.use_display and self.xvfb is None:
            self.__enter__()
        preexec = None
        if self.readonly:
            self._make_readonly()
            if os.geteuid() == 0:
                def preexec():
                    os.setgroups([])
                    os.setgid(_NOBODY)
                    os.setuid(_NOBODY)
        self.stop()  # a game started earlier by this object
        self.window = None
        self.timed_out = False
        with open(os.path.join(self.root, "stdout.txt"), "ab") as out, \
                open(os.path.join(self.root, "stderr.txt"), "ab") as err:
            self.started_at = time.monotonic()
            try:
                self.proc = _spawn(
                    self.wrapper + [self.program or os.path.join(self.dir, "ferrovox")] +
                    [str(a) for a in args],
                    cwd=self.workdir,
                    env=self._environment(),
                    stdin=subprocess.DEVNULL, stdout=out, stderr=err, preexec=preexec,
                )
            except subprocess.SubprocessError as e:
                if self.readonly:
                    raise CannotDropRoot("cannot run the game as user nobody here (%s), so a "
                                         "read-only folder would stay writable for it" % e)
                raise
        if self.time_limit:
            self._timer = threading.Timer(self.time_limit, self._time_up)
            self._timer.daemon = True
            self._timer.start()
        if self.use_display and wait_window:
            self.find_window(timeout, visible=focus)
            if focus:
                self.focus()
        return self

    def _time_up(self):
        if self.proc is not None and self.proc.poll() is None:
            self.timed_out = True
            self.proc.kill()

    @property
    def pid(self):
        return self.proc.pid

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    @property
    def returncode(self):
        return _shell_code(self.proc.returncode) if self.proc else None

    def wait_exit(self, timeout=20):
        """Waits for the game to end by itself; returns its exit code as a shell shows it."""
        try:
            self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise HarnessTimeout("the game did not exit within %.1f s" % timeout)
        if self.timed_out:
            raise HarnessError("the game was killed at its time limit of %s s" % self.time_limit)
        with _live_lock:
            _live.discard(self.proc)
        return self.returncode

    def stop(self):
        if self._timer is not None:
            self._timer.cancel()
            self._timer = None
        if self.proc is not None:
            _reap(self.proc)

    # -- X

    def _xconn(self):
        if self._x is None:
            self._x = _XConnection(self.xvfb.display)
        return self._x

    def _xdotool(self, *args, timeout=15):
        env = dict(os.environ, DISPLAY=self.xvfb.display)
        p = _spawn([_tool("xdotool")] + [str(a) for a in args], env=env,
                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            out, err = p.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            _reap(p)
            raise HarnessTimeout("xdotool %s did not finish" % " ".join(map(str, args)))
        finally:
            with _live_lock:
                _live.discard(p)
        if p.returncode != 0:
            raise HarnessError("xdotool %s failed (%d): %s" % (" ".join(map(str, args)),
                                                               p.returncode, err.decode().strip()))
        return out.decode()

    def find_window(self, timeout=30, visible=True):
        """Waits for the game's window (by its title; shown, if visible) and returns its id."""
        pattern = "^" + re.escape(WINDOW_TITLE) + "$"

        def look():
            if not self.running():
                raise HarnessError("the game ended (exit code %s) before its window appeared"
                                   % self.returncode)
            try:
                only = ["--onlyvisible"] if visible else []
                out = self._xdotool("search", *only, "--name", pattern, timeout=10)
            except HarnessError:
                return None  # not there yet: xdotool exits 1
            ids = out.split()
            return int(ids[0]) if ids else None

        self.window = wait_until(look, timeout, interval=0.05, what="the game window")
        return self.window

    def focus(self, timeout=10):
        """Gives the game window the keyboard focus (there is no window manager to do it)."""

        def try_focus():
            try:
                self._xdotool("windowfocus", "--sync", self.window, timeout=5)
                return True
            except HarnessError:
                return False  # not mapped yet (BadMatch)

        wait_until(try_focus, timeout, interval=0.05, what="focus on the game window")

    # The game samples its keys once per pass (10 ms in the menus, one logic
    # tick in a match): a key released and pressed again within one pass looks
    # as if it had been held all along. So a key goes down again only this long
    # after its last release.
    REPRESS_GAP = 0.1

    def key_down(self, *keys):
        now = time.monotonic()
        wait = max([self._released.get(k, 0) + self.REPRESS_GAP - now for k in keys] + [0])
        if wait > 0:
            time.sleep(wait)
        self._xdotool("keydown", *keys)

    def key_up(self, *keys):
        self._xdotool("keyup", *keys)
        now = time.monotonic()
        for k in keys:
            self._released[k] = now

    def tap(self, *keys, hold=0.1):
        """Presses the keys together, holds them for `hold` seconds, releases them."""
        self.key_down(*keys)
        time.sleep(hold)
        self.key_up(*keys)

    def press_until(self, key, predicate, timeout=10, what="the key's effect"):
        """Holds key down until a screenshot satisfies predicate, then releases it.

        For keys that act when they go down: the key stays down until the game
        has shown that it saw it, however late a loaded machine lets it look.
        Returns the screenshot.
        """
        self.key_down(key)
        try:
            return self.wait_screen(predicate, timeout, what=what)
        finally:
            self.key_up(key)

    def hold(self, keys, seconds):
        if isinstance(keys, str):
            keys = [keys]
        self.tap(*keys, hold=seconds)

    def type_text(self, text, delay_ms=30):
        self._xdotool("type", "--delay", delay_ms, "--", text, timeout=15 + len(text) * delay_ms / 200)

    def close_window(self):
        """Asks the window to close as a window manager does (WM_DELETE_WINDOW)."""
        if self.window is None:
            raise HarnessError("no window to close")
        self._xconn().send_delete_window(self.window)

    def screenshot(self, name=None, box=None, full=False):
        """The game's 800x600 picture (or box of it) as an Image; saved as a PNG if named.

        Coordinates are the game's: the picture's top-left corner is at
        self.origin on the screen ((0, 0) for a window). When the game shows
        the picture scaled, self.picture = (x, y, w, h) says where on the
        screen and how large; the screenshot then reads, for each game pixel,
        the first screen pixel that shows it (the game scales by nearest
        neighbour), so it is the game's picture again. full=True: the whole
        screen instead.
        """
        x = self._xconn()
        screen_size = self.xvfb.size if self.xvfb else SCREEN_SIZE
        if box is None:
            box = (0, 0, screen_size[0] - 1, screen_size[1] - 1) if full else \
                  (0, 0, GAME_SIZE[0] - 1, GAME_SIZE[1] - 1)
        x0, y0, x1, y1 = box
        if self.picture and not full:
            img = self._unscaled(x, box)
        else:
            ox, oy = (0, 0) if full else self.origin
            img = x.grab(x0 + ox, y0 + oy, x1 - x0 + 1, y1 - y0 + 1)
        img.origin = (x0, y0)
        if name:
            self._shots += 1
            img.save_png(os.path.join(self.root, "shots", "%02d-%s.png" % (self._shots, name)))
        return img

    def _unscaled(self, x, box):
        px_, py_, pw, ph = self.picture
        gw, gh = GAME_SIZE
        x0, y0, x1, y1 = box
        cols = [-(-c * pw // gw) for c in range(x0, x1 + 1)]
        rows = [-(-r * ph // gh) for r in range(y0, y1 + 1)]
        grab = x.grab(px_ + cols[0], py_ + rows[0], cols[-1] - cols[0] + 1, rows[-1] - rows[0] + 1)
        out = array.array("I")
        for r in rows:
            base = (r - rows[0]) * grab.width - cols[0]
            out.extend(grab.px[base + c] for c in cols)
        return Image(len(cols), len(rows), out)

    def window_geometry(self):
        """(x, y, width, height) of the game's titled window on the screen."""
        out = subprocess.run([_tool("xwininfo"), "-id", str(self.window)],
                             env=dict(os.environ, DISPLAY=self.xvfb.display),
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                             timeout=10).stdout
        values = {}
        for line in out.splitlines():
            if ":" in line:
                k, v = line.split(":", 1)
                values[k.strip()] = v.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def wait_screen(self, predicate, timeout=20, box=None, what="a screen"):
        """Polls screenshots until predicate(image) is true; returns that image."""

        def poll():
            if not self.running():
                raise HarnessError("the game ended (exit code %s) while waiting for %s"
                                   % (self.returncode, what))
            img = self.screenshot(box=box)
            return img if predicate(img) else None

        return wait_until(poll, timeout, interval=0.01, what=what)

    def leave_match(self):
        """ESC twice in a match: the first asks, the second leaves it."""
        self.tap(Keys.ESC)
        time.sleep(0.3)
        self.tap(Keys.ESC)

    def wait_menu(self, timeout=30):
        """Waits for the first complete main-menu frame and returns a screenshot of it."""
        return self.wait_screen(is_menu_frame, timeout, what="the main menu")


# --------------------------------------------------------------------------
# Recognising screens

# The main menu: Start Match, Choose Players, View Scores, View Manual,
# Replays, Versus Computer, Network Match, Options, Exit Game. The box holds
# five entries in 80 pixels and grows by 10 for each further one; the entries
# stay centred.
MENU_ENTRY_COUNT = 9
MENU_REPLAYS = 4
MENU_VERSUS_COMPUTER = 5
MENU_NETWORK_GAME = 6
MENU_OPTIONS = 7
_MENU_RY = 15 + 5 * MENU_ENTRY_COUNT
MENU_BOX = (320, 300 - _MENU_RY, 480, 300 + _MENU_RY)
FOOTER_BOX = (20, 545, 780, 599)
MENU_ENTRY_Y = tuple(300 - MENU_ENTRY_COUNT * 5 + 9 + 10 * i for i in range(MENU_ENTRY_COUNT))
EXIT_GAME = len(MENU_ENTRY_Y) - 1  # the last entry


def _outline_white(img, box):
    x0, y0, x1, y1 = box
    for x, y in ((x0, y0), (x1, y0), (x0, y1), (x1, y1), ((x0 + x1) // 2, y0), ((x0 + x1) // 2, y1),
                 (x0, (y0 + y1) // 2), (x1, (y0 + y1) // 2)):
        if img.pixel(x, y) != WHITE:
            return False
    return True


def menu_selection(img):
    """Index of the menu entry drawn in yellow, or None if not exactly one is."""
    found = []
    inner = img.crop((MENU_BOX[0] + 1, MENU_BOX[1] + 1, MENU_BOX[2] - 1, MENU_BOX[3] - 1))
    for i, y in enumerate(MENU_ENTRY_Y):
        if inner.count(YELLOW, (MENU_BOX[0] + 1, y, MENU_BOX[2] - 1, y + 7)) > 0:
            found.append(i)
    return found[0] if len(found) == 1 else None


def is_menu_frame(img):
    """True when the picture holds a whole main-menu frame: box, selection, footer."""
    return (_outline_white(img, MENU_BOX) and _outline_white(img, FOOTER_BOX)
            and menu_selection(img) is not None
            and img.count(YELLOW, (20, 586, 780, 597)) > 0)


# The results screen after a decided match: its box (inclusive corners) and
# its title, yellow, centred on its first line.
RESULTS_BOX = (150, 248, 650, 432)
RESULTS_TITLE_Y = 256


def is_results_frame(img):
    """True when the picture holds the results screen: its box, title and footer."""
    return (_outline_white(img, RESULTS_BOX) and _outline_white(img, FOOTER_BOX)
            and img.count(YELLOW, (336, RESULTS_TITLE_Y, 464, RESULTS_TITLE_Y + 7)) > 20)


def leave_results(game, timeout=30):
    """Waits for the results screen after a match and leaves it with ESC;
    returns its screenshot."""
    shot = game.wait_screen(is_results_frame, timeout=timeout, what="the results screen")
    game.tap(Keys.ESC)
    return shot
