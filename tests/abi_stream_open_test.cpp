// VwStreamOpen through the dlopen path: the three signatures, the names it
// reports, and where it leaves the stream.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "hgfhost/events.h"
#include "hgfhost/session.h"
#include "hgfhost/stream.h"
#include "support/test_support.h"

namespace {

using hgftest::Bytes;

// The result is 0 for a recognised signature and -2 for a refused one. A null name means that
// formatName must be left untouched.
struct SignatureCase {
    const char *description;
    Bytes bytes;
    int16_t result;
    const char *name;  // null when not recognised
};

// Builds a 16-byte file: the four signature characters, zeros, and the chosen byte at index 11.
// The signature must have at least four characters, since exactly four are copied.
Bytes withByte11(const char *signature, uint8_t b11) {
    Bytes b(signature, signature + 4);
    b.resize(16, 0);
    b[11] = b11;
    return b;
}

class Signatures : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(Signatures, AreRecognisedExactly) {
    const SignatureCase &c = GetParam();
    hgfhost::EventSink sink;
    hgfhost::Session session(hgftest::filter(),
                             std::make_unique<hgfhost::MemoryStream>(c.bytes), sink);
    hgfhost::OpenResult r;
    // The fill has no terminator, so any write to the name shows. The section type is cleared for
    // the same reason.
    std::memset(r.info.formatName, 'x', sizeof r.info.formatName);
    r.info.sectionType = 0;
    // The raw call, so that the test sees what is written into a filled
    // StreamOpenInfo.
    r.code = session.vw().streamOpen(session.handle(), 0, nullptr, &r.info, session.proc());
    EXPECT_EQ(r.code, c.result) << c.description;
    // The section type and open code are expected even when the signature is refused; only the
    // name depends on recognition.
    EXPECT_EQ(r.info.sectionType, HGF_SECTION_TYPE) << c.description;
    EXPECT_EQ(r.info.openCode, HGF_OPEN_CODE) << c.description;
    if (c.name != nullptr) {
        EXPECT_STREQ(r.info.formatName, c.name) << c.description;
        EXPECT_EQ(r.formatName(), c.name) << c.description;
    } else {
        for (char ch : r.info.formatName) EXPECT_EQ(ch, 'x') << c.description << ": name written";
    }
}

// Byte 11 changes neither the result nor the name, so 46, 47 and 48 all report the same format.
// Matching is case-sensitive, and four bytes are enough for a presentation, while three are
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, Signatures,
    ::testing::Values(
        SignatureCase{"HGB3, byte 11 = 47", withByte11("HGB3", 47), 0, HGF_NAME_CHART3},
        SignatureCase{"HGB3, byte 11 = 46", withByte11("HGB3", 46), 0, HGF_NAME_CHART3},
        SignatureCase{"HGB3, byte 11 = 48", withByte11("HGB3", 48), 0, HGF_NAME_CHART3},
        SignatureCase{"Falc", withByte11("Falc", 47), 0, HGF_NAME_CHART2},
        SignatureCase{"HGB1", withByte11("HGB1", 0), 0, HGF_NAME_PRESENTATION},
        SignatureCase{"4-byte HGB1", Bytes{'H', 'G', 'B', '1'}, 0, HGF_NAME_PRESENTATION},
        SignatureCase{"lower-case hgb3", withByte11("hgb3", 0), -2, nullptr},
        SignatureCase{"HGB2", withByte11("HGB2", 0), -2, nullptr},
        SignatureCase{"HGB and a zero", Bytes{'H', 'G', 'B', 0, 0, 0, 0, 0}, -2, nullptr},
        SignatureCase{"FALC", withByte11("FALC", 0), -2, nullptr},
        SignatureCase{"3-byte HGB", Bytes{'H', 'G', 'B'}, -2, nullptr},
        SignatureCase{"empty", Bytes{}, -2, nullptr}));

TEST(StreamOpen, LeavesTheStreamAtOffsetTwelve) {
    hgfhost::EventSink sink;
    Bytes bytes = withByte11("HGB3", 0);
    // The file goes on well past byte 12, so the saved offset shows where the open stopped and not
    // merely where the data ended.
    bytes.resize(64, 0x33);
    hgfhost::Session session(hgftest::filter(), std::make_unique<hgfhost::MemoryStream>(bytes),
                             sink);
    ASSERT_TRUE(session.open().recognised());
    EXPECT_EQ(session.savePosition().data.streamOffset, 12u);
}

// Byte 11 == 47 makes a file of several charts: a chart end record then
// ends a section (break 3) when another chart start record follows; in a
// single-chart file the chart end record is ignored.
Bytes twoCharts(uint8_t byte11) {
    return hgftest::ChartBytes::start("HGB3", byte11)
        .record(516, hgftest::words({0, 0, 100, 100}))
        .record(517)
        .record(516, hgftest::words({0, 0, 200, 200}))
        .record(517)
        .record(1)
        .bytes;
}

TEST(StreamOpen, ByteElevenFortySevenMakesAFileOfSeveralCharts) {
    struct Case {
        uint8_t byte11;
        size_t sections;
    };
    // With 47, the first 517 is followed by another 516 and closes a section, while the second is
    // followed by the end record and opens nothing more, giving two sections. With 46 or 48 both
    // 517 records are passed over and one section covers everything.
    for (Case c : {Case{47, 2}, Case{46, 1}, Case{48, 1}}) {
        hgfhost::RecordingSink sink;
        hgfhost::Session session(hgftest::filter(),
                                 std::make_unique<hgfhost::MemoryStream>(twoCharts(c.byte11)), sink);
        hgfhost::ReadReport report = session.readAll();
        // The cast makes the message show a number; a uint8_t would be streamed as a character.
        EXPECT_TRUE(report.complete()) << int(c.byte11);
        EXPECT_EQ(sink.only(hgfhost::EventKind::SectionStart).size(), c.sections)
            << "byte 11 = " << int(c.byte11);
    }
}

}  // namespace
