/*
 * Cuts protocol text into lines, and lines into tokens or name and value pairs, giving out copies
 * that std::free releases. A line list is built in one pass, owns its nodes and texts, and is then
 * read forward through the cursor it carries; the lines it hands out are lent and last only until
 * the list is freed. An empty piece comes back as a null pointer with success, so memory failures
 * are reported apart from it.
 */
#include "dvr/modules/vscp/dataproc/zu_vscp_dataproc_internal.h"

#include <cstdlib>
#include <cstring>

#include "ZuDvrNet.h"
#include "dvr/modules/vscp/zu_vscp_trace.h"

namespace zu::vscp {
namespace {

// First occurrence of needle (n bytes) in [p, end), or none.
const char* FindIn(const char* p, const char* end, const char* needle, std::size_t n) {
    // A needle longer than the range ends the search before q + n is formed.
    if (n == 0 || end - p < static_cast<std::ptrdiff_t>(n)) return nullptr;
    // A match must fit whole before end: for CR LF in the two bytes "a\r", q = 1 would need three
    // bytes, so a lone CR at the end is not found.
    for (const char* q = p; q + n <= end; ++q)
        if (*q == needle[0] && std::memcmp(q, needle, n) == 0) return q;
    return nullptr;
}

// Copy of [b, e) or none when empty; *failed on a memory failure.
char* CopyOrNone(const char* b, const char* e, bool* failed) {
    // Leaves *failed untouched, which lets callers tell an empty piece from a failed copy and
    // share one flag over several calls.
    if (e <= b) return nullptr;
    char* c = Dataproc_DupN(b, static_cast<std::size_t>(e - b));
    if (!c) *failed = true;
    return c;
}

}  // namespace

char* Dataproc_Dup(const char* text) { return text ? Dataproc_DupN(text, std::strlen(text)) : nullptr; }

char* Dataproc_DupN(const char* text, std::size_t n) {
    // n + 1 would wrap to 0 here and the copy would overrun a tiny block.
    if (n == SIZE_MAX) return nullptr;
    auto* c = static_cast<char*>(std::malloc(n + 1));
    if (!c) return nullptr;
    if (n) std::memcpy(c, text, n);
    c[n] = '\0';
    return c;
}

void* Dataproc_AllocPlusOne(std::uint64_t n) {
    // Compared in 64 bits before narrowing: where size_t has 32 bits, 0x100000000 would otherwise
    // become 0 and yield a one-byte block.
    if (n >= static_cast<std::uint64_t>(SIZE_MAX)) return nullptr;
    return std::malloc(static_cast<std::size_t>(n) + 1);
}

// Overwrites *out without freeing it, so a list that still holds lines must go through
// Dataproc_FreeLines first.
std::int32_t Dataproc_SplitLines(const char* text, LineList* out) {
    if (!text || !out) return ERR_VSCP_NULL_ARG;
    *out = LineList();
    const char* p = text;
    while (*p) {
        const char* eol = std::strstr(p, "\r\n");
        // An empty line ends the list: "A\r\nB\r\n\r\nC" gives A and B, and C is not looked at.
        if (eol == p) break;
        std::size_t n = eol ? static_cast<std::size_t>(eol - p) : std::strlen(p);
        auto* node = static_cast<LineNode*>(std::calloc(1, sizeof(LineNode)));
        char* line = node ? Dataproc_DupN(p, n) : nullptr;
        if (!line) {
            // The node is not linked yet, so freeing the list would not reach it.
            std::free(node);
            Dataproc_FreeLines(out);
            return ERR_VSCP_NO_MEMORY;
        }
        node->line = line;
        if (out->last) out->last->next = node;
        else out->first = node;
        out->last = node;
        if (!eol) break;
        p = eol + 2;
    }
    // Stays null for a text without lines, which Dataproc_NextLine tells from a finished list by
    // looking at first.
    out->cursor = out->first;
    return 0;
}

void Dataproc_FreeLines(LineList* list) {
    if (!list) return;
    LineNode* n = list->first;
    while (n) {
        LineNode* next = n->next;
        std::free(n->line);
        std::free(n);
        n = next;
    }
    *list = LineList();
}

std::int32_t Dataproc_NextLine(LineList* list, const char** line) {
    if (!list || !line) return ERR_VSCP_NULL_ARG;
    *line = nullptr;
    if (!list->first) return ERR_VSCP_NO_LINES;
    if (!list->cursor) return ERR_VSCP_LINE_END;
    *line = list->cursor->line;
    list->cursor = list->cursor->next;
    return 0;
}

std::int32_t Dataproc_SplitStartLine(const char* line, char* tokens[3]) {
    if (!line || !tokens) return ERR_VSCP_NULL_ARG;
    tokens[0] = tokens[1] = tokens[2] = nullptr;
    bool failed = false;
    const char* p = line;
    // Runs of spaces count as one separator, and the rest keeps its inner spaces: "MCTP/1.0  200
    // Not Found" gives "MCTP/1.0", "200" and "Not Found".
    for (int i = 0; i < 2; ++i) {
        while (*p == ' ') ++p;
        const char* b = p;
        while (*p && *p != ' ') ++p;
        tokens[i] = CopyOrNone(b, p, &failed);
    }
    while (*p == ' ') ++p;
    tokens[2] = CopyOrNone(p, p + std::strlen(p), &failed);
    // One check covers the three copies, so the caller gets either all tokens or none to free.
    if (failed) {
        for (int i = 0; i < 3; ++i) {
            std::free(tokens[i]);
            tokens[i] = nullptr;
        }
        return ERR_VSCP_NO_MEMORY;
    }
    return 0;
}

std::int32_t Dataproc_SplitHeaderField(const char* line, char** name, char** value) {
    if (!line || !name || !value) return ERR_VSCP_NULL_ARG;
    *name = *value = nullptr;
    VscpTrace("DPROC", 8, "split field: %s\n", line);
    const char* p = line;
    while (*p == ' ') ++p;
    // Only the first colon separates: "Host : a:80" gives the name "Host" and the value "a:80".
    const char* colon = std::strchr(p, ':');
    if (!colon) return ERR_VSCP_BAD_FIELD;
    const char* nameEnd = colon;
    while (nameEnd > p && nameEnd[-1] == ' ') --nameEnd;
    // A blank name is refused, so after success *name is never null, while *value may be.
    if (nameEnd == p) return ERR_VSCP_BAD_FIELD;
    const char* v = colon + 1;
    while (*v == ' ') ++v;
    const char* valueEnd = v + std::strlen(v);
    while (valueEnd > v && valueEnd[-1] == ' ') --valueEnd;
    bool failed = false;
    *name = CopyOrNone(p, nameEnd, &failed);
    *value = CopyOrNone(v, valueEnd, &failed);
    if (failed) {
        std::free(*name);
        std::free(*value);
        *name = *value = nullptr;
        return ERR_VSCP_NO_MEMORY;
    }
    return 0;
}

std::int32_t Dataproc_CutToken(const char* text, const char* delimiter, char** piece, const char** next) {
    if (!text) return ERR_VSCP_NULL_ARG;
    return Dataproc_CutTokenBounded(text, text + std::strlen(text), delimiter, piece, next);
}

std::int32_t Dataproc_CutTokenBounded(const char* text, const char* end, const char* delimiter, char** piece,
                                      const char** next) {
    if (!text || !end || end < text || !piece) return ERR_VSCP_NULL_ARG;
    *piece = nullptr;
    if (!delimiter || !*delimiter) delimiter = "\r\n";
    std::size_t n = std::strlen(delimiter);
    const char* at = FindIn(text, end, delimiter, n);
    bool failed = false;
    *piece = CopyOrNone(text, at ? at : end, &failed);
    if (failed) return ERR_VSCP_NO_MEMORY;
    // Set only on success; "ab\r\ncd" gives the piece "ab" and *next at "c".
    if (next) *next = at ? at + n : end;
    return 0;
}

}  // namespace zu::vscp
