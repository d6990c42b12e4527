/* The public headers and the settings catalogue as a C89 compiler sees
 * them: compiled with -std=c89 -pedantic -Werror, never run. */
#include "ZuDvrNet.h"
#include "ZuDvrNetCatalogue.h"

struct Setting {
    const char* name;
    const char* shape;
    unsigned long size;
};

static const struct Setting kSettings[] = {
#define ZU_SRDK_ENTRY(name, shape, size) {#name, #shape, size},
#include "ZuDvrNetCatalogue.def"
#undef ZU_SRDK_ENTRY
};

/* Every row's function held by its shape's type without a cast: a row whose
 * shape disagrees with the function's declaration is an incompatible
 * pointer, an error here. */
struct ShapedSettings {
#define ZU_SRDK_ENTRY(name, shape, size) ZuSrdk##shape##Fn name##_fn;
#include "ZuDvrNetCatalogue.def"
#undef ZU_SRDK_ENTRY
    int end;
};
static const struct ShapedSettings kShaped = {
#define ZU_SRDK_ENTRY(name, shape, size) name,
#include "ZuDvrNetCatalogue.def"
#undef ZU_SRDK_ENTRY
    ZU_SRDK_NETDEV_BLOCK_SIZE + ZU_SRDK_MAX_BOUNDED_ENTRIES
};

static void ZU_STDCALL OnData(DeviceHandle device, int32_t channel, int32_t kind, unsigned char* data,
                              int32_t length, ZuUserWord context) {
    (void)device; (void)channel; (void)kind; (void)data; (void)length; (void)context;
}

int zu_c89_use(void) {
    RealDataCallback callback = OnData;
    const char* name = ZuResultName(ERR_INVALID_ARG);
    const char* text = ZuResultText(ZU_OK);
    return (int)(sizeof kSettings / sizeof kSettings[0]) + (callback != 0) + (name != 0) + (text != 0) + kShaped.end;
}
