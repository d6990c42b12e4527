/* A Windows client of ZuDvrNet.dll that knows it only by its exported names:
 * loads it, finds every export, and calls a representative set through
 * pointers of the documented conventions, many times, checking that each
 * call leaves the stack pointer where it was.  A wrong convention or a
 * wrong argument size shows at once.  Exit status 0 when all is well. */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "ZuDvrNet.h"

/* Proves the calling conventions of the DLL from outside, using addresses looked up at run time.
   The table generated from the export list drives a check of every name, both plain and decorated;
   then typed pointers are fetched for a chosen set of functions and called in a long loop. The
   calls pass null handles or null arguments, so each has a known answer without a device. Fail
   collects the problems in one counter, which is tested before the first call, after each round
   and at the end. */
struct Export {
    const char* name;
    int isCdecl;
    int argBytes;
};

/* The convention is told by the length of its name, since a static initialiser needs a constant
   and strcmp is none: "cdecl" takes 6 bytes with its terminator and gives 1, while "stdcall" takes
   8 and gives 0. */
#define ZU_EXPORT(name, conv, bytes) {#name, sizeof(#conv) == sizeof("cdecl"), bytes},
static const struct Export kExports[] = {
#include "zu_export_names.inc"
};
#undef ZU_EXPORT

static int g_failures = 0;

static void Fail(const char* what, long got) {
    /* Prints the first 20 failures but goes on counting, so the total at the end is still right. */
    if (g_failures++ < 20) printf("FAIL: %s (got %ld / 0x%lx)\n", what, got, (unsigned long)got);
}

/* The stack pointer, read around each call: the compiler balances its own
 * pushes, so any difference is the callee's doing. */
#define READ_SP(v) __asm__ volatile("movl %%esp, %0" : "=r"(v) : : "memory")
/* The label must be a string literal, because it is joined to the message at compile time. As an
   example, a callee that fails to remove 8 bytes of arguments under stdcall leaves the pointer 8
   lower, reported as -8. */
#define CALL_BALANCED(label, expr)                 \
    do {                                           \
        uintptr_t before_, after_;                 \
        READ_SP(before_);                          \
        expr;                                      \
        READ_SP(after_);                           \
        if (before_ != after_) Fail(label " moved the stack", (long)(after_ - before_)); \
    } while (0)

typedef const char*(__stdcall* VersionFn)(void);
typedef ZuResult(__stdcall* HostByNameFn)(const char*, char*);
typedef DeviceHandle(__stdcall* OpenFn)(const char*, int32_t, const char*, const char*, int32_t*, int32_t*,
                                        int32_t*, int32_t);
typedef ZuResult(__stdcall* HandleFn)(DeviceHandle);
typedef ZuResult(__stdcall* HandleIntFn)(DeviceHandle, int32_t);
typedef ZuResult(__stdcall* StartRealAVFn)(DeviceHandle, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                           const char*, const char*);
/* The date travels by value, so its full size is part of what the callee must remove from the
   stack. */
typedef ZuResult(__stdcall* CalendarFn)(DeviceHandle, DvrDate, int32_t, int32_t*);
typedef ZuResult(__stdcall* RecordByTimeFn)(DeviceHandle, int32_t, ZuSystemTime, ZuSystemTime);
/* A 16-bit argument still takes a whole 4-byte stack slot, a detail that a wrong declaration can
   easily get wrong. */
typedef ZuResult(__stdcall* PortFn)(DeviceHandle, uint16_t);
typedef ZuResult(__stdcall* FreeListFn)(FileNameList*);
typedef const char*(__stdcall* Md5Fn)(const char*, int32_t);
/* Under cdecl the caller removes the arguments. A callee built as stdcall would remove them a
   second time and leave the pointer too high, the opposite sign to the stdcall mistake. */
typedef void*(__cdecl* BeginTaskFn)(DeviceHandle, const char*, int32_t, int32_t, int32_t, int32_t, FileDataCallback,
                                    ZuUserWord);
typedef ZuResult(__cdecl* EndTaskFn)(void*);

/* void (*)(void) converts to and from every function pointer type. */
typedef void (*AnyFn)(void);

static AnyFn Find(HMODULE dll, const char* name) {
    FARPROC p = GetProcAddress(dll, name);
    /* A missing name is recorded and null is returned, so that main can report all missing names
       before it gives up. */
    if (!p) Fail(name, 0);
    return (AnyFn)p;
}

int main(void) {
    HMODULE dll = LoadLibraryA("ZuDvrNet.dll");
    if (!dll) {
        printf("FAIL: LoadLibraryA(ZuDvrNet.dll): error %lu\n", (unsigned long)GetLastError());
        return 1;
    }

    /* Every name plain; none with an underscore or @N. */
    size_t n = sizeof kExports / sizeof kExports[0];
    for (size_t i = 0; i < n; ++i) {
        char decorated[160];
        if (!GetProcAddress(dll, kExports[i].name)) Fail(kExports[i].name, 0);
        snprintf(decorated, sizeof decorated, "%s@%d", kExports[i].name, kExports[i].argBytes);
        /* Here success of the lookup is the fault: a name such as Name@8 would mean that the
           linker's decoration leaked into the export table. */
        if (GetProcAddress(dll, decorated)) Fail(decorated, 1);
        snprintf(decorated, sizeof decorated, "_%s", kExports[i].name);
        if (GetProcAddress(dll, decorated)) Fail(decorated, 1);
    }
    /* The loop checks just what the list names, so this fixed count is what notices an entry
       dropped from the list or added to it. */
    if (n != 132) Fail("export count", (long)n);

    VersionFn sdkVersion = (VersionFn)Find(dll, "ZU_DVR_NET_GetSDKVersion");
    VersionFn srdkVersion = (VersionFn)Find(dll, "ZU_DVR_NET_GetSRDKVersion");
    HostByNameFn hostByName = (HostByNameFn)Find(dll, "ZU_DVR_NET_GetHostByName");
    OpenFn openDevice = (OpenFn)Find(dll, "ZU_DVR_NET_Open_Device");
    HandleFn closeDevice = (HandleFn)Find(dll, "ZU_DVR_NET_Close_Device");
    HandleIntFn stopRealAV = (HandleIntFn)Find(dll, "ZU_DVR_NET_StopRealAV");
    StartRealAVFn startRealAV = (StartRealAVFn)Find(dll, "ZU_DVR_NET_StartRealAV");
    CalendarFn calendar = (CalendarFn)Find(dll, "ZU_DVR_NET_GetVideoFileCalendar");
    RecordByTimeFn recordByTime = (RecordByTimeFn)Find(dll, "ZU_DVR_NET_GetRecordDataByTime");
    FreeListFn freeList = (FreeListFn)Find(dll, "ZU_DVR_NET_FreeFileList");
    Md5Fn md5 = (Md5Fn)Find(dll, "ZU_DVR_NET_GetMD5Code");
    BeginTaskFn beginTask = (BeginTaskFn)Find(dll, "ZU_DVR_NET_BeginDownloadTask");
    EndTaskFn endTask = (EndTaskFn)Find(dll, "ZU_DVR_NET_EndDownloadTask");
    HandleFn saveFlash = (HandleFn)Find(dll, "ZU_SRDK_DEV_SaveFlash");
    HandleFn srdkClose = (HandleFn)Find(dll, "ZU_SRDK_Close_Device");
    PortFn webPort = (PortFn)Find(dll, "ZU_SRDK_NET_SetWebServerPort");
    /* Has to come before the first call, since any pointer that was not found is null. */
    if (g_failures) return 1;

    const char* version = sdkVersion();
    /* The pointer is kept as well as the text: each round below expects the same address again,
       which rules out a fresh buffer per call. */
    if (!version || strcmp(version, "1.0.0.2") != 0) Fail("GetSDKVersion text", 0);

    for (int round = 0; round < 20000; ++round) {
        const char* v = NULL;
        ZuResult r = 0;
        /* Starts non-null, as h does below, so the later checks show that the call really returned
           null. */
        void* task = (void*)1;
        int32_t type = 0, sub = 0, result = 0, word = 0;
        DeviceHandle h = (DeviceHandle)1;
        DvrDate date = {24, 5, 1, {0}};
        ZuSystemTime t = {2024, 5, 3, 1, 12, 30, 0, 0};

        CALL_BALANCED("GetSDKVersion", v = sdkVersion());
        if (v != version) Fail("GetSDKVersion pointer", 0);
        CALL_BALANCED("GetSRDKVersion", v = srdkVersion());
        if (!v || strcmp(v, "0.0.1.0") != 0) Fail("GetSRDKVersion text", 0);
        CALL_BALANCED("GetHostByName", r = hostByName(NULL, NULL));
        if (r != ERR_INVALID_ARG) Fail("GetHostByName(NULL, NULL)", r);
        /* The return value is a handle, so the reason for the refusal has to be read from the
           result output. */
        CALL_BALANCED("Open_Device", h = openDevice(NULL, 8000, "u", "p", &type, &sub, &result, 0));
        if (h || result != ERR_INVALID_ARG) Fail("Open_Device(NULL host)", result);
        CALL_BALANCED("Close_Device", r = closeDevice(NULL));
        if (r != ERR_INVALID_ARG) Fail("Close_Device(NULL)", r);
        CALL_BALANCED("StopRealAV", r = stopRealAV(NULL, 0));
        if (r != ERR_INVALID_ARG) Fail("StopRealAV(NULL, 0)", r);
        CALL_BALANCED("StartRealAV", r = startRealAV(NULL, 0, 3, 0, 0, 0, 0, "", ""));
        if (r != ERR_INVALID_ARG) Fail("StartRealAV(NULL)", r);
        CALL_BALANCED("GetVideoFileCalendar", r = calendar(NULL, date, 0, &word));
        if (r != ERR_INVALID_ARG) Fail("GetVideoFileCalendar(NULL)", r);
        /* Two structures by value make this the hardest stdcall case here: the callee has to
           remove both of them whole, along with the handle and the number. */
        CALL_BALANCED("GetRecordDataByTime", r = recordByTime(NULL, 0, t, t));
        if (r != ERR_INVALID_ARG) Fail("GetRecordDataByTime(NULL)", r);
        /* Releasing a null list counts as success, unlike the null handles around it, which are
           refused with ERR_INVALID_ARG. */
        CALL_BALANCED("FreeFileList", r = freeList(NULL));
        if (r != 0) Fail("FreeFileList(NULL)", r);
        CALL_BALANCED("GetMD5Code", v = md5(NULL, 0));
        if (v) Fail("GetMD5Code(NULL)", 0);
        CALL_BALANCED("BeginDownloadTask", task = beginTask(NULL, "f", 0, 0, 0, 0, NULL, 0));
        if (task) Fail("BeginDownloadTask(NULL)", 0);
        CALL_BALANCED("EndDownloadTask", r = endTask(NULL));
        if (r != ERR_INVALID_ARG) Fail("EndDownloadTask(NULL)", r);
        CALL_BALANCED("ZU_SRDK_DEV_SaveFlash", r = saveFlash(NULL));
        if (r != ERR_INVALID_ARG) Fail("ZU_SRDK_DEV_SaveFlash(NULL)", r);
        CALL_BALANCED("ZU_SRDK_Close_Device", r = srdkClose(NULL));
        if (r != ERR_INVALID_ARG) Fail("ZU_SRDK_Close_Device(NULL)", r);
        CALL_BALANCED("ZU_SRDK_NET_SetWebServerPort", r = webPort(NULL, 80));
        if (r != ERR_INVALID_ARG) Fail("ZU_SRDK_NET_SetWebServerPort(NULL)", r);
        /* Tested at the end of the round, so one run shows every call of that round that
           misbehaves and not just the first. */
        if (g_failures) break;
    }

    if (!FreeLibrary(dll)) Fail("FreeLibrary", (long)GetLastError());
    if (g_failures) {
        printf("%d failure(s)\n", g_failures);
        return 1;
    }
    printf("abi_check: %u exports found by plain name; calls balanced\n", (unsigned)n);
    return 0;
}
