// What a family of commands needs from the recorder that serves it: a
// request as received, the answer head, and the host's registration and
// connection helpers.  Families (device commands, talk) hold a CommandHost&
// so that the recorder can own them without their including it back.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/server/tcp_server.h"

namespace sim {

constexpr std::size_t kRequestBlockSize = 500;
constexpr std::uint64_t kNever = ~std::uint64_t(0);

// One request as the recorder received it.
struct Request {
    std::uint32_t command = 0;  // low 8 bits of the header's command field
    std::vector<unsigned char> raw = std::vector<unsigned char>(kRequestBlockSize);  // the whole block

    std::uint32_t BE32(std::size_t offset) const;
    std::uint32_t LE32(std::size_t offset) const;
    // A NUL-padded text field (a full field has no terminator).
    std::string Text(std::size_t offset, std::size_t width) const;
};

// An answer's head: packSize and errorcode, little-endian.
std::vector<unsigned char> RespHead(std::uint32_t packSize, std::int32_t errorcode);

class CommandHost {
public:
    using FamilyHandler = std::function<void(Connection&, const Request&)>;

    // Serves command with handler from now on.
    virtual void Register(std::uint32_t command, FamilyHandler handler) = 0;
    virtual bool Stopping() const = 0;
    // Waits until the peer closes the connection or the host stops.
    virtual void HoldUntilClosed(Connection& c) const = 0;
    // For handlers that read further requests on their connection themselves.
    virtual void RecordRequest(const Request& r) = 0;

protected:
    ~CommandHost() = default;
};

}  // namespace sim
