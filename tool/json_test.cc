/*
 * Holds print_json to its exact output, captured in a string stream: first the layout of a whole
 * document, then the escaping of single strings. The comparisons include the closing line feed.
 */
#include "tool/json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

namespace quorvel {
namespace {

std::string printed(const ordered_json &doc)
{
    std::ostringstream out;
    print_json(doc, out);
    return out.str();
}

// "zeta" is set before "alpha", so output sorted by key would fail.
TEST(Json, KeepsTheOrderOfTheKeysAndIndentsByTwo)
{
    ordered_json doc;
    // The largest 64-bit value must print in full as an unsigned integer, neither negative nor
    // rounded as a double would be.
    doc["zeta"] = {{"size", std::uint64_t(0xFFFFFFFFFFFFFFFFu)}, {"offset", -12}};
    doc["alpha"] = ordered_json::array({"a", nullptr, true});
    doc["empty_list"] = ordered_json::array();
    doc["empty_object"] = ordered_json::object();
    EXPECT_EQ(printed(doc), "{\n"
                            "  \"zeta\": {\n"
                            "    \"size\": 18446744073709551615,\n"
                            "    \"offset\": -12\n"
                            "  },\n"
                            "  \"alpha\": [\n"
                            "    \"a\",\n"
                            "    null,\n"
                            "    true\n"
                            "  ],\n"
                            "  \"empty_list\": [],\n"
                            "  \"empty_object\": {}\n"
                            "}\n");
}

TEST(Json, WritesTextsAsReadableUtf8)
{
    // Control characters below 0x20 are escaped, while 0x7F passes through unchanged.
    struct Case {
        const char *text, *json;
    } cases[] = {
        {"C:\\Program Files\\\"Q\"", "\"C:\\\\Program Files\\\\\\\"Q\\\"\""},
        {"a\tb\r\nc", "\"a\\tb\\r\\nc\""},
        {"\x01\x1f\x7f", "\"\\u0001\\u001f\x7f\""},
        {"Caf\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5", "\"Caf\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5\""},  // stays UTF-8
        {"a\xE9z", "\"a\xEF\xBF\xBDz\""},             // not UTF-8: the byte becomes U+FFFD
        {"cut \xE2\x82", "\"cut \xEF\xBF\xBD\""},     // a sequence cut short
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // A bare string is a complete document, so `json` holds its quotes and only the line feed
        // is added.
        EXPECT_EQ(printed(ordered_json(c.text)), std::string(c.json) + "\n");
    }
}

}  // namespace
}  // namespace quorvel
