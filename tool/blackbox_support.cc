/*
 * Runs the built tool for the black-box tests, reads its output back and crafts an input that a
 * real installation would leave behind. A test builds the demo into its own temporary folder, or
 * writes a crafted uninstaller there, runs a command on it and hands any JSON text to the helpers
 * here. Failures are recorded through GoogleTest and not thrown, so a caller goes on unless it
 * checks for them.
 */
#include "tool/blackbox_support.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/package.h"

namespace quorvel {
namespace test {

std::string build_demo(const fs::path &out, const std::string &extra)
{
    std::string stdout_text, err;
    int code = run(kTool + " build " + q(QV_DEMO_PROJECT) + " -o " + q(out) + " " + extra, &stdout_text, &err);
    EXPECT_EQ(code, 0) << err;
    return stdout_text;
}

ordered_json parse_document(const std::string &out)
{
    ordered_json doc = ordered_json::parse(out, nullptr, false);
    // Parsing runs with exceptions off, so bad text gives a discarded value; the null returned
    // then lets the test go on to its own checks.
    if (doc.is_discarded()) {
        ADD_FAILURE() << "not JSON:\n" << out;
        return ordered_json();
    }
    std::ostringstream again;
    print_json(doc, again);
    EXPECT_EQ(out, again.str());
    return doc;
}

bool has_element(const ordered_json &list, const ordered_json &want)
{
    for (const ordered_json &e : list) {
        bool all = e.is_object();
        // contains comes first, because reading a missing key of a const object is not allowed.
        for (auto m = want.begin(); all && m != want.end(); ++m)
            all = e.contains(m.key()) && e[m.key()] == m.value();
        if (all)
            return true;
    }
    return false;
}

// A failed ASSERT leaves only this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE;
// *file stays as it was until the log is finished.
void make_installed_uninstaller(Bytes *file, const std::function<void(LogWriter &)> &more_registry)
{
    Bytes uninstaller = test::read_bytes(QV_UNINSTALL_EXE);
    ASSERT_GE(uninstaller.size(), (std::size_t)UNINSTALLER_SIZE);
    uninstaller.resize(UNINSTALLER_SIZE);
    Bytes buffer(4096);
    LogWriter w;
    log_writer_init(&w, buffer.data(), (unsigned)buffer.size());
    ASSERT_TRUE(log_append_string(&w, "Quorvel Demo"));
    ASSERT_TRUE(log_append_string(&w, "C:\\Program Files\\Quorvel Demo"));
    ASSERT_TRUE(log_append_string(&w, "bin\\demo.cmd"));
    ASSERT_TRUE(log_append_string(&w, "Docs\\Guide.HLP"));
    ASSERT_TRUE(log_append_string(&w, "readme.txt"));
    ASSERT_TRUE(log_append_string(&w, "hlp"));
    ASSERT_TRUE(log_close_list(&w));
    ASSERT_TRUE(log_append_string(&w, "C:\\Start\\Programs\\Quorvel Demo"));
    ASSERT_TRUE(log_append_string(&w, "C:\\Start\\Programs\\Quorvel Demo\\demo.lnk"));
    ASSERT_TRUE(log_close_list(&w));
    ASSERT_TRUE(log_begin_registry(&w, LOG_KEY_CREATED, 0x80000002u, "Software\\Quorvel Demo"));
    ASSERT_TRUE(log_append_value_name(&w, "InstallDir"));
    ASSERT_TRUE(log_end_registry(&w));
    ASSERT_TRUE(log_begin_registry(&w, LOG_KEY_OPENED, 0x80000001u, "Software\\Quorvel Demo"));
    ASSERT_TRUE(log_append_default_marker(&w));
    ASSERT_TRUE(log_end_registry(&w));
    ASSERT_TRUE(log_begin_registry(&w, LOG_KEY_OPENED, 0x80000002u, "Software\\Other"));
    ASSERT_TRUE(log_end_registry(&w));
    if (more_registry)
        more_registry(w);
    ASSERT_TRUE(log_finish(&w));
    *file = uninstaller;
    file->insert(file->end(), buffer.begin(), buffer.begin() + w.cursor);
}

}  // namespace test
}  // namespace quorvel
