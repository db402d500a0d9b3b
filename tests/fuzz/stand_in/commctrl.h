/* The stand-in keeps every name in one header. */
#include <windows.h>
