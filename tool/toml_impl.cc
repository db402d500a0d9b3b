// toml++'s parser and formatter, compiled once for the whole tool; every other file sees
// its declarations only (TOML_HEADER_ONLY=0).
#define TOML_IMPLEMENTATION
#include <toml++/toml.h>
