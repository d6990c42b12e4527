// The MCTP/1.0 remote-call client that every device embeds: one call is one
// request naming a remote function, its argument blocks as HDP segments, and
// one reply whose "Return-Code" and result segments come back to the caller.
#pragma once
#include <cstdint>

namespace zu::vscp {

// One block of caller memory.
struct ArgSegment {
    void* data;
    std::uint32_t length;
};

struct RemoteRequest {
    char funcName[128];         // NUL-terminated; the request line's target
    std::uint32_t funcVersion;  // "Func-Version", written with "%#x"
    std::uint32_t argCount;     // argument slots in use (at most 16)
    ArgSegment* args;
    std::uint32_t lastWord;     // 0 before every call; not read
};

struct RemoteReply {
    std::int32_t resultCount;  // result slots the reply must fill (at most 16)
    ArgSegment* results;
    std::int32_t returnCode;   // "Return-Code", or the status when not 200
    std::uint32_t addedDataLength;
    // Set by each call: 1 once the reply's status line was read (returnCode
    // then holds the recorder's answer), else 0.
    std::int32_t statusRead;
};

struct MctpTimeout {
    std::int32_t seconds;
    std::int32_t microseconds;
};

struct MctpClientConfig {
    std::int32_t mode;            // must be below 3
    std::uint32_t addressNbo;     // recorder's IPv4 address, network byte order
    std::uint8_t unused1[124];
    std::uint16_t port;           // host byte order
    std::uint8_t unused2[136];
    std::int32_t socket;          // -1
    char user[128];
    char password[128];
    std::int32_t option1;         // must be below 2
    std::int32_t keepConnection;  // must be below 4
    std::int32_t option2;         // must be below 2
    std::int32_t reserved;
    MctpTimeout timeout;          // limit of every wait of a call
};

class MctpClientInternal;

class MctpClient {
public:
    // Throws the result code ERR_MCTP_NO_MEMORY when its state cannot be had.
    MctpClient();
    ~MctpClient();
    MctpClient(const MctpClient&) = delete;
    MctpClient& operator=(const MctpClient&) = delete;

    std::int32_t Init(const MctpClientConfig* config);
    std::int32_t Deinit();
    // One call, bounded as a whole by the connect time-out plus
    // ZU_CALL_BOUND_MS (a wait cut by that bound fails as the wait's own
    // time-out: ERR_SOCK_SEND_TIMEOUT while sending, ERR_VSCP_RECV_TIMEOUT
    // while receiving).
    std::int32_t Call(RemoteRequest* request, std::uint32_t* connWord, RemoteReply* reply);

private:
    MctpClientInternal* internal_;
};

}  // namespace zu::vscp
