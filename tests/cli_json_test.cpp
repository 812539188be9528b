// identify, dump and text write a path in JSON the same way: as UTF-8 when
// it is, and with its exact bytes beside it when it is not; jq reads every
// line they write.
#include <string>

#include <gtest/gtest.h>

#include "hgfwriter/writer.h"
#include "support/test_support.h"

namespace {

hgftest::Bytes chart() {
    hgfw::ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, 1000, 600});
    w.group({0, 0, 100, 100});
    hgfw::Text3 text;
    text.p1 = 100;
    text.p2 = 300;
    text.p3 = 900;
    text.p4 = 200;
    text.text = "Hi";
    w.text(text);
    w.endGroup();
    w.endRecord();
    return w.bytes();
}

TEST(Json, PathsAgreeAcrossCommandsAndJqReadsEveryLine) {
    if (hgftest::run({"/bin/sh", "-c", "command -v jq"}).status != 0) GTEST_SKIP() << "no jq";
    struct Case {
        const char *folder;
        const char *expected;  // what jq makes of the path and its bytes
    };
    const Case cases[] = {
        {"Pr\xC3\xA4sentationen", "\"Pr\xC3\xA4sentationen/c.ch3\" null"},
        {"Pr\xE4s", "\"Pr\xEF\xBF\xBDs/c.ch3\" \"5072e4732f632e636833\""},
        {"a\"b\\c", "\"a\\\"b\\\\c/c.ch3\" null"},
    };
    hgftest::TempDir dir;
    for (const Case &c : cases) {
        std::string relative = std::string(c.folder) + "/c.ch3";
        dir.write(relative, chart());
        // Each command's JSON through jq; the path (identify: path, dump
        // and text: file) and its bytes, one line per JSON line that has one.
        const std::string pick =
            " | jq -c '[.path // .file, .pathBytes // .fileBytes] | select(.[0] != null)'"
            " | sed 's/^\\[//; s/\\]$//; s/,/ /'";
        for (const char *command : {"identify --json \"$2\"", "dump --json --quiet \"$2\"",
                                    "text --json \"$2\""}) {
            std::string script = "cd \"$3\" && set -o pipefail && \"$0\" --filter \"$1\" " +
                                 std::string(command) + pick;
            hgftest::RunResult r = hgftest::run({"/bin/bash", "-c", script, hgftest::cliPath(),
                                                 hgftest::filterPath(), relative, dir.path()});
            EXPECT_EQ(r.status, 0) << command << ": " << r.err;
            // text writes a line per string, one here, and its verdict.
            const bool text = std::string(command).rfind("text", 0) == 0;
            EXPECT_EQ(r.out, std::string(c.expected) + "\n" + (text ? std::string(c.expected) + "\n" : ""))
                << command;
        }
    }
}

}  // namespace
