// quorvel inspect: each coded field of a built package shown by the name the project wrote.
#include "tool/inspect.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tool/build.h"
#include "tool/coded.h"
#include "tool/test_support.h"

namespace quorvel {
namespace {

using test::TempDir;
using test::write_file;

// Builds a package from `toml`, reads it back from the bytes on disk and returns its fields, with
// the printed form in *text. Files that the project names must already be in `dir`. The EXPECT
// checks do not stop the function, so a failed build can bring further failures after it.
PackageInfo inspect_project(const TempDir &dir, const std::string &toml, std::string *text)
{
    write_file(dir / "p.toml", toml);
    BuildOptions o;
    o.project = dir / "p.toml";
    o.output = dir / "setup.exe";
    o.level = 1;
    Diag diag;
    BuildReport report;
    EXPECT_TRUE(build_setup(o, test::fake_stub(), &report, diag)) << (diag.ok() ? "" : diag.errors.front());
    PackageInfo info;
    std::string why;
    EXPECT_TRUE(read_package_info(test::read_bytes(o.output), 1252, &info, &why)) << why;
    std::ostringstream out;
    print_package_text(info, out);
    *text = out.str();
    return info;
}

// The names as a TOML array; no names give []. Nothing is escaped, so a name must hold no quote or
// backslash.
std::string quoted_list(const std::vector<std::string> &names)
{
    std::string s;
    for (const std::string &n : names)
        s += (s.empty() ? "\"" : ", \"") + n + "\"";
    return "[" + s + "]";
}

TEST(Inspect, EveryCodedNameComesBackAsWritten)
{
    TempDir dir;
    write_file(dir / "a.exe", "a");
    test::write_bytes(dir / "b.bmp", test::small_bmp(7, 3));
    std::vector<std::string> kinds;
    std::string shortcuts = "[shortcuts]\n";
    for (const CodedName &k : shortcut_kinds()) {
        kinds.push_back(k.name);
        // The kind coded 'G' takes one string, the others a list of source files. `kinds` keeps
        // the table's order, which the package must repeat.
        shortcuts += k.name + std::string(k.code == 'G' ? " = \"G\"\n" : " = [\"a.exe\"]\n");
    }
    std::string registry;
    for (const std::string &root : root_key_names())
        registry += "[[registry]]\nroot = \"" + root + "\"\nkey = \"K\"\n";
    std::vector<std::string> dotnet = dotnet_versions().names(), folders = folder_tokens().names(),
                             aligns = banner_alignments().names();
    // One build per dotnet name. The other two lists wrap round: the six folder tokens start again
    // at i = 6. They are covered in full only while dotnet is at least as long as each.
    for (std::size_t i = 0; i < dotnet.size(); i++) {
        SCOPED_TRACE(dotnet[i] + " " + folders[i % folders.size()] + " " + aligns[i % aligns.size()]);
        std::string text;
        PackageInfo info = inspect_project(
            dir,
            "[product]\nname = \"P\"\nadd_remove_programs = false\n[install]\nfolder = \"" +
                folders[i % folders.size()] + "\\\\A\"\n[requirements]\nsystems = " +
                quoted_list(systems().names()) + "\ndotnet = \"" + dotnet[i] + "\"\n[banner]\nfile = \"b.bmp\"\n"
                "align = \"" + aligns[i % aligns.size()] + "\"\n[[files]]\nsource = \"a.exe\"\n" + shortcuts + registry,
            &text);
        EXPECT_EQ(info.dotnet, dotnet[i]);
        EXPECT_EQ(info.folder, folders[i % folders.size()] + "\\A");
        // Naming every system one by one must stay a list and not become the all_systems form.
        EXPECT_FALSE(info.all_systems);
        EXPECT_EQ(info.systems, systems().names());
        std::vector<std::string> got_kinds, got_roots;
        for (const auto &s : info.shortcuts)
            got_kinds.push_back(s.kind);
        for (const auto &v : info.registry)
            got_roots.push_back(v.root);
        EXPECT_EQ(got_kinds, kinds);
        EXPECT_EQ(got_roots, root_key_names());
        // The text around the alignment is matched too, so that the same word elsewhere in the
        // output does not count.
        EXPECT_NE(text.find(" bytes, " + aligns[i % aligns.size()] + " (x "), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace quorvel
