/*
 * Writes a small project into a temporary folder, runs the real loader on it, and hands back its
 * error messages or its built image for comparison.
 */
#include "tool/project_cases.h"

#include <gtest/gtest.h>

#include "tool/image.h"

namespace quorvel::test {

std::string base(const std::string &more, const std::string &files)
{
    return "[product]\nname = \"P\"\n[install]\nfolder = \"{ProgramFiles}\\\\P\"\n" + files + more;
}

std::vector<std::string> errors_of(const TempDir &dir, const Case &c)
{
    write_file(dir / "p.toml", c.toml);
    write_file(dir / "a.txt", "abc");
    for (const auto &[name, content] : c.files) {
        // back() is undefined for an empty string, so a case must not give an empty name.
        if (name.back() == '/')
            std::filesystem::create_directories(dir / name);
        else
            write_file(dir / name, content);
    }
    Diag diag;
    load_project(dir / "p.toml", diag);
    std::vector<std::string> out;
    for (const std::string &e : diag.errors)
        out.push_back(replace_all(e, dir.path().string(), "DIR"));
    return out;
}

void expect_messages(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<std::string> got = errors_of(dir, c);
        EXPECT_EQ(got, c.errors);
    }
}

std::string bmp_file(bool cut_short)
{
    std::vector<std::uint8_t> b = small_bmp(10, 10);
    if (cut_short)
        b.resize(b.size() - 1);
    return std::string(b.begin(), b.end());
}

std::vector<std::uint8_t> image_of(const TempDir &dir, const std::string &toml, Project *out)
{
    write_file(dir / "p.toml", toml);
    Diag diag;
    Project p = load_project(dir / "p.toml", diag);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void;
    // after a failure the build below still runs.
    EXPECT_TRUE(diag.ok()) << (diag.errors.empty() ? "" : diag.errors.front());
    std::vector<std::uint8_t> image;
    EXPECT_TRUE(build_image(p, &image, diag));
    if (out)
        *out = p;
    return image;
}

}  // namespace quorvel::test
