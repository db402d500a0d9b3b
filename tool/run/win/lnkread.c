/*
 * lnkread.exe: reads shortcut files back through the shell link object, for the Wine tests
 * of the installation.
 *
 *   lnkread.exe <file.lnk>...
 *
 * For each file it prints, one field a line, the text as IShellLinkA returns it:
 *   link <the file>
 *   path <GetPath, SLGP_RAWPATH>
 *   workdir <GetWorkingDirectory>
 *   icon <GetIconLocation path>
 *   index <GetIconLocation index>
 *   args <GetArguments>
 *   desc <GetDescription>
 *   hotkey <GetHotkey>
 *   showcmd <GetShowCmd>
 * A file that cannot be loaded prints "error <hresult>" after its link line; the exit code
 * is then 1 (2 for a bad command line).
 */
#include <windows.h>
#include <shlobj.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

static int read_link(IShellLinkA *link, IPersistFile *file, const char *name)
{
    WCHAR wide[MAX_PATH];
    char text[1024];
    int index = -1;
    WORD hotkey = 0;
    int show = 0;
    HRESULT hr;

    printf("link %s\n", name);
    MultiByteToWideChar(CP_ACP, 0, name, -1, wide, MAX_PATH);
    hr = file->lpVtbl->Load(file, wide, STGM_READ);
    if (hr != S_OK) {
        printf("error 0x%08lx\n", (unsigned long)hr);
        return 1;
    }
    text[0] = 0;
    link->lpVtbl->GetPath(link, text, sizeof text, NULL, SLGP_RAWPATH);
    printf("path %s\n", text);
    text[0] = 0;
    link->lpVtbl->GetWorkingDirectory(link, text, sizeof text);
    printf("workdir %s\n", text);
    text[0] = 0;
    link->lpVtbl->GetIconLocation(link, text, sizeof text, &index);
    printf("icon %s\nindex %d\n", text, index);
    text[0] = 0;
    link->lpVtbl->GetArguments(link, text, sizeof text);
    printf("args %s\n", text);
    text[0] = 0;
    link->lpVtbl->GetDescription(link, text, sizeof text);
    printf("desc %s\n", text);
    link->lpVtbl->GetHotkey(link, &hotkey);
    printf("hotkey %u\n", (unsigned)hotkey);
    link->lpVtbl->GetShowCmd(link, &show);
    printf("showcmd %d\n", show);
    return 0;
}

int main(int argc, char **argv)
{
    IShellLinkA *link;
    IPersistFile *file;
    int i, rc = 0;
    HRESULT hr;

    _setmode(_fileno(stdout), _O_BINARY);
    if (argc < 2) {
        fprintf(stderr, "usage: lnkread.exe <file.lnk>...\n");
        return 2;
    }
    CoInitialize(NULL);
    for (i = 1; i < argc; i++) {
        hr = CoCreateInstance(&CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, &IID_IShellLinkA,
                              (void **)&link);
        if (hr != S_OK) {
            printf("link %s\nerror 0x%08lx\n", argv[i], (unsigned long)hr);
            rc = 1;
            continue;
        }
        hr = link->lpVtbl->QueryInterface(link, &IID_IPersistFile, (void **)&file);
        if (hr != S_OK) {
            printf("link %s\nerror 0x%08lx\n", argv[i], (unsigned long)hr);
            rc = 1;
        } else {
            rc |= read_link(link, file, argv[i]);
            file->lpVtbl->Release(file);
        }
        link->lpVtbl->Release(link);
    }
    CoUninitialize();
    fflush(stdout);
    return rc;
}
