// Draws the demo's pictures from nothing but arithmetic, so that they are our own and the
// same on every machine: splash.bmp (240 x 135, 8-bit), banner.bmp (492 x 60, 8-bit) and
// payload/demo.ico (32 x 32, 32-bit). Usage: draw OUTPUT_FOLDER
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes &b, unsigned v)
{
    b.push_back((std::uint8_t)v);
    b.push_back((std::uint8_t)(v >> 8));
}

void put32(Bytes &b, std::uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b.push_back((std::uint8_t)(v >> (8 * i)));
}

void info_header(Bytes &b, int width, int height, int bits, std::uint32_t image_size, unsigned colours)
{
    put32(b, 40);
    put32(b, (std::uint32_t)width);
    put32(b, (std::uint32_t)height);
    put16(b, 1);
    put16(b, (unsigned)bits);
    put32(b, 0);  // BI_RGB
    put32(b, image_size);
    put32(b, 2835);  // 72 dpi
    put32(b, 2835);
    put32(b, colours);
    put32(b, 0);
}

// The palette: 0..191 a ramp from deep blue to teal, 192..255 a ramp from teal to white.
void palette(Bytes &b)
{
    for (int i = 0; i < 256; i++) {
        int r, g, bl;
        if (i < 192) {
            r = 10 + i / 8;
            g = 30 + i * 110 / 191;
            bl = 90 + i * 80 / 191;
        } else {
            int t = i - 192;
            r = 34 + t * 221 / 63;
            g = 140 + t * 115 / 63;
            bl = 170 + t * 85 / 63;
        }
        b.push_back((std::uint8_t)bl);
        b.push_back((std::uint8_t)g);
        b.push_back((std::uint8_t)r);
        b.push_back(0);
    }
}

// Coverage of the "Q" mark at (x, y): a ring with a tail, centred at (cx, cy) with
// radius r; 0 outside, 1 inside, soft at the edges (integer maths only, so that every
// machine draws the same bytes).
int mark(int x, int y, int cx, int cy, int r)
{
    long dx = x - cx, dy = y - cy;
    long d2 = dx * dx + dy * dy;
    long outer = (long)r * r, inner = (long)(r * 2 / 3) * (r * 2 / 3);
    if (d2 <= outer && d2 >= inner)
        return 1;
    // The tail: a thick stroke from the ring's lower right outwards.
    long tx = dx - dy;  // along the diagonal
    long ty = dx + dy;
    if (tx > -r / 4 && tx < r / 4 && ty > r && ty < r * 2)
        return 1;
    return 0;
}

Bytes bmp8(int width, int height, int (*pixel)(int x, int y))
{
    int stride = (width + 3) & ~3;
    std::uint32_t image = (std::uint32_t)(stride * height);
    Bytes b = {'B', 'M'};
    put32(b, 14 + 40 + 1024 + image);
    put32(b, 0);
    put32(b, 14 + 40 + 1024);
    info_header(b, width, height, 8, image, 256);
    palette(b);
    for (int row = height - 1; row >= 0; row--) {  // bottom-up
        for (int x = 0; x < width; x++)
            b.push_back((std::uint8_t)pixel(x, row));
        for (int x = width; x < stride; x++)
            b.push_back(0);
    }
    return b;
}

int splash_pixel(int x, int y)
{
    int shade = 20 + (x + y) * 150 / (240 + 135);
    if (mark(x, y, 70, 62, 40))
        return 255;
    if (y > 110 && y < 114 && x > 120 && x < 220)  // a line under the mark's right
        return 230;
    if ((x / 12 + y / 12) % 2 == 0 && x > 130)
        shade += 8;
    return shade;
}

int banner_pixel(int x, int y)
{
    int shade = 200 + x * 55 / 492;  // light, so that the page title stays readable
    if (mark(x, y, 462, 30, 20))
        return 40;
    return shade > 255 ? 255 : shade;
}

Bytes icon()
{
    const int n = 32;
    Bytes pixels;
    for (int row = n - 1; row >= 0; row--)
        for (int x = 0; x < n; x++) {
            bool on = mark(x, row, 14, 14, 12);
            pixels.push_back(on ? 170 : 0);  // B
            pixels.push_back(on ? 120 : 0);  // G
            pixels.push_back(on ? 20 : 0);   // R
            pixels.push_back(on ? 255 : 0);  // alpha
        }
    Bytes mask((std::size_t)(n * 4), 0);  // 1-bit AND mask, rows of 4 bytes
    for (int row = n - 1, i = 0; row >= 0; row--, i++)
        for (int x = 0; x < n; x++)
            if (!mark(x, row, 14, 14, 12))
                mask[(std::size_t)(i * 4 + x / 8)] |= (std::uint8_t)(0x80 >> (x % 8));
    Bytes image;
    info_header(image, n, 2 * n, 32, (std::uint32_t)(pixels.size() + mask.size()), 0);
    image.insert(image.end(), pixels.begin(), pixels.end());
    image.insert(image.end(), mask.begin(), mask.end());

    Bytes b;
    put16(b, 0);
    put16(b, 1);  // icon
    put16(b, 1);  // one image
    b.push_back(n);
    b.push_back(n);
    b.push_back(0);
    b.push_back(0);
    put16(b, 1);
    put16(b, 32);
    put32(b, (std::uint32_t)image.size());
    put32(b, 6 + 16);
    b.insert(b.end(), image.begin(), image.end());
    return b;
}

bool write(const std::string &path, const Bytes &b)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(b.data(), 1, b.size(), f) == b.size();
    if (f && std::fclose(f) != 0)
        ok = false;
    if (!ok)
        std::fprintf(stderr, "draw: cannot write %s\n", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw OUTPUT_FOLDER\n");
        return 2;
    }
    std::string dir = argv[1];
    bool ok = write(dir + "/splash.bmp", bmp8(240, 135, splash_pixel)) &&
              write(dir + "/banner.bmp", bmp8(492, 60, banner_pixel)) && write(dir + "/payload/demo.ico", icon());
    return ok ? 0 : 1;
}
