// JSON text of dgnconv: bytes of a string that are not UTF-8 (a file's name on a system that
// allows any bytes) are escaped as \udcXX and every other character kept.
#include <gtest/gtest.h>

#include <string>

#include "tools/dgnconv/design/report.h"

namespace {

using dgnconv::Json;
using dgnconv::jsonLine;
using dgnconv::jsonString;

TEST(JsonNames, BytesThatAreNotUtf8AreEscapedAndTheRestKept)
{
    struct Case {
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        {"plan.dgn", "\"plan.dgn\""},
        {"caf\xc3\xa9.dgn", "\"caf\xc3\xa9.dgn\""},                // UTF-8 stays as it is
        {"caf\xe9.dgn", "\"caf\\udce9.dgn\""},                     // Latin-1 e acute
        {"\xff\xfe", "\"\\udcff\\udcfe\""},
        {"\xc3", "\"\\udcc3\""},                                   // a sequence cut short
        {"\xc0\xaf", "\"\\udcc0\\udcaf\""},                         // an overlong '/'
        {"\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""},              // a surrogate in UTF-8
        {"\xf4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},   // past U+10FFFF
        {"\xf0\x9f\x93\x90", "\"\xf0\x9f\x93\x90\""},              // a four-byte character
        {"a\"b\\c\n\x01", "\"a\\\"b\\\\c\\n\\u0001\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jsonString(c.text), c.json) << c.text;
        // Whole lines parse (lone surrogates are JSON) and give the bytes back.
        const std::string line = jsonLine(Json{{"input", c.text}, {"n", 1.5}});
        EXPECT_EQ(line, "{\"input\":" + c.json + ",\"n\":1.5}\n");
    }
}

}  // namespace
