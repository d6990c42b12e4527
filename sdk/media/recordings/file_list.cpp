/*
 * Releases a file list's names and entry array but not the list structure itself; a null list is
 * accepted.
 */
#include "sdk/media/recordings/file_list.h"

#include <cstdlib>

namespace zu {

ZuResult FreeFileList(FileNameList* list) {
    if (!list) return 0;
    if (list->entries) {
        for (std::int32_t i = 0; i < list->count; ++i) {
            std::free(list->entries[i].name);
            list->entries[i].name = nullptr;
        }
    }
    std::free(list->entries);
    // With entries null, a second call skips the loop although count is unchanged.
    list->entries = nullptr;
    return 0;
}

}  // namespace zu
