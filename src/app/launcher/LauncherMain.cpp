// The `quorvel` command. Most starts after the first find the app running and
// only hand it a link (a desktop shortcut's capture link): loading Qt and the
// dozens of libraries the app needs costs far more than that hand-over, and a
// process pays for loading them before `main` even if it never builds a Qt
// object. So this program loads only the C and C++ runtime, hands plain links
// to the running app itself, and starts the app (`quorvel-app`, beside it) for
// everything else: the first start, options, files, self-tests.
#include "app/launcher/LaunchVeilWindow.h"
#include "platform/InstanceMessage.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

extern char **environ;

namespace {

// "scheme:…" with a scheme of the URI grammar (a letter, then letters,
// digits, "+", "-", "."): a link, as the app reads its arguments.
bool isLink(const char *arg)
{
    const char *colon = std::strchr(arg, ':');
    if (!colon || colon == arg)
        return false;
    for (const char *p = arg; p < colon; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!(letter || (p > arg && other)))
            return false;
    }
    // A file of that name in the working folder is opened as a file.
    struct stat st {};
    return ::stat(arg, &st) != 0;
}

// Whether the app would do nothing but hand these arguments over: links only
// (files need the working folder resolved, options need the app), and no
// QUORVEL_ variable (self-tests and test switches are the app's to judge).
bool onlyLinks(int argc, char **argv)
{
    for (char **e = environ; e && *e; ++e) {
        if (std::strncmp(*e, "QUORVEL_", 8) == 0)
            return false;
    }
    for (int i = 1; i < argc; ++i) {
        if (!isLink(argv[i]))
            return false;
    }
    return true;
}

// The region capture of a desktop shortcut or hot key command, as written:
// the app opens its selection overlay for it at once.
bool isRegionCapture(int argc, char **argv)
{
    if (argc != 2)
        return false;
    const std::string link(argv[1]);
    return link == "quorvel://capture" || link == "quorvel://capture?mode=region";
}

std::string appPath()
{
    std::string self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (n <= 0)
        return "quorvel-app";
    self.resize(size_t(n));
    return self.substr(0, self.rfind('/') + 1) + "quorvel-app";
}

} // namespace

int main(int argc, char **argv)
{
    if (onlyLinks(argc, argv)) {
        const std::vector<std::string> items(argv + 1, argv + argc);
        if (instancemessage::send(instancemessage::socketFolder() + "/quorvel", items))
            return 0;
        // No app running: loading it takes a while. The screen freezes now,
        // at the moment of the link, and the app takes the frozen picture over.
        if (isRegionCapture(argc, argv)) {
            if (const std::optional<std::string> veil = launchveil::showVeil())
                ::setenv("QUORVEL_LAUNCH_VEIL", veil->c_str(), 1);
        }
    }
    // The app keeps our argv[0], so the window system knows it by the same name.
    const std::string app = appPath();
    ::execv(app.c_str(), argv);
    const int error = errno;
    // The system's reason in the user's language, where it has one.
    std::setlocale(LC_ALL, "");
    std::fprintf(stderr, "quorvel：无法启动 %s：%s\n", app.c_str(), std::strerror(error));
    return 127;
}
