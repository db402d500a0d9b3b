// Helpers of the tool's tests: temporary folders, small files, a stand-in stub.
#ifndef QUORVEL_TOOL_TEST_SUPPORT_H
#define QUORVEL_TOOL_TEST_SUPPORT_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tool/icon_source.h"

namespace quorvel::test {

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes `content` to `path`, creating its folders.
void write_file(const std::filesystem::path &path, const std::string &content);
void write_bytes(const std::filesystem::path &path, const std::vector<std::uint8_t> &content);
std::vector<std::uint8_t> read_bytes(const std::filesystem::path &path);

std::string replace_all(std::string s, const std::string &from, const std::string &to);

// STUB_SIZE bytes that start like a Windows program: enough for the tool, which never
// runs the stub.
std::vector<std::uint8_t> fake_stub();

// A small valid BMP (8-bit, bottom-up) of the given size.
std::vector<std::uint8_t> small_bmp(unsigned width, unsigned height);

// Images for the icon tests: w x h pixels of colour(x, y) as 0xAARRGGBB; one as a PNG
// file; an .ico of PNG entries, one per image.
Rgba image_of(int w, int h, std::uint32_t (*colour)(int x, int y));
std::vector<std::uint8_t> png_of(const Rgba &i);
std::vector<std::uint8_t> ico_of(const std::vector<Rgba> &images);

// Runs a command line through the shell; returns its exit code and collects its stdout
// and stderr.
int run(const std::string &command, std::string *out = nullptr, std::string *err = nullptr);

}  // namespace quorvel::test

#endif
