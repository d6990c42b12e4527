/*
 * ZuDvrNet: client library for networked digital video recorders.
 *
 * One header for C (C99) and C++ callers, for the 32-bit Windows DLL and the
 * Linux shared library alike.  Every function returns a 32-bit result code
 * (0 = success, ERR_... on failure) unless its declaration says otherwise.
 */
#ifndef ZUDVRNET_H
#define ZUDVRNET_H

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
/* Returned by the LAN listeners when their port cannot be bound. */
#define ERR_LAN_BIND                 ((ZuResult)0x10000018)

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
 *   - each one-shot command exchange of the ZU_DVR_NET_ family: its connect
 *     within 10 s, the exchange within ZU_CALL_BOUND_MS more.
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
 * request names it. */
typedef struct RecordFileInfo {
    uint32_t reserved;
    uint32_t word1;
    uint32_t word2;
    uint32_t word3;
    uint32_t word4;
    char fileName[128];
} RecordFileInfo;

typedef struct RecordFileResult {
    int32_t count;
    RecordFileInfo* records; /* inside the device; valid until the next search */
} RecordFileResult;

typedef struct FileNameEntry {
    char* name;
    int32_t unused;
} FileNameEntry;

typedef struct FileNameList {
    int32_t count;
    FileNameEntry* entries;
} FileNameList;

typedef struct DownloadBlock {
    int32_t length;      /* > 0 data; 0 end of data; -1 transfer ended */
    int32_t totalLength; /* the recorder's announced size; -3 with length -1 */
    unsigned char* data;
} DownloadBlock;

typedef struct ConfigBlock {
    int32_t reserved;
    int32_t size;
    int32_t textNumber;
    void* data;
} ConfigBlock;

typedef struct TalkParam {
    int32_t words[6]; /* words[1] is the start flag, always set by the library */
} TalkParam;

typedef struct TalkAudioBlock {
    uint8_t reserved[400];
    int32_t count;
    unsigned char* data;
} TalkAudioBlock;

/* ---- application callbacks --------------------------------------------- */
typedef void (ZU_STDCALL* RealDataCallback)(DeviceHandle device, int32_t channel, int32_t kind,
                                            unsigned char* data, int32_t length,
                                            ZuUserWord context);
typedef void (ZU_STDCALL* FileDataCallback)(ZuUserWord user, DownloadBlock* block);
typedef void (ZU_STDCALL* RecordDataCallback)(int32_t channel, unsigned char* data,
                                              int32_t countOrStatus, ZuUserWord user);
typedef void (ZU_STDCALL* TalkDataCallback)(ZuUserWord user, TalkAudioBlock* block);

/* ---- ZU_DVR_NET_ family ------------------------------------------------------ */
ZU_API const char* ZU_STDCALL ZU_DVR_NET_GetSDKVersion(void);
ZU_API const char* ZU_STDCALL ZU_DVR_NET_GetSRDKVersion(void);

ZU_API DeviceHandle ZU_STDCALL ZU_DVR_NET_Open_Device(const char* host, int32_t port,
                                                      const char* user, const char* password,
                                                      int32_t* deviceType, int32_t* subType,
                                                      int32_t* result, int32_t reserved);
/* Ends every stream of the device, waits for its callback threads, frees it.
 * Asked from inside one of this device's callbacks it would wait for its
 * own thread: it is refused with ERR_BUSY and changes nothing (close it from
 * another thread; a callback of another device may close this one). */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_Close_Device(DeviceHandle device);
/* out must hold 65 bytes. */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_GetHostByName(const char* host, char* out);
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_CheckAdminPwd(DeviceHandle device, const char* user,
                                                    const char* password, int32_t reserved);

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_StartRealAV(DeviceHandle device, int32_t a, int32_t channel,
                                                  int32_t b, int32_t c, int32_t streamWord1,
                                                  int32_t streamWord2, const char* text1,
                                                  const char* text2);
/* Ends the channel's stream: from another thread it waits until the stream's
 * thread has ended (no callback of that stream runs after it returns).  From
 * inside a callback of this device (the stream's own or another channel's)
 * it does not wait: it returns 0 at once, the channel is idle at once, and
 * the stream ends (no further call of its callback) once the callback in
 * progress returns. */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_StopRealAV(DeviceHandle device, int32_t channel);
/* The callback runs on the stream's own thread, one call at a time per
 * channel; data is valid during the call only.  It may call any function of
 * this library except ZU_DVR_NET_Close_Device of its own device (ERR_BUSY). */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetRealDataCallBack(DeviceHandle device, int32_t channel,
                                                          ZuUserWord context,
                                                          RealDataCallback callback);
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_OpenStreamSound(DeviceHandle device, int32_t channel);
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_CloseStreamSound(DeviceHandle device, int32_t channel);
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetStreamVolume(DeviceHandle device, int32_t channel,
                                                      int32_t volume);

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_OpenTalk(DeviceHandle device, TalkParam* param,
                                               TalkDataCallback callback, ZuUserWord user);
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_CloseTalk(DeviceHandle device, TalkParam* param);
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SendAudioData(DeviceHandle device, const void* data,
                                                    int32_t length, int32_t reserved1,
                                                    int32_t reserved2);

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SearchAVFileList(DeviceHandle device, int32_t selectorA,
                                                       struct tm* start, struct tm* end,
                                                       FileNameList* names, int32_t reserved,
                                                       int32_t selectorB,
                                                       RecordFileResult* result);
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_FreeFileList(FileNameList* list);

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetFileDataCallBackVMS(DeviceHandle device, ZuUserWord user,
                                                             FileDataCallback callback);
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_VodDownloadClipVMS(DeviceHandle device, const char* fileName,
                                                         int32_t word1, int32_t word2,
                                                         int32_t word3, int32_t word4);
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_StopDownLoadVideoFile(DeviceHandle device);
ZU_API void* ZU_CDECL ZU_DVR_NET_BeginDownloadTask(DeviceHandle device, const char* fileName,
                                                   int32_t word1, int32_t word2, int32_t word3,
                                                   int32_t word4, FileDataCallback callback,
                                                   ZuUserWord user);
ZU_API ZuResult ZU_CDECL ZU_DVR_NET_EndDownloadTask(void* task);

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_UpdateFiletoDvr(DeviceHandle device, const char* path,
                                                      ZuWindowHandle window, uint32_t message);
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_PZTAction(DeviceHandle device, int32_t* words,
                                                int32_t channel, int32_t reserved);
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetAllConfigParaEx(DeviceHandle device, ConfigBlock* block);
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_GetAllConfigParaEx(DeviceHandle device, ConfigBlock* block);
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_ShutDownMachine(DeviceHandle device, int32_t mode);
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetChannelColor(DeviceHandle device, void* colour32);
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_GetChannelColor(DeviceHandle device, void* colour32);
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetDeviceDataTime(DeviceHandle device, void* dateTime16);
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_GetDeviceDataTime(DeviceHandle device, void* dateTime16);
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetAccessRight(DeviceHandle device, void* access96);
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_GetAccessRight(DeviceHandle device, void* access480);
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_FormatHdd(DeviceHandle device, int32_t* arguments);
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_GetVideoFileCalendar(DeviceHandle device, DvrDate date,
                                                           int32_t reserved, int32_t* result);
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_GetLogCalendar(DeviceHandle device, DvrDate date,
                                                     const char* text);

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetRecordDataCallBack(DeviceHandle device, int32_t channel,
                                                            RecordDataCallback callback,
                                                            ZuUserWord user);
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_GetRecordDataByTime(DeviceHandle device, int32_t channel,
                                                          ZuSystemTime start, ZuSystemTime end);
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_StopRecordData(DeviceHandle device, int32_t channel);

/* buffer must start with an empty text and hold up to 204,792 bytes;
 * *length must be 0. */
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_Snapshot(DeviceHandle device, int32_t channel, char* buffer,
                                               int32_t* length);
/* length 0: pathOrData is a file path; length > 0: a memory block.  The text is
 * in a static buffer, overwritten by the next call of the same form. */
ZU_API const char* ZU_STDCALL ZU_DVR_NET_GetMD5Code(const char* pathOrData, int32_t length);

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SearchServer(ZuWindowHandle window, uint32_t message);
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetAlarmMsg(ZuWindowHandle window, uint32_t message);

/* ---- ZU_SRDK_ family: remote configuration ------------------------------ */
/* Structures travel as opaque blocks of the sizes listed with each function. */
ZU_API DeviceHandle ZU_STDCALL ZU_SRDK_Open_Device(const char* address, int32_t port,
                                                   const char* user, const char* password,
                                                   int32_t reserved);
/* Refused with ERR_BUSY from inside one of the device's own callbacks, as
 * ZU_DVR_NET_Close_Device. */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_Close_Device(DeviceHandle device);

/* entries of 48 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_SetStreamEncryptAttr(DeviceHandle device, int32_t index, const void* array, int32_t count);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_GetStreamEncryptAttr(DeviceHandle device, int32_t index, void* array, int32_t* count);
/* entries of 72 bytes; the Get array must hold 16 entries */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_SetVideoAttr(DeviceHandle device, int32_t index, const void* array, int32_t count);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_GetVideoAttr(DeviceHandle device, int32_t index, void* array, int32_t* count);
/* entries of 56 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_SetAudioAttr(DeviceHandle device, int32_t index, const void* array, int32_t count);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_GetAudioAttr(DeviceHandle device, int32_t index, void* array, int32_t* count);
/* entries of 64 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_SetWaterMarkAttr(DeviceHandle device, int32_t index, const void* array, int32_t count);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_GetWaterMarkAttr(DeviceHandle device, int32_t index, void* array, int32_t* count);
/* entries of 40 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_SetAVBindAttr(DeviceHandle device, const void* array, int32_t count);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_GetAVBindAttr(DeviceHandle device, void* array, int32_t* count);
/* entries of 6060 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_SetOsd(DeviceHandle device, const void* array, int32_t count);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_GetOsd(DeviceHandle device, void* array, int32_t* count);
/* record of 40 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_GUI_SetAttr(DeviceHandle device, const void* record);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_GUI_GetAttr(DeviceHandle device, void* record);
/* entries of 1136 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_SetDevDisplayerAttr(DeviceHandle device, const void* array, int32_t count);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_GetDevDisplayerAttr(DeviceHandle device, void* array, int32_t* count);
/* entries of 104 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_SetChnDisp(DeviceHandle device, const void* array, int32_t count);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_GetChnDisp(DeviceHandle device, void* array, int32_t* count);
/* entries of 48 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_SetAoAttr(DeviceHandle device, const void* array, int32_t count);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_MEDIA_GetAoAttr(DeviceHandle device, void* array, int32_t* count);
/* entries of 56 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_RECORDER_SetRecordAttr(DeviceHandle device, const void* array, int32_t count);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_RECORDER_GetRecordAttr(DeviceHandle device, void* array, int32_t* count);
/* entries of 208 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_RECORDER_SetRecordSchedule(DeviceHandle device, const void* array, int32_t count);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_RECORDER_GetRecordSchedule(DeviceHandle device, void* array, int32_t* count);
/* entries of 48 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_RECORDER_SetPlaybackAttr(DeviceHandle device, const void* array, int32_t count);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_RECORDER_GetPlaybackAttr(DeviceHandle device, void* array, int32_t* count);
/* record of 88 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_ALARM_SetAlarmInAttr(DeviceHandle device, const void* record);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_ALARM_GetAlarmInAttr(DeviceHandle device, void* record);
/* record of 56 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_ALARM_SetAlarmOutAttr(DeviceHandle device, const void* record);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_ALARM_GetAlarmOutAttr(DeviceHandle device, void* record);
/* record of 96 bytes per index */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_ALARM_SetAlarmInSchedule(DeviceHandle device, int32_t index, const void* record);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_ALARM_GetAlarmInSchedule(DeviceHandle device, int32_t index, void* record);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_ALARM_SetAlarmOutSchedule(DeviceHandle device, int32_t index, const void* record);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_ALARM_GetAlarmOutSchedule(DeviceHandle device, int32_t index, void* record);
/* entries of 80 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_ALARM_SetMDAttr(DeviceHandle device, const void* array, int32_t count);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_ALARM_GetMDAttr(DeviceHandle device, void* array, int32_t* count);
/* ports: 16-bit */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_SetWebServerPort(DeviceHandle device, uint16_t port);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_GetWebServerPort(DeviceHandle device, uint16_t* port);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_SetMctpServerPort(DeviceHandle device, uint16_t port);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_GetMctpServerPort(DeviceHandle device, uint16_t* port);
/* record of 200 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_SetPppoeAttr(DeviceHandle device, const void* record);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_GetPppoeAttr(DeviceHandle device, void* record);
/* entries of 336 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_SetDdnsAttr(DeviceHandle device, const void* array, int32_t count);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_GetDdnsAttr(DeviceHandle device, void* array, int32_t* count);
/* entries of 408 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_SetIppreviewVodAttr(DeviceHandle device, const void* array, int32_t count);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_GetIppreviewVodAttr(DeviceHandle device, void* array, int32_t* count);
/* record of 3376 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_SetEmailAttr(DeviceHandle device, const void* record);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_GetEmailAttr(DeviceHandle device, void* record);
/* record of 48 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_MOBILE_SetAttr(DeviceHandle device, const void* record);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_MOBILE_GetAttr(DeviceHandle device, void* record);
/* record of 40 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_MOBILE_SetOwspAttr(DeviceHandle device, const void* record);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_MOBILE_GetOwspAttr(DeviceHandle device, void* record);
/* record of 8 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_Network_SetDNSList(DeviceHandle device, const void* record);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_Network_GetDNSList(DeviceHandle device, void* record);
/* entries of 64 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_Network_GetNetdevName(DeviceHandle device, int32_t index, void* array, int32_t* count);
/* record of 104 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_Network_DHCP_Client_SetAttr(DeviceHandle device, const void* record);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_Network_DHCP_Client_GetAttr(DeviceHandle device, void* record);
/* netdev: 64 bytes; attributes: 112 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_Network_SetNetdevAttr(DeviceHandle device, const void* netdev, const void* attributes);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_Network_GetNetdevAttr(DeviceHandle device, const void* netdev, void* attributes);
/* record of 72 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_Network_SetDefaultGateway(DeviceHandle device, const void* record);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_NET_Network_GetDefaultGateway(DeviceHandle device, void* record);
/* record of 56 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_SetSystemAttr(DeviceHandle device, const void* record);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_GetSystemAttr(DeviceHandle device, void* record);
/* record of 48 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_SetDaylightAttr(DeviceHandle device, const void* record);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_GetDaylightAttr(DeviceHandle device, void* record);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_SetSysMaintainAttr(DeviceHandle device, const void* record);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_GetSysMaintainAttr(DeviceHandle device, void* record);
/* user records: 728 bytes; group records: 72 bytes; authorities: 128 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_USERMNG_Enable(DeviceHandle device);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_USERMNG_Disable(DeviceHandle device);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_USERMNG_AddUser(DeviceHandle device, const void* user, int32_t* result);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_USERMNG_DelUser(DeviceHandle device, int32_t user);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_USERMNG_ModifyUserInfo(DeviceHandle device, const void* array, int32_t count);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_USERMNG_GetUserList(DeviceHandle device, void* array, int32_t* count);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_USERMNG_AddGroup(DeviceHandle device, const void* group, int32_t* result);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_USERMNG_DelGroup(DeviceHandle device, int32_t group);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_USERMNG_ModifyGroupInfo(DeviceHandle device, const void* array, int32_t count);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_USERMNG_GetGroupList(DeviceHandle device, void* array, int32_t* count);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_SYS_USERMNG_GetAuthorityList(DeviceHandle device, void* array, int32_t* count);
/* records of 232, 712, 56, 56, 432 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_DEV_GetUsbDiskInfo(DeviceHandle device, void* record);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_DEV_GetHddInfo(DeviceHandle device, void* record);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_DEV_SetHddAttr(DeviceHandle device, const void* record);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_DEV_GetHddAttr(DeviceHandle device, void* record);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_DEV_GetDeviceInfo(DeviceHandle device, void* record);
/* entries of 32 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_DEV_SetPtzAttr(DeviceHandle device, const void* array, int32_t count);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_DEV_GetPtzAttr(DeviceHandle device, void* array, int32_t* count);
/* record of 128 bytes */
ZU_API ZuResult ZU_STDCALL ZU_SRDK_DEV_GetDevCaps(DeviceHandle device, void* record);
ZU_API ZuResult ZU_STDCALL ZU_SRDK_DEV_SaveFlash(DeviceHandle device);

#ifdef __cplusplus
}
#endif

#endif /* ZUDVRNET_H */
