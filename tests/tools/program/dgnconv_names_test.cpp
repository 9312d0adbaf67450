// File names that are not UTF-8 (any bytes but '/' and NUL, as the system allows) reach every
// JSON output whole, each byte that is no part of UTF-8 as the escape \udcXX, so that a script
// gets the file's name back (Python: os.fsencode(json.loads(line)["input"])).
#include <gtest/gtest.h>

#include <string>

#include "tests/builder/site_plan.h"
#include "tests/tools/run_program.h"
#include "tests/tools/temp_folder.h"

namespace {

// The string member `key` of a JSON line, as a lenient parser reads it (Python's json, a
// browser's JSON.parse) and Python's os.fsencode gives its bytes: each \udcXX the byte XX.
// (Strict parsers refuse a lone surrogate.)
std::string nameIn(const std::string& line, const std::string& key)
{
    const std::string start = "\"" + key + "\":\"";
    std::size_t at = line.find(start);
    if (at == std::string::npos)
        return "<no " + key + ">";
    std::string bytes;
    for (at += start.size(); at < line.size() && line[at] != '"'; ++at) {
        if (line[at] != '\\') {
            bytes.push_back(line[at]);
            continue;
        }
        const char escaped = line[++at];
        if (escaped == 'u') {
            const unsigned value = std::stoul(line.substr(at + 1, 4), nullptr, 16);
            at += 4;
            if (value >= 0xDC80 && value <= 0xDCFF)
                bytes.push_back(static_cast<char>(value - 0xDC00));
            else if (value < 0x80)
                bytes.push_back(static_cast<char>(value));
            else
                return "<an escape the test does not decode>";
        } else {
            bytes.push_back(escaped == 'n' ? '\n' : escaped);
        }
    }
    return bytes;
}

// The same name on the file's line, in --report and in --json, for a file that converts and
// one that fails.
TEST(JsonNames, ANameThatIsNotUtf8ComesBackWholeFromEveryJsonOutput)
{
    TempFolder folder;
    const std::string good = "plan-\xe9\xff.dgn", bad = "broken-\x80.dgn";
    folder.write(good, dgnbuild::sitePlan());
    folder.write(bad, dgnbuild::Bytes(8, 'x'));
    const std::string report = (folder / "report.jsonl").string();
    const ProgramRun info = dgnconv({"info", "--json", (folder / good).string(),
                                     (folder / bad).string(), "--report", report, "-q"});
    EXPECT_EQ(info.status, 1) << info.err;
    EXPECT_NE(info.err.find(bad), std::string::npos) << "the line names the file as it is";
    std::vector<std::string> seen;
    for (const std::string& line : linesOf(info.out))
        seen.push_back(nameIn(line, "file"));
    for (const std::string& line : linesOf(readWhole(report)))
        seen.push_back(nameIn(line, "input"));
    ASSERT_EQ(seen.size(), 4u) << info.out;
    EXPECT_EQ(seen[0], (folder / good).string());
    EXPECT_EQ(seen[1], (folder / bad).string());
    EXPECT_EQ(seen[2], (folder / good).string());
    EXPECT_EQ(seen[3], (folder / bad).string());
    EXPECT_NE(info.out.find("plan-\\udce9\\udcff.dgn"), std::string::npos) << info.out;
}

}  // namespace
