/*
 * Carries a signal from its handler to the Qt event loop as one byte through a socket pair, where
 * a notifier runs the callback.
 */
#include "TerminationSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace glimmer::wizard {

namespace {

int g_signalSocket[2] = {-1, -1};

extern "C" void ForwardSignal(int signalNumber) {
    // Only async-signal-safe calls here: the GUI thread picks it up.
    char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] ssize_t written = ::write(g_signalSocket[0], &byte, 1);
    // Resets this signal only: a second SIGINT ends the program, while a first SIGTERM after it is
    // still forwarded.
    std::signal(signalNumber, SIG_DFL);
}

}  // namespace

void CloseOnTerminationSignals(QObject* owner, std::function<void()> onSignal) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalSocket) != 0) return;
    auto* notifier = new QSocketNotifier(g_signalSocket[1], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [onSignal = std::move(onSignal)] {
        char byte = 0;
        [[maybe_unused]] ssize_t got = ::read(g_signalSocket[1], &byte, 1);
        onSignal();
    });
    // Comes last because the handler writes to the socket pair; if creating that fails, the
    // signals keep their previous actions.
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) std::signal(signalNumber, ForwardSignal);
}

}  // namespace glimmer::wizard
