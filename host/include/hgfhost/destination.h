// What an output's name holds, and so how an output under it is written.
// The command, the renderer's writers and the Python package all ask here.
//
// A new name or a regular file is a File: written to a temporary in its
// folder and renamed over it once complete.  A character device or a FIFO
// (/dev/null, a pipe) is a Stream: written straight into, as cp does, never
// replaced.  A name that leads to one of this process's own open
// descriptors (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, or a
// link to one of them) is a Descriptor: a stream the caller opened, written
// through that descriptor wherever it leads (at its offset, or at the end
// when it was opened for appending), never truncated, reopened or renamed
// over.  A symbolic link is kept: the file it leads to is written, in that
// file's folder (made when the link dangles).  Anything else is Refused.
#pragma once

#include <string>

namespace hgfhost {

struct OutputDestination {
    enum class Kind {
        File,        // a temporary renamed over `file` (nothing there yet, or a regular file)
        Stream,      // written straight into: a character device or a FIFO
        Descriptor,  // written through `descriptor`, one of the process's own
        Refused,     // a folder, a socket, a block device, a loop of links...
    };
    Kind kind = Kind::File;
    std::string file;      // File: the name the finished file takes (a link's target)
    std::string link;      // the link the name is, when it is one
    bool created = false;  // File through a dangling link: the target is made
    // The descriptor the name leads to (Descriptor, or Refused when it is
    // not open for writing), else -1.
    int descriptor = -1;
    std::string refusal;  // Refused: "PATH: why; not written"
};
OutputDestination outputDestination(const std::string &path);

}  // namespace hgfhost
