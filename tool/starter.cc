/*
 * Creates a new installer project in an absent or empty folder: a project file, a licence, a
 * readme to install and two bitmaps. write_starter settles and checks the product name, then
 * builds all the contents in memory, and only after that touches the disk. The texts come from
 * templates in which fill replaces a mark with the name; the pictures are drawn by starter_bitmap,
 * which lays the name over a colour ramp.
 */
#include "tool/starter.h"

#include <cstring>
#include <system_error>

#include <stb_easy_font.h>

#include "tool/files.h"
#include "tool/text.h"
#include "tool/win_path.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// The splash and the banner. The banner is right-aligned and narrow, so the page title and
// subtitle, which setup draws at the banner's left, stay on a plain ground.
constexpr int kSplashWidth = 320, kSplashHeight = 120;
constexpr int kBannerWidth = 140, kBannerHeight = 60;
// What the project file takes for a product name (setup formats it into its texts).
constexpr std::size_t kLongestName = 138;

const char kProjectTemplate[] = R"(# The installer of @NAME@. Build it, then watch it install and uninstall under Wine:
#   quorvel build quorvel.toml -o build/setup.exe
#   quorvel run build/setup.exe
# Every key is described in docs/project-file.md; paths of source files are relative to
# this file's folder.

# The ANSI code page that texts and paths are converted to (1252: Western Europe).
code_page = 1252

[product]
# The product's name in the wizard, and the name of its Add/Remove Programs entry.
name = "@NAME@"
version = "1.0"
publisher = "@NAME@ developers"
# url = "https://example.org/"
# icon = "@NAME@.exe"    # an installed file whose icon Add/Remove Programs shows

[texts]
welcome = "@NAME@ does great things. (Say here what your product does and what it needs.)\n\nClick Next to continue."
# Leave licence_file out and the wizard has no Licence page.
licence_file = "licence.txt"
finish = "@NAME@ is installed. Find it in the Start Menu under \"@NAME@\"."

[install]
# Tokens: {ProgramFiles} {CommonFiles} {Windows} {System} {Desktop} {Documents}.
folder = "{ProgramFiles}\\@NAME@"
restart = false

[requirements]
systems = "all"    # or a list, e.g. ["98", "me", "2000", "xp", "vista"]
dotnet = "none"    # or "1.0" ... "3.5"
admin = false      # true: on Windows NT the user must be an administrator

[splash]
file = "splash.bmp"
seconds = 2

[banner]
file = "banner.bmp"
align = "right"

# The payload folder's contents go into the install directory, sub-folders and all.
[[files]]
source = "payload"

# A shortcut is named after its target: readme.txt gives readme.lnk.
[shortcuts]
group = "@NAME@"
programs = ["readme.txt"]
# desktop = ["readme.txt"]

[[registry]]
root = "HKCU"
key = "Software\\@NAME@"
name = "InstallDir"
string = "<SetupPath>"
)";

const char kLicence[] = "Replace this text with the licence of your product.\n\n"
                        "The wizard shows it on the Licence page and installs only after the user agrees.\n";

const char kReadme[] = "@NAME@\n\nThis file is installed with the product. Put your program's files in this "
                       "folder (payload/) next to it.\n";

std::string fill(std::string s, const std::string &name)
{
    const std::string mark = "@NAME@";
    // The search resumes behind the inserted name. A name that itself contains the mark would
    // otherwise be replaced again without end.
    for (std::size_t at = s.find(mark); at != std::string::npos; at = s.find(mark, at + name.size()))
        s.replace(at, mark.size(), name);
    return s;
}

// The name goes into the project file's strings as it is: a name that can name a folder
// holds no `"`, `\` or control character, which a TOML string would need escaped.
bool check_name(const std::string &name, std::string *why)
{
    std::string reason;
    // The converted text serves only for the checks; the project file gets the name as it was
    // given.
    std::optional<std::string> ansi = to_code_page(name, 1252);
    if (!ansi) {
        *why = "the product name " + quoted(name) + " is not text of code page 1252 (give --name)";
        return false;
    }
    // The limit counts bytes after conversion, which is one per character in code page 1252,
    // whatever the length of name itself.
    if (ansi->empty() || ansi->size() > kLongestName) {
        *why = "the product name must be 1 to " + std::to_string(kLongestName) + " bytes (give --name)";
        return false;
    }
    if (!check_name_part(name, &reason)) {
        *why = "the product name " + quoted(name) + " " + reason +
               "; it also names the install folder and the Start Menu group (give --name)";
        return false;
    }
    return true;
}

}  // namespace

std::string starter_project(const std::string &name) { return fill(kProjectTemplate, name); }

// Returns a complete BMP file. x and y place the text's top left corner in pixels from the top
// left of the picture, and scale enlarges each font pixel to a square.
std::vector<std::uint8_t> starter_bitmap(int width, int height, const std::string &text, int x, int y, int scale)
{
    // 8 bits a pixel: entry 16 * row band + column band of a ramp of 15 x 16 colours, and
    // the last entry white for the text.
    constexpr std::uint8_t kWhite = 255;
    // BMP rows are padded to a multiple of 4 bytes: a width of 13 gives 16, while 140 stays 140.
    const std::size_t row = ((std::size_t)width + 3) & ~(std::size_t)3;
    std::vector<std::uint8_t> pixels(row * height);
    auto set = [&](int px, int py, std::uint8_t index) {
        // Text that runs over an edge is clipped here; without the test it would write into
        // another row or outside the vector.
        if (px >= 0 && py >= 0 && px < width && py < height)
            pixels[row * (height - 1 - py) + px] = index;  // bottom-up rows
    };
    // The band is 0 to 14 and the column 0 to 15, so the ramp ends at 16 * 14 + 15 = 239 and
    // cannot hit the white entry. In the 320 x 120 splash, pixel (160, 60) gets 16 * 7 + 8 = 120.
    for (int py = 0; py < height; py++)
        for (int px = 0; px < width; px++)
            set(px, py, (std::uint8_t)(16 * (py * 15 / height) + px * 16 / width));

    // stb_easy_font lays the text out as quads (four vertices of 16 bytes each).
    std::vector<char> line(text.begin(), text.end());
    // The font code reads a NUL-terminated, non-const string, hence the copy.
    line.push_back(0);
    // Room for 1024 quads of 64 bytes; the font code stops when the buffer is full.
    std::vector<char> quads(64 * 1024);
    unsigned char white[4] = {255, 255, 255, 255};
    int n = stb_easy_font_print(0, 0, line.data(), white, quads.data(), (int)quads.size());
    for (int q = 0; q < n; q++) {
        float v[4][4];
        // Each vertex is x, y, z and four colour bytes. The colour lands in the fourth float,
        // which is not read.
        std::memcpy(v, &quads[q * 64], sizeof v);
        // Vertices 0 and 2 are opposite corners of the rectangle. The right and bottom edges are
        // exclusive: x from 1 to 3 at scale 3 fills pixels 3 to 8.
        int x0 = (int)v[0][0], y0 = (int)v[0][1], x1 = (int)v[2][0], y1 = (int)v[2][1];
        for (int py = y0 * scale; py < y1 * scale; py++)
            for (int px = x0 * scale; px < x1 * scale; px++)
                set(x + px, y + py, kWhite);
    }

    std::vector<std::uint8_t> bmp = {'B', 'M'};
    // Little-endian, as BMP requires, whatever the byte order of the machine.
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; i++)
            bmp.push_back((std::uint8_t)(v >> (8 * i)));
    };
    // The file header, the info header and 256 palette entries of 4 bytes come to 1078, where the
    // pixels start.
    const std::uint32_t bits_at = 14 + 40 + 4 * 256;
    put32((std::uint32_t)(bits_at + pixels.size()));
    put32(0);
    put32(bits_at);
    put32(40);
    put32((std::uint32_t)width);
    // A positive height declares the rows bottom-up, which is how set stores them.
    put32((std::uint32_t)height);
    // Two 16-bit fields in one call: the low half, the planes, is written first.
    put32(1 | (8 << 16));  // one plane, 8 bits a pixel
    put32(0);              // BI_RGB
    put32((std::uint32_t)pixels.size());
    put32(2835);  // 72 dpi
    put32(2835);
    put32(256);
    put32(0);
    for (int i = 0; i < 256; i++) {
        int band = i / 16, column = i % 16;
        bool text = i == kWhite;
        // Blue runs from 150 to 240 and red from 20 to 50 across the columns, and green grows by 5
        // with each band, so the values all fit a byte.
        bmp.push_back(text ? 255 : (std::uint8_t)(150 + 6 * column));  // blue, green, red, 0
        bmp.push_back(text ? 255 : (std::uint8_t)(60 + 5 * band));
        bmp.push_back(text ? 255 : (std::uint8_t)(20 + 2 * column));
        bmp.push_back(0);
    }
    bmp.insert(bmp.end(), pixels.begin(), pixels.end());
    return bmp;
}

// On failure returns false with the reason in *why. written then lists the files that were already
// completed, which stay on disk.
bool write_starter(const fs::path &dir, std::string name, std::vector<fs::path> *written, std::string *why)
{
    std::error_code ec;
    // A folder that cannot be read counts as not empty, since is_empty returns false on an error.
    if (fs::exists(dir, ec) && !(fs::is_directory(dir, ec) && fs::is_empty(dir, ec))) {
        *why = dir.string() + " already exists and is not an empty folder; quorvel new writes a new project only";
        return false;
    }
    if (name.empty())
        name = fs::absolute(dir, ec).lexically_normal().filename().string();
    // A path such as "." normalizes to one with a trailing slash, whose filename is empty; the
    // parent path then ends in the folder's own name. For the root both are empty, and check_name
    // refuses that.
    if (name.empty())
        name = fs::absolute(dir, ec).lexically_normal().parent_path().filename().string();
    if (!check_name(name, why))
        return false;

    // Shortened to fit the picture: a name of 25 bytes becomes its first 22 and "..", 24 in all.
    std::string splash_text = name.size() > 24 ? name.substr(0, 22) + ".." : name;
    std::string banner_text = name.size() > 12 ? name.substr(0, 10) + ".." : name;
    std::string licence = kLicence;
    const std::pair<std::string, std::vector<std::uint8_t>> files[] = {
        {"quorvel.toml", [&] { std::string s = starter_project(name); return std::vector<std::uint8_t>(s.begin(), s.end()); }()},
        {"licence.txt", std::vector<std::uint8_t>(licence.begin(), licence.end())},
        {"payload/readme.txt", [&] { std::string s = fill(kReadme, name); return std::vector<std::uint8_t>(s.begin(), s.end()); }()},
        {"splash.bmp", starter_bitmap(kSplashWidth, kSplashHeight, splash_text, 16, 44, 3)},
        {"banner.bmp", starter_bitmap(kBannerWidth, kBannerHeight, banner_text, 10, 22, 2)},
    };
    // Makes dir as well when it is absent; folders that already exist are no error.
    fs::create_directories(dir / "payload", ec);
    if (ec) {
        *why = "cannot create " + (dir / "payload").string() + ": " + ec.message();
        return false;
    }
    for (const auto &[relative, bytes] : files) {
        fs::path path = dir / relative;
        if (!write_file_atomic(path, bytes.data(), bytes.size(), false, why))
            return false;
        written->push_back(path);
    }
    return true;
}

}  // namespace quorvel
