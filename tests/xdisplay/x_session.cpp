/*
 * Runs the X side of the display tests: an Xvfb child whose display number arrives over a pipe,
 * the game pointed at that display, lookups and synthetic input on top-level windows, a second
 * connection that records map events, and a relay display that turns its first connection away.
 * Xlib errors go to passOver, so a request about a vanished window only sets lastErrorResource;
 * closeWindow resets that variable and reads it around a sync. Click positions are relative to the
 * window and become screen positions through geometry. RefusingDisplay forks a relay child that
 * reports each accepted connection as one byte on a pipe, which connections() drains.
 */
#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

namespace xsession {
namespace {

using Clock = std::chrono::steady_clock;

// The fraction below a millisecond is truncated, so 0.0205 seconds gives 20 ms.
Clock::time_point after(double seconds) {
    return Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Each PATH directory is tried in turn for an executable of that name. An unset PATH falls back to
// "/usr/bin:/bin", and empty entries such as the one in "a::b" are skipped rather than meaning the
// current directory.
bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// Reads at most 256 32-bit units (1024 bytes) of _NET_WM_NAME. Anything that is not UTF8_STRING
// with 8-bit format, including a window with no such property, yields an empty title.
std::string utf8Title(Display* d, Window w) {
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    std::string title;
    // Xlib allocates `data` even on some mismatches, so it is freed below whatever the checks
    // decide.
    if (XGetWindowProperty(d, w, netName, 0, 256, False, utf8, &type, &format, &count, &left, &data) == Success &&
        data && type == utf8 && format == 8)
        title.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return title;
}

// The process that made the window, as the window says (0: not said).
long windowPid(Display* d, Window w) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    // Xlib hands back format-32 data as an array of C longs, which is why the value is read as a
    // long.
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &left, &data) == Success &&
        data && type == XA_CARDINAL && format == 32 && count == 1)
        pid = *reinterpret_cast<const long*>(data);
    if (data) XFree(data);
    return pid;
}

// A channel of `bits` bits widened to eight as the display shows it.
int widen(unsigned long value, int bits) {
    // Wider channels keep their top eight bits, so a 10-bit 0x3FF gives 0xFF. Narrower ones repeat
    // their bits downward to fill eight: for 5 bits and 0x1F, 0x1F<<3 is 0xF8, then 0xF8>>5 adds
    // 0x07, giving 0xFF, so full intensity stays full.
    if (bits >= 8) return static_cast<int>(value >> (bits - 8));
    int wide = static_cast<int>(value << (8 - bits));
    for (int have = bits; have < 8; have += bits) wide |= static_cast<int>(value << (8 - bits)) >> have;
    return wide & 0xff;
}

// A zero mask means the visual has no such channel, so it reads as 0. Otherwise the first loop
// finds the lowest set bit and the second counts the contiguous run. For red_mask 0xF800, shift is
// 11 and bits is 5, so pixel 0xF800 gives 0x1F, which widens to 0xFF.
int channelOf(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    int bits = 0;
    while ((mask >> (shift + bits)) & 1) ++bits;
    return widen((pixel & mask) >> shift, bits);
}

// The window that the last error was about.
XID lastErrorResource = 0;

// Windows come and go while the tests look at them (the dialog closes, the
// game ends): a request about one that has gone is no failure of the test,
// where Xlib's own handler would end the test program.
int passOver(Display*, XErrorEvent* error) {
    // Returning 0 lets Xlib carry on. Only the most recent error's resource is kept, and
    // closeWindow clears it before the request it checks.
    lastErrorResource = error->resourceid;
    return 0;
}

}  // namespace

// For example, 3 gives ":3".
std::string displayName(int number) {
    std::string name(":");
    name += std::to_string(number);
    return name;
}

// ---- XServer ----

XServer::XServer(int depth) : depth_(depth) {}

// Our connection is closed before the server is signalled. After SIGTERM the server gets five
// seconds to exit before kill() is used.
XServer::~XServer() {
    if (display_) XCloseDisplay(display_);
    if (pid_ > 0 && running()) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        if (!wait(5, status)) kill();
    }
}

bool XServer::start(std::string& error) {
    if (!onPath("Xvfb")) {
        error = "Xvfb is not installed (package xvfb)";
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        error = "no pipe";
        return false;
    }
    // In the child, all three standard streams go to /dev/null and only the write end of the pipe
    // stays open for -displayfd. If exec fails, the child exits with 127, the shell's code for a
    // missing command.
    pid_ = fork();
    if (pid_ == 0) {
        endWithParent();
        close(fds[0]);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = "1600x1200x" + std::to_string(depth_);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent closes its write end so that read() sees end-of-file if Xvfb dies without
    // writing, which ends the loop early.
    close(fds[1]);
    // Xvfb writes its display number once it accepts connections.
    std::string text;
    const auto deadline = after(20);
    while (text.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        // The 50 ms poll timeout lets the 20-second deadline be checked even while Xvfb stays
        // silent.
        if (poll(&p, 1, 50) <= 0) continue;
        char buffer[32];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (text.find('\n') == std::string::npos) {
        error = "Xvfb did not start at depth " + std::to_string(depth_);
        return false;
    }
    // atoi stops at the newline, so "42\n" gives 42.
    number_ = std::atoi(text.c_str());
    // The handler is set before the connection opens so that errors on this connection, and on any
    // other Xlib connection in the process, go to passOver.
    XSetErrorHandler(passOver);
    display_ = XOpenDisplay(name().c_str());
    if (!display_) {
        error = "cannot connect to Xvfb on ";
        error += name();
        return false;
    }
    return true;
}

// ---- Game ----

namespace {

// The player's environment on `display`: SDL picks the X11 driver by itself.
std::vector<std::string> playerEnvironment(const std::string& display, const std::vector<std::string>& extraEnv) {
    // The first four entries are bare names with no "=value". DISPLAY and the dummy audio driver
    // come after them, and extraEnv is appended last of all.
    std::vector<std::string> env = {"SDL_VIDEODRIVER", "GAME_DIALOG_ANSWER", "WAYLAND_DISPLAY", "GAME_RANDOM_SEED",
                                    "DISPLAY=" + display, "SDL_AUDIODRIVER=dummy"};
    // The sanitized game reports its memory faults, but not leaks: on X,
    // Mesa's software GL (tried and refused where there is no GPU) and the
    // session bus library leave blocks that cannot be told apart once Mesa
    // is unloaded. The headless tests look for our leaks.
    if (std::getenv("LSAN_OPTIONS")) {
        // detect_leaks=0 is appended to any ASAN_OPTIONS already set, with a colon when needed, so
        // "halt_on_error=1" becomes "halt_on_error=1:detect_leaks=0". Nothing is added when
        // LSAN_OPTIONS is unset.
        const char* asan = std::getenv("ASAN_OPTIONS");
        std::string options = asan ? asan : "";
        options += options.empty() ? "detect_leaks=0" : ":detect_leaks=0";
        env.push_back("ASAN_OPTIONS=" + options);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return env;
}

}  // namespace

Game::Game(const std::string& display, const std::vector<std::string>& extraEnv)
    : testsupport::GameProcess(playerEnvironment(display, extraEnv)) {}

// ---- Windows ----

Window waitForWindow(Display* d, const std::string& title, Game& game, double seconds) {
    // Scans the root's children every 20 ms until the deadline passes or the game stops running.
    // XQueryTree lists children bottom of the stack first, so "first" means the lowest matching
    // window.
    const auto deadline = after(seconds);
    while (Clock::now() < deadline && game.running()) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && !found; ++i) {
                XWindowAttributes a;
                // Only this game's: the last game's windows may linger while
                // the server has not yet seen its connection close.
                if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
                    utf8Title(d, children[i]) == title && windowPid(d, children[i]) == game.pid())
                    found = children[i];
            }
            if (children) XFree(children);
        }
        // The tree list is freed before returning, which is why the match is carried out of the
        // loop in `found`.
        if (found) return found;
        pause(20);
    }
    return 0;
}

// Each viewable top-level window adds an entry such as "\"title\" 640x480; ". The result is empty
// when the tree cannot be queried.
std::string shownWindows(Display* d) {
    std::string list;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return list;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) {
            const std::string title = utf8Title(d, children[i]);
            list += "\"" + title + "\" " + std::to_string(a.width) + "x" + std::to_string(a.height) + "; ";
        }
    }
    if (children) XFree(children);
    return list;
}

Geometry geometry(Display* d, Window w) {
    Geometry g;
    XWindowAttributes a;
    // A window that cannot be queried yields all zeros.
    if (!XGetWindowAttributes(d, w, &a)) return g;
    Window child = 0;
    // Translating the window's origin (0, 0) into root coordinates gives its place on the screen.
    // The child it lands on is not used.
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &g.x, &g.y, &child);
    g.width = a.width;
    g.height = a.height;
    return g;
}

Window focusThief(Display* d) {
    // The window is mapped and the request synced before focus is set, because X refuses focus on
    // a window that is not yet viewable.
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 16, 16, 0, 0, 0);
    XMapRaised(d, w);
    XSync(d, False);
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);
    return w;
}

namespace {

// XTest moves the pointer to an absolute screen position, so the window's own offset from geometry
// is added first. The press and release of button 1 follow immediately.
void pressAt(Display* d, Window w, int x, int y) {
    const Geometry g = geometry(d, w);
    XTestFakeMotionEvent(d, DefaultScreen(d), g.x + x, g.y + y, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
}

}  // namespace

// Raise, focus and press are queued together and flushed by one XSync, so the server handles them
// back to back.
void clickToFocus(Display* d, Window w, int x, int y) {
    XRaiseWindow(d, w);
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    pressAt(d, w, x, y);
    XSync(d, False);
}

void click(Display* d, Window w, int x, int y) {
    pressAt(d, w, x, y);
    XSync(d, False);
}

bool closeWindow(Display* d, Window w) {
    // This first sync flushes earlier requests so that their errors land before lastErrorResource
    // is cleared and cannot be mistaken for errors about this close.
    XSync(d, False);
    lastErrorResource = 0;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With no event mask, X sends the event to the client that created `w`, which is how a window
    // manager's WM_DELETE_WINDOW request reaches the game.
    XSendEvent(d, w, False, NoEventMask, &e);
    // This round trip makes any BadWindow error for the send arrive, through passOver, before the
    // check below.
    XSync(d, False);
    return lastErrorResource != w;
}

bool windowExists(Display* d, Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) != 0;
}

// ---- MapWatch ----

MapWatch::MapWatch(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    // Without a connection the watch records nothing, and mapped() only filters an empty list.
    if (!display_) return;
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    // Syncing makes the selection take effect before the constructor returns, so every map after
    // construction is reported.
    XSync(display_, False);
}

MapWatch::~MapWatch() {
    if (display_) XCloseDisplay(display_);
}

std::vector<Window> MapWatch::mapped(const std::vector<Window>& ours) {
    if (display_) {
        // The round trip makes the server deliver every event queued before its reply, so maps
        // already done by other clients are read in this call.
        XSync(display_, False);
        while (XPending(display_) > 0) {
            XEvent e;
            XNextEvent(display_, &e);
            // Only maps of direct children of the root are kept. Events for deeper windows do not
            // pass this check.
            if (e.type == MapNotify && e.xmap.event == DefaultRootWindow(display_)) seen_.push_back(e.xmap.window);
        }
    }
    std::vector<Window> theirs;
    for (const Window w : seen_)
        if (std::find(ours.begin(), ours.end(), w) == ours.end()) theirs.push_back(w);
    return theirs;
}

// Each pixel is reduced to 8-bit red, green and blue through the image's masks, so the result has
// the same form at any server depth. A window or area that cannot be read gives an empty vector.
std::vector<uint32_t> windowPixels(Display* d, Window w, int width, int height) {
    std::vector<uint32_t> out;
    XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                              ZPixmap);
    if (!image) return out;
    out.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            out.push_back(static_cast<uint32_t>(channelOf(p, image->red_mask) << 16 |
                                                channelOf(p, image->green_mask) << 8 |
                                                channelOf(p, image->blue_mask)));
        }
    }
    XDestroyImage(image);
    return out;
}

// ---- RefusingDisplay ----

namespace {

// A path longer than sun_path is cut short and still ends in a zero byte.
sockaddr_un socketAddress(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    return a;
}

// Returns the connected socket, or -1 after closing any socket made.
int connectTo(const std::string& path) {
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un a = socketAddress(path);
    if (s >= 0 && connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return s;
    if (s >= 0) close(s);
    return -1;
}

// Appends exactly `bytes` bytes to `into`, so several reads can build up one buffer. End-of-file
// or an error before that count gives false, and `into` has by then already grown by the full
// count.
bool readExactly(int fd, std::vector<unsigned char>& into, std::size_t bytes) {
    const std::size_t start = into.size();
    into.resize(start + bytes);
    for (std::size_t got = 0; got < bytes;) {
        const ssize_t n = read(fd, into.data() + start + got, bytes - got);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool sendAll(int fd, const std::vector<unsigned char>& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE.
        const ssize_t m = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (m <= 0) return false;
        sent += static_cast<std::size_t>(m);
    }
    return true;
}

// A 16-bit field of the connection's setup in the client's byte order ('B'
// big-endian, 'l' little-endian, named by the setup's first byte).
std::size_t field16(const std::vector<unsigned char>& bytes, std::size_t at, bool bigEndian) {
    // For example, bytes 0x00 0x10 at `at` give 16 in big-endian order and 4096 in little-endian
    // order.
    return bigEndian ? (bytes[at] << 8 | bytes[at + 1]) : (bytes[at + 1] << 8 | bytes[at]);
}

// Rounds up to a multiple of four: 5 gives 8 and 8 stays 8.
std::size_t paddedTo4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// The client's setup goes to the real server and the server's greeting comes
// back, but the connection is shut for reading before the greeting is passed
// on: whatever the client writes after it meets a closed connection. The
// connection is otherwise left open (the relay holds it to its end): a client
// that saw it end would give up before writing.
void hangUpAfterGreeting(int client, const std::string& targetPath) {
    // The 12-byte setup header holds the authorization name length at bytes 6–7 and the data
    // length at 8–9, each padded to four, so everything the client sends before waiting can be
    // read in full. The server answers in the client's byte order, so the same `big` flag reads
    // the greeting's 8-byte header, whose bytes 6–7 count the rest of the greeting in 4-byte
    // units.
    const int server = connectTo(targetPath);
    std::vector<unsigned char> setup, greeting;
    if (server >= 0 && readExactly(client, setup, 12)) {
        const bool big = setup[0] == 'B';
        const std::size_t rest = paddedTo4(field16(setup, 6, big)) + paddedTo4(field16(setup, 8, big));
        if (readExactly(client, setup, rest) && sendAll(server, setup) && readExactly(server, greeting, 8) &&
            readExactly(server, greeting, 4 * field16(greeting, 6, big))) {
            shutdown(client, SHUT_RD);
            sendAll(client, greeting);
        }
    }
    // Only the connection to the real server is closed here. `client` is not closed in this
    // function.
    if (server >= 0) close(server);
}

// Passes bytes both ways between each accepted connection and its own
// connection to the real server; the first connection is turned away.
[[noreturn]] void relay(int listener, const std::string& targetPath, int countFd, Refusal refusal) {
    // SIGPIPE is ignored as a second guard beside MSG_NOSIGNAL.
    signal(SIGPIPE, SIG_IGN);
    struct Pair {
        int client, server;
    };
    std::vector<Pair> pairs;
    int accepted = 0;
    for (;;) {
        // The layout is fds[0] for the listener, then fds[1+2i] for pair i's client and fds[2+2i]
        // for its server. The loop below relies on that layout.
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        for (const Pair& p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        // A failed poll, such as one interrupted by a signal, is simply retried.
        if (poll(fds.data(), fds.size(), -1) < 0) continue;
        // The pairs polled; a connection accepted now waits for the next poll.
        const std::size_t polled = pairs.size();
        if (fds[0].revents & POLLIN) {
            const int c = accept(listener, nullptr, nullptr);
            if (c >= 0) {
                (void)!write(countFd, "c", 1);
                if (accepted++ == 0) {
                    if (refusal == Refusal::HangUpAfterGreeting) hangUpAfterGreeting(c, targetPath);
                    else close(c);
                } else if (const int s = connectTo(targetPath); s >= 0) {
                    pairs.push_back({c, s});
                } else {
                    close(c);
                }
            }
        }
        // Pairs accepted in this round have no poll results yet, so they go straight into `kept`.
        // The loop then visits only the pairs that were polled.
        std::vector<Pair> kept(pairs.begin() + static_cast<std::ptrdiff_t>(polled), pairs.end());
        for (std::size_t i = 0; i < polled; ++i) {
            bool open = true;
            for (int side = 0; side < 2 && open; ++side) {
                const pollfd& f = fds[1 + 2 * i + side];
                if (!(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const int from = side == 0 ? pairs[i].client : pairs[i].server;
                const int to = side == 0 ? pairs[i].server : pairs[i].client;
                char buffer[65536];
                const ssize_t n = read(from, buffer, sizeof buffer);
                // End-of-file or an error on either side closes both sockets of the pair. POLLHUP
                // and POLLERR are handled by letting read() report them this way.
                if (n <= 0) {
                    open = false;
                    break;
                }
                // The send is repeated until the whole read has gone through, so no bytes are
                // dropped when the peer takes them in parts.
                for (ssize_t sent = 0; sent < n && open;) {
                    const ssize_t m = send(to, buffer + sent, static_cast<std::size_t>(n - sent), MSG_NOSIGNAL);
                    if (m <= 0) open = false;
                    else sent += m;
                }
            }
            if (open) {
                kept.push_back(pairs[i]);
            } else {
                close(pairs[i].client);
                close(pairs[i].server);
            }
        }
        pairs.swap(kept);
    }
}

}  // namespace

bool RefusingDisplay::start(int targetNumber, std::string& error) {
    // A display number nobody holds: its lock file made by us, as an X server
    // makes it, so that no server started meanwhile takes the number.
    for (int n = 200 + static_cast<int>(getpid() % 500); n < 1000 && number_ < 0; ++n) {
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
        if (fd < 0) continue;
        char text[16];
        // The process id is written right-aligned in ten characters with a newline, in the form X
        // servers use for their lock files.
        std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
        (void)!write(fd, text, std::strlen(text));
        close(fd);
        number_ = n;
        lockPath_ = lock;
    }
    if (number_ < 0) {
        error = "no free display number";
        return false;
    }
    socketPath_ = "/tmp/.X11-unix/X" + std::to_string(number_);
    // A socket left over from an earlier holder of this number is removed so that bind can
    // succeed.
    unlink(socketPath_.c_str());
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un a = socketAddress(socketPath_);
    if (listener < 0 || bind(listener, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || listen(listener, 8) != 0) {
        error = "cannot listen on " + socketPath_ + ": " + std::strerror(errno);
        if (listener >= 0) close(listener);
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        close(listener);
        error = "no pipe";
        return false;
    }
    const std::string target = "/tmp/.X11-unix/X" + std::to_string(targetNumber);
    pid_ = fork();
    // The child runs the relay and never returns.
    if (pid_ == 0) {
        endWithParent();
        close(fds[0]);
        relay(listener, target, fds[1], refusal_);
    }
    close(fds[1]);
    // Only the relay child needs the listener, so the parent closes its copy. The parent keeps the
    // pipe's read end to count connections.
    close(listener);
    countPipe_ = fds[0];
    // Non-blocking, so connections() returns at once when no new bytes are waiting.
    fcntl(countPipe_, F_SETFL, O_NONBLOCK);
    return pid_ > 0;
}

int RefusingDisplay::connections() {
    char buffer[64];
    // Each byte in the pipe is one accepted connection. The running total lives in counted_
    // because every byte read is removed from the pipe.
    for (ssize_t n; countPipe_ >= 0 && (n = read(countPipe_, buffer, sizeof buffer)) > 0;) counted_ += static_cast<int>(n);
    return counted_;
}

RefusingDisplay::~RefusingDisplay() {
    // The relay is ended first. The socket and lock files are removed afterwards so the display
    // number can be used again.
    kill();
    if (countPipe_ >= 0) close(countPipe_);
    if (!socketPath_.empty()) unlink(socketPath_.c_str());
    if (!lockPath_.empty()) unlink(lockPath_.c_str());
}

}  // namespace xsession
