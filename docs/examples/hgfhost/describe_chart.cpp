// A host of the hgfilter stream filter on the reference host library
// hgfhost: it reads one chart file through a Session and prints every
// routine call the filter makes as a line of words, sections numbered.
// Files the chart names are found beside it (names matched without regard
// to case), and never outside its folder.
#include <cstdio>
#include <exception>

#include "hgfhost/describe.h"
#include "hgfhost/filter_library.h"
#include "hgfhost/session.h"
#include "hgfhost/stream.h"

namespace {

// An EventSink sees each routine call as one virtual call.
class Printer : public hgfhost::EventSink {
public:
    void onSectionStart(int32_t) override { std::printf("section %u\n", ++sections); }
    void onSectionName(std::string_view name) override {
        std::printf("  name \"%.*s\"\n", static_cast<int>(name.size()), name.data());
    }
    void onSectionHeader(const SectionHeader &header) override {
        std::printf("  %s\n", hgfhost::describeSectionHeader(header).c_str());
    }
    void onObjectItem(int32_t id, uint16_t size, const uint8_t *payload) override {
        std::printf("  %s\n", hgfhost::describeItemText(id, size, payload).c_str());
    }
    void onAttributeItem(int32_t id, uint16_t size, const uint8_t *payload) override {
        std::printf("  %s\n", hgfhost::describeItemText(id, size, payload).c_str());
    }
    void onSiblingRequest(const hgfhost::SiblingEvent &event) override {
        std::printf("  opens \"%s\": %s\n", event.name.c_str(), hgfhost::outcomeName(event.outcome));
    }
    unsigned sections = 0;
};

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CHART\n", argv[0]);
        return 2;
    }
    try {
        hgfhost::FilterLibrary filter = hgfhost::FilterLibrary::load(HGF_FILTER);
        Printer printer;
        hgfhost::Session session(filter, hgfhost::FileStream::open(argv[1]), printer);
        // open, then sections and reads until break 2; breaks 2 and 3 are
        // answered non-zero, so each chart is its own section.
        hgfhost::ReadReport report = session.readAll();
        if (!report.open.recognised()) {
            std::fprintf(stderr, "%s: not a chart file the filter reads\n", argv[1]);
            return 1;
        }
        std::printf("%s: %s, %u sections\n", argv[1], report.open.formatName().c_str(),
                    report.sections);
        return report.complete() ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
