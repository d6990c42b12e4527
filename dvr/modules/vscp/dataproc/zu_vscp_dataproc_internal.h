// Line and field helpers shared by the message codec and the HDP parser.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zu::vscp {

struct LineNode {
    char* line;  // without its CR LF
    LineNode* next;
};

struct LineList {
    LineNode* first = nullptr;
    LineNode* last = nullptr;
    LineNode* cursor = nullptr;
};

std::int32_t Dataproc_SplitLines(const char* text, LineList* out);
void Dataproc_FreeLines(LineList* list);
// The line under the cursor, then advances.  No lines: ERR_VSCP_NO_LINES;
// past the last: ERR_VSCP_LINE_END with *line none.
std::int32_t Dataproc_NextLine(LineList* list, const char** line);
// Three tokens (copies, none when empty); token 3 is the rest of the line.
std::int32_t Dataproc_SplitStartLine(const char* line, char* tokens[3]);
// Name and value with spaces trimmed; value none when empty.
std::int32_t Dataproc_SplitHeaderField(const char* line, char** name, char** value);
// Piece before the first delimiter (CR LF when none) as a copy, none when
// empty; *next just after the delimiter, or at the end without one.
std::int32_t Dataproc_CutToken(const char* text, const char* delimiter, char** piece, const char** next);
// The same within [text, end): never reads at or beyond end.
std::int32_t Dataproc_CutTokenBounded(const char* text, const char* end, const char* delimiter, char** piece,
                                      const char** next);
// Copies of texts, released with std::free; none for none.
char* Dataproc_Dup(const char* text);
char* Dataproc_DupN(const char* text, std::size_t n);
// std::malloc of n bytes and one more (for a final zero byte); none when
// that size cannot be had.
void* Dataproc_AllocPlusOne(std::uint64_t n);

}  // namespace zu::vscp
