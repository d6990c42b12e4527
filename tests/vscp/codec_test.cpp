// The message codec: text written exactly, received text read leniently, and
// malformed lines refused with their codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ZuDvrNet.h"
#include "dvr/modules/vscp/dataproc/zu_vscp_dataproc.h"
#include "dvr/modules/vscp/dataproc/zu_vscp_dataproc_internal.h"

using namespace zu::vscp;

namespace {

// Owns one message for the length of a test. Text and Parse go through the public codec functions,
// so the tests compare whole texts.
struct Msg {
    MctpMessage* m = nullptr;
    explicit Msg(std::int32_t kind = kMsgRequest) { EXPECT_EQ(0, ZU_VSCP_DataProc_Msg_Create(&m, 5, kind)); }
    ~Msg() { ZU_VSCP_DataProc_Msg_Destroy(m); }
    std::string Text() {
        char* text = nullptr;
        std::uint32_t n = 0;
        EXPECT_EQ(0, ZU_VSCP_DataProc_Msg_ToText(m, &text, nullptr, &n));
        std::string s = text ? text : "";
        // The text is the caller's copy, allocated with malloc, and must be freed here.
        std::free(text);
        return s;
    }
    std::int32_t Parse(const std::string& text) {
        return ZU_VSCP_DataProc_Msg_ParseBytes(text.data(), text.size(), "MCTP/1.0", m);
    }
    std::string Header(const char* name) {
        const char* v = nullptr;
        // Keeps two cases apart: a header that is not there, and one that is there without a
        // value.
        if (ZU_VSCP_DataProc_Msg_GetHeadField(m, name, &v) != 0) return "<absent>";
        return v ? v : "<none>";
    }
};

TEST(Codec, RequestSerialisesToExactLines) {
    Msg msg;
    ZU_VSCP_DataProc_Msg_SetMethod(msg.m, "REMOTE");
    ZU_VSCP_DataProc_Msg_SetTarget(msg.m, "ZU_SRDK_DEV_SaveFlash");
    ZU_VSCP_DataProc_Msg_SetVersion(msg.m, "MCTP/1.0");
    ZU_VSCP_DataProc_Msg_SetHeadField(msg.m, "CSeq", "7");
    EXPECT_EQ("REMOTE ZU_SRDK_DEV_SaveFlash MCTP/1.0\r\nCSeq:7\r\n\r\n", msg.Text());
    // The message keeps its own copy of the text, still readable after Text has freed the one it
    // was handed.
    EXPECT_STREQ("REMOTE ZU_SRDK_DEV_SaveFlash MCTP/1.0\r\nCSeq:7\r\n\r\n", msg.m->text);
}

TEST(Codec, ResponseHeadersNoneValuesAndDuplicates) {
    Msg msg(kMsgResponse);
    ZU_VSCP_DataProc_Msg_SetVersion(msg.m, "MCTP/1.0");
    // In a response the method slot holds the status and the target slot the reason, while the
    // version is written first.
    ZU_VSCP_DataProc_Msg_SetMethod(msg.m, "200");
    ZU_VSCP_DataProc_Msg_SetTarget(msg.m, "OK");
    ZU_VSCP_DataProc_Msg_SetHeadField(msg.m, "Empty", nullptr);
    ZU_VSCP_DataProc_Msg_SetHeadField(msg.m, "Twice", "1");
    ZU_VSCP_DataProc_Msg_SetHeadField(msg.m, "Twice", "2");
    EXPECT_EQ("MCTP/1.0 200 OK\r\nEmpty:\r\nTwice:1\r\nTwice:2\r\n\r\n", msg.Text());
    // Duplicates are both written in order, but a lookup finds the first. Names are matched with
    // case, so "twice" is absent.
    EXPECT_EQ("1", msg.Header("Twice"));
    EXPECT_EQ("<none>", msg.Header("Empty"));
    EXPECT_EQ("<absent>", msg.Header("twice"));
}

TEST(Codec, MissingTokensKeepTheirSpaces) {
    Msg msg;
    ZU_VSCP_DataProc_Msg_SetMethod(msg.m, "REMOTE");
    // Target and version are empty but their separators stay, hence two spaces before the line
    // end.
    EXPECT_EQ("REMOTE  \r\n\r\n", msg.Text());
}

TEST(Codec, BodyIsHandedOutAsACopy) {
    Msg msg;
    ZU_VSCP_DataProc_Msg_SetBody(msg.m, "a\0b", 3);
    char* text = nullptr;
    unsigned char* body = nullptr;
    std::uint32_t n = 0;
    ASSERT_EQ(0, ZU_VSCP_DataProc_Msg_ToText(msg.m, &text, &body, &n));
    ASSERT_EQ(3u, n);
    // Four bytes for a length of 3: the copy carries a zero byte after the body that the length
    // does not count.
    EXPECT_EQ(0, std::memcmp("a\0b", body, 4));
    EXPECT_NE(msg.m->body, body);
    std::free(text);
    std::free(body);
    EXPECT_EQ(ERR_VSCP_NULL_ARG, ZU_VSCP_DataProc_Msg_ToText(msg.m, &text, nullptr, nullptr));
}

TEST(Codec, TextThatWouldNotFitIsRefused) {
    // 2047 characters and the zero byte fit; one more does not.
    for (std::size_t extra : {0, 1, 3000}) {
        Msg msg;
        ZU_VSCP_DataProc_Msg_SetMethod(msg.m, "M");
        // The fixed parts take 11 characters, so extra 0 gives a value of 2036 and a text of
        // exactly 2047, while extra 1 gives 2048.
        std::size_t valueLength = 2047 - std::strlen("M  \r\nX:\r\n\r\n") + extra;
        ZU_VSCP_DataProc_Msg_SetHeadField(msg.m, "X", std::string(valueLength, 'v').c_str());
        // Starts as a non-null dummy, so that the null check below proves a refused call clears
        // the pointer.
        char* text = reinterpret_cast<char*>(1);
        unsigned char* body = nullptr;
        std::int32_t r = ZU_VSCP_DataProc_Msg_ToText(msg.m, &text, &body, nullptr);
        if (extra == 0) {
            ASSERT_EQ(0, r);
            EXPECT_EQ(2047u, std::strlen(text));
            std::free(text);
        } else {
            EXPECT_EQ(ERR_VSCP_TEXT_TOO_LONG, r);
            EXPECT_EQ(nullptr, text);
        }
    }
}

TEST(Codec, ParsesResponsesAndRequests) {
    {
        // Created as the opposite kind on purpose: Parse must set the kind from the start line.
        Msg msg(kMsgRequest);
        // The reason is everything after the status, with inner and trailing spaces kept. The
        // empty line ends the headers, so the line after it is not read.
        ASSERT_EQ(0, msg.Parse("MCTP/1.0 200 Quite  all right \r\nReturn-Code:0\r\n\r\nignored:1\r\n"));
        std::int32_t kind = -1;
        const char* status = nullptr;
        ZU_VSCP_DataProc_Msg_GetStartLine(msg.m, &kind, &status);
        EXPECT_EQ(kMsgResponse, kind);
        EXPECT_STREQ("200", status);
        EXPECT_STREQ("Quite  all right ", msg.m->target);
        EXPECT_EQ("0", msg.Header("Return-Code"));
        EXPECT_EQ("<absent>", msg.Header("ignored"));
    }
    {
        Msg msg(kMsgResponse);
        // The empty line at the end may be missing.
        ASSERT_EQ(0, msg.Parse("REMOTE ZU_SRDK_X MCTP/1.0\r\n"));
        EXPECT_EQ(kMsgRequest, msg.m->kind);
        EXPECT_STREQ("REMOTE", msg.m->method);
        EXPECT_STREQ("ZU_SRDK_X", msg.m->target);
    }
}

TEST(Codec, FieldsLoseTheirSpaces) {
    Msg msg;
    // Spaces are cut only around the name and around the value; the one inside "Return Code"
    // stays. The value remains text, so 0x10 is not converted.
    ASSERT_EQ(0, msg.Parse("MCTP/1.0 200 OK\r\n   Return Code   :   0x10   \r\nBare:\r\n\r\n"));
    EXPECT_EQ("0x10", msg.Header("Return Code"));
    EXPECT_EQ("<none>", msg.Header("Bare"));
}

TEST(Codec, MalformedTextIsRefused) {
    struct Case {
        const char* text;
        std::int32_t code;
    } cases[] = {
        {"HTTP/1.1 200 MCTP/1.1\r\n\r\n", ERR_VSCP_BAD_START_LINE},
        {"MCTP/1.1 200 OK\r\n\r\n", ERR_VSCP_BAD_START_LINE},
        {"\r\nMCTP/1.0 200 OK\r\n\r\n", ERR_VSCP_NO_LINES},
        {"", ERR_VSCP_NO_LINES},
        {"MCTP/1.0 200 OK\r\nReturn-Code 0\r\n\r\n", ERR_VSCP_BAD_FIELD},
        {"MCTP/1.0 200 OK\r\nA:1\r\n  :1\r\n\r\n", ERR_VSCP_BAD_FIELD},
    };
    // The codes separate a start line without the expected version, a text whose first line is
    // empty, and a field with no colon or no name.
    for (const Case& c : cases) {
        Msg msg;
        EXPECT_EQ(c.code, msg.Parse(c.text)) << c.text;
        // Nothing half-read may remain: in the last case A:1 is well formed, yet it is gone once
        // the next line fails.
        EXPECT_EQ(nullptr, msg.m->firstHeader) << c.text;
        EXPECT_EQ(nullptr, msg.m->version) << c.text;
    }
}

TEST(Codec, ParseTakesTheBodyOnlyOnSuccess) {
    Msg msg;
    auto* body = static_cast<unsigned char*>(std::malloc(4));
    std::memcpy(body, "abc", 4);
    // After a failure the body still belongs to the caller, which is why the same pointer can be
    // passed again below.
    EXPECT_EQ(ERR_VSCP_BAD_START_LINE, ZU_VSCP_DataProc_Msg_Parse("X Y Z\r\n", body, 3, nullptr, "MCTP/1.0", msg.m));
    EXPECT_EQ(nullptr, msg.m->body);
    ASSERT_EQ(0, ZU_VSCP_DataProc_Msg_Parse("MCTP/1.0 200 OK\r\n", body, 3, nullptr, "MCTP/1.0", msg.m));
    // On success the message keeps this very pointer, not a copy, so the test must not free it.
    EXPECT_EQ(body, msg.m->body);
    EXPECT_EQ(3u, msg.m->bodyLength);
}

TEST(Codec, RoundTrip) {
    Msg out(kMsgResponse);
    ZU_VSCP_DataProc_Msg_SetVersion(out.m, "MCTP/1.0");
    ZU_VSCP_DataProc_Msg_SetMethod(out.m, "500");
    ZU_VSCP_DataProc_Msg_SetTarget(out.m, "Server Error");
    const char* names[] = {"CSeq", "Return-Code", "AddedData-Length", "Content-Length"};
    // Each header has its own name as value, so a mix-up between two headers would show in the
    // text.
    for (const char* n : names) ZU_VSCP_DataProc_Msg_SetHeadField(out.m, n, n);
    Msg in;
    ASSERT_EQ(0, in.Parse(out.Text()));
    EXPECT_EQ(out.Text(), in.Text());
}

TEST(CodecHelpers, CutTokenAndLines) {
    char* piece = nullptr;
    const char* next = nullptr;
    const char* text = "ab\r\ncd";
    // A null separator stands for the line end. next points past it: two letters and two
    // characters of line end make text + 4.
    ASSERT_EQ(0, Dataproc_CutToken(text, nullptr, &piece, &next));
    EXPECT_STREQ("ab", piece);
    EXPECT_EQ(text + 4, next);
    std::free(piece);
    ASSERT_EQ(0, Dataproc_CutToken(next, "\r\n", &piece, &next));
    EXPECT_STREQ("cd", piece);
    // With no separator left, the piece runs to the end and next rests on the terminating zero.
    EXPECT_EQ(text + 6, next);
    std::free(piece);
    ASSERT_EQ(0, Dataproc_CutToken("\r\nx", nullptr, &piece, &next));
    // A separator at the very start is a success with a null piece, not an error.
    EXPECT_EQ(nullptr, piece);

    LineList lines;
    ASSERT_EQ(0, Dataproc_SplitLines("one\r\ntwo", &lines));
    const char* line = nullptr;
    EXPECT_EQ(0, Dataproc_NextLine(&lines, &line));
    EXPECT_STREQ("one", line);
    EXPECT_EQ(0, Dataproc_NextLine(&lines, &line));
    EXPECT_STREQ("two", line);
    // The end has its own code and also clears the line pointer.
    EXPECT_EQ(ERR_VSCP_LINE_END, Dataproc_NextLine(&lines, &line));
    EXPECT_EQ(nullptr, line);
    Dataproc_FreeLines(&lines);

    char* tokens[3];
    // Leading spaces are skipped, and tokens that are missing come back as null, so only the first
    // needs freeing.
    ASSERT_EQ(0, Dataproc_SplitStartLine("  MCTP/1.0", tokens));
    EXPECT_STREQ("MCTP/1.0", tokens[0]);
    EXPECT_EQ(nullptr, tokens[1]);
    EXPECT_EQ(nullptr, tokens[2]);
    std::free(tokens[0]);
}

}  // namespace
