#include "requirements.h"
#include "common/package.h"
#include "common/text.h"

int system_flag_index(unsigned major, unsigned minor, unsigned platform, unsigned product_type)
{
    bool nt = platform == PLATFORM_NT;
    switch (major) {
    case 6:
        return product_type == PRODUCT_WORKSTATION ? SYS_DESKTOP6 : SYS_SERVER6;
    case 5:
        /* 5.2, 5.1, 5.0 are the flags SYS_NT52, SYS_XP, SYS_2000 in a row */
        return minor <= 2 ? SYS_2000 - (int)minor : -1;
    case 4:
        if (nt)
            return SYS_NT4;
        if (minor == 90)
            return SYS_ME;
        if (minor == 10)
            return SYS_98;
        if (minor == 0 || minor == 3)
            return SYS_95;
        return -1;
    case 3:
        return nt && minor == 51 ? SYS_NT351 : -1;
    }
    return -1;
}

/* Requirement 1 to 5 passes when M is at least the first character, or (when there is
 * one) N at least the second: 2 is "M above 1, or N 1 or more", 5 "M above 3, or N 5 or
 * more". */
static const unsigned char k_dotnet_rules[DOTNET_MAX][2] = {
    { 0, 0 }, { '2', '1' }, { '2', 0 }, { '3', 0 }, { '4', '5' },
};

bool dotnet_passes(unsigned char requirement, const unsigned short *version)
{
    unsigned m = 0, n = 0;
    if (version[0] && version[1]) {
        m = version[1];
        if (version[2])
            n = version[3];
    }
    unsigned i = requirement - 1u;
    if (i >= DOTNET_MAX)
        return false;
    const unsigned char *rule = k_dotnet_rules[i];
    return m >= rule[0] || (rule[1] && n >= rule[1]);
}

/* A requirement above 5 names no version; the message then asks for one newer than the
 * newest it knows. */
static const char k_dotnet_versions[] = "1.0\0" "1.1\0" "2.0\0" "3.0\0" "3.5\0" "newer than 3.5";

const char *dotnet_version_text(unsigned char requirement)
{
    unsigned i = requirement - 1u;
    if (i > DOTNET_MAX - 1u)
        i = DOTNET_MAX;
    return k_dotnet_versions + 4 * i;
}

bool install_dir_join(char *dir, bool with_folder, const char *rest)
{
    unsigned n = 0;
    bool fits = true;
    if (with_folder) {
        dir[PATH_BUFFER - 1] = 0;
        n = text_length(dir);
        fits = n + 1 < PATH_BUFFER; /* room for the backslash and a NUL */
        if (fits)
            dir[n++] = '\\';
    }
    if (fits && text_copy(dir + n, rest, PATH_BUFFER - n))
        return true;
    dir[0] = 0;
    return false;
}
