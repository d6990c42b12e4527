/*
 * Creates the control connection on the first SetAddress and reuses it on later ones.
 * setDisConnect closes its socket and then destroys the object, both through virtual calls that a
 * subclass may override.
 */
#include "sdk/device/device_base.h"

#include <new>

#include "sdk/common/library_settings.h"
#include "sdk/common/trace.h"
#include "sdk/device/dev_socket.h"

namespace zu {

DeviceBase::~DeviceBase() = default;

std::int32_t DeviceBase::SetAddress(const char* address, std::int32_t port, const char*, const char*) {
    if (!controlSocket_) controlSocket_ = new (std::nothrow) DevSocket();
    if (!controlSocket_) return ERR_NO_RESOURCES;
    controlSocket_->SetAddress(address, port);
    return 0;
}

std::int32_t DeviceBase::setDisConnect() {
    Trace("父类setDisConnect()被调用\n");
    CloseSocket();
    DropSocket();
    return 0;
}

std::int32_t DeviceBase::CloseSocket() {
    Trace("[%s] 关闭连接CloseSocket!，完成端口处理\n", Settings().instanceTag);
    if (controlSocket_) controlSocket_->CloseSocket();
    return 0;
}

std::int32_t DeviceBase::DropSocket() {
    delete controlSocket_;
    // Cleared so that a second drop deletes nothing and a later SetAddress makes a new object.
    controlSocket_ = nullptr;
    return 0;
}

}  // namespace zu
