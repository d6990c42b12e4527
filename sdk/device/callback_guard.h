// The one way into the application: every application callback is called
// through CallApplication.
//
// An exception thrown by a C++ callback is the application's own.  It is
// caught here and dropped, and the stream, download, task or talk goes on
// as though the callback had returned: it must not unwind through a thread
// of the library (which would end the process) nor into a C caller's frames.
#pragma once
#include <utility>

namespace zu {

template <typename Callback, typename... Args>
void CallApplication(Callback callback, Args&&... args) noexcept {
    try {
        callback(std::forward<Args>(args)...);
    } catch (...) {
    }
}

}  // namespace zu
