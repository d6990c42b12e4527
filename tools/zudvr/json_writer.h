// Writes JSON to a stream: texts escaped, numbers as numbers, commas placed
// by the writer, so every document it ends is valid.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zudvr {

class JsonWriter {
public:
    explicit JsonWriter(std::FILE* out) : out_(out) {}

    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(const char* key);
    JsonWriter& String(const std::string& text);
    JsonWriter& Number(std::int64_t value);
    JsonWriter& Number(double value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();
    // Ends the document with a line end.
    void Finish();

    // Key and value in one.
    template <typename T>
    JsonWriter& Field(const char* key, const T& value) {
        Key(key);
        return Value(value);
    }

private:
    JsonWriter& Value(const std::string& v) { return String(v); }
    JsonWriter& Value(const char* v) { return v ? String(v) : Null(); }
    JsonWriter& Value(bool v) { return Bool(v); }
    JsonWriter& Value(double v) { return Number(v); }
    JsonWriter& Value(std::nullptr_t) { return Null(); }
    template <typename T>
    JsonWriter& Value(T v) {
        return Number(static_cast<std::int64_t>(v));
    }
    void Separate();

    std::FILE* out_;
    std::vector<bool> first_;  // per open object or array: nothing written in it yet
    bool afterKey_ = false;
};

}  // namespace zudvr
