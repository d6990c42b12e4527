#include "sdk/media/cdevice26.h"

#include <new>

#include "sdk/common/trace.h"

namespace zu {

CDevice26::CDevice26() { searchBuffer_ = new (std::nothrow) unsigned char[kSearchBufferSize]; }

CDevice26::~CDevice26() {
    Trace("!!!!!!!!!!!!!!!!!!!!!!!!!!!! ~CDevice26() \n");
    // No receive thread may go on calling back with the handle of a device
    // that is gone: every running stream ends as its stop would end it.
    live_.StopAll();
    delete[] searchBuffer_;
}

}  // namespace zu
