// quorvel extract: which packaged paths may be written below the target folder.
#include "tool/extract.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// Each row passes one record path through the check alone, without a package or a folder on disk.
// The separator in a record is the backslash, so the slash in "a/b" is part of one name, and that
// row ends in its own wording instead of the shared tail.
TEST(Extract, OnlyPathsThatStayBelowTheFolder)
{
    const std::string leaves = "; it would leave the target folder, nothing was written";
    struct Row {
        std::string record;  // code page 1252
        std::string rel;     // "" when refused with `why`
        std::string why;
    } rows[] = {
        {"a.txt", "a.txt", ""},
        {"bin\\tool.exe", "bin/tool.exe", ""},
        {"Caf\xE9\\x", "Caf\xC3\xA9/x", ""},  // converted to UTF-8
        {"..\\x", "", "the packaged path \"..\\x\" holds \"..\"" + leaves},
        {"a\\.\\x", "", "the packaged path \"a\\.\\x\" holds \".\"" + leaves},
        {"\\x", "", "the packaged path \"\\x\" is absolute or has an empty part" + leaves},
        {"a\\\\x", "", "the packaged path \"a\\\\x\" is absolute or has an empty part" + leaves},
        {"", "", "the packaged path \"\" is absolute or has an empty part" + leaves},
        {"C:\\x", "", "the packaged path \"C:\\x\" carries a drive" + leaves},
        {"a/b", "", "the packaged path \"a/b\" holds a name that cannot be a file name here; nothing was written"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.record);
        std::filesystem::path rel;
        std::string why;
        bool ok = safe_relative_path(r.record, 1252, &rel, &why);
        // An empty `rel` marks a refusal, so the return value is checked against it first. It then
        // decides which output is compared: the path on success, the message on refusal.
        EXPECT_EQ(ok, !r.rel.empty());
        if (ok)
            EXPECT_EQ(rel, std::filesystem::path(r.rel));
        else
            EXPECT_EQ(why, r.why);
    }
}

}  // namespace
}  // namespace quorvel
