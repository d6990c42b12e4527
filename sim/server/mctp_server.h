// An MCTP/1.0 recorder stand-in: reads remote-call requests (header text and
// HDP body) with a parser of its own, keeps every request for the test, and
// answers each with a reply that a script or a handler produces.
//
// Typical use:
//   sim::MctpServer server;
//   server.Start();                                   // own loopback address, port 8000
//   server.Enqueue(sim::MctpReply::Ok(0, {bytes56, bytes4}));
//   ... client calls server.AddressNbo():server.Port() ...
//   server.Requests()[0].target == "ZU_SRDK_MEDIA_GetAudioAttr"
//
// Replies come from the queue of scripted replies first (one per request, in
// order); when it is empty, from the handler (SetHandler); without a handler,
// MctpReply::Ok(0) with no segments.  Each connection is served on a thread
// of its own, so the handler may be called for several requests at once.
// The request is recorded before its reply is written.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sim/server/tcp_server.h"

namespace sim {

using Bytes = std::vector<unsigned char>;
using Field = std::pair<std::string, std::string>;  // name, value (value "" when none)

struct MctpSegment {
    std::vector<Field> fields;  // named fields of the segment header, in order
    Bytes data;
};

// One request as it arrived.
struct MctpRequest {
    std::string method;   // "REMOTE"
    std::string target;   // the function name
    std::string version;  // "MCTP/1.0"
    std::vector<Field> headers;  // in arrival order, names and values trimmed
    std::vector<MctpSegment> segments;
    bool bodyIsHdp = false;  // the body parsed as an HDP body
    Bytes header;            // raw header text, through its blank line
    Bytes body;              // raw body ("Content-Length" bytes)

    // Value of the first header of that name (case-sensitive); "" when none.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
    // Concatenation of header and body: the request's bytes on the wire.
    Bytes Raw() const;
};

// One scripted answer.
struct MctpReply {
    enum class Action {
        Reply,    // write the message built from the fields below
        Raw,      // write `raw` as it stands
        Silence,  // write nothing; keep the connection open until the peer closes
        Close,    // close at once without writing
    };
    Action action = Action::Reply;

    std::string statusLine = "MCTP/1.0 200 OK";
    std::vector<Field> headers;  // written after the status line, in order
    // "Content-Length": written with the body's real length unless
    // omitContentLength, or replaced by contentLengthText when that is set.
    bool omitContentLength = false;
    std::string contentLengthText;
    // Body: an HDP body of `segments` (count line and one header per
    // segment), unless noBody or rawBody is set.
    std::vector<Bytes> segments;
    bool noBody = false;
    bool useRawBody = false;
    Bytes rawBody;
    Bytes trailing;  // written straight after the body in the same stream
    Bytes raw;       // Action::Raw

    // Delivery: the bytes are cut at these offsets (ascending) into separate
    // writes, pauseMs apart; empty = one write.
    std::vector<std::size_t> splitAt;
    unsigned pauseMs = 30;
    // After writing: close (default) or hold the connection open until the
    // peer closes (a reply whose body never completes).
    bool holdOpen = false;

    // 200 with "Return-Code" and "AddedData-Length" headers and the segments.
    static MctpReply Ok(std::int32_t returnCode, std::vector<Bytes> segments = {},
                        std::uint32_t addedDataLength = 0);
    // Any status, with its reason and no headers or body unless added.
    static MctpReply Status(int status, const std::string& reason = "Error");
    static MctpReply RawBytes(Bytes bytes, bool holdOpen = false);
    static MctpReply Silent();
    static MctpReply CloseAtOnce();
    // Splits the reply's bytes into writes of one byte each.
    MctpReply& OneBytePerWrite(unsigned pause = 2);

    // The bytes an Action::Reply writes (raw for Action::Raw).
    Bytes Serialize() const;
};

// The HDP body of these segments, exactly as the simulator writes it.
Bytes MakeHdpBody(const std::vector<Bytes>& segments);
// The simulator's own HDP reader; false when the body is not one.
bool ParseHdpBody(const Bytes& body, std::vector<MctpSegment>* out);

class MctpServer {
public:
    using Handler = std::function<MctpReply(const MctpRequest&)>;

    MctpServer() = default;
    ~MctpServer();
    MctpServer(const MctpServer&) = delete;
    MctpServer& operator=(const MctpServer&) = delete;

    // Listens on a loopback address of its own (sim::PickLoopbackAddress).
    bool Start(std::uint16_t port = 8000);
    bool Start(const std::string& address, std::uint16_t port);
    void Stop();

    void SetHandler(Handler handler);
    void Enqueue(MctpReply reply);
    // Connections accepted from now on report their bytes to the tap.
    void SetTap(std::shared_ptr<ConnectionTap> tap) { server_.SetTap(std::move(tap)); }

    const std::string& Address() const { return server_.Address(); }
    std::uint32_t AddressNbo() const;
    std::uint16_t Port() const { return server_.Port(); }
    int Accepted() const { return server_.Accepted(); }
    // Connections served to their end (a held one ends when the peer closes it).
    int Finished() const { return server_.Finished(); }

    std::vector<MctpRequest> Requests() const;
    // Called with every request as it arrives, on its connection's thread.
    void SetRequestObserver(std::function<void(const MctpRequest&)> observer);
    // false: requests are not kept for Requests() (a long-running simulator).
    void KeepRequests(bool keep);
    std::size_t RequestCount() const;
    // True once at least n requests have arrived, within ms.
    bool WaitForRequests(std::size_t n, std::uint32_t ms = 10000) const;
    void ClearRequests();

private:
    void Serve(Connection& c);
    MctpReply NextReply(const MctpRequest& request);
    static void Deliver(Connection& c, const MctpReply& reply);

    TcpServer server_;
    mutable std::mutex lock_;
    mutable std::condition_variable arrived_;
    std::vector<MctpRequest> requests_;
    bool keepRequests_ = true;
    std::function<void(const MctpRequest&)> observer_;
    std::vector<MctpReply> queue_;
    Handler handler_;
};

}  // namespace sim
