/*
 * ZuDvrNet: client library for networked digital video recorders.
 *
 * One header for C (C89 and later) and C++ callers, for the 32-bit Windows DLL and the
 * Linux shared library alike.  Every function returns a 32-bit result code
 * (0 = success, ERR_... on failure) unless its declaration says otherwise.
 */
#ifndef ZUDVRNET_H
#define ZUDVRNET_H

/**
 * @file ZuDvrNet.h
 *
 * Conventions that hold for every function below unless its own comment
 * says otherwise:
 *
 * - Results: 0 is success; ERR_... codes are the library's failures; a
 *   value the recorder sent (its answer to a request) is passed back as
 *   it is, whatever its sign.  A check that fails changes no out argument.
 * - Handles: a DeviceHandle is the application's from the open that
 *   returned it until the close it passes it to.  A close may come from any
 *   thread at any moment: calls of the device in progress are woken and
 *   fail, calls that start while it runs are refused (ZU_DVR_NET_Close_Device
 *   says how).  The library keeps no table of handles: it cannot tell a
 *   closed handle from a live one, so a handle must not be used, by any
 *   thread, once its close has returned.
 * - Threads: every function runs on the calling thread and may be called
 *   from any thread.  Callbacks run on threads of the library, named with
 *   each callback; a callback may call any function of the library except
 *   the close of its own device (refused with ERR_BUSY).
 * - Buffers: texts and blocks the application passes in are read during
 *   the call only, and out buffers are written during the call only; the
 *   library keeps no pointer to them afterwards.  Data handed to a
 *   callback is the library's and valid during that call only.
 * - Time: every connect is bounded by 10 s and every wait for the
 *   recorder by the limit given with the function; "blocks" names the
 *   longest each step can take.
 * - Texts are NUL-terminated 8-bit strings, passed on without any
 *   conversion of their character set.
 */

#include <stddef.h>
#include <stdint.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- calling conventions, export marking and the window type ---------- */
#if defined(_WIN32)
#define ZU_STDCALL __stdcall
#define ZU_CDECL __cdecl
#if defined(ZUDVRNET_BUILD)
#define ZU_API __declspec(dllexport)
#else
#define ZU_API __declspec(dllimport)
#endif
/* The application's window: a real HWND. */
typedef void* ZuWindowHandle;
#else
#define ZU_STDCALL
#define ZU_CDECL
#if defined(ZUDVRNET_BUILD)
#define ZU_API __attribute__((visibility("default")))
#else
#define ZU_API
#endif
struct ZuWindow;
/* Where there are no windows, a "window" is a record the application owns:
 * the library calls its procedure with the message, as a window procedure
 * would be called.  Posted messages arrive asynchronously, in posting order,
 * on a delivery thread of the library; sent messages arrive while the sender
 * waits. */
typedef intptr_t (*ZuWindowProc)(struct ZuWindow* window, uint32_t message,
                                 uintptr_t wParam, intptr_t lParam);
typedef struct ZuWindow {
    ZuWindowProc proc;
    uintptr_t user;
} ZuWindow;
typedef ZuWindow* ZuWindowHandle;
#endif

/* ---- basic types -------------------------------------------------------- */
typedef int32_t ZuResult;
/* A device opened by ZU_DVR_NET_Open_Device or ZU_SRDK_Open_Device. */
typedef void* DeviceHandle;
/* A word the application gives and gets back in its callbacks. */
typedef uintptr_t ZuUserWord;

/* ---- result codes ------------------------------------------------------- */
#define ZU_OK                        0
#define ERR_INVALID_ARG              ((ZuResult)0x80060000u)
#define ERR_NO_RESOURCES             ((ZuResult)0x80050001u)
#define ERR_NO_CONTROL_SOCKET        ((ZuResult)0x80010001u)
#define ERR_CONNECT_PROBE            ((ZuResult)0x80010002u)
#define ERR_CONNECT                  ((ZuResult)0x80010003u)
#define ERR_SEND                     ((ZuResult)0x80010004u)
#define ERR_BAD_ADDRESS              ((ZuResult)0x80010005u)
#define ERR_RESOLVE                  ((ZuResult)0x80010007u)
#define ERR_RECEIVE                  ((ZuResult)0x80010008u)
#define ERR_ALREADY_STARTED          ((ZuResult)0x80020001u)
#define ERR_FILE_OPEN                ((ZuResult)0x80020005u)
#define ERR_NO_LOGOUT                ((ZuResult)0x8002000Au)
#define ERR_STREAM_NOT_STARTED       ((ZuResult)0x8003001Bu)
#define ERR_THREAD_START             ((ZuResult)0x80070001u)
/* A disk format already runs; or a close of a device asked from inside one
 * of that device's own callbacks (refused, nothing changes). */
#define ERR_BUSY                     ((ZuResult)0x80F00003u)
#define ERR_NOT_STARTED              ((ZuResult)0x80F00004u)
#define ERR_UNSUPPORTED_DEVICE       ((ZuResult)0x80F00008u)
#define ERR_NOT_SUPPORTED            ((ZuResult)0x80F00009u)
#define ERR_TALK_ACTIVE              ((ZuResult)0x80F00010u)
#define ERR_UPGRADE_BUSY             ((ZuResult)0x80FF0000u)
#define ERR_MCTP_MISMATCH            ((ZuResult)0x80000002u)
#define ERR_MCTP_INVALID_ARG         ((ZuResult)0x80000005u)
#define ERR_MCTP_NOT_READY           ((ZuResult)0x80000007u)
#define ERR_MCTP_NO_MEMORY           ((ZuResult)0x80000009u)
#define ERR_MCTP_ALREADY_INIT        ((ZuResult)0x80000016u)
/* Remote-call transport codes (text protocol stack). */
#define ERR_VSCP_NO_MEMORY           ((ZuResult)0xA1006001u)
#define ERR_VSCP_NULL_ARG            ((ZuResult)0xA1006002u)
#define ERR_VSCP_NO_FIELD            ((ZuResult)0xA1528001u)
#define ERR_VSCP_RECV_TIMEOUT        ((ZuResult)0xA1528101u)
#define ERR_VSCP_RECV_FAILED         ((ZuResult)0xA1528102u)
#define ERR_VSCP_HEADER_TOO_LONG     ((ZuResult)0xA1528104u)
#define ERR_VSCP_HOLD_OVERFLOW       ((ZuResult)0xA1528105u)
#define ERR_VSCP_SOCKET_EXISTS       ((ZuResult)0xA1528106u)
#define ERR_VSCP_SOCKET_UNKNOWN      ((ZuResult)0xA1528107u)
#define ERR_VSCP_BAD_START_LINE      ((ZuResult)0xA1528200u)
#define ERR_VSCP_LINE_END            ((ZuResult)0xA1528201u)
#define ERR_VSCP_NO_LINES            ((ZuResult)0xA1528202u)
#define ERR_VSCP_BAD_FIELD           ((ZuResult)0xA1528203u)
/* Header text that would not fit the 2,048-byte serialising buffer. */
#define ERR_VSCP_TEXT_TOO_LONG       ((ZuResult)0xA1528204u)
#define ERR_HDP_NO_SEGMENT           ((ZuResult)0xA1528205u)
#define ERR_HDP_BAD_BODY             ((ZuResult)0xA1528206u)
#define ERR_HDP_SEGMENT_RANGE        ((ZuResult)0xA1528207u)
#define ERR_HDP_SEGMENT_MISSING      ((ZuResult)0xA1528208u)
#define ERR_SOCK_SEND_TIMEOUT        ((ZuResult)0xA8002201u)
#define ERR_SOCK_SEND_FAILED         ((ZuResult)0xA8002203u)
#define ERR_MCTP_NOT_FOUND           ((ZuResult)0xA8012007u)
/* Returned by the LAN listeners when their port cannot be bound (or, for
 * the alarms, the group not joined). */
#define ERR_LAN_BIND                 ((ZuResult)0x10000018)

/* C89 compilers know the keyword as __inline (gcc, clang and MSVC alike). */
#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L)
#define ZU_INLINE inline
#else
#define ZU_INLINE __inline
#endif

/* The name and a one-line description of a result code of this header, for
 * messages and logs; no export, so both are available to every caller.
 * ZuResultName gives NULL for a code this header does not define (an answer
 * of the recorder passed through, a system error number). */
static ZU_INLINE const char* ZuResultLookup_(ZuResult code, const char** text) {
#define ZU_RESULT_(c, t) case c: *text = t; return #c;
    switch (code) {
    ZU_RESULT_(ZU_OK, "success")
    ZU_RESULT_(ERR_INVALID_ARG, "invalid argument: null handle or pointer, empty or long text, value out of range")
    ZU_RESULT_(ERR_NO_RESOURCES, "memory, an event or a thread could not be obtained")
    ZU_RESULT_(ERR_NO_CONTROL_SOCKET, "the device has no control connection")
    ZU_RESULT_(ERR_CONNECT_PROBE, "the identification connection could not be made")
    ZU_RESULT_(ERR_CONNECT, "the connection to the recorder could not be made")
    ZU_RESULT_(ERR_SEND, "the request could not be sent")
    ZU_RESULT_(ERR_BAD_ADDRESS, "the host is neither a dotted address nor a host name")
    ZU_RESULT_(ERR_RESOLVE, "the host name could not be resolved")
    ZU_RESULT_(ERR_RECEIVE, "the response was late, cut short, too long or malformed")
    ZU_RESULT_(ERR_ALREADY_STARTED, "the live stream of that channel is already running")
    ZU_RESULT_(ERR_FILE_OPEN, "a local file could not be opened")
    ZU_RESULT_(ERR_NO_LOGOUT, "the device's close-time operation declined")
    ZU_RESULT_(ERR_STREAM_NOT_STARTED, "the channel has no live stream")
    ZU_RESULT_(ERR_THREAD_START, "a worker thread could not be started")
    ZU_RESULT_(ERR_BUSY, "a disk format is already running, the device is being closed, or a close was asked from a callback or call of the device")
    ZU_RESULT_(ERR_NOT_STARTED, "nothing was started on that channel")
    ZU_RESULT_(ERR_UNSUPPORTED_DEVICE, "the recorder is of a type this library does not serve")
    ZU_RESULT_(ERR_NOT_SUPPORTED, "the device does not implement the operation")
    ZU_RESULT_(ERR_TALK_ACTIVE, "voice talk is already open")
    ZU_RESULT_(ERR_UPGRADE_BUSY, "an upgrade is running on this device, or could not start")
    ZU_RESULT_(ERR_MCTP_MISMATCH, "the remote-call reply does not carry the expected results")
    ZU_RESULT_(ERR_MCTP_INVALID_ARG, "invalid argument or configuration of the remote call")
    ZU_RESULT_(ERR_MCTP_NOT_READY, "the remote-call client is not initialised")
    ZU_RESULT_(ERR_MCTP_NO_MEMORY, "the remote-call layer ran out of memory")
    ZU_RESULT_(ERR_MCTP_ALREADY_INIT, "the remote-call client is already initialised")
    ZU_RESULT_(ERR_VSCP_NO_MEMORY, "the remote-call transport ran out of memory")
    ZU_RESULT_(ERR_VSCP_NULL_ARG, "the remote-call transport was given no socket or buffer")
    ZU_RESULT_(ERR_VSCP_NO_FIELD, "the remote-call message lacks a header field")
    ZU_RESULT_(ERR_VSCP_RECV_TIMEOUT, "the remote-call reply did not arrive in time")
    ZU_RESULT_(ERR_VSCP_RECV_FAILED, "the remote-call reply could not be read, or the recorder closed the connection")
    ZU_RESULT_(ERR_VSCP_HEADER_TOO_LONG, "the remote-call reply header is too long")
    ZU_RESULT_(ERR_VSCP_HOLD_OVERFLOW, "the remote-call reply overflows the holding buffer")
    ZU_RESULT_(ERR_VSCP_SOCKET_EXISTS, "the socket is already registered with the transport")
    ZU_RESULT_(ERR_VSCP_SOCKET_UNKNOWN, "the socket is not registered with the transport")
    ZU_RESULT_(ERR_VSCP_BAD_START_LINE, "the remote-call message has a malformed start line")
    ZU_RESULT_(ERR_VSCP_LINE_END, "the remote-call message has no further line")
    ZU_RESULT_(ERR_VSCP_NO_LINES, "the remote-call message header is empty")
    ZU_RESULT_(ERR_VSCP_BAD_FIELD, "the remote-call message has a malformed header line")
    ZU_RESULT_(ERR_VSCP_TEXT_TOO_LONG, "the remote-call request header is too long to send")
    ZU_RESULT_(ERR_HDP_NO_SEGMENT, "a body field was added before any segment")
    ZU_RESULT_(ERR_HDP_BAD_BODY, "the remote-call body is malformed")
    ZU_RESULT_(ERR_HDP_SEGMENT_RANGE, "the body segment number is out of range")
    ZU_RESULT_(ERR_HDP_SEGMENT_MISSING, "the body segment is missing")
    ZU_RESULT_(ERR_SOCK_SEND_TIMEOUT, "the remote-call request could not be sent in time")
    ZU_RESULT_(ERR_SOCK_SEND_FAILED, "the remote-call request could not be sent")
    ZU_RESULT_(ERR_MCTP_NOT_FOUND, "the recorder does not know the remote function")
    ZU_RESULT_(ERR_LAN_BIND, "the LAN listener's port could not be bound")
    default: *text = "not a result code of this library"; return NULL;
    }
#undef ZU_RESULT_
}
static ZU_INLINE const char* ZuResultName(ZuResult code) {
    const char* text;
    return ZuResultLookup_(code, &text);
}
static ZU_INLINE const char* ZuResultText(ZuResult code) {
    const char* text;
    ZuResultLookup_(code, &text);
    return text;
}

/* ---- status codes (wParam of the status messages) ------------------------ */
#define STATUS_FILE_SIZE             0x20000011u
#define STATUS_CONNECT_FAILED        0x10000005u
#define STATUS_FILE_OPEN_FAILED      0x10000008u
#define STATUS_FORMAT_CONNECT_FAILED 0x10000009u
/* <winnt.h> has an NTSTATUS of this name: this header's value wins when it
 * comes after <windows.h>; ZU_STATUS_NO_MEMORY holds it whatever the order. */
#define ZU_STATUS_NO_MEMORY          0x1000000Au
#undef STATUS_NO_MEMORY
#define STATUS_NO_MEMORY             ZU_STATUS_NO_MEMORY
#define STATUS_SEND_FAILED           0x1000000Bu
#define STATUS_FORMAT_RESULT         0x10000030u
#define STATUS_UPGRADE_DONE          0x10000042u
#define STATUS_UPGRADE_PROGRESS      0x10000043u
#define STATUS_FAILED                0x10100001u
#define STATUS_OK                    0x10100011u

/* ---- device identification ------------------------------------------------ */
#define DEVICE_TYPE_RECORDER         0x01000207
#define DEVICE_SUBTYPE_02            0x02079602
#define DEVICE_SUBTYPE_03            0x02079603
#define DEVICE_SUBTYPE_18            0x02079612
#define DEVICE_SUBTYPE_19            0x02079613
#define DEVICE_SUBTYPE_20            0x02079614

/* ---- live streams ------------------------------------------------------- */
#define CHANNEL_SLOTS                17
#define RECORD_CHANNEL_SLOTS         16
#define DATA_KIND_STREAM             2
#define STREAM_LOST                  (-3)
#define RECV_BUFFER_SIZE             102400

/* ---- how long a call may block -------------------------------------------
 * Every wait of a call has its own limit (a connect 10 s; a binary-protocol
 * receive 5 s and a wait for room to send 10 s; a remote call's waits 5 s
 * each), and these calls are bounded as a whole as well, so that a recorder
 * that sends or takes a byte just before each limit cannot hold them:
 *   - ZU_DVR_NET_Open_Device: its identification and password exchanges,
 *     connects included, end within 10 s + ZU_CALL_BOUND_MS;
 *   - every ZU_SRDK_ configuration call (one remote call each): within
 *     10 s + ZU_CALL_BOUND_MS;
 *   - each command exchange of the ZU_DVR_NET_ family (password check,
 *     stream sound, the device commands, the configuration block's read
 *     and write, the opening exchange of each talk direction): within
 *     10 s + ZU_CALL_BOUND_MS;
 *   - the firmware upgrade's opening exchanges, on its worker: within
 *     10 s + ZU_CALL_BOUND_MS, and its data within a time of its size
 *     (ZU_DVR_NET_UpdateFiletoDvr).
 * A call that reaches its bound fails with its layer's time-out code: the
 * binary protocol's ERR_SEND or ERR_RECEIVE (ERR_CONNECT_PROBE, ERR_CONNECT
 * for a connect), the remote call's ERR_SOCK_SEND_TIMEOUT or
 * ERR_VSCP_RECV_TIMEOUT (-1 for its connect). */
#define ZU_CALL_BOUND_MS             20000

/* ---- structures the application sees ------------------------------------- */

/* The platform's 16-byte date-time record (SYSTEMTIME on Windows). */
typedef struct ZuSystemTime {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
} ZuSystemTime;

/* A date passed by value: year - 2000, month; the other bytes are unused. */
typedef struct DvrDate {
    uint8_t year;
    uint8_t month;
    uint8_t day;
    uint8_t unused[5];
} DvrDate;

/* One recorded file (148 bytes), as the recorder lists it and as a download
 * request names it.  The search hands the records over exactly as the
 * recorder sent them (the words as the recorder fills them; a download
 * request carries its four words in network byte order).  fileName is
 * NUL-terminated within its 128 bytes. */
typedef struct RecordFileInfo {
    uint32_t reserved;
    uint32_t word1;
    uint32_t word2;
    uint32_t word3;
    uint32_t word4;
    char fileName[128];
} RecordFileInfo;

/* Filled by ZU_DVR_NET_SearchAVFileList.  records points into the device's
 * search buffer: valid until the next search on the same device or its
 * close; never free it (nor give it to ZU_DVR_NET_FreeFileList). */
typedef struct RecordFileResult {
    int32_t count;
    RecordFileInfo* records;
} RecordFileResult;

typedef struct FileNameEntry {
    char* name;
    int32_t unused;
} FileNameEntry;

typedef struct FileNameList {
    int32_t count;
    FileNameEntry* entries;
} FileNameList;

/* What a FileDataCallback receives.  The block and its data belong to the
 * calling thread and are valid only during the call.
 *   length > 0, totalLength = the size the recorder announced: file data;
 *   {0, 0, null}: the recorder closed the connection (download tasks only);
 *   {-1, -3, ...}: the transfer has ended, no call follows (data is null for
 *   a task; for the device download null or the buffer of the last block). */
typedef struct DownloadBlock {
    int32_t length;
    int32_t totalLength;
    unsigned char* data;
} DownloadBlock;

/**
 * @brief The recorder's configuration block.
 *
 * Read (ZU_DVR_NET_GetAllConfigParaEx): @c size, @c textNumber (the number
 * the recorder sends as text with it) and @c data are set by the library;
 * @c data points into the device and stays valid until the next read on that
 * device or its close (never free it).  Write: @c size bytes at @c data go
 * out as they lie.
 */
typedef struct ConfigBlock {
    int32_t reserved; /* not used */
    int32_t size;     /* bytes of data */
    int32_t textNumber;
    void* data;
} ConfigBlock;

/** @brief Talk parameters, the recorder's; words[1] is the start flag, which
 *         the library sets in its copy (1 to open, 0 to stop). */
typedef struct TalkParam {
    int32_t words[6];
} TalkParam;

/** @brief What the talk callback gets: @c count bytes at @c data; the rest
 *         is zero.  Valid during the call only. */
typedef struct TalkAudioBlock {
    uint8_t reserved[400];
    int32_t count;
    unsigned char* data;
} TalkAudioBlock;

/* ---- application callbacks --------------------------------------------- */
/* One rule for every callback below: an exception thrown by a C++ callback
 * is caught by the library and ignored, and the stream, download, task or
 * talk goes on as though the callback had returned. */
typedef void (ZU_STDCALL* RealDataCallback)(DeviceHandle device, int32_t channel, int32_t kind,
                                            unsigned char* data, int32_t length,
                                            ZuUserWord context);
/* File download blocks (see DownloadBlock), on the download's own thread.
 * From inside it the application may call ZU_DVR_NET_StopDownLoadVideoFile,
 * ZU_DVR_NET_VodDownloadClipVMS and ZU_DVR_NET_EndDownloadTask (neither
 * waits for the calling thread); ZU_DVR_NET_Close_Device of the same device
 * is refused there with ERR_BUSY.  An exception thrown by a C++ callback is
 * caught and ignored. */
typedef void (ZU_STDCALL* FileDataCallback)(ZuUserWord user, DownloadBlock* block);
/* Record data of a channel, on the channel's own thread: data and its byte
 * count (a count of 0 may come), then one final call with a null data
 * pointer and a status in countOrStatus: 0 the announced amount has
 * arrived, 1 no connection, 5 five reads in a row (10 s each) brought
 * nothing.  A stopped stream gets no final call.  data is valid only during
 * the call.  From inside it the application may stop or request channels
 * (neither waits for the calling thread); closing the device is refused
 * there with ERR_BUSY.  An exception thrown by a C++ callback is caught and
 * ignored. */
typedef void (ZU_STDCALL* RecordDataCallback)(int32_t channel, unsigned char* data,
                                              int32_t countOrStatus, ZuUserWord user);
typedef void (ZU_STDCALL* TalkDataCallback)(ZuUserWord user, TalkAudioBlock* block);

/* ---- ZU_DVR_NET_ family ------------------------------------------------------ */
/**
 * @brief The library's version as dotted text ("1.0.0.2" for this release).
 *
 * @return A static text of the library, never null: the same pointer on
 *         every call, valid while the library is loaded.  Never free it.
 * @par Blocking  No.
 * @par Threads   Any thread, callbacks included.
 */
ZU_API const char* ZU_STDCALL ZU_DVR_NET_GetSDKVersion(void);
/**
 * @brief The version of the remote-configuration interface (the ZU_SRDK_
 *        family) as dotted text, "0.0.1.0".
 *
 * @return As ZU_DVR_NET_GetSDKVersion: a static text, never null, never freed.
 * @par Blocking  No.
 * @par Threads   Any thread, callbacks included.
 */
ZU_API const char* ZU_STDCALL ZU_DVR_NET_GetSRDKVersion(void);

/**
 * @brief Opens a recorder for the media functions and for remote
 *        configuration.
 *
 * Resolves @p host (as ZU_DVR_NET_GetHostByName), asks the recorder what it
 * is on a short connection of its own, opens only recorders of the served
 * family, and checks @p user and @p password with the recorder; the device
 * is kept only when the recorder accepts them (answers 9, 10 or 11).  The
 * ZU_SRDK_ functions of the handle call port 8000 of the same address,
 * whatever @p port is.
 *
 * @param host       Dotted IPv4 address or host name of the recorder; not
 *                   null, not empty; 5 to 64 characters (counted after a
 *                   "scheme//" prefix, if any).  A dotted address must fit
 *                   the 23-character address field, so that the media
 *                   connections and the remote calls reach the same
 *                   recorder; a host name is resolved first and so always
 *                   fits.
 * @param port       TCP port of the recorder's media service, above 0; the
 *                   low 16 bits are used.
 * @param user       User name, at most 32 characters; null sends an empty one.
 * @param password   Password, at most 32 characters; null sends an empty one.
 * @param deviceType Out: DEVICE_TYPE_RECORDER once the recorder has named
 *                   itself one of the served family; otherwise unchanged.
 * @param subType    Out: one of the DEVICE_SUBTYPE_ codes once identified;
 *                   unchanged for a sub-type without a code.
 * @param result     Out, written on every path: the recorder's answer to the
 *                   password check on success (9, 10 or 11), otherwise why
 *                   the open failed (below).
 * @param reserved   Not used.
 * @return The device handle, or null.  A null @p deviceType, @p subType or
 *         @p result gives null and writes nothing.
 *
 * @par Codes in *result when null is returned
 * - ERR_INVALID_ARG: @p host null or empty, a dotted @p host longer than
 *   23 characters (nothing is sent), @p port not above 0, or @p user or
 *   @p password longer than 32 characters.
 * - ERR_BAD_ADDRESS, ERR_RESOLVE: as ZU_DVR_NET_GetHostByName.
 * - ERR_CONNECT_PROBE: the identification connection cannot be made.
 * - ERR_SEND: a request cannot be sent.
 * - ERR_RECEIVE: the identification or the password answer did not arrive,
 *   was cut short, or did not confirm.
 * - ERR_UNSUPPORTED_DEVICE: the recorder is of another family.
 * - ERR_CONNECT: the password check's connection cannot be made.
 * - ERR_NO_RESOURCES: memory or a connection object cannot be had.
 * - Any other value, 0 included: the recorder's refusal of the user.
 *
 * @par Blocking
 * The name lookup (as long as the system's resolver takes; none for a
 * dotted address), then for the identification and for the password check
 * one connect each (at most 10 s) and waits of at most 5 s for each read of
 * their answers; the two exchanges together end within
 * 10 s + ZU_CALL_BOUND_MS (ERR_RECEIVE or ERR_SEND after it).
 * @par Threads
 * Any thread; opens of different recorders may run in parallel.  The handle
 * may then be used from any thread.
 * @par Buffers
 * The texts are read during the call only.  The handle is the
 * application's until ZU_DVR_NET_Close_Device (or ZU_SRDK_Close_Device).
 */
ZU_API DeviceHandle ZU_STDCALL ZU_DVR_NET_Open_Device(const char* host, int32_t port,
                                                      const char* user, const char* password,
                                                      int32_t* deviceType, int32_t* subType,
                                                      int32_t* result, int32_t reserved);
/**
 * @brief Closes a device: ends every stream of the device, waits for its
 *        callback threads, releases its remote-configuration client and
 *        frees it.
 *
 * The streams it ends: live streams, the device download (whose callback
 * gets its {-1, -3} block before the close returns), record data (no final
 * call) and picture streams.  Download tasks are independent of the device
 * and go on until they are ended.
 *
 * The close may come while other threads are inside calls of the device,
 * of both families.  It first marks the device closing: from then on every
 * call of it is refused without traffic (ERR_BUSY for the ZU_DVR_NET_
 * functions, null for ZU_DVR_NET_BeginDownloadTask, ERR_MCTP_NOT_READY for
 * the ZU_SRDK_ functions).  Then it wakes every call in progress (their
 * connections are shut down), and each returns the failure of the step it
 * was in (ERR_CONNECT, ERR_SEND or ERR_RECEIVE; a remote call its
 * transport's code), or its result when it had just finished.  The close
 * waits until every one has returned, and only then frees the device.
 *
 * Asked from inside one of this device's callbacks it would wait for its
 * own thread: it is refused with ERR_BUSY and changes nothing (close it from
 * another thread; a callback of another device may close this one).
 *
 * @param device Handle from ZU_DVR_NET_Open_Device or ZU_SRDK_Open_Device.
 * @retval 0               Closed; the handle is invalid from now on.
 * @retval ERR_INVALID_ARG Null handle.
 * @retval ERR_BUSY        Asked from inside one of this device's callbacks,
 *                         or while another close of it runs; nothing done.
 *
 * @par Blocking
 * Until the calls in progress on other threads have returned: woken, they
 * return within milliseconds; one that waits for a thread of the device to
 * stop (ZU_DVR_NET_StopRecordData, ZU_DVR_NET_CloseTalk) within that stop's
 * bound (5 s); on Windows a connect in progress within its limit (10 s).
 * Then until the device's upgrade and format workers have ended (their
 * connections are shut down with the calls', so they end at once), and
 * every callback thread of the device has finished with it: their reads
 * are woken at once, so that wait is for callbacks in progress to return.
 * The device's window messages still queued (ZU_DVR_NET_UpdateFiletoDvr)
 * are dropped, and one being handled is waited for (a close from inside
 * that window procedure does not wait for it); after the close returns
 * none reaches the window.
 * Nothing is sent to the recorder.
 * @par Threads
 * Any thread but the device's own callback threads.  After it returns the
 * handle must not be used by any thread.
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_Close_Device(DeviceHandle device);
/**
 * @brief The dotted IPv4 address that the library connects to for a host
 *        text.
 *
 * A dotted address is taken as it is; any other text is looked up as a
 * host name and the first IPv4 address of the answer is written.
 *
 * @param host Dotted IPv4 address or host name; 5 to 64 characters
 *             (counted after a "scheme//" prefix, if any); not null.
 * @param out  Out: room for 65 bytes; receives the NUL-terminated dotted
 *             address on success only.  Not null.
 * @retval 0               @p out holds the address.
 * @retval ERR_INVALID_ARG @p host or @p out is null.
 * @retval ERR_BAD_ADDRESS The text is shorter than 5 or longer than 64
 *                         characters, or a dotted address with more than
 *                         two zero parts (0.0.0.0, 0.0.0.1).
 * @retval ERR_RESOLVE     The host name cannot be resolved.
 *
 * @par Blocking
 * For a host name, as long as the system's resolver takes (the library sets
 * no limit); none for a dotted address.
 * @par Threads
 * Any thread, callbacks included; needs no open device.
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_GetHostByName(const char* host, char* out);
/**
 * @brief Asks the recorder whether a user name and password may use it, and
 *        returns its answer unchanged.
 *
 * The same check ZU_DVR_NET_Open_Device makes before it keeps a device; the
 * recorder accepts with 9, 10 or 11, and any other answer, 0 included, is a
 * refusal.  The library gives the answers no further meaning.
 *
 * @param device   An open device.
 * @param user     User name, at most 32 characters; null sends an empty one.
 * @param password Password, at most 32 characters; null sends an empty one.
 * @param reserved Not used.
 * @return The recorder's answer, or:
 * @retval ERR_INVALID_ARG       Null handle, or a text longer than 32
 *                               characters (nothing is sent).
 * @retval ERR_NO_CONTROL_SOCKET A handle from ZU_SRDK_Open_Device.
 * @retval ERR_CONNECT           The connection cannot be made.
 * @retval ERR_SEND              The request cannot be sent.
 * @retval ERR_RECEIVE           The answer did not arrive, was cut short
 *                               or was too long.
 *
 * @par Blocking
 * One connect (at most 10 s) and waits of at most 5 s for each read of
 * the answer, on a connection of its own that is closed before the return;
 * the whole exchange ends within 10 s + ZU_CALL_BOUND_MS.
 * @par Threads
 * Any thread, callbacks included; takes no lock.
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_CheckAdminPwd(DeviceHandle device, const char* user,
                                                    const char* password, int32_t reserved);

/**
 * @brief Starts the live stream of a channel.
 *
 * Connects to the recorder, asks for the channel's stream and starts the
 * channel's receive thread, which hands every block the recorder then sends
 * to the channel's RealDataCallback (ZU_DVR_NET_SetRealDataCallBack),
 * unchanged and unparsed, until the channel is stopped or the stream is
 * lost.  Each start is recorded in the monthly diagnostics log
 * (Dvrlog_YYYYMM.txt beside the executable).  The environment variable
 * ZUDVRNET_LOG, else the line "log = ..." of the library's settings file,
 * names another folder for it, "off" for no log, or "default"; the settings
 * file is the one ZUDVRNET_SETTINGS names, else zudvrnet/zudvrnet.conf in
 * $XDG_CONFIG_HOME (~/.config) or %APPDATA%.  Both are read at each start.
 *
 * @param device      An open device.
 * @param a           Not used by the served recorders.
 * @param channel     0 to CHANNEL_SLOTS - 1 (16).
 * @param b           Not used.
 * @param c           Not used.
 * @param streamWord1 First word of the stream request, a 32-bit value sent
 *                    as given (in network byte order); what it selects is
 *                    the recorder's to define.
 * @param streamWord2 Second word of the request, the same way.
 * @param text1       First text of the request, at most 31 characters;
 *                    null sends an empty field.  Its meaning is the
 *                    recorder's.
 * @param text2       Second text, the same way.
 * @retval 0                     The channel streams.
 * @retval ERR_INVALID_ARG       Null handle, channel out of range, or a text
 *                               of 32 characters or more.
 * @retval ERR_ALREADY_STARTED   The channel streams, or lost its stream and
 *                               has not been stopped since.
 * @retval ERR_NO_CONTROL_SOCKET A handle from ZU_SRDK_Open_Device.
 * @retval ERR_CONNECT           The connection cannot be made, or the
 *                               request cannot be sent.
 * @retval ERR_RECEIVE           The answer did not arrive, was cut short,
 *                               was 500 bytes or longer, or needed more than
 *                               three reads.
 * @retval ERR_NO_RESOURCES      The connection object or the receive thread
 *                               cannot be had.
 * @return Any other value: the recorder refused the stream (its code).
 * After every failure the channel is idle and no connection is left open.
 *
 * @par Blocking
 * One connect (at most 10 s) and at most three reads of the answer of at
 * most 5 s each.  The channel's lock is held throughout: a start or stop of
 * the same channel waits for it; other channels do not.
 * @par Threads
 * Any thread, callbacks included.
 * @par Capacity
 * Each streaming channel holds one thread of the library (so that a slow
 * callback holds up only its own channel), whose stack also holds the
 * 102,400-byte receive buffer: the library asks 356 KiB of stack
 * reservation for it.  A waiting stream costs no processor time until
 * bytes or its stop arrive.  In a 32-bit process the address space bounds
 * the threads, thus the streams.  Under Wine every thread takes about
 * 2.1 MiB of address space whatever it asks: measured with Wine 8.0 on
 * 2026-12-25, one process held about 920 trickling streams in its 2 GiB
 * and about 1,860 once its executable was linked large-address-aware
 * (mingw: -Wl,--large-address-aware; MSVC: /LARGEADDRESSAWARE), which
 * gives it 4 GiB on 64-bit Windows.  A device's first record search adds
 * 1 MiB (ZU_DVR_NET_SearchAVFileList's buffer, kept until the device is
 * closed).  Beyond that a start fails with ERR_NO_RESOURCES.  A stopped or
 * lost stream's thread is kept for the next start of any stream, which
 * then creates none: at most 4 such threads wait in the process, each
 * ending after 1.5 s without a start (they count among those threads).
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_StartRealAV(DeviceHandle device, int32_t a, int32_t channel,
                                                  int32_t b, int32_t c, int32_t streamWord1,
                                                  int32_t streamWord2, const char* text1,
                                                  const char* text2);
/**
 * @brief Ends the live stream of a channel, also one that was lost.
 *
 * From another thread it waits until the stream's thread has finished
 * with it (no callback of that stream runs after it returns).  From inside a callback
 * of this device (the stream's own or another channel's) it does not wait:
 * it returns 0 at once, the channel is idle at once, and the stream ends (no
 * further call of its callback) once the callback in progress returns.
 * The callback registration stays.
 *
 * @param device  An open device.
 * @param channel 0 to CHANNEL_SLOTS - 1 (16).
 * @retval 0               The channel is idle and its connection closed.
 * @retval ERR_INVALID_ARG Null handle or channel out of range.
 * @retval ERR_NOT_STARTED The channel had no stream.
 *
 * @par Blocking
 * The stream's read is woken at once; from outside a callback the stop
 * waits for a callback in progress to return, and for a start of the same
 * channel in progress.  Nothing is sent to the recorder.
 * @par Threads
 * Any thread, callbacks included (see above).
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_StopRealAV(DeviceHandle device, int32_t channel);
/**
 * @brief Registers the function that receives a channel's live data.
 *
 * The registration is kept across starts and stops, and reaches a running
 * stream at once: each block goes either to the old callback with the old
 * context or to the new one with the new context, never to a mix.  A null
 * callback drops the blocks (and the loss report) until another is set.
 *
 * The callback is called as callback(device, channel, kind, data, length,
 * context): @c device and @c channel as registered, @c kind DATA_KIND_STREAM
 * (2), @c data and @c length one block of 1 to RECV_BUFFER_SIZE (102,400)
 * bytes in arrival order, @c context as given here.  When the stream is
 * lost (the recorder closed the connection or sent nothing for about 5 s)
 * it is called once more with @c length STREAM_LOST (-3); the channel then
 * stays started until ZU_DVR_NET_StopRealAV.
 *
 * @param device   An open device.
 * @param channel  0 to CHANNEL_SLOTS - 1 (16).
 * @param context  Word passed back as the callback's last argument.
 * @param callback The function, or null.
 * @retval 0               Registered.
 * @retval ERR_INVALID_ARG Null handle or channel out of range.
 *
 * @par Blocking  No; takes no channel lock.
 * @par Threads
 * The callback runs on the stream's own thread, one call at a time per
 * channel; channels deliver in parallel, and a slow callback delays the
 * reading of its own channel only.  It may call any function of this
 * library except ZU_DVR_NET_Close_Device of its own device (ERR_BUSY).
 * @par Buffers
 * @c data is the library's receive buffer, valid during the call only; the
 * callback must neither keep nor free it.
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetRealDataCallBack(DeviceHandle device, int32_t channel,
                                                          ZuUserWord context,
                                                          RealDataCallback callback);
/**
 * @brief Switches the recorder's sound of a started live channel on.
 *
 * Sends the stream identifiers the recorder gave the channel's last start
 * on a short connection of its own; the library keeps no sound state.
 *
 * @param device  An open device.
 * @param channel 0 to CHANNEL_SLOTS - 1 (16).
 * @return The recorder's answer (0 = done), or:
 * @retval ERR_INVALID_ARG        Null handle or channel out of range.
 * @retval ERR_STREAM_NOT_STARTED No successful start since the channel's
 *                                last stop.
 * @retval ERR_NO_CONTROL_SOCKET  A handle from ZU_SRDK_Open_Device.
 * @retval ERR_CONNECT            The connection cannot be made.
 * @retval ERR_SEND               The request cannot be sent.
 * @retval ERR_RECEIVE            The answer did not arrive, was cut short
 *                                or was too long.
 *
 * @par Blocking
 * One connect (at most 10 s) and waits of at most 5 s for each read of the
 * answer; the whole exchange ends within 10 s + ZU_CALL_BOUND_MS.
 * @par Threads
 * Any thread, callbacks included; takes no lock.
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_OpenStreamSound(DeviceHandle device, int32_t channel);
/**
 * @brief Switches the recorder's sound of a started live channel off;
 *        otherwise as ZU_DVR_NET_OpenStreamSound.
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_CloseStreamSound(DeviceHandle device, int32_t channel);
/**
 * @brief Volume of a live channel's sound: the served recorders have none.
 *
 * @param device  An open device.
 * @param channel 0 to CHANNEL_SLOTS - 1 (16).
 * @param volume  0 to 65535.
 * @retval ERR_INVALID_ARG   Null handle, channel or volume out of range.
 * @retval ERR_NOT_SUPPORTED Otherwise; nothing is sent.
 * @par Blocking  No.
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetStreamVolume(DeviceHandle device, int32_t channel,
                                                      int32_t volume);

/**
 * @brief Opens a talk: audio from the recorder to @p callback, audio to the
 *        recorder through ZU_DVR_NET_SendAudioData.
 *
 * Two connections are opened: the receive direction (its start request
 * carries @p param) and the send direction.  Both requests carry a copy of
 * @p param with word 1, the start flag, set to 1; the application's block is
 * not changed.  When either direction fails, each connection that was made
 * is sent its stop request (flag 0) and closed, and the call returns -1.
 * One talk per device at a time.
 *
 * @param device   An open device.
 * @param param    24 bytes of words as the recorder defines them (host order).
 * @param callback Receives the recorder's audio; not null.
 * @param user     Passed back as the callback's first argument.
 * @retval 0                Both directions are open.
 * @retval -1               A direction failed (connect, send, no or short
 *                          answer, a refusal, no thread); nothing stays open.
 * @retval ERR_TALK_ACTIVE  A talk of this device is open (tested first).
 * @retval ERR_INVALID_ARG  Null handle, @p param or @p callback.
 *
 * @par Blocking
 * Per direction one connect (at most 10 s) and waits of at most 10 s for
 * each read of the answer (its head may come in pieces); each direction's
 * exchange ends within 10 s + ZU_CALL_BOUND_MS.
 * @par Threads
 * The callback runs on the device's talk thread with (user, block): block->count
 * audio bytes (1 to 10,240, whatever arrived since the last call) at
 * block->data; block->reserved is zero.  It may call any function of this
 * library except ZU_DVR_NET_Close_Device of its own device (ERR_BUSY);
 * ZU_DVR_NET_CloseTalk from there does not wait for the thread and no call
 * follows once the callback returns.
 * @par Buffers
 * block and its data are the library's, valid during the call only.
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_OpenTalk(DeviceHandle device, TalkParam* param,
                                               TalkDataCallback callback, ZuUserWord user);
/**
 * @brief Ends the talk.
 *
 * Ends the talk thread (no callback runs once it returns, unless called from
 * the callback itself), sends the two stop requests (a copy of @p param with
 * flag 0) on fresh connections, without reading an answer, whether or not a
 * talk is open, and closes both directions.
 *
 * @retval 0               Always, after the checks, reachable or not.
 * @retval ERR_INVALID_ARG Null handle or @p param.
 * @par Blocking
 * Up to 5 s for the talk thread to leave a read, then a connect (at most
 * 10 s) for each stop request.
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_CloseTalk(DeviceHandle device, TalkParam* param);
/**
 * @brief Sends audio to the recorder: @p length bytes at @p data, exactly as
 *        given (no framing).
 *
 * @retval 0           Every byte went out.
 * @retval ERR_CONNECT No talk is open.
 * @retval ERR_SEND    The bytes could not be sent (or @p data null, or
 *                     @p length not positive).
 * @par Blocking
 * Up to 10 s for each wait until the recorder takes more bytes.
 * @par Threads
 * Any thread, while the talk thread delivers; the last two words are unused.
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SendAudioData(DeviceHandle device, const void* data,
                                                    int32_t length, int32_t reserved1,
                                                    int32_t reserved2);

/**
 * @brief The recorded files of one day and time range.
 *
 * @param device    An open device.
 * @param selectorA Sent as given (the recorder's business, commonly a
 *                  channel mask; zudvr-sim: bit n = channel n, 0 = all).
 * @param start     The day (tm_year, tm_mon, tm_mday) and the start time.
 * @param end       Only tm_hour, tm_min and tm_sec are used: a search covers
 *                  the start's day.
 * @param names     Not touched.
 * @param reserved  Not used.
 * @param selectorB Sent as given (zudvr-sim: a mask of record kinds, 0 = all).
 * @param result    Receives the count and the records (see RecordFileResult);
 *                  written only on success.
 * @retval 0               Success; count may be 0.
 * @retval ERR_INVALID_ARG Null handle, start, end or result; nothing sent.
 * @retval ERR_CONNECT     No connection within 10 s, or the request could not be sent.
 * @retval ERR_RECEIVE     No data within 30 s, the recorder closed early, or an
 *                         answer shorter than its head or longer than 1 MiB.
 * @retval other           The recorder's own errorcode, unchanged.
 * @par Blocking  The connect limit, then up to 30 s per piece of the answer.
 * @par Threads   One search per device at a time (a second one waits).
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SearchAVFileList(DeviceHandle device, int32_t selectorA,
                                                       struct tm* start, struct tm* end,
                                                       FileNameList* names, int32_t reserved,
                                                       int32_t selectorB,
                                                       RecordFileResult* result);
/**
 * @brief Frees the names and the entries of a FileNameList that the library
 *        allocated; count is left as it was.  Never give it a RecordFileResult.
 * @return 0, also for a null list or a list with count 0 and null entries.
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_FreeFileList(FileNameList* list);

/**
 * @brief Registers the device download's callback.  Note the order: the
 *        user word first.  Takes effect at the next block; null stops the
 *        delivery.
 * @retval 0 / ERR_INVALID_ARG (null handle).
 * @par Blocking  No.
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetFileDataCallBackVMS(DeviceHandle device, ZuUserWord user,
                                                             FileDataCallback callback);
/**
 * @brief Downloads a recorded file on the device's download connection; its
 *        blocks go to the callback of ZU_DVR_NET_SetFileDataCallBackVMS on
 *        the device's download thread, which ends with {-1, -3} once the
 *        recorder has closed (after four empty reads), after 5 s without
 *        data, or on a stop.  One download per device: a new one first ends
 *        the one running (which gets its {-1, -3}); from inside the
 *        download's own callback the new file follows on the same thread.
 *
 * @param fileName At most 127 characters (RecordFileInfo.fileName of a search).
 * @param word1    0 to 3.
 * @param word2    0 or more.
 * @param word3    Not checked.
 * @param word4    0 or more.  The four words go out in network byte order.
 * @retval 0                Started.
 * @retval ERR_INVALID_ARG  Null handle, null or empty or too long name, a word
 *                          out of range; nothing sent.
 * @retval ERR_CONNECT      No connection within 10 s, or the request could not be sent.
 * @retval ERR_RECEIVE      No answer within 5 s, three empty reads, or an answer
 *                          longer than 500 bytes.
 * @retval ERR_THREAD_START The download thread could not be started.
 * @retval ERR_BUSY         Called from inside another callback of the device
 *                          while a download runs.
 * @retval other            The recorder's own errorcode (the file is refused).
 * @par Blocking  The connect limit, then up to 5 s per piece of the answer.
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_VodDownloadClipVMS(DeviceHandle device, const char* fileName,
                                                         int32_t word1, int32_t word2,
                                                         int32_t word3, int32_t word4);
/**
 * @brief Ends the device download and waits for its thread, which gives the
 *        {-1, -3} block before this returns.  From inside a callback of the
 *        device it does not wait: the thread ends once the callback returns.
 * @retval 0 / ERR_INVALID_ARG (null handle).
 * @par Blocking  Until a callback in progress returns (no thread is ever killed).
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_StopDownLoadVideoFile(DeviceHandle device);
/**
 * @brief A download task: the file on a connection and thread of its own,
 *        independent of the device once made (the device may be closed).
 *        Any number may run.  The callback gets {data...}, then {0, 0, null}
 *        when the recorder closed, then {-1, -3, null}; a task that fails
 *        before its data (connect, refusal, answer without a body) gets only
 *        {-1, -3, null}.  cdecl.
 *
 * @param fileName At most 127 characters (the request's field).
 * @param word1..word4 Sent in network byte order, not range-checked.
 * @return The task, to be given to ZU_DVR_NET_EndDownloadTask even after
 *         it has ended; null for a null handle, a null, empty or too long
 *         name, or when no memory or thread can be had.
 * @par Blocking  No: the connection is made on the task's thread.
 */
ZU_API void* ZU_CDECL ZU_DVR_NET_BeginDownloadTask(DeviceHandle device, const char* fileName,
                                                   int32_t word1, int32_t word2, int32_t word3,
                                                   int32_t word4, FileDataCallback callback,
                                                   ZuUserWord user);
/**
 * @brief Ends a download task and frees it; no callback follows once it has
 *        returned (an ended task gets no {-1, -3}).  From inside a task's
 *        callback it does not wait: the task is freed after its thread has
 *        returned.  cdecl.
 * @retval 0 / ERR_INVALID_ARG (null task).
 * @par Blocking  Up to 2 s, then until a callback in progress returns (and
 *      a connect in progress, at most 10 s, ends).
 */
ZU_API ZuResult ZU_CDECL ZU_DVR_NET_EndDownloadTask(void* task);

/* ---- device commands --------------------------------------------------
 * Each runs on the caller's thread on a connection of its own to the
 * device's address, closed before it returns, and keeps no pointer the
 * caller gave.  Blocks the caller hands over travel as they lie (in the
 * caller's byte order) and are written only on success.  Unless a function
 * says otherwise the results are:
 *   0                      done;
 *   the recorder's errorcode when it refuses;
 *   ERR_INVALID_ARG        null handle or pointer, a failed check;
 *   ERR_NO_CONTROL_SOCKET  a handle from ZU_SRDK_Open_Device;
 *   ERR_CONNECT            the connection cannot be made (10 s limit);
 *   ERR_SEND               the request cannot be sent;
 *   ERR_RECEIVE            no answer within 5 s, or one cut short or too
 *                          short for what the function reads;
 * and a call blocks for one connect (at most 10 s) and waits of at most 5 s
 * for each read of the answer.  Any thread may call them, callbacks included.
 */

/**
 * @brief Uploads a firmware file to the recorder, on the device's upgrade
 *        worker, with its progress as window messages.
 *
 * The call checks that @p path can be read, then starts the worker and
 * returns.  The worker posts @p message to @p window with wParam a STATUS_
 * code and lParam its value, in this order: STATUS_FILE_SIZE (size), then
 * STATUS_UPGRADE_PROGRESS (bytes sent so far) after every 10,240 bytes, and
 * STATUS_UPGRADE_DONE (size) 12 s after the last byte.  An upload that
 * fails ends with one of: STATUS_FILE_OPEN_FAILED (0),
 * STATUS_CONNECT_FAILED (0), STATUS_NO_MEMORY (0), ERR_SEND, ERR_RECEIVE or
 * the recorder's errorcode as wParam (0), STATUS_FAILED (size: the file is
 * shorter than 1,024 bytes or shrank during the upload, or the upload ran
 * out of its time, below), STATUS_SEND_FAILED (size).
 *
 * @param device  An open device.
 * @param path    The local file, at most 255 characters.
 * @param window  Receives the messages; 0: the upload runs without them.
 * @param message The message number; 0: no messages.
 * @retval 0                The worker runs.
 * @retval ERR_FILE_OPEN    @p path cannot be read; nothing started.
 * @retval ERR_UPGRADE_BUSY An upload of this device runs (until its last
 *                          byte), or the worker cannot start.
 * @retval ERR_INVALID_ARG  Null handle or path, a path over 255 characters.
 *
 * @par Blocking
 * No; a new upload during the 12 s pause ends that pause (its done message
 * is then not sent).  Closing the device ends an upload at once: its
 * connection is shut down with the device's calls' (see
 * ZU_DVR_NET_Close_Device), and the close drops its reports still queued.
 * The worker's connect and its two opening exchanges (the request and the
 * 1,024-byte header block, each with its answer) end within
 * 10 s + ZU_CALL_BOUND_MS together, and the data within 10 s plus the size
 * at 16,384 bytes a second; a recorder slower than that ends the upload
 * with STATUS_FAILED (size).
 * @par Threads
 * The messages queue up in the library and are delivered one at a time, in
 * posting order, by a delivery thread of the library.  On Windows it sends
 * each to the window, whose thread handles it as it takes its messages (a
 * sent message, so it does not pass through the thread's message queue).
 * Elsewhere @p window is the application's ZuWindow record, whose procedure
 * is called on the delivery thread.  The procedure may call any function of
 * this library, ZU_DVR_NET_Close_Device of this device included.
 * @par Buffers
 * Once ZU_DVR_NET_Close_Device of the device has returned, no message of
 * this upload reaches the window: the close drops those still queued and
 * waits for the one being handled.  The window (or record) must stay valid
 * until then, and may go as soon as the close has returned.
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_UpdateFiletoDvr(DeviceHandle device, const char* path,
                                                      ZuWindowHandle window, uint32_t message);
/**
 * @brief Pan, tilt and zoom.
 *
 * @param words   Two 32-bit words: the action, as the recorder defines it.
 * @param channel The camera, taken modulo 32.
 * @retval 0 Once the request went out: the recorder does not answer (so
 *           neither ERR_RECEIVE nor an errorcode).
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_PZTAction(DeviceHandle device, int32_t* words,
                                                int32_t channel, int32_t reserved);
/**
 * @brief Writes the recorder's whole configuration block.
 *
 * The announcement goes first; once the recorder accepts it the data goes
 * out raw and its answer is awaited.
 *
 * @param block @c size bytes (0 or more) at @c data (not null when @c size
 *              is above 0).
 * @retval ERR_INVALID_ARG As above, or a negative size, or no data.
 * @retval ERR_RECEIVE     Also for an answer to the data longer than 500
 *                         bytes.
 * @par Blocking
 * The data's answer is awaited up to 15 s; sends wait up to 10 s each.
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetAllConfigParaEx(DeviceHandle device, ConfigBlock* block);
/**
 * @brief Reads the recorder's whole configuration block into the device.
 *
 * On success @c size, @c textNumber and @c data are set: @c size valid bytes
 * at @c data (see ConfigBlock).  Once the recorder has announced the block,
 * @c size and @c textNumber are set even when the data then fails, and the
 * previous block's buffer is gone.
 *
 * @retval ERR_RECEIVE      Also when the data stops early: the connection
 *                          closed or nothing came for 5 s.
 * @retval ERR_NO_RESOURCES A size above 16 MiB, or no memory for it.
 * @par Buffers
 * The block stays in the device until the next read or the close; the
 * caller never frees it.  Reads of one device must not overlap.
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_GetAllConfigParaEx(DeviceHandle device, ConfigBlock* block);
/**
 * @brief Orders the recorder to shut down (@p mode as the recorder defines
 *        it).
 *
 * @retval 0           The recorder answered anything of 4 bytes or more
 *                     within 5 s; its content, errorcode included, is not
 *                     looked at.
 * @retval ERR_CONNECT Every failure.
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_ShutDownMachine(DeviceHandle device, int32_t mode);
/**
 * @brief Writes a channel's colour settings: a 32-byte block as the recorder
 *        defines it (it names the channel).
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetChannelColor(DeviceHandle device, void* colour32);
/**
 * @brief Reads a channel's colour settings: sends the 32-byte block and
 *        copies the answer's 32 bytes back into it.
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_GetChannelColor(DeviceHandle device, void* colour32);
/** @brief Sets the recorder's date and time: a 16-byte block. */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetDeviceDataTime(DeviceHandle device, void* dateTime16);
/**
 * @brief Reads the recorder's date and time: sends the 16-byte block and
 *        copies the answer's 16 bytes back into it.
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_GetDeviceDataTime(DeviceHandle device, void* dateTime16);
/** @brief Writes access rights: a 96-byte block. */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetAccessRight(DeviceHandle device, void* access96);
/**
 * @brief Reads access rights: sends the 480-byte block (in a request of
 *        1,024 bytes) and copies the answer's 480 bytes back into it.
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_GetAccessRight(DeviceHandle device, void* access480);
/**
 * @brief Formats the recorder's disk, on the device's format worker.
 *
 * @param arguments Two 32-bit integers, both copied; the first is sent (as
 *                  the recorder defines it).
 * @retval 0                The worker runs; no report of its outcome reaches
 *                          the application.
 * @retval ERR_BUSY         A format of this device runs.
 * @retval ERR_THREAD_START The worker cannot start.
 * @retval ERR_INVALID_ARG  Null handle or @p arguments.
 * @par Blocking
 * No; the worker ends within about 15 s (connect and answer limits), and a
 * further format is accepted from then on.  Closing the device ends it at
 * once (its connection is shut down).
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_FormatHdd(DeviceHandle device, int32_t* arguments);
/**
 * @brief The video calendar of a month.
 *
 * @param date   @c year (year - 2000, below 100) and @c month are sent.
 * @param result Receives the recorder's 32-bit calendar word (as the
 *               recorder defines it, typically one bit per day).
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_GetVideoFileCalendar(DeviceHandle device, DvrDate date,
                                                           int32_t reserved, int32_t* result);
/**
 * @brief The log calendar: no served recorder has one.
 * @retval ERR_INVALID_ARG   Null handle, empty @p text, year 100 or above.
 * @retval ERR_NOT_SUPPORTED Otherwise; nothing is sent.
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_GetLogCalendar(DeviceHandle device, DvrDate date,
                                                     const char* text);

/**
 * @brief Registers the record-data callback of a channel for its next
 *        request.  A stream that ends takes its callback with it: register
 *        again before every request.
 * @param channel 0 to RECORD_CHANNEL_SLOTS - 1 (15).
 * @retval 0 / ERR_INVALID_ARG (null handle or callback, channel out of range).
 * @par Blocking  No.
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetRecordDataCallBack(DeviceHandle device, int32_t channel,
                                                            RecordDataCallback callback,
                                                            ZuUserWord user);
/**
 * @brief The recorded stream of a channel between two times of the start's
 *        day (the end's date, both days of the week and the milliseconds
 *        are not sent), to the channel's callback on the channel's thread,
 *        at most one block of up to 131,072 bytes per 60 ms.  A stream still
 *        running on the channel is stopped first.  A recorder that closes
 *        before the announced amount makes empty data calls every 60 ms until
 *        the channel is stopped.
 * @retval 0                  Started.
 * @retval ERR_INVALID_ARG    Null handle, channel out of range.
 * @retval ERR_CONNECT        No connection within 10 s.
 * @retval ERR_SEND           The request could not be sent.
 * @retval ERR_RECEIVE        Nothing arrived within 10 s.
 * @retval -1                 The recorder refused (its own code is not passed
 *                            on), closed early, or sent a short size.
 * @retval ERR_THREAD_START   The thread could not be started.
 * @retval ERR_ALREADY_STARTED From inside a callback of the device while the
 *                            channel's stream is still running.
 * @par Blocking  The connect limit, then up to 10 s per piece of the head.
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_GetRecordDataByTime(DeviceHandle device, int32_t channel,
                                                          ZuSystemTime start, ZuSystemTime end);
/**
 * @brief Ends a channel's stream (no final call follows) and waits for its
 *        thread; from inside a callback of the device it does not wait.
 * @retval 0 (also for an idle channel) / ERR_INVALID_ARG.
 * @par Blocking  Up to 5 s, then until a callback in progress returns (no
 *      thread is ever killed).
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_StopRecordData(DeviceHandle device, int32_t channel);

/**
 * @brief A picture of a channel.
 *
 * @param channel 0 to 15.
 * @param buffer  Starts with an empty text; room for 204,792 bytes (the
 *                largest picture an answer carries).
 * @param length  Points to 0; receives the picture's length in bytes.
 * @retval ERR_INVALID_ARG  Also a channel out of range, a buffer not
 *                          starting with 0, or *length not 0.
 * @retval ERR_RECEIVE      Also a picture larger than 204,792 bytes.
 * @retval ERR_NO_RESOURCES The library's 300 KiB work buffer cannot be had.
 * @par Buffers
 * Written only on success: the picture at @p buffer, its length at
 * *@p length.
 */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_Snapshot(DeviceHandle device, int32_t channel, char* buffer,
                                               int32_t* length);
/**
 * @brief The MD5 digest (RFC 1321) of a file or a memory block, as 32
 *        lower-case hexadecimal digits.
 *
 * @param pathOrData A file path (length 0), read whole; or a memory block.
 * @param length     0 for a path; the block's size in bytes otherwise.
 * @return The text, or null for a null pointer or a negative length, and
 *         for a file that cannot be opened (after printing
 *         "<path> can't be openedn" on standard output).
 * @par Blocking  As long as the file takes to read; no network traffic.
 * @par Buffers
 * The text lies in a static buffer of the library, one for each form,
 * overwritten by the next call of the same form: copy it first.  Calls of
 * one form from several threads overwrite each other's text.
 */
ZU_API const char* ZU_STDCALL ZU_DVR_NET_GetMD5Code(const char* pathOrData, int32_t length);

/* ---- recorders on the local network ---------------------------------------
 * Two listeners, one for each call below, run from the first successful call
 * until the library is unloaded (or a receive on their socket fails; the next
 * call then starts them again).  Each call replaces the window and message
 * number of its listener at once.  A null window: datagrams are received and
 * dropped.
 *
 * A datagram reaches the window when it is at least 80 bytes long and bytes
 * 4 to 7 hold ZU_LAN_MARK (little-endian: 24 43 40 03).  The message is sent,
 * not posted: the listener waits until the window procedure returns, and the
 * next datagram is not read before.  One message per datagram:
 *   message  the number given to the call;
 *   wParam   address of a 1,024-byte buffer (ZU_LAN_BUFFER_SIZE): the
 *            datagram as it arrived (its first 1,024 bytes when longer), the
 *            rest zero, except that the sender's IPv4 address is written as
 *            dotted text with its NUL from byte 8 (at most 16 bytes, so
 *            bytes 8 to 23);
 *   lParam   address of the sender's 16-byte IPv4 socket address record
 *            (struct sockaddr_in: family 2, port and address in network
 *            byte order, 8 zero bytes).
 * Both addresses are valid only until the window procedure returns.  The
 * listener keeps the window it was given: it must stay valid until a later
 * call has replaced it and the delivery under way, if any, has returned, or
 * until the library is unloaded. */
#define ZU_LAN_BUFFER_SIZE           1024
#define ZU_LAN_MIN_LENGTH            80
#define ZU_LAN_MARK                  0x03404324u
#define ZU_LAN_SENDER_OFFSET         8

/** Searches for recorders: sends one probe, the 12 bytes "SearchServer", from
 * UDP port 34952 (bound on all interfaces) to the group 224.188.188.188
 * port 39048, and delivers every answer that arrives on port 34952, of this
 * probe or any other.  Call again to search again.  Returns 0,
 * ERR_LAN_BIND when port 34952 cannot be bound (no socket is kept), or the
 * socket library's error code when no socket can be made. */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SearchServer(ZuWindowHandle window, uint32_t message);
/** Receives the recorders' alarms: listens on UDP port 26880 (all
 * interfaces, member of the group 224.188.188.188, broadcast permitted) and
 * delivers every alarm datagram, to the group or straight to this host.
 * Sends nothing.  Returns 0, ERR_LAN_BIND when the port cannot be bound or
 * the group not joined (no socket is kept), or the socket library's error
 * code when no socket can be made or broadcast not permitted. */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetAlarmMsg(ZuWindowHandle window, uint32_t message);

/* ---- ZU_SRDK_ family: remote configuration ------------------------------ */
/* Structures travel as opaque blocks of the sizes listed with each function. */
/**
 * @defgroup srdk Remote configuration (the ZU_SRDK_ family)
 *
 * Each function reads or writes one kind of the recorder's settings by a
 * remote call of the same name, which the recorder executes.  The library
 * knows each structure only by its size S in bytes, given with the
 * function below; the application and the recorder agree on the fields.
 * Every function takes the device handle first (from ZU_SRDK_Open_Device
 * or ZU_DVR_NET_Open_Device) and returns a result code.
 *
 * The arguments after the handle follow one of these shapes ("n" is a
 * count given by value, "count" a count by pointer):
 *
 * | shape              | arguments                 | sent                    | received                  |
 * |--------------------|---------------------------|-------------------------|---------------------------|
 * | indexed array set  | index, array, n           | index, n x S bytes, n   | nothing                   |
 * | indexed array get  | index, array, count       | index, count            | count x S bytes, count    |
 * | array set          | array, n                  | n x S bytes, n          | nothing                   |
 * | array get          | array, count              | count                   | count x S bytes, count    |
 * | record set         | record                    | S bytes                 | nothing                   |
 * | record get         | record                    | nothing                 | S bytes                   |
 * | indexed record set | index, record             | index, S bytes          | nothing                   |
 * | indexed record get | index, record             | index                   | S bytes                   |
 * | port set           | port (16-bit, by value)   | the port                | nothing                   |
 * | pair set           | netdev (64 bytes), record | 64 bytes, S bytes       | nothing                   |
 * | pair get           | netdev (64 bytes), record | 64 bytes                | S bytes                   |
 * | add                | record, result            | S bytes                 | the new entry's 32-bit id |
 * | delete             | value (32-bit, by value)  | the value               | nothing                   |
 * | none               | nothing                   | nothing                 | nothing                   |
 *
 * ZuDvrNetCatalogue.def lists every function with its shape and S, and
 * ZuDvrNetCatalogue.h gives each shape's argument list as a function type
 * (ZuSrdk<shape>Fn), for callers that reach the functions through that list.
 *
 * Index and value words are the recorder's to interpret and are passed on
 * unchecked.  In the get shapes the count travels both ways: set it to the
 * number of entries the array can hold; the call writes at most that many
 * and sets it to the number the recorder returned, which may be larger:
 * only min(count, room) entries were written, and a second call with room
 * for that many gets them all.  A reply without entries leaves the array
 * and the count as they were; a negative count from the recorder is a
 * broken reply (ERR_MCTP_MISMATCH, the count stays as it was).  Special
 * cases:
 * - ZU_SRDK_MEDIA_GetStreamEncryptAttr asks for at most 16 entries and
 *   refuses a negative count; array and count are written after success
 *   only, the count cut to the entries written.
 * - ZU_SRDK_MEDIA_GetVideoAttr always asks for 16 entries, whatever the
 *   count: its array must hold 16 (1,152 bytes); written after success
 *   only, the count cut to the entries written.
 * - ZU_SRDK_SYS_USERMNG_GetAuthorityList sends nothing, not even the count,
 *   and receives up to count entries of 128 bytes.
 * - The port gets are record gets of a 16-bit port.
 *
 * Results, the same for every function of the group:
 * - 0: the recorder ran the function and answered 0.
 * - ERR_INVALID_ARG: a null handle, a null array, record, count, netdev or
 *   result pointer of the shape, or a count that is negative or whose block
 *   would exceed 2 GiB; nothing is sent.
 * - The recorder's own non-zero answer: the function ran and failed there;
 *   result blocks hold what the reply carried.
 * - ERR_MCTP_NOT_FOUND: the recorder does not offer the function.
 * - ERR_MCTP_MISMATCH: the reply carried results, but not as many blocks as
 *   the shape receives, or a negative count.
 * - Other codes: the exchange failed (the ERR_VSCP_, ERR_HDP_, ERR_SOCK_
 *   and ERR_MCTP_ codes, -1 for a connection that cannot be made), or the
 *   reply's status number when it was neither a success nor "not found".
 *
 * @par Blocking
 * One remote call on a connection of its own: a connect of at most 10 s,
 * then every wait for sending or for the reply's data is bounded by 5 s,
 * and the whole call ends within 10 s + ZU_CALL_BOUND_MS
 * (ERR_SOCK_SEND_TIMEOUT or ERR_VSCP_RECV_TIMEOUT after it).  A reply body
 * longer than the call's result blocks plus 64 KiB is refused before it is
 * read (ERR_VSCP_HOLD_OVERFLOW).
 * @par Threads
 * Any thread, callbacks included.  Calls on one device are serialised by
 * the library (one waits for the other); calls on different devices run in
 * parallel.
 * @par Buffers
 * The caller's blocks are read, and result blocks written, during the call
 * only; each must hold the bytes its shape names (count x S for an array).
 * @{
 */

/**
 * @brief Opens a recorder for remote configuration only.
 *
 * Makes a device whose ZU_SRDK_ calls go to @p address : @p port; no
 * connection is made and nothing is sent until the first such call.  The
 * handle serves the ZU_SRDK_ functions and the close functions; the media
 * functions answer it with ERR_NO_CONTROL_SOCKET.
 *
 * @param address  Dotted IPv4 address of the recorder (no host name is
 *                 resolved), at most 23 characters (the address field of
 *                 the device's connections).  Any other text of that length,
 *                 or null, still gives a handle whose every call then fails
 *                 to connect.
 * @param port     TCP port of the recorder's remote-call service (8000 on
 *                 the served recorders); the low 16 bits are used.
 * @param user     User name, cut to 127 characters; null is empty.
 * @param password Password, cut to 127 characters; null is empty.
 * @param reserved Not used.
 * @return The handle, or null when the device cannot be made (no memory)
 *         or @p address is longer than 23 characters.
 *
 * @par Blocking  No.
 * @par Threads   Any thread.
 * @par Buffers
 * The texts are copied during the call.  The handle is the application's
 * until ZU_SRDK_Close_Device or ZU_DVR_NET_Close_Device.
 */
ZU_API DeviceHandle ZU_STDCALL ZU_SRDK_Open_Device(const char* address, int32_t port,
                                                   const char* user, const char* password,
                                                   int32_t reserved);
/**
 * @brief Closes a device of either open function: releases its
 *        remote-configuration client and frees it, as ZU_DVR_NET_Close_Device.
 *
 * Refused with ERR_BUSY from inside one of the device's own callbacks, as
 * ZU_DVR_NET_Close_Device.
 *
 * @param device Handle from ZU_SRDK_Open_Device or ZU_DVR_NET_Open_Device.
 * @retval 0               Closed; the handle is invalid from now on.
 * @retval ERR_INVALID_ARG Null handle.
 * @retval ERR_BUSY        Asked from inside one of this device's callbacks,
 *                         or while another close of it runs; nothing done.
 *
 * @par Blocking
 * As ZU_DVR_NET_Close_Device.
 * @par Threads
 * As ZU_DVR_NET_Close_Device: a remote call in progress on another thread
 * is woken and fails, and every call asked once the close has begun is
 * refused (ERR_MCTP_NOT_READY) without traffic.
 */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_Close_Device(DeviceHandle device);

/* entries of 48 bytes */
/** @brief Writes the recorder's MEDIA Stream Encrypt attributes (an array of entries from index): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_SetStreamEncryptAttr(DeviceHandle device, int32_t index, const void* array, int32_t count);
/** @brief Reads the recorder's MEDIA Stream Encrypt attributes (an array of entries from index): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_GetStreamEncryptAttr(DeviceHandle device, int32_t index, void* array, int32_t* count);
/* entries of 72 bytes; the Get array must hold 16 entries */
/** @brief Writes the recorder's MEDIA Video attributes (an array of entries from index): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_SetVideoAttr(DeviceHandle device, int32_t index, const void* array, int32_t count);
/** @brief Reads the recorder's MEDIA Video attributes (an array of entries from index): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_GetVideoAttr(DeviceHandle device, int32_t index, void* array, int32_t* count);
/* entries of 56 bytes */
/** @brief Writes the recorder's MEDIA Audio attributes (an array of entries from index): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_SetAudioAttr(DeviceHandle device, int32_t index, const void* array, int32_t count);
/** @brief Reads the recorder's MEDIA Audio attributes (an array of entries from index): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_GetAudioAttr(DeviceHandle device, int32_t index, void* array, int32_t* count);
/* entries of 64 bytes */
/** @brief Writes the recorder's MEDIA Water Mark attributes (an array of entries from index): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_SetWaterMarkAttr(DeviceHandle device, int32_t index, const void* array, int32_t count);
/** @brief Reads the recorder's MEDIA Water Mark attributes (an array of entries from index): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_GetWaterMarkAttr(DeviceHandle device, int32_t index, void* array, int32_t* count);
/* entries of 40 bytes */
/** @brief Writes the recorder's MEDIA AVBind attributes (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_SetAVBindAttr(DeviceHandle device, const void* array, int32_t count);
/** @brief Reads the recorder's MEDIA AVBind attributes (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_GetAVBindAttr(DeviceHandle device, void* array, int32_t* count);
/* entries of 6060 bytes */
/** @brief Writes the recorder's MEDIA Osd (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_SetOsd(DeviceHandle device, const void* array, int32_t count);
/** @brief Reads the recorder's MEDIA Osd (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_GetOsd(DeviceHandle device, void* array, int32_t* count);
/* record of 40 bytes */
/** @brief Writes the recorder's GUI attributes (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_GUI_SetAttr(DeviceHandle device, const void* record);
/** @brief Reads the recorder's GUI attributes (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_GUI_GetAttr(DeviceHandle device, void* record);
/* entries of 1136 bytes */
/** @brief Writes the recorder's MEDIA Dev Displayer attributes (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_SetDevDisplayerAttr(DeviceHandle device, const void* array, int32_t count);
/** @brief Reads the recorder's MEDIA Dev Displayer attributes (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_GetDevDisplayerAttr(DeviceHandle device, void* array, int32_t* count);
/* entries of 104 bytes */
/** @brief Writes the recorder's MEDIA Chn Disp (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_SetChnDisp(DeviceHandle device, const void* array, int32_t count);
/** @brief Reads the recorder's MEDIA Chn Disp (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_GetChnDisp(DeviceHandle device, void* array, int32_t* count);
/* entries of 48 bytes */
/** @brief Writes the recorder's MEDIA Ao attributes (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_SetAoAttr(DeviceHandle device, const void* array, int32_t count);
/** @brief Reads the recorder's MEDIA Ao attributes (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_GetAoAttr(DeviceHandle device, void* array, int32_t* count);
/* entries of 56 bytes */
/** @brief Writes the recorder's RECORDER Record attributes (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_RECORDER_SetRecordAttr(DeviceHandle device, const void* array, int32_t count);
/** @brief Reads the recorder's RECORDER Record attributes (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_RECORDER_GetRecordAttr(DeviceHandle device, void* array, int32_t* count);
/* entries of 208 bytes */
/** @brief Writes the recorder's RECORDER Record Schedule (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_RECORDER_SetRecordSchedule(DeviceHandle device, const void* array, int32_t count);
/** @brief Reads the recorder's RECORDER Record Schedule (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_RECORDER_GetRecordSchedule(DeviceHandle device, void* array, int32_t* count);
/* entries of 48 bytes */
/** @brief Writes the recorder's RECORDER Playback attributes (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_RECORDER_SetPlaybackAttr(DeviceHandle device, const void* array, int32_t count);
/** @brief Reads the recorder's RECORDER Playback attributes (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_RECORDER_GetPlaybackAttr(DeviceHandle device, void* array, int32_t* count);
/* record of 88 bytes */
/** @brief Writes the recorder's ALARM Alarm In attributes (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_ALARM_SetAlarmInAttr(DeviceHandle device, const void* record);
/** @brief Reads the recorder's ALARM Alarm In attributes (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_ALARM_GetAlarmInAttr(DeviceHandle device, void* record);
/* record of 56 bytes */
/** @brief Writes the recorder's ALARM Alarm Out attributes (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_ALARM_SetAlarmOutAttr(DeviceHandle device, const void* record);
/** @brief Reads the recorder's ALARM Alarm Out attributes (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_ALARM_GetAlarmOutAttr(DeviceHandle device, void* record);
/* record of 96 bytes per index */
/** @brief Writes the recorder's ALARM Alarm In Schedule (one record of the index): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_ALARM_SetAlarmInSchedule(DeviceHandle device, int32_t index, const void* record);
/** @brief Reads the recorder's ALARM Alarm In Schedule (one record of the index): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_ALARM_GetAlarmInSchedule(DeviceHandle device, int32_t index, void* record);
/** @brief Writes the recorder's ALARM Alarm Out Schedule (one record of the index): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_ALARM_SetAlarmOutSchedule(DeviceHandle device, int32_t index, const void* record);
/** @brief Reads the recorder's ALARM Alarm Out Schedule (one record of the index): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_ALARM_GetAlarmOutSchedule(DeviceHandle device, int32_t index, void* record);
/* entries of 80 bytes */
/** @brief Writes the recorder's ALARM MDAttr (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_ALARM_SetMDAttr(DeviceHandle device, const void* array, int32_t count);
/** @brief Reads the recorder's ALARM MDAttr (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_ALARM_GetMDAttr(DeviceHandle device, void* array, int32_t* count);
/* ports: 16-bit */
/** @brief Writes the recorder's NET Web Server Port (a 16-bit port): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_SetWebServerPort(DeviceHandle device, uint16_t port);
/** @brief Reads the recorder's NET Web Server Port (a 16-bit port): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_GetWebServerPort(DeviceHandle device, uint16_t* port);
/** @brief Writes the recorder's NET Mctp Server Port (a 16-bit port): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_SetMctpServerPort(DeviceHandle device, uint16_t port);
/** @brief Reads the recorder's NET Mctp Server Port (a 16-bit port): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_GetMctpServerPort(DeviceHandle device, uint16_t* port);
/* record of 200 bytes */
/** @brief Writes the recorder's NET Pppoe attributes (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_SetPppoeAttr(DeviceHandle device, const void* record);
/** @brief Reads the recorder's NET Pppoe attributes (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_GetPppoeAttr(DeviceHandle device, void* record);
/* entries of 336 bytes */
/** @brief Writes the recorder's NET Ddns attributes (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_SetDdnsAttr(DeviceHandle device, const void* array, int32_t count);
/** @brief Reads the recorder's NET Ddns attributes (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_GetDdnsAttr(DeviceHandle device, void* array, int32_t* count);
/* entries of 408 bytes */
/** @brief Writes the recorder's NET Ippreview Vod attributes (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_SetIppreviewVodAttr(DeviceHandle device, const void* array, int32_t count);
/** @brief Reads the recorder's NET Ippreview Vod attributes (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_GetIppreviewVodAttr(DeviceHandle device, void* array, int32_t* count);
/* record of 3376 bytes */
/** @brief Writes the recorder's NET Email attributes (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_SetEmailAttr(DeviceHandle device, const void* record);
/** @brief Reads the recorder's NET Email attributes (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_GetEmailAttr(DeviceHandle device, void* record);
/* record of 48 bytes */
/** @brief Writes the recorder's NET_MOBILE attributes (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_MOBILE_SetAttr(DeviceHandle device, const void* record);
/** @brief Reads the recorder's NET_MOBILE attributes (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_MOBILE_GetAttr(DeviceHandle device, void* record);
/* record of 40 bytes */
/** @brief Writes the recorder's NET_MOBILE Owsp attributes (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_MOBILE_SetOwspAttr(DeviceHandle device, const void* record);
/** @brief Reads the recorder's NET_MOBILE Owsp attributes (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_MOBILE_GetOwspAttr(DeviceHandle device, void* record);
/* record of 8 bytes */
/** @brief Writes the recorder's NET_Network DNSList (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_Network_SetDNSList(DeviceHandle device, const void* record);
/** @brief Reads the recorder's NET_Network DNSList (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_Network_GetDNSList(DeviceHandle device, void* record);
/* entries of 64 bytes */
/** @brief Reads the recorder's NET_Network Netdev Name (an array of entries from index): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_Network_GetNetdevName(DeviceHandle device, int32_t index, void* array, int32_t* count);
/* record of 104 bytes */
/** @brief Writes the recorder's NET_Network_DHCP_Client attributes (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_Network_DHCP_Client_SetAttr(DeviceHandle device, const void* record);
/** @brief Reads the recorder's NET_Network_DHCP_Client attributes (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_Network_DHCP_Client_GetAttr(DeviceHandle device, void* record);
/* netdev: 64 bytes; attributes: 112 bytes */
/** @brief Writes the recorder's NET_Network Netdev attributes (the record of one network device): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_Network_SetNetdevAttr(DeviceHandle device, const void* netdev, const void* attributes);
/** @brief Reads the recorder's NET_Network Netdev attributes (the record of one network device): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_Network_GetNetdevAttr(DeviceHandle device, const void* netdev, void* attributes);
/* record of 72 bytes */
/** @brief Writes the recorder's NET_Network Default Gateway (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_Network_SetDefaultGateway(DeviceHandle device, const void* record);
/** @brief Reads the recorder's NET_Network Default Gateway (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_Network_GetDefaultGateway(DeviceHandle device, void* record);
/* record of 56 bytes */
/** @brief Writes the recorder's SYS System attributes (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_SetSystemAttr(DeviceHandle device, const void* record);
/** @brief Reads the recorder's SYS System attributes (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_GetSystemAttr(DeviceHandle device, void* record);
/* record of 48 bytes */
/** @brief Writes the recorder's SYS Daylight attributes (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_SetDaylightAttr(DeviceHandle device, const void* record);
/** @brief Reads the recorder's SYS Daylight attributes (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_GetDaylightAttr(DeviceHandle device, void* record);
/** @brief Writes the recorder's SYS system maintenance attributes (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_SetSysMaintainAttr(DeviceHandle device, const void* record);
/** @brief Reads the recorder's SYS system maintenance attributes (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_GetSysMaintainAttr(DeviceHandle device, void* record);
/* user records: 728 bytes; group records: 72 bytes; authorities: 128 bytes */
/** @brief Switches the recorder's user management on: one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_USERMNG_Enable(DeviceHandle device);
/** @brief Switches the recorder's user management off: one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_USERMNG_Disable(DeviceHandle device);
/** @brief Adds a user to the recorder's user management (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_USERMNG_AddUser(DeviceHandle device, const void* user, int32_t* result);
/** @brief Deletes a user of the recorder's user management (by its 32-bit value): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_USERMNG_DelUser(DeviceHandle device, int32_t user);
/** @brief Modifies the recorder's user management User Info (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_USERMNG_ModifyUserInfo(DeviceHandle device, const void* array, int32_t count);
/** @brief Reads the recorder's user management User List (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_USERMNG_GetUserList(DeviceHandle device, void* array, int32_t* count);
/** @brief Adds a group to the recorder's user management (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_USERMNG_AddGroup(DeviceHandle device, const void* group, int32_t* result);
/** @brief Deletes a group of the recorder's user management (by its 32-bit value): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_USERMNG_DelGroup(DeviceHandle device, int32_t group);
/** @brief Modifies the recorder's user management Group Info (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_USERMNG_ModifyGroupInfo(DeviceHandle device, const void* array, int32_t count);
/** @brief Reads the recorder's user management Group List (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_USERMNG_GetGroupList(DeviceHandle device, void* array, int32_t* count);
/** @brief Reads the recorder's user management Authority List (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_USERMNG_GetAuthorityList(DeviceHandle device, void* array, int32_t* count);
/* records of 232, 712, 56, 56, 432 bytes */
/** @brief Reads the recorder's DEV Usb Disk Info (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_DEV_GetUsbDiskInfo(DeviceHandle device, void* record);
/** @brief Reads the recorder's DEV Hdd Info (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_DEV_GetHddInfo(DeviceHandle device, void* record);
/** @brief Writes the recorder's DEV Hdd attributes (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_DEV_SetHddAttr(DeviceHandle device, const void* record);
/** @brief Reads the recorder's DEV Hdd attributes (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_DEV_GetHddAttr(DeviceHandle device, void* record);
/** @brief Reads the recorder's DEV Device Info (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_DEV_GetDeviceInfo(DeviceHandle device, void* record);
/* entries of 32 bytes */
/** @brief Writes the recorder's DEV Ptz attributes (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_DEV_SetPtzAttr(DeviceHandle device, const void* array, int32_t count);
/** @brief Reads the recorder's DEV Ptz attributes (an array of entries): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_DEV_GetPtzAttr(DeviceHandle device, void* array, int32_t* count);
/* record of 128 bytes */
/** @brief Reads the recorder's DEV Dev Caps (one record): one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_DEV_GetDevCaps(DeviceHandle device, void* record);
/** @brief Saves the recorder's settings to its flash memory: one remote call; shapes, results and limits as for the whole @ref srdk family. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_DEV_SaveFlash(DeviceHandle device);
/** @} */

#ifdef __cplusplus
}
#endif

#endif /* ZUDVRNET_H */
