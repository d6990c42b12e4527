// The JSON zudvr writes: texts from a recorder escaped whatever bytes they
// hold, commas where the structure needs them, numbers as numbers.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

#include "json_writer.h"

namespace {

// Runs write against a writer on a temporary file and returns every byte that reached it.
template <typename Write>
std::string Written(Write write) {
    std::FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    {
        // The inner scope ends the writer's life before the file is read back.
        zudvr::JsonWriter json(f);
        write(json);
    }
    std::fflush(f);
    std::rewind(f);
    std::string text;
    // c is an int so that a byte 0xFF stays distinct from EOF.
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    return text;
}

TEST(JsonWriter, TextsAreEscaped) {
    struct Case {
        std::string text;
        const char* json;
    };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"line\nend\r\ttab", "\"line\\nend\\r\\ttab\""},
        {std::string("nul\0bell\x07", 9), "\"nul\\u0000bell\\u0007\""},
        {"\x7F\xC4\xFF", "\"\\u007f\\u00c4\\u00ff\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(Written([&](zudvr::JsonWriter& j) { j.String(c.text); }), c.json);
    }
}

// Covers commas after a nested array and between empty containers. 4294967295 must not turn
// negative, infinity becomes null because JSON has no such number, and the text ends in a newline.
TEST(JsonWriter, NestingPlacesEveryComma) {
    const std::string text = Written([](zudvr::JsonWriter& j) {
        j.BeginObject().Field("n", -5).Field("big", 4294967295u).Field("none", nullptr);
        j.Key("list").BeginArray().Number(std::int64_t{1}).BeginObject().EndObject().BeginArray().EndArray().EndArray();
        j.Field("ok", true).Field("rate", 2.5).Field("inf", std::numeric_limits<double>::infinity()).EndObject().Finish();
    });
    EXPECT_EQ(text, "{\"n\":-5,\"big\":4294967295,\"none\":null,\"list\":[1,{},[]],\"ok\":true,\"rate\":2.5,\"inf\":null}\n");
}

}  // namespace
