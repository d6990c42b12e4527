#include "ZuDvrNet.h"

namespace {
const char kSdkVersion[] = ZU_LIBRARY_VERSION;  // the project version, as the DLL's VERSIONINFO
const char kSrdkVersion[] = "0.0.1.0";
}  // namespace

extern "C" {

ZU_API const char* ZU_STDCALL ZU_DVR_NET_GetSDKVersion(void) { return kSdkVersion; }

ZU_API const char* ZU_STDCALL ZU_DVR_NET_GetSRDKVersion(void) { return kSrdkVersion; }

}  // extern "C"
