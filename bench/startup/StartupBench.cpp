// Start to overlay on screen: how long from starting a program with a capture
// request until its selection overlay is on the X server's screen, for a cold
// start (nothing of it running) and for a second process that hands the
// request to a resident instance; then the resident instance's memory once it
// has gone idle. Our binary first, then the peers that are installed, in one
// run, so the ratios hold on a noisy machine. Prints figures; run it on a
// private X server of the wanted size:
//   bash bench/startup/run-startup-bench.sh
// Arguments: the path of our binary. STARTUP_RUNS sets the runs per figure,
// STARTUP_PEERS=0 leaves the peers out.
//
// The screen is watched on a connection of our own: the root is painted one
// flat grey first, so an overlay's veil over a frozen picture of it shows as
// a change on a row across the screen, and ours is whole once its hint line
// (text near the bottom edge) is drawn over the veil.
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t grey = 0x808080;

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class Screen {
public:
    Screen()
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c)) {
            std::fprintf(stderr, "no X server\n");
            std::exit(1);
        }
        xcb_screen_t *s = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_root = s->root;
        m_width = s->width_in_pixels;
        m_height = s->height_in_pixels;
    }
    ~Screen() { xcb_disconnect(m_c); }
    int width() const { return m_width; }
    int height() const { return m_height; }

    void paintRootGrey()
    {
        const uint32_t value = grey;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_BACK_PIXEL, &value);
        xcb_clear_area(m_c, 0, m_root, 0, 0, 0, 0);
        xcb_aux_sync();
    }

    // The pixels of a rectangle of the root, 0xRRGGBB each.
    std::vector<uint32_t> pixels(int x, int y, int w, int h)
    {
        std::vector<uint32_t> out;
        auto *reply = xcb_get_image_reply(
            m_c, xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(x), int16_t(y), uint16_t(w), uint16_t(h), ~0u),
            nullptr);
        if (!reply)
            return out;
        const auto *data = reinterpret_cast<const uint32_t *>(xcb_get_image_data(reply));
        const int count = xcb_get_image_data_length(reply) / 4;
        out.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            out.push_back(data[i] & 0xffffff);
        free(reply);
        return out;
    }

    // Something other than the grey root across the row a third down.
    bool veiled()
    {
        const std::vector<uint32_t> row = pixels(0, m_height / 3, m_width, 1);
        return !row.empty() && std::any_of(row.begin(), row.end(), [](uint32_t p) { return p != grey; });
    }
    bool clear()
    {
        const std::vector<uint32_t> row = pixels(0, m_height / 3, m_width, 1);
        return !row.empty() && std::all_of(row.begin(), row.end(), [](uint32_t p) { return p == grey; });
    }
    // Our hint line: text somewhere in the band just above the bottom edge.
    bool hintShown()
    {
        const std::vector<uint32_t> band = pixels(0, m_height - 41, m_width, 26);
        return !band.empty() && std::any_of(band.begin(), band.end(), [&](uint32_t p) { return p != band.front(); });
    }

    // Whether our launcher's window (a cold start's veil, drawn before the
    // app is loaded) is still up: the app's own overlay has not taken over.
    bool launcherVeilShown()
    {
        auto *tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_root), nullptr);
        if (!tree)
            return false;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        std::vector<xcb_get_property_cookie_t> asked;
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            asked.push_back(xcb_get_property(m_c, 0, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64));
        free(tree);
        static const std::string name = "quorvel-launch-veil";
        bool shown = false;
        for (const xcb_get_property_cookie_t cookie : asked) {
            auto *reply = xcb_get_property_reply(m_c, cookie, nullptr);
            if (!reply)
                continue;
            const auto *text = static_cast<const char *>(xcb_get_property_value(reply));
            shown = shown || std::string(text, size_t(xcb_get_property_value_length(reply))) == name;
            free(reply);
        }
        return shown;
    }

    void pressEscape()
    {
        constexpr uint8_t escape = 9; // evdev keycode of Esc on the X server's default map
        xcb_test_fake_input(m_c, XCB_KEY_PRESS, escape, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_c, XCB_KEY_RELEASE, escape, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_aux_sync();
    }
    void movePointer(int x, int y)
    {
        xcb_warp_pointer(m_c, XCB_NONE, m_root, 0, 0, 0, 0, int16_t(x), int16_t(y));
        xcb_aux_sync();
    }

private:
    void xcb_aux_sync() { free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = 0;
    int m_width = 0;
    int m_height = 0;
};

struct Program {
    std::string name;
    std::vector<std::string> resident; // starts the instance that stays
    std::vector<std::string> capture;  // asks for an area capture
    bool hasHint = false;              // ours: the hint line tells the whole overlay
    bool exitsAfterCancel = false;     // a cold start that ends once the capture is cancelled
};

pid_t spawn(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    // The programs' own chatter would drown the figures.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, args[0], &quiet, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    return failed ? -1 : pid;
}

bool waitUntil(int timeoutMs, const auto &condition)
{
    const auto start = Clock::now();
    while (msSince(start) < timeoutMs) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return false;
}

void stop(pid_t pid)
{
    if (pid <= 0)
        return;
    if (waitpid(pid, nullptr, WNOHANG) == pid)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        sleepMs(10);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

struct Timing {
    double veilMs = -1;  // the screen first changes
    double wholeMs = -1; // our hint line is drawn too (ours only)
    double ownMs = -1;   // the app's own overlay is up, taking input (ours only)
};

// Starts `argv` and times the overlay's arrival from the moment of the start.
Timing timeOverlay(Screen &screen, const Program &program, const std::vector<std::string> &argv, pid_t *started)
{
    Timing t;
    const auto start = Clock::now();
    *started = spawn(argv);
    if (*started < 0)
        return t;
    if (!waitUntil(8000, [&] { return screen.veiled(); }))
        return t;
    t.veilMs = msSince(start);
    if (program.hasHint && waitUntil(8000, [&] { return screen.hintShown(); }))
        t.wholeMs = msSince(start);
    // On a cold start the launcher draws the first picture; the app's
    // overlay replaces it once the app is loaded.
    if (program.hasHint && waitUntil(8000, [&] {
            // A look at the window tree asks the server a lot: not too often.
            sleepMs(1);
            return !screen.launcherVeilShown();
        }))
        t.ownMs = msSince(start);
    return t;
}

double median(std::vector<double> v)
{
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string figure(double ms)
{
    if (ms < 0)
        return "—";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", ms);
    return text;
}

void print(const Screen &screen, const Program &program, const char *what, const std::vector<Timing> &timings)
{
    std::vector<double> veil, whole, own;
    for (const Timing &t : timings) {
        veil.push_back(t.veilMs);
        whole.push_back(t.wholeMs);
        own.push_back(t.ownMs);
    }
    std::printf("start %dx%d: %s, %s: overlay veil on screen %s", screen.width(), screen.height(), program.name.c_str(),
                what, figure(median(veil)).c_str());
    if (program.hasHint)
        std::printf(", whole overlay on screen %s, the app's own overlay taking input %s", figure(median(whole)).c_str(),
                    figure(median(own)).c_str());
    std::printf(" (medians of %zu)\n", timings.size());
    std::fflush(stdout);
}

// Waits for the screen to show the bare grey root again.
void waitClear(Screen &screen)
{
    waitUntil(5000, [&] { return screen.clear(); });
    sleepMs(150);
}

// Starts the capture request `runs` times (and once more first, not
// counted: the program's files come into the page cache), cancelling each
// overlay with Esc. A process that is to end by itself once the overlay is
// cancelled (a second process, or a cold start that exits after its capture)
// is given the time to; whatever still runs is then stopped.
std::vector<Timing> timeStarts(Screen &screen, const Program &program, int runs, bool endsAfterCancel)
{
    std::vector<Timing> timings;
    for (int i = -1; i < runs; ++i) {
        pid_t pid = -1;
        const Timing t = timeOverlay(screen, program, program.capture, &pid);
        if (i >= 0)
            timings.push_back(t);
        screen.pressEscape();
        if (endsAfterCancel)
            waitUntil(3000, [&] { return waitpid(pid, nullptr, WNOHANG) == pid; });
        stop(pid);
        waitClear(screen);
    }
    return timings;
}

void coldStarts(Screen &screen, const Program &program, int runs)
{
    print(screen, program, "cold start with a capture request",
          timeStarts(screen, program, runs, program.exitsAfterCancel));
}

// The proportional set size of a process, in kB (-1 when unknown).
long pssKb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value = -1;
    while (in >> key) {
        if (key == "Pss:") {
            in >> value;
            return value;
        }
        in.ignore(1 << 16, '\n');
    }
    return -1;
}

void forwardedStarts(Screen &screen, const Program &program, int runs, int idleWaitMs)
{
    const pid_t resident = spawn(program.resident);
    // Past the launch and its deferred work (our prewarm runs 1.5 s after start).
    sleepMs(3000);
    waitClear(screen);
    print(screen, program, "second process handing a capture request to the resident one",
          timeStarts(screen, program, runs, true));
    if (idleWaitMs > 0) {
        // A fresh instance, idle: what a tray app costs while nobody uses it.
        stop(resident);
        const pid_t idle = spawn(program.resident);
        sleepMs(idleWaitMs);
        std::printf("start %dx%d: %s, resident and idle %.0f s after start: PSS %ld kB\n", screen.width(),
                    screen.height(), program.name.c_str(), idleWaitMs / 1000.0, pssKb(idle));
        std::fflush(stdout);
        stop(idle);
    } else {
        stop(resident);
    }
}

// Our app shows its quick-start window on a first start, over the row the
// benchmark watches; a user meets it once. Marked as seen in the private
// HOME of the test desktop, unless a configuration is there already.
void markQuickStartSeen()
{
    const char *configHome = getenv("XDG_CONFIG_HOME");
    const char *home = getenv("HOME");
    if ((!configHome || !*configHome) && (!home || !*home))
        return;
    const std::filesystem::path folder = configHome && *configHome
                                             ? std::filesystem::path(configHome) / "Quorvel"
                                             : std::filesystem::path(home) / ".config" / "Quorvel";
    const std::filesystem::path file = folder / "defaults.json";
    std::error_code error;
    if (std::filesystem::exists(file, error))
        return;
    std::filesystem::create_directories(folder, error);
    std::ofstream(file) << R"({"quorvel.quickstart.seen": true})";
}

// The test desktop's own QUORVEL_ variables (the screen size it was asked
// for) must not reach the programs: a user's desktop shortcut has none, and
// with one set our launcher leaves every link to the app proper, which
// loads Qt even to hand a link over.
void dropOurVariables()
{
    std::vector<std::string> names;
    for (char **e = environ; e && *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("QUORVEL_", 0) == 0)
            names.push_back(entry.substr(0, entry.find('=')));
    }
    for (const std::string &name : names)
        unsetenv(name.c_str());
}

bool installed(const char *command)
{
    const std::string check = std::string("command -v ") + command + " >/dev/null 2>&1";
    return std::system(check.c_str()) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <path of quorvel>\n", argv[0]);
        return 2;
    }
    const int runs = std::max(1, std::atoi(getenv("STARTUP_RUNS") ? getenv("STARTUP_RUNS") : "7"));
    // The idle release of our overlay comes 20 s after its prewarm.
    const int idleWaitMs = 25000;
    markQuickStartSeen();
    dropOurVariables();
    Screen screen;
    screen.paintRootGrey();
    // The pointer over the bare root, away from the tray and the hint line.
    screen.movePointer(screen.width() / 2, screen.height() / 2);

    std::vector<Program> programs;
    programs.push_back({"quorvel", {argv[1]}, {argv[1], "quorvel://capture"}, true, false});
    // STARTUP_PEERS=0: ours only.
    const bool peers = !getenv("STARTUP_PEERS") || std::string(getenv("STARTUP_PEERS")) != "0";
    if (peers && installed("flameshot"))
        programs.push_back({"flameshot", {"flameshot"}, {"flameshot", "gui"}, false, true});
    if (peers && installed("ksnip"))
        programs.push_back({"ksnip", {"ksnip"}, {"ksnip", "-r"}, false, false});
    for (const Program &program : programs) {
        if (program.hasHint) {
            // A returning user: the app has run before, and remembered what
            // its launcher draws over a cold start.
            const pid_t once = spawn(program.resident);
            sleepMs(3000);
            stop(once);
            waitClear(screen);
        }
        coldStarts(screen, program, runs);
        forwardedStarts(screen, program, runs, idleWaitMs);
    }
    return 0;
}
