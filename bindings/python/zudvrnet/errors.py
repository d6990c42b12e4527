"""Result codes of the library and the exception that carries them."""

# name: code, as the public header defines them.
RESULT_CODES = {
    "ZU_OK": 0x00000000,
    "ERR_INVALID_ARG": 0x80060000,
    "ERR_NO_RESOURCES": 0x80050001,
    "ERR_NO_CONTROL_SOCKET": 0x80010001,
    "ERR_CONNECT_PROBE": 0x80010002,
    "ERR_CONNECT": 0x80010003,
    "ERR_SEND": 0x80010004,
    "ERR_BAD_ADDRESS": 0x80010005,
    "ERR_RESOLVE": 0x80010007,
    "ERR_RECEIVE": 0x80010008,
    "ERR_ALREADY_STARTED": 0x80020001,
    "ERR_FILE_OPEN": 0x80020005,
    "ERR_NO_LOGOUT": 0x8002000A,
    "ERR_STREAM_NOT_STARTED": 0x8003001B,
    "ERR_THREAD_START": 0x80070001,
    "ERR_BUSY": 0x80F00003,
    "ERR_NOT_STARTED": 0x80F00004,
    "ERR_UNSUPPORTED_DEVICE": 0x80F00008,
    "ERR_NOT_SUPPORTED": 0x80F00009,
    "ERR_TALK_ACTIVE": 0x80F00010,
    "ERR_UPGRADE_BUSY": 0x80FF0000,
    "ERR_MCTP_MISMATCH": 0x80000002,
    "ERR_MCTP_INVALID_ARG": 0x80000005,
    "ERR_MCTP_NOT_READY": 0x80000007,
    "ERR_MCTP_NO_MEMORY": 0x80000009,
    "ERR_MCTP_ALREADY_INIT": 0x80000016,
    "ERR_VSCP_NO_MEMORY": 0xA1006001,
    "ERR_VSCP_NULL_ARG": 0xA1006002,
    "ERR_VSCP_NO_FIELD": 0xA1528001,
    "ERR_VSCP_RECV_TIMEOUT": 0xA1528101,
    "ERR_VSCP_RECV_FAILED": 0xA1528102,
    "ERR_VSCP_HEADER_TOO_LONG": 0xA1528104,
    "ERR_VSCP_HOLD_OVERFLOW": 0xA1528105,
    "ERR_VSCP_SOCKET_EXISTS": 0xA1528106,
    "ERR_VSCP_SOCKET_UNKNOWN": 0xA1528107,
    "ERR_VSCP_BAD_START_LINE": 0xA1528200,
    "ERR_VSCP_LINE_END": 0xA1528201,
    "ERR_VSCP_NO_LINES": 0xA1528202,
    "ERR_VSCP_BAD_FIELD": 0xA1528203,
    "ERR_VSCP_TEXT_TOO_LONG": 0xA1528204,
    "ERR_HDP_NO_SEGMENT": 0xA1528205,
    "ERR_HDP_BAD_BODY": 0xA1528206,
    "ERR_HDP_SEGMENT_RANGE": 0xA1528207,
    "ERR_HDP_SEGMENT_MISSING": 0xA1528208,
    "ERR_SOCK_SEND_TIMEOUT": 0xA8002201,
    "ERR_SOCK_SEND_FAILED": 0xA8002203,
    "ERR_MCTP_NOT_FOUND": 0xA8012007,
    "ERR_LAN_BIND": 0x10000018,
}
_NAMES = {code: name for name, code in RESULT_CODES.items()}


def result_name(code):
    """The header's name of a result code; recorder codes have none and print as hex."""
    code &= 0xFFFFFFFF
    return _NAMES.get(code, "0x%08X" % code)


class ZuError(Exception):
    """A call of the library failed; `code` is its result, `name` the code's name."""

    def __init__(self, function, code):
        self.function = function
        self.code = code & 0xFFFFFFFF
        self.name = result_name(code)
        super().__init__("%s failed: %s (0x%08X)" % (function, self.name, self.code))


def check(function, code):
    if code != 0:
        raise ZuError(function, code)
    return code
