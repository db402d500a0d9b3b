/*
 * Finds the header's fields in the unpacked image and checks bitmaps before they are drawn from.
 * header_locate moves a cursor over the fields in their stored order and records pointers into the
 * image, so the image must outlive the view. A failed read sets bad, which makes the later reads
 * fail too, so one test at the end covers them all. bitmap_read works separately on one block's
 * bytes, and banner_x_offset turns an alignment into a horizontal position.
 */
#include "header.h"
#include "package.h"

namespace {

struct Cursor {
    const unsigned char *p;
    const unsigned char *end;
    bool bad;
};

const unsigned char *take(Cursor *c, unsigned n)
{
    // Compares n with the bytes left instead of advancing the pointer first, so a huge n cannot
    // wrap past the end.
    if (c->bad || (unsigned)(c->end - c->p) < n) {
        c->bad = true;
        return 0;
    }
    const unsigned char *at = c->p;
    c->p += n;
    return at;
}

const char *take_string(Cursor *c)
{
    const unsigned char *s = c->p;
    while (!c->bad && c->p < c->end && *c->p)
        c->p++;
    if (c->bad || c->p >= c->end) {
        c->bad = true;
        return 0;
    }
    c->p++;
    return (const char *)s;
}

void take_block(Cursor *c, BitmapBlock *b)
{
    const unsigned char *len = take(c, BLOCK_LENGTH_SIZE);
    b->length = len ? package_read_u32(len) : 0;
    b->setting = 0;
    b->bmp = 0;
    // A zero length stands alone: no setting byte or bitmap follows it, and the next field starts
    // at once.
    if (b->length == 0)
        return;
    const unsigned char *setting = take(c, BLOCK_SETTING_SIZE);
    b->bmp = take(c, b->length);
    if (setting)
        b->setting = *setting;
}

unsigned read_u16(const unsigned char *p)
{
    return (unsigned)p[0] | ((unsigned)p[1] << 8);
}

} // namespace

bool header_locate(const unsigned char *image, unsigned size, HeaderView *v)
{
    Cursor c = { image, image + size, false };
    take_block(&c, &v->splash);
    take_block(&c, &v->banner);
    const unsigned char *all = take(&c, 1);
    v->system_flags = take(&c, SYS_FLAG_COUNT);
    const unsigned char *dotnet = take(&c, 1);
    const unsigned char *admin = take(&c, 1);
    v->window_title = take_string(&c);
    v->product_name = take_string(&c);
    v->welcome_text = take_string(&c);
    v->licence_text = take_string(&c);
    v->folder_spec = take_string(&c);
    v->script = c.p;
    // The single-byte pointers may be null after a failed read, so they are dereferenced only past
    // this test.
    if (c.bad)
        return false;
    v->all_systems = *all;
    v->dotnet = *dotnet;
    v->admin = *admin;
    return true;
}

bool bitmap_read(const unsigned char *bmp, unsigned length, BitmapView *v)
{
    if (length < BMP_FILE_HEADER_SIZE + 4)
        return false;
    const unsigned char *info = bmp + BMP_FILE_HEADER_SIZE;
    unsigned room = length - BMP_FILE_HEADER_SIZE;
    unsigned info_size = package_read_u32(info);
    unsigned bpp, colours = 0, compression = 0, image_size = 0;
    if (info_size == 12) {
        if (room < 12)
            return false;
        v->width = read_u16(info + 4);
        v->height = read_u16(info + 6);
        bpp = read_u16(info + 10);
        if (bpp <= 8)
            colours = 3u << bpp; /* RGBTRIPLEs */
    } else {
        if (info_size < 40 || info_size > room)
            return false;
        v->width = package_read_u32(info + 4);
        int h = (int)package_read_u32(info + 8);
        // A negative height gives its magnitude; negating as unsigned stays defined even for the
        // lowest int.
        v->height = h < 0 ? 0u - (unsigned)h : (unsigned)h;
        bpp = read_u16(info + 14);
        compression = package_read_u32(info + 16);
        image_size = package_read_u32(info + 20);
        unsigned used = package_read_u32(info + 32);
        if (used == 0 && bpp <= 8)
            used = 1u << bpp;
        // The cap keeps used * 4 from overflowing.
        if (used > 0x10000)
            return false;
        colours = used * 4;
        if (compression == 3 && info_size == 40) /* BI_BITFIELDS masks */
            colours += 12;
    }
    if (info_size + colours > room || bpp == 0 || bpp > 32)
        return false;
    unsigned offset = package_read_u32(bmp + BMP_PIXEL_OFFSET_FIELD);
    if (offset < BMP_FILE_HEADER_SIZE + info_size || offset > length)
        return false;
    // Rows are padded to 4 bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) >> 5 is 3, so 12
    // bytes.
    unsigned long long stride = (((unsigned long long)v->width * bpp + 31) >> 5) << 2;
    unsigned long long pixels = stride * v->height;
    if (compression == 1 || compression == 2) /* RLE: only the stored size is known */
        pixels = image_size;
    if (pixels > length - offset)
        return false;
    v->info = info;
    v->bits = bmp + offset;
    return true;
}

int banner_x_offset(unsigned char alignment, unsigned width)
{
    // A banner wider than the area gets a negative offset here, so it overhangs on both sides;
    // right-aligned, it overhangs on the left.
    if (alignment == BANNER_ALIGN_CENTER)
        return BANNER_AREA_WIDTH / 2 - (int)(width / 2);
    if (alignment == BANNER_ALIGN_RIGHT)
        return BANNER_AREA_WIDTH - (int)width;
    return 0;
}
