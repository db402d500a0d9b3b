#include "tool/icon.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <libimagequant.h>

#include "tool/dib.h"
#include "tool/pe_resources.h"

namespace quorvel {
namespace {

using namespace dib;

constexpr int kColours = 16;  // 4 bits a pixel
constexpr int kOpaqueAlpha = 128;  // below it a pixel is transparent in the mask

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
