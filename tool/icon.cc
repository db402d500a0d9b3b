#include "tool/icon.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <libimagequant.h>
#include <stb_image.h>
#include <stb_image_resize.h>

#include "tool/pe_resources.h"

namespace quorvel {
namespace {

constexpr std::size_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
constexpr int kColours = 16;  // 4 bits a pixel
constexpr int kOpaqueAlpha = 128;  // below it a pixel is transparent in the mask
// Larger sources are refused rather than decoded into hundreds of megabytes.
constexpr int kLargestSource = 8192;

std::uint32_t le16(const std::uint8_t *p) { return p[0] | (p[1] << 8); }
std::uint32_t le32(const std::uint8_t *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((std::uint32_t)p[3] << 24); }
void put16(std::vector<std::uint8_t> *b, std::uint32_t v)
{
    b->push_back((std::uint8_t)v);
    b->push_back((std::uint8_t)(v >> 8));
}
void put32(std::vector<std::uint8_t> *b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Bytes of one bottom-up row of a bitmap `width` pixels wide at `bits` per pixel: rows
// are padded to 4 bytes.
std::size_t row_bytes(int width, int bits) { return (((std::size_t)width * bits + 31) / 32) * 4; }

bool decode_with_stb(const std::uint8_t *data, std::size_t size, Rgba *out, std::string *why)
{
    int w, h, n;
    if (size > 0x7FFFFFFF || !stbi_info_from_memory(data, (int)size, &w, &h, &n)) {
        *why = std::string("cannot be read as an image (") + stbi_failure_reason() + ")";
        return false;
    }
    if (w > kLargestSource || h > kLargestSource) {
        *why = "is " + std::to_string(w) + "x" + std::to_string(h) + " pixels; an icon source may be at most " +
               std::to_string(kLargestSource) + " pixels on a side";
        return false;
    }
    std::unique_ptr<stbi_uc, void (*)(void *)> pixels(stbi_load_from_memory(data, (int)size, &w, &h, &n, 4),
                                                      stbi_image_free);
    if (!pixels) {
        *why = std::string("cannot be read as an image (") + stbi_failure_reason() + ")";
        return false;
    }
    out->width = w;
    out->height = h;
    out->pixels.assign(pixels.get(), pixels.get() + (std::size_t)w * h * 4);
    return true;
}

// An icon entry in the bitmap form: BITMAPINFOHEADER with the height of the colour
// image and the mask together, the palette, the colour rows, the mask rows. stb reads it
// once it is framed as a .bmp file with the colour image's own height; the mask is
// applied here (a 32-bit image with an alpha channel carries its own transparency).
bool decode_icon_bitmap(const std::uint8_t *data, std::size_t size, Rgba *out, std::string *why)
{
    if (size < kInfoHeaderSize || le32(data) < kInfoHeaderSize || le32(data) > size) {
        *why = "holds an image that is neither PNG nor a bitmap";
        return false;
    }
    std::uint32_t header_size = le32(data);
    std::int32_t width = (std::int32_t)le32(data + 4), height = (std::int32_t)le32(data + 8) / 2;
    std::uint32_t bits = le16(data + 14), colours_used = le32(data + 32);
    if (width <= 0 || height <= 0 || width > kLargestSource || height > kLargestSource) {
        *why = "holds a bitmap image of an impossible size";
        return false;
    }
    std::size_t palette = bits <= 8 ? 4 * (colours_used ? colours_used : 1u << bits) : 0;

    std::vector<std::uint8_t> bmp;
    bmp.push_back('B');
    bmp.push_back('M');
    put32(&bmp, (std::uint32_t)(14 + size));
    put32(&bmp, 0);
    put32(&bmp, (std::uint32_t)(14 + header_size + palette));
    bmp.insert(bmp.end(), data, data + size);
    std::uint8_t *info = &bmp[14];
    info[8] = (std::uint8_t)height;
    info[9] = (std::uint8_t)(height >> 8);
    info[10] = info[11] = 0;
    if (!decode_with_stb(bmp.data(), bmp.size(), out, why))
        return false;

    bool has_alpha = false;
    if (bits == 32)
        for (std::size_t i = 3; i < out->pixels.size(); i += 4)
            has_alpha |= out->pixels[i] != 0;
    if (bits == 32 && has_alpha)
        return true;
    std::size_t mask = header_size + palette + row_bytes(width, bits) * height;
    std::size_t mask_row = row_bytes(width, 1);
    for (int y = 0; y < height; y++) {
        const std::size_t row = mask + mask_row * (height - 1 - y);
        for (int x = 0; x < width; x++) {
            bool transparent = row + x / 8 < size && (data[row + x / 8] >> (7 - x % 8)) & 1;
            out->pixels[((std::size_t)y * width + x) * 4 + 3] = transparent ? 0 : 255;
        }
    }
    return true;
}

bool read_ico(const std::vector<std::uint8_t> &b, std::vector<Rgba> *images, std::string *why)
{
    std::uint32_t count = le16(&b[4]);
    if (count == 0 || b.size() < 6 + 16 * (std::size_t)count) {
        *why = "is an .ico file whose directory is empty or cut short";
        return false;
    }
    for (std::uint32_t i = 0; i < count; i++) {
        const std::uint8_t *entry = &b[6 + 16 * i];
        std::uint32_t size = le32(entry + 8), offset = le32(entry + 12);
        if (offset > b.size() || b.size() - offset < size) {
            *why = "is an .ico file whose image " + std::to_string(i + 1) + " lies outside the file";
            return false;
        }
        const std::uint8_t *data = b.data() + offset;
        Rgba image;
        bool png = size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0;
        std::string reason;
        if (!(png ? decode_with_stb(data, size, &image, &reason) : decode_icon_bitmap(data, size, &image, &reason))) {
            *why = "is an .ico file whose image " + std::to_string(i + 1) + " " + reason;
            return false;
        }
        images->push_back(std::move(image));
    }
    return true;
}

// The colour distance that quantisation and dithering are judged by.
long long distance(const std::uint8_t *a, const std::uint8_t *b)
{
    long long d = 0;
    for (int c = 0; c < 3; c++)
        d += (long long)(a[c] - b[c]) * (a[c] - b[c]);
    return d;
}

// The error after a 3x3 blur, over opaque pixels: close to what the eye sees of a
// dithered image at its size.
long long blurred_error(const Rgba &source, const std::vector<std::uint8_t> &rgb)
{
    const int s = source.width;
    long long total = 0;
    for (int y = 0; y < s; y++)
        for (int x = 0; x < s; x++) {
            if (source.pixels[((std::size_t)y * s + x) * 4 + 3] < kOpaqueAlpha)
                continue;
            int a[3] = {0, 0, 0}, b[3] = {0, 0, 0}, n = 0;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) {
                    int yy = y + dy, xx = x + dx;
                    if (yy < 0 || xx < 0 || yy >= s || xx >= s)
                        continue;
                    std::size_t p = (std::size_t)yy * s + xx;
                    if (source.pixels[p * 4 + 3] < kOpaqueAlpha)
                        continue;
                    for (int c = 0; c < 3; c++) {
                        a[c] += source.pixels[p * 4 + c];
                        b[c] += rgb[p * 3 + c];
                    }
                    n++;
                }
            std::uint8_t ma[3], mb[3];
            for (int c = 0; c < 3; c++) {
                ma[c] = (std::uint8_t)(a[c] / n);
                mb[c] = (std::uint8_t)(b[c] / n);
            }
            total += distance(ma, mb);
        }
    return total;
}

struct Indexed {
    std::uint8_t palette[kColours][3] = {};
    std::vector<std::uint8_t> index;  // per pixel, top row first
};

// Chooses the palette with libimagequant over the opaque pixels (the transparent ones
// weigh nothing) and maps the image to it, dithered when that is closer after a blur.
// Transparent pixels take a black entry: a masked pixel's colour is XORed onto the
// screen, so it must be black to leave the screen as it is.
Indexed quantise(const Rgba &image, int colours)
{
    const int s = image.width;
    const std::size_t n = (std::size_t)s * s;
    Indexed out;
    out.index.assign(n, 0);
    std::vector<std::uint8_t> rgba = image.pixels;
    std::vector<unsigned char> importance(n);
    bool transparent = false, opaque = false;
    for (std::size_t i = 0; i < n; i++) {
        bool on = rgba[i * 4 + 3] >= kOpaqueAlpha;
        rgba[i * 4 + 3] = 255;
        importance[i] = on ? 255 : 0;
        transparent |= !on;
        opaque |= on;
    }
    if (!opaque)
        return out;  // all black, all masked

    liq_attr *attr = liq_attr_create();
    liq_set_max_colors(attr, transparent ? colours - 1 : colours);
    liq_set_speed(attr, 1);  // the images are tiny: the slowest, best search costs nothing
    liq_image *img = liq_image_create_rgba(attr, rgba.data(), s, s, 0);
    liq_image_set_importance_map(img, importance.data(), n, LIQ_COPY_PIXELS);
    liq_result *result = nullptr;
    if (liq_image_quantize(img, attr, &result) != LIQ_OK) {
        // Cannot happen without a quality floor, which is not set; stay defined anyway.
        liq_image_destroy(img);
        liq_attr_destroy(attr);
        return out;
    }

    // Each remap may refine the palette, so the palette is taken with its own remap.
    std::vector<std::uint8_t> best;
    long long best_error = -1;
    unsigned used = 0;
    for (float dither : {0.0f, 1.0f}) {
        liq_set_dithering_level(result, dither);
        std::vector<std::uint8_t> index(n);
        liq_write_remapped_image(result, img, index.data(), n);
        const liq_palette *palette = liq_get_palette(result);
        std::vector<std::uint8_t> rgb(n * 3);
        for (std::size_t i = 0; i < n; i++) {
            const liq_color &c = palette->entries[index[i]];
            rgb[i * 3] = c.r;
            rgb[i * 3 + 1] = c.g;
            rgb[i * 3 + 2] = c.b;
        }
        long long error = blurred_error(image, rgb);
        if (best_error >= 0 && error >= best_error)
            continue;
        best_error = error;
        best = std::move(index);
        used = std::min<unsigned>(palette->count, colours);
        for (unsigned i = 0; i < used; i++) {
            out.palette[i][0] = palette->entries[i].r;
            out.palette[i][1] = palette->entries[i].g;
            out.palette[i][2] = palette->entries[i].b;
        }
    }
    for (unsigned i = used; i < kColours; i++)
        out.palette[i][0] = out.palette[i][1] = out.palette[i][2] = 0;
    // The entries after the used ones are black; with a transparent pixel there is one.
    std::uint8_t black = (std::uint8_t)used;
    for (unsigned i = 0; i < used; i++)
        if (!out.palette[i][0] && !out.palette[i][1] && !out.palette[i][2])
            black = (std::uint8_t)i;
    for (std::size_t i = 0; i < n; i++)
        out.index[i] = importance[i] ? best[i] : black;
    liq_result_destroy(result);
    liq_image_destroy(img);
    liq_attr_destroy(attr);
    return out;
}

// The palette holds biClrUsed entries (all sixteen when it is 0).
int palette_entries(const std::uint8_t (&header)[40])
{
    std::uint32_t used = le32(header + 32);
    return used == 0 || used > kColours ? kColours : (int)used;
}

bool has_sixteen_colour_form(const std::uint8_t *data, std::size_t size, int *side)
{
    if (size < kInfoHeaderSize || le32(data) != kInfoHeaderSize || le16(data + 14) != 4 || le16(data + 12) != 1 ||
        le32(data + 16) != 0 || le32(data + 32) > kColours)
        return false;
    std::int32_t w = (std::int32_t)le32(data + 4), h = (std::int32_t)le32(data + 8);
    if (w <= 0 || w > 256 || h != 2 * w)
        return false;
    *side = w;
    std::uint8_t header[kInfoHeaderSize];
    std::memcpy(header, data, kInfoHeaderSize);
    return size == kInfoHeaderSize + 4 * (std::size_t)palette_entries(header) + (row_bytes(w, 4) + row_bytes(w, 1)) * w;
}

}  // namespace

bool read_icon_source(const std::vector<std::uint8_t> &bytes, std::vector<Rgba> *images, std::string *why)
{
    images->clear();
    if (bytes.size() >= 6 && le16(&bytes[0]) == 0 && le16(&bytes[2]) == 1)
        return read_ico(bytes, images, why);
    bool png = bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
    bool bmp = bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
    if (!png && !bmp) {
        *why = "is not an .ico, .png or .bmp image";
        return false;
    }
    Rgba image;
    if (!decode_with_stb(bytes.data(), bytes.size(), &image, why))
        return false;
    if (image.width != image.height) {
        *why = "is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
               " pixels; an icon is drawn from a square image";
        return false;
    }
    images->push_back(std::move(image));
    return true;
}

Rgba icon_at_size(const std::vector<Rgba> &images, int size)
{
    const Rgba *pick = nullptr;
    for (const Rgba &i : images) {
        int side = std::min(i.width, i.height);
        if (!pick) {
            pick = &i;
            continue;
        }
        int have = std::min(pick->width, pick->height);
        // Exact beats larger beats smaller; among larger, the closest; among smaller, the largest.
        auto rank = [size](int s) { return s == size ? 0 : s > size ? 1 : 2; };
        if (rank(side) < rank(have) || (rank(side) == rank(have) && (rank(side) == 1 ? side < have : side > have)))
            pick = &i;
    }
    Rgba out;
    out.width = out.height = size;
    out.pixels.resize((std::size_t)size * size * 4);
    if (pick->width == size && pick->height == size) {
        out.pixels = pick->pixels;
        return out;
    }
    // Scaled in linear light, with colours weighted by their alpha.
    stbir_resize_uint8_srgb(pick->pixels.data(), pick->width, pick->height, 0, out.pixels.data(), size, size, 0, 4, 3,
                            0);
    return out;
}

std::vector<std::uint8_t> encode_icon_image(const std::uint8_t (&header)[40], const Rgba &image)
{
    const int s = image.width;
    const int colours = palette_entries(header);
    Indexed indexed = quantise(image, colours);
    std::vector<std::uint8_t> out(header, header + kInfoHeaderSize);
    for (int i = 0; i < colours; i++) {
        const auto &c = indexed.palette[i];
        out.push_back(c[2]);  // RGBQUAD: blue, green, red, 0
        out.push_back(c[1]);
        out.push_back(c[0]);
        out.push_back(0);
    }
    const std::size_t colour_row = row_bytes(s, 4), mask_row = row_bytes(s, 1);
    std::size_t colour = out.size(), mask = colour + colour_row * s;
    out.resize(mask + mask_row * s, 0);
    for (int y = 0; y < s; y++) {
        int row = s - 1 - y;  // bottom-up
        for (int x = 0; x < s; x++) {
            std::size_t p = (std::size_t)y * s + x;
            std::uint8_t v = indexed.index[p];
            out[colour + colour_row * row + x / 2] |= (std::uint8_t)(x % 2 ? v : v << 4);
            if (image.pixels[p * 4 + 3] < kOpaqueAlpha)
                out[mask + mask_row * row + x / 8] |= (std::uint8_t)(0x80 >> (x % 8));
        }
    }
    return out;
}

bool put_product_icon(std::vector<std::uint8_t> *program, const std::vector<Rgba> &images, std::string *why)
{
    std::vector<ResourceSpan> spans;
    if (!find_resources(*program, kResourceIcon, &spans, why))
        return false;
    if (spans.empty()) {
        *why = "the setup program carries no icon";
        return false;
    }
    for (const ResourceSpan &span : spans) {
        int side;
        std::uint8_t *data = program->data() + span.offset;
        if (!has_sixteen_colour_form(data, span.size, &side)) {
            *why = "the setup program's icon image " + std::to_string(span.id) + " is not a 16-colour bitmap";
            return false;
        }
        std::uint8_t header[kInfoHeaderSize];
        std::memcpy(header, data, kInfoHeaderSize);
        std::vector<std::uint8_t> encoded = encode_icon_image(header, icon_at_size(images, side));
        std::memcpy(data, encoded.data(), span.size);  // the same size by construction
    }
    return true;
}

bool icon_file(const std::vector<std::uint8_t> &program, std::vector<std::uint8_t> *ico, std::string *why)
{
    std::vector<ResourceSpan> groups, icons;
    if (!find_resources(program, kResourceGroupIcon, &groups, why) ||
        !find_resources(program, kResourceIcon, &icons, why))
        return false;
    if (groups.empty()) {
        *why = "it carries no icon";
        return false;
    }
    // GRPICONDIR: reserved, type 1, count; then 14-byte entries whose last word is the
    // RT_ICON id where an .ico entry has the image's file offset.
    const std::uint8_t *group = program.data() + groups[0].offset;
    std::size_t count = groups[0].size >= 6 ? le16(group + 4) : 0;
    if (groups[0].size < 6 + 14 * count) {
        *why = "its icon directory is damaged";
        return false;
    }
    std::vector<const ResourceSpan *> images;
    for (std::size_t i = 0; i < count; i++) {
        std::uint32_t id = le16(group + 6 + 14 * i + 12);
        auto it = std::find_if(icons.begin(), icons.end(), [id](const ResourceSpan &s) { return s.id == id; });
        if (it == icons.end()) {
            *why = "its icon directory names an image it does not carry";
            return false;
        }
        images.push_back(&*it);
    }
    ico->clear();
    put16(ico, 0);
    put16(ico, 1);
    put16(ico, (std::uint32_t)count);
    std::uint32_t offset = (std::uint32_t)(6 + 16 * count);
    for (std::size_t i = 0; i < count; i++) {
        const std::uint8_t *entry = group + 6 + 14 * i;
        ico->insert(ico->end(), entry, entry + 8);  // size, colours, planes, bits
        put32(ico, (std::uint32_t)images[i]->size);
        put32(ico, offset);
        offset += (std::uint32_t)images[i]->size;
    }
    for (const ResourceSpan *s : images)
        ico->insert(ico->end(), program.begin() + s->offset, program.begin() + s->offset + s->size);
    return true;
}

bool icon_images(const std::vector<std::uint8_t> &program, std::vector<std::uint8_t> *bytes, std::string *why)
{
    std::vector<ResourceSpan> icons;
    if (!find_resources(program, kResourceIcon, &icons, why))
        return false;
    bytes->clear();
    for (const ResourceSpan &s : icons)
        bytes->insert(bytes->end(), program.begin() + s.offset, program.begin() + s.offset + s.size);
    return true;
}

}  // namespace quorvel
