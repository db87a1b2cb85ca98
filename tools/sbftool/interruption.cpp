#include "interruption.h"

#include <csignal>
#include <initializer_list>

namespace sbftool {
namespace {

volatile std::sig_atomic_t caughtSignal = 0;

extern "C" void onInterruption(int signal)
{
    caughtSignal = signal;
}

} // namespace

void catchInterruptions()
{
    struct sigaction action {};
    action.sa_handler = &onInterruption;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

int interruption()
{
    return caughtSignal;
}

void endIfInterrupted()
{
    const int signal = caughtSignal;
    if (signal == 0)
        return;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void forgetInterruption()
{
    // A signal between here and the exit would otherwise be re-raised and
    // report a saved edit as stopped.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, SIG_IGN);
    caughtSignal = 0;
}

} // namespace sbftool
