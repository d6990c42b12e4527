/*
 * Writes JSON piece by piece straight to the stream. Values and keys go through Separate, which
 * decides from first_, a stack with one flag per open level, whether a comma is due. The caller
 * has to pair each Begin with its End and follow each Key with one value.
 */
#include "json_writer.h"

#include <cmath>

namespace zudvr {

void JsonWriter::Separate() {
    // For {"a":1,"b":2}, the key "a" clears the level's flag, the 1 only uses up afterKey_, and
    // the key "b" finds the flag cleared and puts the comma.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) std::fputc(',', out_);
        first_.back() = false;
    }
}

JsonWriter& JsonWriter::BeginObject() {
    // Must come before the push, because the comma belongs to the enclosing level.
    Separate();
    std::fputc('{', out_);
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    first_.pop_back();
    std::fputc('}', out_);
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    Separate();
    std::fputc('[', out_);
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    first_.pop_back();
    std::fputc(']', out_);
    return *this;
}

JsonWriter& JsonWriter::Key(const char* key) {
    String(key);
    std::fputc(':', out_);
    // Set after String, whose own Separate would otherwise use it up and leave out the comma
    // before the key.
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(const std::string& text) {
    Separate();
    std::fputc('"', out_);
    for (unsigned char c : text) {
        switch (c) {
            case '"': std::fputs("\\\"", out_); break;
            case '\\': std::fputs("\\\\", out_); break;
            case '\n': std::fputs("\\n", out_); break;
            case '\r': std::fputs("\\r", out_); break;
            case '\t': std::fputs("\\t", out_); break;
            default:
                // Texts from a recorder need not be UTF-8: bytes above 0x7F
                // are written as the code points of the same number.
                if (c < 0x20 || c >= 0x7F) std::fprintf(out_, "\\u%04x", c);
                else std::fputc(c, out_);
        }
    }
    std::fputc('"', out_);
    return *this;
}

JsonWriter& JsonWriter::Number(std::int64_t value) {
    Separate();
    std::fprintf(out_, "%lld", static_cast<long long>(value));
    return *this;
}

JsonWriter& JsonWriter::Number(double value) {
    // JSON has no NaN or infinity. Null does its own Separate, so this test comes first.
    if (!std::isfinite(value)) return Null();
    Separate();
    std::fprintf(out_, "%.15g", value);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
    Separate();
    std::fputs(value ? "true" : "false", out_);
    return *this;
}

JsonWriter& JsonWriter::Null() {
    Separate();
    std::fputs("null", out_);
    return *this;
}

void JsonWriter::Finish() {
    std::fputc('\n', out_);
    std::fflush(out_);
}

}  // namespace zudvr
