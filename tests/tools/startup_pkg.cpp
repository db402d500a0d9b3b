// startup_pkg: writes setup packages field by field for the start-up tests, including the
// odd ones the authoring tool never writes (a system flag of 2, a .NET requirement of 6,
// folder codes outside the table, damaged bitmaps, scripts and streams, images that end
// inside the header). It uses the stub's own CRC-32 and a literal-only stream, which the
// stub's decoder reads like any other.
//
//   startup_pkg -o setup.exe [--stub build/win/setup.exe] key=value...
//
// Keys (defaults in brackets):
//   splash=SECONDS-1:BMP   banner=ALIGN:BMP   [none]
//       BMP = WxH[,core][,topdown][,bpp=N][,color=RRGGBB][,first=RRGGBB][,damaged]
//       first: the colour of the first half of the rows as stored (24 bits per pixel):
//       the bottom half of a bottom-up bitmap, the top half of a top-down one
//       damaged: the pixel-data offset points one byte past the block
//   all=N [1]   flags=N,N,...(10 bytes) [all 0]   flag<K>=N (flag K of 1..10)
//   dotnet=N [0]   admin=N [0]
//   title=S ["Startup Test Setup"]   product=S ["Startup Test"]   welcome=S   licence=S [""]
//   folder=CODE:REST [65:C:\qvtest]   folder= (an empty folder field: no code byte)
//   finish=S ["Done."]   restart=N [0]   script=hex:HEX (the whole script)
//   image-cut=N (keep only the first N bytes of the image)
//   stream=hex:HEX (this stream instead of the encoded image)   unpacked=N (that field)
//   pad8=0 (no zero padding of the package to a multiple of 8 file bytes)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "setup/startup/crc32.h"
#include "common/package.h"
#include "tests/support/bytes.h"

namespace {


[[noreturn]] void die(const std::string &why)
{
    std::fprintf(stderr, "startup_pkg: %s\n", why.c_str());
    std::exit(2);
}

unsigned number(const std::string &s, const std::string &key)
{
    char *end = nullptr;
    unsigned long v = std::strtoul(s.c_str(), &end, 0);
    if (s.empty() || *end)
        die(key + ": not a number: '" + s + "'");
    return (unsigned)v;
}


Bytes hex(const std::string &s, const std::string &key)
{
    if (s.rfind("hex:", 0) != 0)
        die(key + ": expected hex:...");
    Bytes b;
    std::string digits;
    for (char c : s.substr(4))
        if (c != ' ')
            digits += c;
    if (digits.size() % 2)
        die(key + ": odd number of hex digits");
    for (size_t i = 0; i < digits.size(); i += 2)
        b.push_back((std::uint8_t)number("0x" + digits.substr(i, 2), key));
    return b;
}

// A BMP file of one colour.
Bytes bmp(const std::string &desc, const std::string &key)
{
    size_t x = desc.find('x');
    if (x == std::string::npos)
        die(key + ": expected WxH");
    size_t comma = desc.find(',');
    unsigned w = number(desc.substr(0, x), key);
    unsigned h = number(desc.substr(x + 1, comma == std::string::npos ? std::string::npos : comma - x - 1), key);
    bool core = false, topdown = false, damaged = false;
    unsigned bpp = 24, color = 0x3366CC, first = 0x1000000;
    while (comma != std::string::npos) {
        size_t next = desc.find(',', comma + 1);
        std::string opt = desc.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
        if (opt == "core")
            core = true;
        else if (opt == "topdown")
            topdown = true;
        else if (opt == "damaged")
            damaged = true;
        else if (opt.rfind("bpp=", 0) == 0)
            bpp = number(opt.substr(4), key);
        else if (opt.rfind("color=", 0) == 0)
            color = number("0x" + opt.substr(6), key);
        else if (opt.rfind("first=", 0) == 0)
            first = number("0x" + opt.substr(6), key);
        else
            die(key + ": unknown bitmap option " + opt);
        comma = next;
    }
    if (bpp != 8 && bpp != 24)
        die(key + ": bpp is 8 or 24");
    unsigned info = core ? 12 : 40;
    unsigned table = bpp == 8 ? 256 * (core ? 3 : 4) : 0;
    unsigned stride = ((w * bpp + 31) / 32) * 4;
    unsigned offset = 14 + info + table;
    Bytes b = { 'B', 'M' };
    put_u32(b, offset + stride * h);
    put_u32(b, 0);
    put_u32(b, offset);
    put_u32(b, info);
    if (core) {
        put_u16(b, w), put_u16(b, h), put_u16(b, 1), put_u16(b, bpp);
    } else {
        put_u32(b, w), put_u32(b, topdown ? (unsigned)-(int)h : h), put_u16(b, 1), put_u16(b, bpp);
        put_u32(b, 0), put_u32(b, stride * h), put_u32(b, 2835), put_u32(b, 2835), put_u32(b, 0), put_u32(b, 0);
    }
    if (bpp == 8) {
        for (unsigned i = 0; i < 256; i++) {
            b.push_back((std::uint8_t)color), b.push_back((std::uint8_t)(color >> 8));
            b.push_back((std::uint8_t)(color >> 16));
            if (!core)
                b.push_back(0);
        }
    }
    for (unsigned row = 0; row < h; row++) {
        size_t start = b.size();
        unsigned c = row < h / 2 && first <= 0xFFFFFF ? first : color;
        for (unsigned col = 0; col < w; col++) {
            if (bpp == 8)
                b.push_back(0);
            else
                b.push_back((std::uint8_t)c), b.push_back((std::uint8_t)(c >> 8)), b.push_back((std::uint8_t)(c >> 16));
        }
        b.resize(start + stride, 0);
    }
    if (damaged) {
        unsigned past = (unsigned)b.size() + 1;
        for (int i = 0; i < 4; i++)
            b[10 + i] = (std::uint8_t)(past >> (8 * i));
    }
    return b;
}

// The literal-only stream: the first byte bare, then a 0 control bit before each byte, and
// the end marker (control bits 1 1 0, byte 0). Tag bytes go where the decoder asks for
// them: at the moment their first bit is needed.
Bytes encode(const Bytes &image)
{
    if (image.empty())
        die("an image needs at least one byte");
    Bytes out = { image[0] };
    size_t tag_at = 0;
    unsigned bits = 0;
    auto bit = [&](unsigned b) {
        if (bits == 0) {
            tag_at = out.size();
            out.push_back(0);
            bits = 8;
        }
        bits--;
        if (b)
            out[tag_at] |= (std::uint8_t)(1u << bits);
    };
    for (size_t i = 1; i < image.size(); i++) {
        bit(0);
        out.push_back(image[i]);
    }
    bit(1), bit(1), bit(0);
    out.push_back(0);
    return out;
}

Bytes read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        die("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

} // namespace

int main(int argc, char **argv)
{
    std::string out_path, stub_path;
    std::map<std::string, std::string> kv = {
        { "all", "1" },       { "flags", "0,0,0,0,0,0,0,0,0,0" },
        { "dotnet", "0" },    { "admin", "0" },
        { "title", "Startup Test Setup" },
        { "product", "Startup Test" },
        { "welcome", "Welcome to the start-up test." },
        { "licence", "" },    { "folder", "65:C:\\qvtest" },
        { "finish", "Done." }, { "restart", "0" },
        { "pad8", "1" },
    };
    std::vector<std::pair<unsigned, unsigned>> single_flags;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "-o" && i + 1 < argc) {
            out_path = argv[++i];
            continue;
        }
        if (a == "--stub" && i + 1 < argc) {
            stub_path = argv[++i];
            continue;
        }
        size_t eq = a.find('=');
        if (eq == std::string::npos)
            die("expected key=value, got '" + a + "'");
        std::string key = a.substr(0, eq), value = a.substr(eq + 1);
        static const char *const known[] = { "splash", "banner", "all", "flags", "dotnet", "admin", "title",
                                             "product", "welcome", "licence", "folder", "finish", "restart",
                                             "script", "image-cut", "stream", "unpacked", "pad8" };
        bool ok = false;
        for (const char *k : known)
            ok = ok || key == k;
        if (key.rfind("flag", 0) == 0 && key != "flags") {
            unsigned n = number(key.substr(4), key);
            if (n < 1 || n > SYS_FLAG_COUNT)
                die(key + ": flags are numbered 1 to 10");
            single_flags.push_back({ n, number(value, key) });
            continue;
        }
        if (!ok)
            die("unknown key '" + key + "'");
        kv[key] = value;
    }
    if (out_path.empty())
        die("no -o output");

    Bytes image;
    for (const char *block : { "splash", "banner" }) {
        auto it = kv.find(block);
        if (it == kv.end()) {
            put_u32(image, 0);
            continue;
        }
        size_t colon = it->second.find(':');
        if (colon == std::string::npos)
            die(std::string(block) + ": expected SETTING:BMP");
        Bytes b = bmp(it->second.substr(colon + 1), block);
        put_u32(image, (unsigned)b.size());
        image.push_back((std::uint8_t)number(it->second.substr(0, colon), block));
        image.insert(image.end(), b.begin(), b.end());
    }
    image.push_back((std::uint8_t)number(kv["all"], "all"));
    std::uint8_t flags[SYS_FLAG_COUNT] = {};
    {
        std::string s = kv["flags"];
        unsigned n = 0;
        size_t start = 0;
        for (;;) {
            size_t comma = s.find(',', start);
            if (n == SYS_FLAG_COUNT)
                die("flags: ten values");
            flags[n++] = (std::uint8_t)number(s.substr(start, comma - start), "flags");
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        if (n != SYS_FLAG_COUNT)
            die("flags: ten values");
    }
    for (auto &f : single_flags)
        flags[f.first - 1] = (std::uint8_t)f.second;
    image.insert(image.end(), flags, flags + SYS_FLAG_COUNT);
    image.push_back((std::uint8_t)number(kv["dotnet"], "dotnet"));
    image.push_back((std::uint8_t)number(kv["admin"], "admin"));
    put_string(image, kv["title"]);
    put_string(image, kv["product"]);
    put_string(image, kv["welcome"]);
    put_string(image, kv["licence"]);
    const std::string &folder = kv["folder"];
    if (folder.empty()) {
        image.push_back(0);
    } else {
        size_t colon = folder.find(':');
        if (colon == std::string::npos)
            die("folder: expected CODE:REST");
        unsigned code = number(folder.substr(0, colon), "folder");
        if (code == 0 || code > 255)
            die("folder: a code of 1 to 255 (folder= for an empty folder field)");
        image.push_back((std::uint8_t)code);
        put_string(image, folder.substr(colon + 1));
    }
    if (kv.count("script")) {
        Bytes s = hex(kv["script"], "script");
        image.insert(image.end(), s.begin(), s.end());
    } else {
        // One file, no shortcuts, no registry values, the finish text and the flag.
        put_string(image, "readme.txt");
        const std::string content = "Quorvel start-up test\r\n";
        put_u32(image, (unsigned)content.size());
        image.insert(image.end(), content.begin(), content.end());
        image.push_back(0); // end of the file section
        image.push_back(0); // end of the shortcut section
        put_string(image, kv["finish"]);
        image.push_back((std::uint8_t)number(kv["restart"], "restart"));
    }
    if (kv.count("image-cut")) {
        unsigned n = number(kv["image-cut"], "image-cut");
        if (n < image.size())
            image.resize(n);
    }

    Bytes stream = kv.count("stream") ? hex(kv["stream"], "stream") : encode(image);
    unsigned unpacked = kv.count("unpacked") ? number(kv["unpacked"], "unpacked") : (unsigned)image.size();
    Bytes package;
    put_u32(package, 0);
    put_u32(package, unpacked);
    package.insert(package.end(), stream.begin(), stream.end());
    // STUB_SIZE is a multiple of 8: padding the package pads the file, so that a signing
    // tool appends its table without padding of its own.
    if (number(kv["pad8"], "pad8"))
        while (package.size() % 8)
            package.push_back(0);
    unsigned crc = package_crc32(package.data() + 4, (unsigned)package.size() - 4);
    for (int i = 0; i < 4; i++)
        package[i] = (std::uint8_t)(crc >> (8 * i));

    Bytes file;
    if (!stub_path.empty()) {
        file = read_file(stub_path);
        if (file.size() != STUB_SIZE)
            die(stub_path + " is not STUB_SIZE bytes");
    }
    file.insert(file.end(), package.begin(), package.end());
    std::ofstream o(out_path, std::ios::binary);
    o.write((const char *)file.data(), (std::streamsize)file.size());
    if (!o)
        die("cannot write " + out_path);
    return 0;
}
