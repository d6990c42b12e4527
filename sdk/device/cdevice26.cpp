/*
 * Allocates and frees the device's search buffer of 1048576 bytes; if the allocation fails the
 * pointer stays null, which Valid reports.
 */
#include "sdk/device/cdevice26.h"

#include <new>

#include "sdk/common/trace.h"

namespace zu {

CDevice26::CDevice26() { searchBuffer_ = new (std::nothrow) unsigned char[kSearchBufferSize]; }

CDevice26::~CDevice26() {
    Trace("!!!!!!!!!!!!!!!!!!!!!!!!!!!! ~CDevice26() \n");
    delete[] searchBuffer_;
}

}  // namespace zu
