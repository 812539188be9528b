// hgfilter: identify chart files, dump what the filter makes of them, convert
// them to pictures and documents, and print their text.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "commands.h"
#include "hgfhost/error.h"
#include "hgfhost/names.h"
#include "hgfrender/output.h"
#include "options.h"

namespace {

// SIGINT, SIGTERM, SIGHUP: remove the temporaries of unfinished outputs,
// then end as the signal would have.
extern "C" void onTerminatingSignal(int number) {
    hgfrender::removeTemporaries();
    ::signal(number, SIG_DFL);
    ::raise(number);
}

void removeTemporariesOnSignals() {
    struct sigaction action {};
    action.sa_handler = &onTerminatingSignal;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        // A signal the caller set to be ignored stays ignored.
        if (::sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        ::sigaction(number, &action, nullptr);
    }
}

}  // namespace

namespace hgfcli {

namespace {
int gStandardOutputError = 0;  // the first failed flush's errno
}

void stopIfReaderGone(int error) {
    if (error != EPIPE) return;
    hgfrender::removeTemporaries();
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ::pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
    ::raise(SIGPIPE);
    std::_Exit(128 + SIGPIPE);
}

// True when standard output is a pipe whose reader has closed it.
bool readerGone() {
    struct pollfd out {STDOUT_FILENO, 0, 0};
    return ::poll(&out, 1, 0) == 1 && (out.revents & POLLERR) != 0;
}

void flushStandardOutput() {
    errno = 0;
    if (std::fflush(stdout) != 0 && gStandardOutputError == 0) gStandardOutputError = errno != 0 ? errno : EIO;
    // The errno of a write that stdio made on its own is gone by now.
    if (gStandardOutputError == EPIPE || (std::ferror(stdout) != 0 && readerGone())) stopIfReaderGone(EPIPE);
}

// Every byte meant for standard output must have reached it: a failed write
// (a full disk, /dev/full, a closed pipe) is an error, never a success.
int checkStandardOutput(int status) {
    flushStandardOutput();
    bool failed = gStandardOutputError != 0 || std::ferror(stdout) != 0;
    errno = 0;
    if (std::fclose(stdout) != 0 && gStandardOutputError == 0) gStandardOutputError = errno != 0 ? errno : EIO;
    stopIfReaderGone(gStandardOutputError);
    if (!failed && gStandardOutputError == 0) return status;
    complain(std::string("error: cannot write to standard output: ") +
             (gStandardOutputError != 0 ? std::strerror(gStandardOutputError) : "write error"));
    return status == kExitOk || status == kExitDamaged ? kExitFailed : status;
}

std::optional<hgfrender::Charset> charsetNamed(const std::string &name) {
    try {
        return hgfrender::Charset(name);
    } catch (const std::invalid_argument &e) {
        complain(e.what());
        return std::nullopt;
    }
}

void complain(const std::string &message) {
    flushStandardOutput();
    // Names from the command line, from folders and from files reach the
    // message as they are: the terminal gets them in printable form.
    std::fprintf(stderr, "hgfilter: %s\n", hgfhost::printableText(message).c_str());
}

}  // namespace hgfcli

int main(int argc, char **argv) {
    // A write to a closed pipe fails with EPIPE instead of killing the
    // process: standard output's then ends the run as SIGPIPE would
    // (stopIfReaderGone), a FIFO named as an output is an error to report.
    ::signal(SIGPIPE, SIG_IGN);
    hgfcli::CommandLine line = hgfcli::parseCommandLine(argc, argv);
    if (line.version) {
        std::printf("hgfilter %s\n", HGF_VERSION);
        try {
            hgfhost::FilterLibrary library = hgfhost::FilterLibrary::load(line.filterPath);
            std::printf("filter %s, built %s %s\n", hgfhost::printableText(library.path()).c_str(),
                        library.buildDate().c_str(), library.buildTime().c_str());
        } catch (const hgfhost::HostError &error) {
            std::printf("filter not loaded: %s\n", hgfhost::printableText(error.what()).c_str());
        }
        return hgfcli::checkStandardOutput(hgfcli::kExitOk);
    }
    if (line.exitNow) return hgfcli::checkStandardOutput(*line.exitNow);

    std::optional<hgfhost::FilterLibrary> library;
    try {
        library.emplace(hgfhost::FilterLibrary::load(line.filterPath));
    } catch (const hgfhost::HostError &error) {
        hgfcli::complain(error.what());
        return hgfcli::kExitNoFilter;
    }

    removeTemporariesOnSignals();
    int status = hgfcli::kExitFailed;
    try {
        if (line.command == "identify") status = hgfcli::identify(*library, line.identify);
        else if (line.command == "convert") status = hgfcli::convert(*library, line.convert);
        else if (line.command == "text") status = hgfcli::text(*library, line.text);
        else if (line.command == "thumbnail") status = hgfcli::thumbnail(*library, line.thumbnail);
        else status = hgfcli::dump(*library, line.dump);
    } catch (const std::exception &error) {
        hgfcli::complain(std::string("error: ") + error.what());
        status = hgfcli::kExitFailed;
    }
    return hgfcli::checkStandardOutput(status);
}
