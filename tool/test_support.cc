#include "tool/test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/package.h"

namespace fs = std::filesystem;

namespace quorvel::test {

TempDir::TempDir()
{
    std::string tmpl = (fs::temp_directory_path() / "quorvel-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        std::abort();
    path_ = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void write_file(const fs::path &path, const std::string &content)
{
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

void write_bytes(const fs::path &path, const std::vector<std::uint8_t> &content)
{
    write_file(path, std::string(content.begin(), content.end()));
}

std::vector<std::uint8_t> read_bytes(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string replace_all(std::string s, const std::string &from, const std::string &to)
{
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

std::vector<std::uint8_t> fake_stub()
{
    std::vector<std::uint8_t> stub(STUB_SIZE, 0);
    stub[0] = 'M';
    stub[1] = 'Z';
    return stub;
}

std::vector<std::uint8_t> small_bmp(unsigned width, unsigned height)
{
    unsigned stride = (width + 3) & ~3u;
    unsigned image = stride * height;
    std::vector<std::uint8_t> b;
    auto u16 = [&](unsigned v) {
        b.push_back((std::uint8_t)v);
        b.push_back((std::uint8_t)(v >> 8));
    };
    auto u32 = [&](unsigned v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    b.push_back('B');
    b.push_back('M');
    u32(14 + 40 + 1024 + image);
    u32(0);
    u32(14 + 40 + 1024);
    u32(40);
    u32(width);
    u32(height);
    u16(1);
    u16(8);
    u32(0);
    u32(image);
    u32(2835);
    u32(2835);
    u32(256);
    u32(0);
    for (unsigned i = 0; i < 256; i++)
        u32(i * 0x010101u);
    for (unsigned i = 0; i < image; i++)
        b.push_back((std::uint8_t)(i * 7));
    return b;
}

int run(const std::string &command, std::string *out, std::string *err)
{
    char out_name[] = "/tmp/quorvel-run-out-XXXXXX";
    char err_name[] = "/tmp/quorvel-run-err-XXXXXX";
    int fo = mkstemp(out_name), fe = mkstemp(err_name);
    close(fo);
    close(fe);
    int status = std::system((command + " >" + out_name + " 2>" + err_name).c_str());
    auto slurp = [](const char *name) {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    if (out)
        *out = slurp(out_name);
    if (err)
        *err = slurp(err_name);
    unlink(out_name);
    unlink(err_name);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace quorvel::test
