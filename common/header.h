#ifndef QUORVEL_HEADER_H
#define QUORVEL_HEADER_H

/* Where each field of the package header lies inside the package image. Everything is
 * used in place; nothing is copied. */
struct BitmapBlock {
    unsigned length; /* 0: no bitmap */
    unsigned char setting; /* splash: seconds - 1; banner: alignment */
    const unsigned char *bmp; /* the BMP file, length bytes */
};

struct HeaderView {
    BitmapBlock splash;
    BitmapBlock banner;
    unsigned char all_systems;
    const unsigned char *system_flags; /* SYS_FLAG_COUNT bytes */
    unsigned char dotnet;
    unsigned char admin;
    const char *window_title;
    const char *product_name;
    const char *welcome_text;
    const char *licence_text;
    const char *folder_spec; /* folder code byte, then the rest */
    const unsigned char *script; /* the first byte of the install script */
    const unsigned char *end; /* one past the image's last byte, where the script must end */
};

/* Locates every header field; false when the image ends inside the header (a damaged
 * package). Never reads outside image[0..size). */
bool header_locate(const unsigned char *image, unsigned size, HeaderView *view);

/* The parts of a BMP file that drawing needs. */
struct BitmapView {
    const unsigned char *info; /* info header, colour table behind it */
    const unsigned char *bits;
    unsigned width;
    unsigned height;
};

/* Reads the BMP file bmp[0..length) into a view; false when its headers, colour table or
 * pixel data do not lie wholly inside those bytes. */
bool bitmap_read(const unsigned char *bmp, unsigned length, BitmapView *view);

/* The banner's left edge in the 492-pixel banner area for an alignment byte; values
 * above 2 are placed like 0, at the left edge. */
int banner_x_offset(unsigned char alignment, unsigned width);

#endif
