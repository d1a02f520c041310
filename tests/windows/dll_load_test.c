/* webrill.dll as a Windows host meets it, knowing only abi.h: loaded by its path, the twelve
 * exports found by their plain names (and not by decorated ones), the interface version, an
 * instance's description and types, and the version resource stamped by the build. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "webrill/abi.h"

/* Counts every failed CHECK without stopping, so one run reports all failures; main's exit code is
   1 whenever the count is above zero. */
static int failures = 0;

/* Prints the condition's own text and a printf-style detail, then counts the failure; the
   do/while(0) makes the macro a single statement, so it can follow an unbraced if or for as it
   does in main. */
#define CHECK(condition, ...)                   \
    do {                                        \
        if (!(condition)) {                     \
            printf("FAILED: " #condition ": "); \
            printf(__VA_ARGS__);                \
            printf("\n");                       \
            ++failures;                         \
        }                                       \
    } while (0)

/* Each of these must resolve through GetProcAddress spelled exactly as written, with no
   decoration. */
static const char* const kExports[] = {"GetPluginIntfVersion",
                                       "GetAppMinVersion",
                                       "GetModuleDescription",
                                       "GetModuleType",
                                       "GetCustomCommands",
                                       "GetLogEx",
                                       "ShowOptionsDialog",
                                       "ExecutePluginCommand",
                                       "GetData",
                                       "GetEvents",
                                       "ProcessData",
                                       "MultiThreadSupport"};

/* GetProcAddress answers a FARPROC; the exports have the types of abi.h. A cast through the
 * generic function type is the one the compiler accepts between function types. */
typedef void (*GenericFunction)(void);
/* Answers NULL when the name is not exported, so callers test the pointer before calling through
   the cast type. */
static GenericFunction Export(HMODULE dll, const char* name) {
    return (GenericFunction)GetProcAddress(dll, name);
}

static void CheckVersionResource(const char* path) {
    DWORD ignored = 0;
    /* A size of 0 means the file has no version resource; GetLastError is read for the message
       before any other call can change it. */
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    CHECK(size > 0, "no version resource (error %lu)", GetLastError());
    if (size == 0) return;
    char* block = (char*)HeapAlloc(GetProcessHeap(), 0, size);
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT length = 0;
    /* The root query "\\" yields the VS_FIXEDFILEINFO block, which points into block, so block
       must stay allocated while fixed is read. */
    if (GetFileVersionInfoA(path, 0, size, block) && VerQueryValueA(block, "\\", (void**)&fixed, &length)) {
        char version[64];
        snprintf(version, sizeof version, "%lu.%lu.%lu.%lu", fixed->dwFileVersionMS >> 16,
                 fixed->dwFileVersionMS & 0xFFFF, fixed->dwFileVersionLS >> 16,
                 fixed->dwFileVersionLS & 0xFFFF);
        CHECK(strcmp(version, WEBRILL_VERSION) == 0, "file version %s, built %s", version, WEBRILL_VERSION);
    } else {
        CHECK(0, "the version resource does not read");
    }
    /* Freed on both branches, whether the resource read or not. */
    HeapFree(GetProcessHeap(), 0, block);
}

int main(int argc, char** argv) {
    /* Exit code 2 marks a usage error, kept apart from 1 for failed checks. */
    if (argc < 2) {
        printf("usage: dll_load_test PATH-OF-webrill.dll\n");
        return 2;
    }
    HMODULE dll = LoadLibraryA(argv[1]);
    CHECK(dll != NULL, "LoadLibrary(%s) failed with %lu", argv[1], GetLastError());
    /* Without the module no other check can run. */
    if (dll == NULL) return 1;
    for (size_t i = 0; i < sizeof kExports / sizeof kExports[0]; ++i)
        CHECK(GetProcAddress(dll, kExports[i]) != NULL, "%s is not exported", kExports[i]);
    /* The stdcall decorated form of the same export, name@argument-bytes, must not be present. */
    CHECK(GetProcAddress(dll, "GetPluginIntfVersion@0") == NULL, "a decorated name is exported");

    TGetPluginIntfVersion version = (TGetPluginIntfVersion)Export(dll, "GetPluginIntfVersion");
    TGetModuleDescription description = (TGetModuleDescription)Export(dll, "GetModuleDescription");
    TGetModuleType type = (TGetModuleType)Export(dll, "GetModuleType");
    /* version() is called a second time only to print the value that failed. */
    if (version != NULL) CHECK(version() == WR_INTERFACE_VERSION, "interface version %u", version());
    TPluginCallRec rec;
    /* Zeroed so every field not set below is 0, with RecSize holding the record's own size. */
    memset(&rec, 0, sizeof rec);
    rec.RecSize = sizeof rec;
    rec.InstanceId = 1;
    if (description != NULL) {
        const char* text = description(&rec);
        CHECK(text != NULL && strcmp(text, "Webrill") == 0, "description \"%s\"", text ? text : "(null)");
    }
    /* GetModuleType answers a set of bits; the check passes whenever the data-parser bit is among
       them, whatever other bits are set. */
    if (type != NULL) CHECK(type(&rec) & WR_MODULE_BIT(mttDataParser), "module types %u", type(&rec));
    CheckVersionResource(argv[1]);
    /* FreeLibrary answers nonzero on success; the total is printed only after the module is
       unloaded. */
    CHECK(FreeLibrary(dll), "FreeLibrary failed with %lu", GetLastError());
    printf("%s: %d failures\n", argv[0], failures);
    return failures == 0 ? 0 : 1;
}
