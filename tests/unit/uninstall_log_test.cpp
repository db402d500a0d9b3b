// The log as setup writes it and as the uninstaller reads it back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/uninstall_log.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Takes a std::string rather than a C string so that embedded zeros survive. The caller must build
// it with an explicit length, or the literal is cut at its first NUL.
Bytes bytes(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

TEST(UninstallLog, WritesTheRegistryRecordsByteForByte)
{
    Bytes buffer(256, 0xEE);
    LogWriter w;
    log_writer_init(&w, buffer.data(), (unsigned)buffer.size());
    // The root key goes out lowest byte first, so 0x80000002 becomes 02 00 00 80 after the
    // disposition byte 'O' (0x4F).
    ASSERT_TRUE(log_begin_registry(&w, LOG_KEY_OPENED, 0x80000002u, "K"));
    // The name brings its own NUL and log_end_registry adds the separator, hence 'V', 0, 0 in the
    // expected bytes.
    ASSERT_TRUE(log_append_value_name(&w, "V"));
    ASSERT_TRUE(log_end_registry(&w));
    ASSERT_TRUE(log_begin_registry(&w, LOG_KEY_CREATED, 0x80000001u, "K"));
    // The marker is a bare 0x01 without a NUL of its own, so just the separator follows it.
    ASSERT_TRUE(log_append_default_marker(&w));
    ASSERT_TRUE(log_end_registry(&w));
    // With no value step between begin and end, the separator comes straight after the subkey's
    // NUL.
    ASSERT_TRUE(log_begin_registry(&w, LOG_KEY_OPENED, 0x80000002u, "K"));
    ASSERT_TRUE(log_end_registry(&w));
    ASSERT_TRUE(log_finish(&w));
    Bytes expected = { 0x4F, 0x02, 0x00, 0x00, 0x80, 'K', 0, 'V', 0, 0, //
                       0x43, 0x01, 0x00, 0x00, 0x80, 'K', 0, 0x01, 0, //
                       0x4F, 0x02, 0x00, 0x00, 0x80, 'K', 0, 0, //
                       0 };
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + w.cursor), expected);
}

TEST(UninstallLog, RoundTripOfAWholeLog)
{
    Bytes buffer(1024);
    LogWriter w;
    log_writer_init(&w, buffer.data(), (unsigned)buffer.size());
    // The log has no tags for its parts, so the order of calls gives each string its meaning:
    // product, install directory, files up to the first close, group, links up to the second
    // close, then registry records.
    log_append_string(&w, "Demo");
    log_append_string(&w, "C:\\Program Files\\Demo");
    log_append_string(&w, "a.txt");
    log_append_string(&w, "Sub\\Docs\\Guide.HLP");
    log_close_list(&w);
    log_append_string(&w, "C:\\Start\\Demo");
    log_append_string(&w, "C:\\Desktop\\a.lnk");
    log_close_list(&w);
    log_begin_registry(&w, LOG_KEY_CREATED, 0x80000001u, "Software\\Demo");
    log_append_value_name(&w, "C:\\Program Files\\Demo");
    log_end_registry(&w);
    log_begin_registry(&w, LOG_KEY_OPENED, 0x80000000u, ".demo");
    log_append_default_marker(&w);
    log_end_registry(&w);
    log_begin_registry(&w, LOG_KEY_CREATED, 0x80000002u, "Software\\Demo\\Dword");
    log_end_registry(&w);
    log_finish(&w);

    LogView v;
    // The length passed is what was written, not the buffer's 1024 bytes, so the unused zeros
    // behind the log cannot stand in for a missing terminator.
    ASSERT_TRUE(log_parse(buffer.data(), w.cursor, &v));
    EXPECT_STREQ(v.product, "Demo");
    EXPECT_STREQ(v.install_dir, "C:\\Program Files\\Demo");
    std::vector<std::string> files, links;
    // An empty string ends the list, which is why a file path in the log can't be empty.
    for (char *e = v.files; *e; e = log_next_string(e))
        files.push_back(e);
    for (char *e = v.links; *e; e = log_next_string(e))
        links.push_back(e);
    EXPECT_EQ(files, (std::vector<std::string>{ "a.txt", "Sub\\Docs\\Guide.HLP" }));
    EXPECT_STREQ(v.group, "C:\\Start\\Demo");
    EXPECT_EQ(links, (std::vector<std::string>{ "C:\\Desktop\\a.lnk" }));

    unsigned char *cursor = v.registry;
    LogRegistryRecord r;
    ASSERT_TRUE(log_next_registry(&cursor, &r));
    EXPECT_EQ(r.disposition, LOG_KEY_CREATED);
    EXPECT_EQ(r.root, 0x80000001u);
    EXPECT_STREQ(r.subkey, "Software\\Demo");
    EXPECT_EQ(r.value_kind, LOG_VALUE_NAMED);
    EXPECT_STREQ(r.value_name, "C:\\Program Files\\Demo");
    ASSERT_TRUE(log_next_registry(&cursor, &r));
    EXPECT_EQ(r.disposition, LOG_KEY_OPENED);
    EXPECT_EQ(r.value_kind, LOG_VALUE_DEFAULT);
    ASSERT_TRUE(log_next_registry(&cursor, &r));
    EXPECT_STREQ(r.subkey, "Software\\Demo\\Dword");
    EXPECT_EQ(r.value_kind, LOG_VALUE_NONE);
    // The failing call leaves the cursor on the closing zero, which is the last byte written and
    // so lies at w.cursor - 1.
    EXPECT_FALSE(log_next_registry(&cursor, &r));
    EXPECT_EQ(cursor - buffer.data(), (long)w.cursor - 1);
}

TEST(UninstallLog, FilesOnlyEndsWithFourZeroBytes)
{
    Bytes buffer(64);
    LogWriter w;
    log_writer_init(&w, buffer.data(), (unsigned)buffer.size());
    log_append_string(&w, "P");
    log_append_string(&w, "C:\\P");
    log_append_string(&w, "f");
    log_close_list(&w);
    // The group slot is written even when there is no group. The four zeros after the NUL of "f"
    // are the end of the files, the empty group, the end of the links and the end of the registry.
    log_append_string(&w, "");
    log_close_list(&w);
    log_finish(&w);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + w.cursor), bytes(std::string("P\0C:\\P\0f\0\0\0\0\0", 13)));
}

// Nothing is ever written past the end of the buffer; what is written is the start of the
// whole log; and after the first refusal nothing more is written, not even an element that
// would still fit (it would leave a hole in the framing).
TEST(UninstallLog, NothingPastTheEndAndNothingAfterARefusal)
{
    // Every step runs whatever the earlier ones returned, so the results show whether a later,
    // smaller element gets in after a refusal. With capacity 15, "name" no longer fits after 13
    // bytes, but the one-byte separator would.
    auto write_all = [](LogWriter *w, std::vector<bool> *results) {
        results->push_back(log_append_string(w, "abc"));
        results->push_back(log_begin_registry(w, LOG_KEY_CREATED, 0x80000001u, "KEY"));
        results->push_back(log_append_value_name(w, "name"));
        results->push_back(log_end_registry(w));
        results->push_back(log_append_default_marker(w));
        results->push_back(log_finish(w));
    };
    Bytes whole(64);
    LogWriter all;
    log_writer_init(&all, whole.data(), (unsigned)whole.size());
    std::vector<bool> ok;
    write_all(&all, &ok);
    // "abc" takes 4 bytes, the record head 1 + 4 + 4, "name" 5, and the separator, marker and
    // closing byte one each: 21 in all.
    ASSERT_EQ(all.cursor, 4u + 9u + 5u + 1u + 1u + 1u);

    // The upper bound is included: 21 is the one capacity at which no step may be refused.
    for (unsigned capacity = 0; capacity <= all.cursor; capacity++) {
        // The eight extra bytes are a guard zone that the writer isn't told about.
        Bytes buffer(capacity + 8, 0xEE);
        LogWriter w;
        log_writer_init(&w, buffer.data(), capacity);
        std::vector<bool> results;
        write_all(&w, &results);
        bool refused = false;
        for (size_t i = 0; i < results.size(); i++) {
            if (refused)
                EXPECT_FALSE(results[i]) << "capacity " << capacity << ": step " << i << " after a refusal";
            // Updated after the check, so the first refusal itself passes and the steps behind it
            // are held to false.
            refused = refused || !results[i];
        }
        EXPECT_EQ(refused, capacity < all.cursor) << "capacity " << capacity;
        ASSERT_LE(w.cursor, capacity);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + w.cursor), Bytes(whole.begin(), whole.begin() + w.cursor))
            << "capacity " << capacity;
        for (size_t i = capacity; i < buffer.size(); i++)
            ASSERT_EQ(buffer[i], 0xEE) << "capacity " << capacity << " byte " << i;
        // What a refusal leaves is a log that the reader refuses.
        if (refused) {
            LogView view;
            EXPECT_FALSE(log_parse(buffer.data(), w.cursor, &view)) << "capacity " << capacity;
        }
    }
}

} // namespace
