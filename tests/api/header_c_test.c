/* The public header compiles as C99 and its types are usable from C. */
#include "ZuDvrNet.h"

int zu_header_c_sizes(int which) {
    switch (which) {
        case 0: return (int)sizeof(RecordFileInfo);
        case 1: return (int)sizeof(ZuSystemTime);
        case 2: return (int)sizeof(FileNameEntry);
        case 3: return (int)sizeof(TalkParam);
        case 4: return (int)sizeof(DvrDate);
        default: return ERR_INVALID_ARG == (ZuResult)0x80060000u ? -1 : 0;
    }
}

/* The result names as a C caller sees them. */
const char* zu_header_c_result_name(ZuResult code) { return ZuResultName(code); }
const char* zu_header_c_result_text(ZuResult code) { return ZuResultText(code); }
