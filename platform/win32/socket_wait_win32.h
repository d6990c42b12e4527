// Waits on one socket that end on its network events or on a shutdown made
// here, never on a clock: a socket with nothing arriving costs no call until
// bytes or the stop come.  WinSock's select() cannot be ended by another
// thread's shutdown, which is how the library wakes a receive thread before
// joining it.
#pragma once
#include "platform/net.h"
#include "platform/win32/win32_headers.h"

namespace plat {
namespace win32 {

// 1 ready, 0 time ran out, -1 error; negative ms waits without limit.  A
// Write wait also ends on a connect's end: *connectError (optional) gets the
// connect's error (0: connected) when the wait saw it end, else -1.
int WaitSocket(SOCKET s, long ms, WaitMode mode, int* connectError);

// After a shutdown here: every wait on s is ready at once, now and until s
// is closed.
void StopWaits(SOCKET s);
// s was closed, or is a new socket that may carry a closed one's number.
void Forget(SOCKET s);
// A receive on s: the next read event will tell of bytes that come later.
void NoteReceived(SOCKET s);
// The blocking mode, which a wait gives back after event selection changed it.
bool SetBlockingMode(SOCKET s, bool nonBlocking);
// A listening socket hands its event selection down to the sockets it
// accepts, so its waits never keep one.
void NoteListening(SOCKET s);

}  // namespace win32
}  // namespace plat
