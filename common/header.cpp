#include "common/header.h"
#include "common/package.h"

namespace {

unsigned read_u16(const unsigned char *p)
{
    return (unsigned)p[0] | ((unsigned)p[1] << 8);
}

/* The header's strings, in their order. */
const char *HeaderView::*const k_strings[] = {
    &HeaderView::window_title, &HeaderView::product_name, &HeaderView::welcome_text,
    &HeaderView::licence_text, &HeaderView::folder_spec,
};

} // namespace

bool header_locate(const unsigned char *image, unsigned size, HeaderView *v)
{
    const unsigned char *p = image, *end = image + size;
    for (int i = 0; i < 2; i++) {
        BitmapBlock *b = i ? &v->banner : &v->splash;
        if ((unsigned)(end - p) < BLOCK_LENGTH_SIZE)
            return false;
        unsigned length = package_read_u32(p);
        p += BLOCK_LENGTH_SIZE;
        b->length = length;
        b->setting = 0;
        b->bmp = 0;
        if (length) {
            /* the setting byte and the BMP file */
            if ((unsigned)(end - p) <= length)
                return false;
            b->setting = *p++;
            b->bmp = p;
            p += length;
        }
    }
    /* all-systems flag, the system flags, .NET and administrator requirements */
    if ((unsigned)(end - p) < 1 + SYS_FLAG_COUNT + 2)
        return false;
    v->all_systems = p[0];
    v->system_flags = p + 1;
    v->dotnet = p[1 + SYS_FLAG_COUNT];
    v->admin = p[2 + SYS_FLAG_COUNT];
    p += 3 + SYS_FLAG_COUNT;
    for (const char *HeaderView::*field : k_strings) {
        v->*field = (const char *)p;
        while (p < end && *p)
            p++;
        if (p == end)
            return false;
        p++;
    }
    v->script = p;
    v->end = end;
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
        v->height = h < 0 ? 0u - (unsigned)h : (unsigned)h;
        bpp = read_u16(info + 14);
        compression = package_read_u32(info + 16);
        /* BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS only: the drawing would hand JPEG or PNG
         * data (4, 5) to the driver, which reads the stored size, not rows */
        if (compression > 3)
            return false;
        image_size = package_read_u32(info + 20);
        unsigned used = package_read_u32(info + 32);
        if (used == 0 && bpp <= 8)
            used = 1u << bpp;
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
    /* Sizes whose row lengths can be counted and whose halves and offsets stay in range
     * (the splash is centred and the banner placed by them), whatever the compression. */
    if (v->width > 0x07FFFFFFu || v->height > 0x07FFFFFFu)
        return false;
    unsigned left = length - offset;
    if (compression == 1 || compression == 2) {
        /* RLE: the stored size is the length of the data, which the drawing reads; without
         * it nothing says where the data ends */
        if (image_size == 0 || image_size > left)
            return false;
    } else {
        /* rows of whole 32-bit words */
        unsigned stride = ((v->width * bpp + 31) >> 5) << 2;
        if (v->height && stride > left / v->height)
            return false;
    }
    v->info = info;
    v->bits = bmp + offset;
    return true;
}

int banner_x_offset(unsigned char alignment, unsigned width)
{
    if (alignment == BANNER_ALIGN_CENTER)
        return BANNER_AREA_WIDTH / 2 - (int)(width / 2);
    if (alignment == BANNER_ALIGN_RIGHT)
        return BANNER_AREA_WIDTH - (int)width;
    return 0;
}
