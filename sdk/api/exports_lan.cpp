// Recorder search and alarms on the local network.
#include "sdk/api/export_frame.h"
#include "sdk/lan/lan_listener.h"

using namespace zu;
using namespace zu::api;

extern "C" {

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SearchServer(ZuWindowHandle window, uint32_t message) {
    // There is no device handle and so no gate to pass. The window and message go to the listener
    // unchecked, and StartSearchListener decides what to do with them.
    return Guarded<ZuResult>(ERR_NO_RESOURCES, [&] { return StartSearchListener(window, message); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetAlarmMsg(ZuWindowHandle window, uint32_t message) {
    return Guarded<ZuResult>(ERR_NO_RESOURCES, [&] { return StartAlarmListener(window, message); });
}

}  // extern "C"
