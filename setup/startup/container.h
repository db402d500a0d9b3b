/* Where the package lies in setup's own file. */
#ifndef QUORVEL_CONTAINER_H
#define QUORVEL_CONTAINER_H

/* The file offset where the package ends: the end of the file, or, for a signed file,
 * the start of its certificate table (certificate_offset: the Security entry of the PE
 * data directory, 0 when unsigned), so that signing a setup after packing keeps its
 * package intact. An offset that does not lie inside the file names no table. file_size
 * may be negative: a file that could not be read. */
int package_end(int file_size, unsigned certificate_offset);

/* Whether the CRC-32 stored in the package's first field matches the bytes after it. False
 * for a package too short to hold the field. In a signed file the package may also end up
 * to 7 zero bytes earlier: the padding a signer puts before its certificate table. */
bool package_verify(const unsigned char *package, unsigned size, bool signed_file);

/* The same check, giving the package's length for which the CRC-32 matched (size, or up
 * to 7 less in a signed file), or 0 when it does not match. */
unsigned package_length(const unsigned char *package, unsigned size, bool signed_file);

#endif
