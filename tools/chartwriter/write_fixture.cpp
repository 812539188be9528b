// hgf-write-fixture NAME PATH: writes one small chart that tests outside
// C++ (the Python package's) need and the bundled examples do not hold.
//
//   huge-text  a 3.x chart whose one line of text is far too large to lay
//              out: drawing it as PNG or PDF leaves the text out, with a
//              warning
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "hgfwriter/fixtures.h"

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hgf-write-fixture NAME PATH\n  NAME: huge-text\n");
        return 2;
    }
    const std::string name = argv[1];
    std::vector<uint8_t> bytes;
    if (name == "huge-text") {
        bytes = hgfw::HugeTextChart();
    } else {
        std::fprintf(stderr, "hgf-write-fixture: unknown fixture %s\n", argv[1]);
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "hgf-write-fixture: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
