/* The C runtime is not linked. gcc still emits calls to memset and memcpy for some struct
 * copies and zeroing loops, so these stand-ins exist; this file is built with
 * -fno-tree-loop-distribute-patterns so that the loops are not turned back into calls to
 * themselves. Unused, they fall away with --gc-sections. */
extern "C" void *memset(void *dst, int value, unsigned n)
{
    unsigned char *d = (unsigned char *)dst;
    while (n--)
        *d++ = (unsigned char)value;
    return dst;
}

extern "C" void *memcpy(void *dst, const void *src, unsigned n)
{
    unsigned char *d = (unsigned char *)dst;
    const unsigned char *s = (const unsigned char *)src;
    while (n--)
        *d++ = *s++;
    return dst;
}
