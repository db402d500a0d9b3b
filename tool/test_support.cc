/*
 * Makes the folders, files and pictures that the tool's tests work on, and runs command lines for
 * them. The picture helpers build on one another: image_of makes the pixels, png_of encodes them,
 * and ico_of wraps several such PNGs. The file helpers read and write whole contents at a time.
 * Temporary names come from mkdtemp and mkstemp, so tests running side by side do not meet in the
 * same place.
 */
#include "tool/test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <stb_image_write.h>

#include "common/package.h"

namespace fs = std::filesystem;

namespace quorvel::test {

TempDir::TempDir()
{
    // mkdtemp writes the final name over the X characters, so it needs a buffer it may change, and
    // path_ can be set only afterwards.
    std::string tmpl = (fs::temp_directory_path() / "quorvel-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        std::abort();
    path_ = tmpl;
}

TempDir::~TempDir()
{
    // With an error code remove_all reports a failure here instead of throwing, which in a
    // destructor would end the whole test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void write_file(const fs::path &path, const std::string &content)
{
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    // The unnamed stream closes at the end of the statement, so the content is written out before
    // the function returns.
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
    // The search goes on behind the inserted text, so to may contain from: replacing a with aa
    // ends. from must not be empty, as an empty string is found everywhere.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

std::vector<std::uint8_t> fake_stub()
{
    std::vector<std::uint8_t> stub(STUB_SIZE, 0);
    // Nothing but the two letters is set, so pack_stub_data would refuse this stub for its missing
    // PE header.
    stub[0] = 'M';
    stub[1] = 'Z';
    return stub;
}

std::vector<std::uint8_t> small_bmp(unsigned width, unsigned height)
{
    // BMP rows are padded to 4 bytes: a width of 5 takes 8.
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
    // File header, info header and a palette of 256 entries of 4 bytes put the pixels at 1078; a 5
    // x 2 picture makes a file of 1078 + 16 = 1094 bytes.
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
    // Equal blue, green and red make a grey ramp: entry 128 is 0x808080.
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
    // Only the names are needed from here on; the shell opens the files itself.
    close(fo);
    close(fe);
    // The redirections are added to the end of the text, so in a command like a; b they catch the
    // output of b alone.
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

Rgba image_of(int w, int h, std::uint32_t (*colour)(int x, int y))
{
    Rgba i;
    i.width = w;
    i.height = h;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            std::uint32_t c = colour(x, y);  // 0xAARRGGBB
            // Reorders to red, green, blue, alpha, as the PNG writer expects: 0x80FF0000 is stored
            // as FF 00 00 80.
            i.pixels.insert(i.pixels.end(), {(std::uint8_t)(c >> 16), (std::uint8_t)(c >> 8), (std::uint8_t)c,
                                             (std::uint8_t)(c >> 24)});
        }
    return i;
}

std::vector<std::uint8_t> png_of(const Rgba &i)
{
    std::vector<std::uint8_t> out;
    // The lambda captures nothing because the library takes a plain function pointer; out reaches
    // it through context. It appends, so the data may come in pieces.
    stbi_write_png_to_func(
        [](void *context, void *data, int size) {
            auto *o = static_cast<std::vector<std::uint8_t> *>(context);
            o->insert(o->end(), (std::uint8_t *)data, (std::uint8_t *)data + size);
        },
        &out, i.width, i.height, 4, i.pixels.data(), i.width * 4);
    return out;
}

std::vector<std::uint8_t> ico_of(const std::vector<Rgba> &images)
{
    std::vector<std::vector<std::uint8_t>> pngs;
    for (const Rgba &i : images)
        pngs.push_back(png_of(i));
    std::vector<std::uint8_t> out = {0, 0, 1, 0, (std::uint8_t)images.size(), 0};
    // The images follow a header of 6 bytes and 16 bytes per entry: with two images the first PNG
    // is at 38, and if it has 100 bytes the second is at 138.
    std::uint32_t offset = 6 + 16 * images.size();
    for (std::size_t k = 0; k < images.size(); k++) {
        std::uint32_t size = pngs[k].size();
        // Width and height have one byte each; 256 becomes 0, which is how the icon format writes
        // that size.
        out.insert(out.end(), {(std::uint8_t)images[k].width, (std::uint8_t)images[k].height, 0, 0, 1, 0, 32, 0});
        for (std::uint32_t v : {size, offset})
            for (int b = 0; b < 4; b++)
                out.push_back((std::uint8_t)(v >> (8 * b)));
        offset += size;
    }
    for (const auto &p : pngs)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace quorvel::test
