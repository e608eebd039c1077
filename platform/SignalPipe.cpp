#include "platform/SignalPipe.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t gReceived = 0;
int gPipe[2] = {-1, -1};

// Async-signal-safe: a flag, a write, or _exit.
void OnSignal(int signal)
{
    if (gReceived != 0)
        _exit(128 + signal);
    gReceived = signal;
    if (gPipe[1] >= 0) {
        const int saved = errno;
        const char byte = static_cast<char>(signal);
        [[maybe_unused]] const ssize_t written = write(gPipe[1], &byte, 1);
        errno = saved;
    }
}

bool MakePipe()
{
    if (pipe(gPipe) != 0) {
        gPipe[0] = gPipe[1] = -1;
        return false;
    }
    for (int end : gPipe) {
        fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
        fcntl(end, F_SETFD, FD_CLOEXEC);
    }
    return true;
}

}  // namespace

int SignalPipe_Install()
{
    static const bool installed = [] {
        MakePipe();
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int signal : kSignals)
            sigaction(signal, &action, nullptr);
        return true;
    }();
    (void)installed;
    return gPipe[0];
}

int SignalPipe_Received()
{
    return gReceived;
}

void SignalPipe_Drain()
{
    char bytes[16];
    while (gPipe[0] >= 0 && read(gPipe[0], bytes, sizeof bytes) > 0) {
    }
}
