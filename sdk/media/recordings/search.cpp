/*
 * Sends one search request and turns the answer into a count and a pointer to the records. The
 * same buffer carries the request out and is then overwritten by the answer, so lock_ is held from
 * the allocation to the return. result is written only once the whole answer is in and its head
 * reports no error.
 */
#include "sdk/media/recordings/search.h"

#include <cstring>
#include <new>

#include "sdk/common/library_settings.h"
#include "sdk/common/trace.h"
#include "sdk/device/dev_socket.h"
#include "sdk/device/device_base.h"
#include "sdk/device/scoped_lock.h"
#include "sdk/media/exchange/response_reader.h"
#include "sdk/media/exchange/temporary_connection.h"
#include "sdk/media/wire/search_wire.h"

namespace zu {

RecordSearch::RecordSearch(DeviceBase& device) : device_(device) {}

RecordSearch::~RecordSearch() { delete[] buffer_; }

std::int32_t RecordSearch::Run(std::int32_t selectorA, const std::tm* start, const std::tm* end,
                               std::int32_t selectorB, RecordFileResult* result) {
    Trace("-------------------SearchBegin\n");
    if (!start || !end || !result) return ERR_INVALID_ARG;
    const DevSocket* control = device_.ControlSocket();
    if (!control) return ERR_NO_CONTROL_SOCKET;
    ScopedLock hold(&lock_);
    if (!buffer_) buffer_ = new (std::nothrow) unsigned char[kBufferSize];
    if (!buffer_) return ERR_NO_RESOURCES;

    std::memset(buffer_, 0, kRequestFrameSize);
    BuildSearchRequest(buffer_, selectorA, selectorB, *start, *end);
    // One deadline covers connect, send and read: a socketTimeoutMs of 5000 gives 35000 ms plus
    // ZU_CALL_BOUND_MS.
    TemporaryConnection temporary(control,
                                  plat::Deadline::InMs(static_cast<std::uint32_t>(Settings().socketTimeoutMs) + kBoundMs));
    DevSocket& connection = temporary.Socket();
    // The request leaves with the connect; the connection closes on every path.
    if (connection.ConnectAndSend(buffer_, static_cast<std::int32_t>(kRequestFrameSize)) != DevSocket::Delivery::Sent)
        return ERR_CONNECT;
    // Clears the request's first bytes so that they cannot pass for the answer's length.
    std::memset(buffer_, 0, 4);
    // A packSize below the head cannot be counted and one above the buffer
    // cannot be held: both are refused before anything lands past the head.
    ResponseReader reader(buffer_, kBufferSize, true);
    const std::int32_t r = ReadResponse(connection, reader, ReadRule{kWaitSeconds});
    connection.Close();
    if (r != 0) {
        Trace("-------------------SearchEnd1\n");
        return r;
    }
    const RespHead head = reader.Head();
    if (head.errorcode != 0) {
        Trace("-------------------SearchEnd2\n");
        // The recorder's own error code goes to the caller unchanged.
        return head.errorcode;
    }
    // The count is worked out from the answer's length; the records are not copied, only pointed
    // at behind the head.
    result->count = SearchRecordCount(head.packSize);
    result->records = reinterpret_cast<RecordFileInfo*>(buffer_ + kRespHeadSize);
    Trace("-------------------SearchEnd3\n");
    return 0;
}

}  // namespace zu
