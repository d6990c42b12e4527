/*
 * Sends the user name and password to the recorder in one fixed-size request, as two adjacent
 * 32-byte fields after the message header, and hands back the result of the exchange.
 */
#include "sdk/media/commands/password_check.h"

#include <cstring>

#include "sdk/device/device_base.h"
#include "sdk/media/exchange/transact.h"
#include "sdk/media/wire/wire.h"

namespace zu {

namespace {
constexpr std::size_t kFieldWidth = 32;

bool FitsField(const char* text) { return !text || std::strlen(text) <= kFieldWidth; }
}  // namespace

std::int32_t PasswordCheck::Check(const char* user, const char* password) {
    // Over-long text is refused before anything is sent: 32 characters pass, 33 do not, and a null
    // pointer passes as well.
    if (!FitsField(user) || !FitsField(password)) return ERR_INVALID_ARG;
    unsigned char block[kRequestFrameSize] = {};
    BuildHeader(block, kCmdCheckPassword);
    PutText(block + kMsgHeaderSize, kFieldWidth, user);
    PutText(block + kMsgHeaderSize + kFieldWidth, kFieldWidth, password);
    const std::int32_t r = StandardExchange(device_.ControlSocket(), block, static_cast<std::int32_t>(sizeof block),
                                            static_cast<std::int32_t>(sizeof block));
    std::memset(block, 0, sizeof block);  // the password does not stay on the stack
    return r;
}

}  // namespace zu
