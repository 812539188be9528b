#include <cstdio>

#include "commands.h"
#include "hgfhost/error.h"
#include "hgfhost/session.h"
#include "hgfhost/stream.h"

namespace hgfcli {

int identify(const hgfhost::FilterLibrary &library, const std::vector<std::string> &files) {
    int status = kExitOk;
    hgfhost::EventSink quiet;
    for (const std::string &file : files) {
        std::unique_ptr<hgfhost::FileStream> stream;
        try {
            stream = hgfhost::FileStream::open(file);
        } catch (const hgfhost::HostError &error) {
            complain(std::string("cannot open ") + error.what());
            status = kExitFailed;
            continue;
        }
        hgfhost::Session session(library, std::move(stream), quiet);
        hgfhost::OpenResult result = session.open();
        if (!session.stream().lastError().empty()) {
            complain(session.stream().lastError());
            status = kExitFailed;
            continue;
        }
        if (result.recognised()) {
            std::printf("%s: %s\n", file.c_str(), result.formatName().c_str());
        } else {
            std::printf("%s: not a chart file the filter reads\n", file.c_str());
            status = kExitFailed;
        }
    }
    std::fflush(stdout);
    return status;
}

}  // namespace hgfcli
