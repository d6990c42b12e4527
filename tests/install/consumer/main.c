/* Calls the library through its installed header and prints its version. */
#include <stdio.h>

#include <ZuDvrNet.h>

int main(void) {
    const char* version = ZU_DVR_NET_GetSDKVersion();
    if (!version) return 1;
    printf("ZuDvrNet %s\n", version);
    return 0;
}
