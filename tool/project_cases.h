// Helpers of the loader's tests: a project file written beside its files and loaded, its
// messages with the folder shown as DIR, and the image it gives.
#ifndef QUORVEL_TOOL_PROJECT_CASES_H
#define QUORVEL_TOOL_PROJECT_CASES_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tool/project.h"
#include "tool/test_support.h"

namespace quorvel::test {

// A project refused with exactly these messages.
struct Case {
    const char *name;
    std::string toml;
    std::vector<std::pair<std::string, std::string>> files;  // beside p.toml; "x/" is a folder
    std::vector<std::string> errors;                          // DIR stands for the folder
};

// [product] and [install] of a valid project, then `files` (one file, a.txt) and `more`.
std::string base(const std::string &more = "", const std::string &files = "[[files]]\nsource = \"a.txt\"\n");

// Loads the case's project (with a.txt beside it) and returns its error messages.
std::vector<std::string> errors_of(const TempDir &dir, const Case &c);
// Each case in a fresh folder: its messages word for word.
void expect_messages(const std::vector<Case> &cases);

// A 10 x 10 BMP file as text for Case::files; `cut_short`: its pixel data runs past the end.
std::string bmp_file(bool cut_short = false);

// Loads `toml` as dir/p.toml, which must be valid, and builds its image.
std::vector<std::uint8_t> image_of(const TempDir &dir, const std::string &toml, Project *out = nullptr);

}  // namespace quorvel::test

#endif
