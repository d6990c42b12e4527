#include "sdk/media/device/cdevice26.h"

#include "sdk/common/trace.h"

namespace zu {

CDevice26::CDevice26() = default;

CDevice26::~CDevice26() {
    Trace("!!!!!!!!!!!!!!!!!!!!!!!!!!!! ~CDevice26() \n");
    // No receive thread may go on calling back with the handle of a device
    // that is gone: every running stream ends as its stop would end it.
    live_.StopAll();
}

}  // namespace zu
