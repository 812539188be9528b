// hgf-bench-corpus KIND MEGABYTES FOLDER
//
// Writes one synthetic corpus of the benchmarks (points3, records3,
// records3-nopal, pictures2, presentation) of about MEGABYTES MB into FOLDER and prints the
// path of the file to open.  scripts/bench uses it to time the hgfilter
// command beside cat on the same bytes.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/corpus.h"

namespace {

bool Save(const std::filesystem::path &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: hgf-bench-corpus KIND MEGABYTES FOLDER\n"
                             "  KIND: points3, records3, records3-nopal, pictures2, presentation\n");
        return 2;
    }
    const std::string kind = argv[1];
    const long megabytes = std::strtol(argv[2], nullptr, 10);
    if (megabytes <= 0 || megabytes > 1024) {
        std::fprintf(stderr, "hgf-bench-corpus: MEGABYTES must be 1 to 1024\n");
        return 2;
    }
    hgfbench::Corpus corpus;
    if (kind == "points3") corpus = hgfbench::Corpus::kPoints3;
    else if (kind == "records3") corpus = hgfbench::Corpus::kRecords3;
    else if (kind == "records3-nopal") corpus = hgfbench::Corpus::kRecords3NoPalette;
    else if (kind == "pictures2") corpus = hgfbench::Corpus::kPictures2;
    else if (kind == "presentation") corpus = hgfbench::Corpus::kPresentation;
    else {
        std::fprintf(stderr, "hgf-bench-corpus: unknown kind %s\n", kind.c_str());
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[3];
        std::filesystem::create_directories(folder);
        const hgfbench::CorpusFiles files =
            hgfbench::MakeCorpus(corpus, static_cast<size_t>(megabytes) << 20);
        bool ok = Save(folder / files.rootName, files.root);
        for (const hgfbench::NamedFile &f : files.siblings) ok = ok && Save(folder / f.name, f.bytes);
        if (!ok) {
            std::fprintf(stderr, "hgf-bench-corpus: cannot write into %s\n", argv[3]);
            return 1;
        }
        std::printf("%s\n", (folder / files.rootName).c_str());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "hgf-bench-corpus: %s\n", e.what());
        return 1;
    }
    return 0;
}
