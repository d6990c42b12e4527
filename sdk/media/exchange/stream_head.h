// The answers that open a stream on a socket of Tcp_Connect (download
// tasks, record data, picture streams): the 8-byte head, and for the first
// two the announced size behind it.  A head may arrive in pieces; each
// piece is an exact read with Tcp_Recv's 10 s wait and none past the
// deadline, so a recorder that trickles cannot hold a request.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/deadline.h"
#include "platform/net.h"

namespace zu {

// A download task's answer: true with the announced size when the head
// came whole with errorcode 0 and a body, and its 4 size bytes followed.
bool ReadTaskHead(plat::SocketHandle s, std::uint32_t* totalLength, const plat::Deadline& deadline);

// Record data's answer: 0 with the announced size; ERR_RECEIVE when nothing
// came in time; -1 when the recorder closed early or refused (its own code
// is not passed on).
std::int32_t ReadRecordDataHead(plat::SocketHandle s, std::uint32_t* totalLength, const plat::Deadline& deadline);

// A picture stream's answer: the head and the rest of packSize, at most
// 10,240 bytes in all, so the records behind it stay unread.  0 when it
// came whole with errorcode 0, else -1.
std::int32_t ReadPictureAnswer(plat::SocketHandle s, const plat::Deadline& deadline);

}  // namespace zu
