-- Wireshark dissector for the recorder protocols that ZuDvrNet speaks:
--   zudvr   the binary media protocol (request blocks, response heads, the
--           streams that follow live, download and record-data answers)
--   zumctp  MCTP/1.0 remote calls with their HDP bodies
--   zulan   the LAN search probe, its answers and alarm datagrams
-- Load it with:  wireshark -X lua_script:tools/wireshark/zudvr.lua
--           or:  tshark -X lua_script:tools/wireshark/zudvr.lua -r capture.pcap
-- or copy it to ~/.local/lib/wireshark/plugins/.
--
-- Every read is checked against the bytes at hand: a short or hostile packet
-- is marked with expert info and never read past.  A fault in this script is
-- caught and shown as "zudvr dissector fault" rather than ending the dissection.

local MEDIA_PORT, MCTP_PORT = 5000, 8000
local LAN_SEARCH_PORT, LAN_PROBE_PORT, LAN_ALARM_PORT = 34952, 39048, 26880
local TRANSACT_LIMIT = 204800 -- the largest answer the library accepts
local SEARCH_LIMIT = 1048576 -- a search answer fills at most this
local MCTP_HEADER_LIMIT = 2048

------------------------------------------------------------------------
-- Small helpers

-- A NUL-padded text field (a full field has no terminator).
local function padded_text(range)
    local s = range:raw()
    local z = s:find("\0", 1, true)
    if z then s = s:sub(1, z - 1) end
    return s
end

local function u32le(tvb, o) return tvb(o, 4):le_uint() end
local function u32be(tvb, o) return tvb(o, 4):uint() end

-- A decimal number the way the library reads one: spaces, a sign, digits.
local function leading_decimal(s)
    local sign, digits = s:match("^ *([+-]?)(%d*)")
    if not digits or digits == "" then return 0 end
    local n = tonumber(digits) or 0
    if sign == "-" then n = -n end
    return n
end

-- Numbers with a base prefix (Return-Code, AddedData-Length, the status).
local function prefixed_number(s)
    if not s then return nil end
    s = s:match("^%s*(.-)%s*$")
    if s:match("^0[xX]%x+$") then return tonumber(s:sub(3), 16) end
    if s:match("^0[0-7]+$") then return tonumber(s, 8) end
    if s:match("^%d+$") then return tonumber(s) end
    return nil
end

local function hex32(v) return string.format("0x%08x", v) end

------------------------------------------------------------------------
-- The binary media protocol

local zudvr = Proto("zudvr", "ZuDvrNet media protocol")

local commands = {
    [3] = { "live stream start", 104, 84 },
    [7] = { "file download", 172, 152 },
    [8] = { "firmware upgrade", 152, 132 },
    [9] = { "record file search", 40, 20 },
    [10] = { "identification", 28, 8 },
    [14] = { "configuration read", 20, 0 },
    [15] = { "configuration write", 44, 24 },
    [17] = { "video file calendar", 24, 4 },
    [18] = { "shut down", 28, 8 },
    [20] = { "disk format", 28, 8 },
    [24] = { "pan/tilt/zoom", 52, 32 },
    [25] = { "password check", 84, 64 },
    [26] = { "stream sound", 84, 64 },
    [27] = { "talk, receive direction", 44, 24 },
    [28] = { "talk, send direction", 44, 24 },
    [29] = { "channel colour", 52, 32 },
    [30] = { "set date and time", 36, 16 },
    [31] = { "write access rights", 116, 96 },
    [32] = { "read access rights", 500, 480 },
    [33] = { "record data by time", 40, 20 },
    [34] = { "snapshot", 20, 28 },
    [35] = { "picture stream", 20, 28 },
    [158] = { "read date and time", 36, 16 },
}
local command_names = {}
for code, c in pairs(commands) do command_names[code] = c[1] end

local device_types = { [150] = "recorder (0x01000207)" }
local sub_types = {
    [2] = "0x02079602", [3] = "0x02079603", [18] = "0x02079612", [19] = "0x02079613", [20] = "0x02079614",
}
local sound_flags = { [0] = "on", [1] = "off" }
local start_flags = { [0] = "stop", [1] = "start" }
local password_answers = { [9] = "accepted", [10] = "accepted", [11] = "accepted" }

local F = {}
local function field(name, ctor, label, ...)
    F[name] = ctor("zudvr." .. name, label, ...)
end
field("request", ProtoField.none, "Request")
field("response", ProtoField.none, "Response")
field("magic", ProtoField.uint32, "Magic", base.DEC)
field("command", ProtoField.uint32, "Command", base.DEC, command_names)
field("seq", ProtoField.uint32, "Sequence number", base.DEC)
field("reserved", ProtoField.uint32, "Reserved", base.HEX)
field("msg_length", ProtoField.uint32, "Message length", base.DEC)
field("padding", ProtoField.bytes, "Padding")
field("body", ProtoField.bytes, "Body")
field("pack_size", ProtoField.uint32, "Pack size", base.DEC)
field("errorcode", ProtoField.int32, "Error code", base.DEC)
field("response_to", ProtoField.uint32, "Response to command", base.DEC, command_names)
field("stream", ProtoField.bytes, "Stream data")
field("stream_kind", ProtoField.string, "Stream")
field("stream_offset", ProtoField.uint64, "Stream offset", base.DEC)
field("stream_length", ProtoField.uint32, "Length", base.DEC)
field("raw", ProtoField.bytes, "Raw data")
field("raw_kind", ProtoField.string, "Raw data kind")
field("word", ProtoField.uint32, "Word", base.HEX)
-- identification
field("ident.one", ProtoField.uint32, "Request word (1)", base.DEC)
field("ident.zero", ProtoField.uint32, "Request word (0)", base.DEC)
field("ident.confirm", ProtoField.uint32, "Confirmation (1)", base.DEC)
field("ident.info", ProtoField.uint32, "Device info word", base.HEX)
field("ident.type", ProtoField.uint8, "Device type", base.DEC, device_types)
field("ident.subtype", ProtoField.uint8, "Sub-type", base.DEC, sub_types)
-- live stream and sound
field("live.one", ProtoField.uint32, "Word (1)", base.DEC)
field("live.sixteen", ProtoField.uint32, "Word (16)", base.DEC)
field("channel_mask", ProtoField.uint32, "Channel mask", base.HEX)
field("channel", ProtoField.int32, "Channel", base.DEC)
field("live.word1", ProtoField.uint32, "Stream word 1", base.HEX)
field("live.word2", ProtoField.uint32, "Stream word 2", base.HEX)
field("live.text1", ProtoField.string, "Text 1")
field("live.text2", ProtoField.string, "Text 2")
field("stream_id1", ProtoField.uint32, "Stream identifier 1", base.HEX)
field("stream_id2", ProtoField.uint32, "Stream identifier 2", base.HEX)
field("sound", ProtoField.uint32, "Sound", base.DEC, sound_flags)
-- password check
field("user", ProtoField.string, "User name")
field("password", ProtoField.string, "Password")
field("password_answer", ProtoField.int32, "Password answer", base.DEC, password_answers)
-- search, record data, download
field("selector_a", ProtoField.uint32, "Selector A", base.HEX)
field("selector_b", ProtoField.uint32, "Selector B", base.HEX)
field("time.year", ProtoField.uint8, "Start year (since 2000)", base.DEC)
field("time.month", ProtoField.uint8, "Start month", base.DEC)
field("time.day", ProtoField.uint8, "Start day", base.DEC)
field("time.hour", ProtoField.uint8, "Start hour", base.DEC)
field("time.minute", ProtoField.uint8, "Start minute", base.DEC)
field("time.second", ProtoField.uint8, "Start second", base.DEC)
field("time.end_hour", ProtoField.uint8, "End hour", base.DEC)
field("time.end_minute", ProtoField.uint8, "End minute", base.DEC)
field("time.end_second", ProtoField.uint8, "End second", base.DEC)
field("span", ProtoField.string, "Time span")
field("record_count", ProtoField.uint32, "Records", base.DEC)
field("record", ProtoField.none, "File record")
field("file.word1", ProtoField.uint32, "Word 1", base.DEC)
field("file.word2", ProtoField.uint32, "Word 2", base.DEC)
field("file.word3", ProtoField.uint32, "Word 3", base.DEC)
field("file.word4", ProtoField.uint32, "Word 4", base.DEC)
field("file.name", ProtoField.string, "File name")
field("total_length", ProtoField.uint32, "Total length", base.DEC)
field("record.three", ProtoField.uint32, "Word (3)", base.DEC)
-- upgrade
field("upgrade.file", ProtoField.string, "Device file name")
field("upgrade.size", ProtoField.uint32, "File size", base.DEC)
-- configuration block
field("config.size", ProtoField.uint32, "Configuration size", base.DEC)
field("config.number", ProtoField.string, "Configuration number text")
-- device commands
field("mode", ProtoField.uint32, "Mode word", base.HEX)
field("format_arg", ProtoField.uint32, "Format argument", base.HEX)
field("ptz.word1", ProtoField.uint32, "PTZ word 1", base.HEX)
field("ptz.word2", ProtoField.uint32, "PTZ word 2", base.HEX)
field("colour", ProtoField.bytes, "Colour block")
field("datetime", ProtoField.bytes, "Date-time block")
field("access", ProtoField.bytes, "Access block")
field("calendar.year", ProtoField.uint8, "Year (since 2000)", base.DEC)
field("calendar.month", ProtoField.uint8, "Month", base.DEC)
field("calendar.word", ProtoField.uint32, "Calendar word", base.HEX)
field("utc", ProtoField.string, "Time (UTC)")
field("body_length", ProtoField.uint32, "Body length (28)", base.DEC)
field("picture", ProtoField.bytes, "Picture")
-- talk
field("talk.word", ProtoField.uint32, "Talk word", base.HEX)
field("talk.start", ProtoField.uint32, "Start flag", base.DEC, start_flags)

local fields_list = {}
for _, f in pairs(F) do fields_list[#fields_list + 1] = f end
zudvr.fields = fields_list

local E = {
    malformed = ProtoExpert.new("zudvr.malformed", "Malformed", expert.group.MALFORMED, expert.severity.ERROR),
    length = ProtoExpert.new("zudvr.length", "Length differs from the command table", expert.group.PROTOCOL,
        expert.severity.WARN),
    padding = ProtoExpert.new("zudvr.padding_nonzero", "Bytes behind the body are not zero", expert.group.PROTOCOL,
        expert.severity.NOTE),
    refused = ProtoExpert.new("zudvr.refused", "The recorder refused the request", expert.group.RESPONSE_CODE,
        expert.severity.NOTE),
    unknown = ProtoExpert.new("zudvr.unknown_command", "Unknown command", expert.group.UNDECODED,
        expert.severity.WARN),
    fault = ProtoExpert.new("zudvr.fault", "zudvr dissector fault", expert.group.MALFORMED, expert.severity.ERROR),
}
zudvr.experts = { E.malformed, E.length, E.padding, E.refused, E.unknown, E.fault }

zudvr.prefs.port = Pref.uint("Media port", MEDIA_PORT, "TCP port of the binary media protocol")
zudvr.prefs.heuristic = Pref.bool("Recognise on any port", true, "Try the binary request header on every TCP port")

local f_tcp_stream = Field.new("tcp.stream")

-- Per TCP connection: who the client is, which answers are due, and whether
-- a direction carries a stream or raw data instead of messages.  Dissection
-- is a function of (bytes, state at the start of the call); the start state
-- of every call is kept so that a second pass shows the same thing.
local conversations = {}
local snapshots = {}
local last_frame, call_index = -1, 0

local function copy_state(s)
    local c = { client = s.client, due = {} }
    for i, d in ipairs(s.due) do c.due[i] = d end
    c.up = { mode = s.up.mode, left = s.up.left, kind = s.up.kind, offset = s.up.offset }
    c.down = { mode = s.down.mode, left = s.down.left, kind = s.down.kind, offset = s.down.offset }
    return c
end

local function new_state()
    return { client = nil, due = {}, up = { mode = "msg", offset = 0 }, down = { mode = "msg", offset = 0 } }
end

function zudvr.init()
    conversations, snapshots = {}, {}
    last_frame, call_index = -1, 0
end

local function add_u32(tree, f, tvb, o, le)
    if le then return tree:add_le(f, tvb(o, 4)) end
    return tree:add(f, tvb(o, 4))
end

-- The six start bytes and three end bytes of a search or record-data body.
local function add_span(tree, tvb, o)
    local y, mo, d = tvb(o, 1):uint(), tvb(o + 1, 1):uint(), tvb(o + 2, 1):uint()
    local h, mi, s = tvb(o + 3, 1):uint(), tvb(o + 4, 1):uint(), tvb(o + 5, 1):uint()
    local eh, em, es = tvb(o + 6, 1):uint(), tvb(o + 7, 1):uint(), tvb(o + 8, 1):uint()
    local text = string.format("%04d-%02d-%02d %02d:%02d:%02d to %02d:%02d:%02d", 2000 + y, mo, d, h, mi, s, eh, em, es)
    tree:add(F.span, tvb(o, 9), text)
    tree:add(F["time.year"], tvb(o, 1))
    tree:add(F["time.month"], tvb(o + 1, 1))
    tree:add(F["time.day"], tvb(o + 2, 1))
    tree:add(F["time.hour"], tvb(o + 3, 1))
    tree:add(F["time.minute"], tvb(o + 4, 1))
    tree:add(F["time.second"], tvb(o + 5, 1))
    tree:add(F["time.end_hour"], tvb(o + 6, 1))
    tree:add(F["time.end_minute"], tvb(o + 7, 1))
    tree:add(F["time.end_second"], tvb(o + 8, 1))
    return text
end

local function add_systemtime(tree, tvb, o)
    local w = {}
    for i = 0, 7 do w[i] = tvb(o + 2 * i, 2):le_uint() end
    local text = string.format("%04d-%02d-%02d %02d:%02d:%02d.%03d", w[0], w[1], w[3], w[4], w[5], w[6], w[7])
    tree:add(F.utc, tvb(o, 16), text)
end

local function add_mask(tree, tvb, o, le)
    local item = add_u32(tree, F.channel_mask, tvb, o, le)
    local mask = le and u32le(tvb, o) or u32be(tvb, o)
    for bit = 0, 31 do
        if mask == 2 ^ bit then
            tree:add(F.channel, tvb(o, 4), bit):set_generated()
            return bit
        end
    end
    return nil
end

local function add_file_record(tree, tvb, o)
    local rec = tree:add(F.record, tvb(o, 148))
    rec:add(F.word, tvb(o, 4))
    rec:add(F["file.word1"], tvb(o + 4, 4))
    rec:add(F["file.word2"], tvb(o + 8, 4))
    rec:add(F["file.word3"], tvb(o + 12, 4))
    rec:add(F["file.word4"], tvb(o + 16, 4))
    local name = padded_text(tvb(o + 20, 128))
    rec:add(F["file.name"], tvb(o + 20, 128), name)
    rec:append_text(": " .. name)
    return name
end

-- Body fields of each request, offsets from the start of the block.  Each
-- returns a short summary for the info column.
local request_bodies = {
    [3] = function(t, tvb)
        t:add(F["live.one"], tvb(20, 4))
        t:add(F["live.sixteen"], tvb(24, 4))
        local ch = add_mask(t, tvb, 28, false)
        t:add(F["live.word1"], tvb(32, 4))
        t:add(F["live.word2"], tvb(36, 4))
        t:add(F["live.text1"], tvb(40, 32), padded_text(tvb(40, 32)))
        t:add(F["live.text2"], tvb(72, 32), padded_text(tvb(72, 32)))
        return ch and ("channel " .. ch) or nil
    end,
    [7] = function(t, tvb)
        t:add(F["live.one"], tvb(20, 4))
        return add_file_record(t, tvb, 24)
    end,
    [8] = function(t, tvb)
        local name = padded_text(tvb(20, 128))
        t:add(F["upgrade.file"], tvb(20, 128), name)
        t:add(F["upgrade.size"], tvb(148, 4))
        return name .. ", " .. u32be(tvb, 148) .. " bytes"
    end,
    [9] = function(t, tvb)
        t:add_le(F.selector_b, tvb(20, 4))
        t:add_le(F.selector_a, tvb(24, 4))
        return add_span(t, tvb, 28)
    end,
    [10] = function(t, tvb)
        t:add_le(F["ident.one"], tvb(20, 4))
        t:add_le(F["ident.zero"], tvb(24, 4))
    end,
    [14] = function() end,
    [15] = function(t, tvb)
        t:add(F.padding, tvb(20, 20))
        t:add_le(F["config.size"], tvb(40, 4))
        return u32le(tvb, 40) .. " bytes"
    end,
    [17] = function(t, tvb)
        t:add(F["calendar.year"], tvb(20, 1))
        t:add(F["calendar.month"], tvb(21, 1))
        return string.format("%04d-%02d", 2000 + tvb(20, 1):uint(), tvb(21, 1):uint())
    end,
    [18] = function(t, tvb)
        t:add(F.mode, tvb(20, 4))
        t:add(F.word, tvb(24, 4))
    end,
    [20] = function(t, tvb)
        t:add_le(F.word, tvb(20, 4))
        t:add_le(F.format_arg, tvb(24, 4))
    end,
    [24] = function(t, tvb)
        local ch = add_mask(t, tvb, 20, true)
        t:add_le(F["ptz.word1"], tvb(24, 4))
        t:add_le(F["ptz.word2"], tvb(28, 4))
        return ch and ("channel " .. ch) or nil
    end,
    [25] = function(t, tvb)
        local user = padded_text(tvb(20, 32))
        t:add(F.user, tvb(20, 32), user)
        t:add(F.password, tvb(52, 32), padded_text(tvb(52, 32)))
        return "user " .. user
    end,
    [26] = function(t, tvb)
        t:add_le(F.stream_id1, tvb(20, 4))
        t:add_le(F.stream_id2, tvb(24, 4))
        t:add_le(F.sound, tvb(28, 4))
        return "sound " .. (sound_flags[u32le(tvb, 28)] or tostring(u32le(tvb, 28)))
    end,
    [27] = function(t, tvb)
        for i = 0, 5 do
            if i == 1 then t:add_le(F["talk.start"], tvb(24, 4)) else t:add_le(F["talk.word"], tvb(20 + 4 * i, 4)) end
        end
        return start_flags[u32le(tvb, 24)] or tostring(u32le(tvb, 24))
    end,
    [29] = function(t, tvb) t:add(F.colour, tvb(20, 32)) end,
    [30] = function(t, tvb) t:add(F.datetime, tvb(20, 16)) end,
    [31] = function(t, tvb) t:add(F.access, tvb(20, 96)) end,
    [32] = function(t, tvb) t:add(F.access, tvb(20, 480)) end,
    [33] = function(t, tvb)
        t:add_le(F["record.three"], tvb(20, 4))
        local ch = add_mask(t, tvb, 24, true)
        local span = add_span(t, tvb, 28)
        return (ch and ("channel " .. ch .. ", ") or "") .. span
    end,
    [34] = function(t, tvb)
        t:add_le(F.word, tvb(20, 4))
        t:add_le(F.channel, tvb(24, 4))
        add_systemtime(t, tvb, 28)
        t:add_le(F.body_length, tvb(44, 4))
        return "channel " .. tvb(24, 4):le_int()
    end,
    [158] = function(t, tvb) t:add(F.datetime, tvb(20, 16)) end,
}
request_bodies[28] = request_bodies[27]
request_bodies[35] = function(t, tvb)
    t:add_le(F.mode, tvb(20, 4))
    t:add_le(F.channel, tvb(24, 4))
    add_systemtime(t, tvb, 28)
    t:add_le(F.body_length, tvb(44, 4))
    return "channel " .. tvb(24, 4):le_int()
end

local function block_size(code) return code == 32 and 1024 or 500 end

-- Whether these 20 bytes look like a request header.
local function looks_like_header(tvb, o)
    if tvb:len() - o < 20 then return false end
    if u32be(tvb, o) ~= 1 or tvb(o + 4, 3):uint() ~= 0 or u32be(tvb, o + 12) ~= 0 then return false end
    local c = commands[tvb(o + 7, 1):uint()]
    return c ~= nil and u32be(tvb, o + 16) == c[2]
end

-- One request block at offset 0 of tvb (a whole block is at hand).
local function dissect_request(tvb, pinfo, tree, st)
    local code = tvb(7, 1):uint()
    local c = commands[code]
    local size = block_size(code)
    local t = tree:add(zudvr, tvb(0, size))
    local req = t:add(F.request, tvb(0, size))
    req:add(F.magic, tvb(0, 4))
    local ci = req:add(F.command, tvb(4, 4))
    req:add_le(F.seq, tvb(8, 4))
    req:add(F.reserved, tvb(12, 4))
    local li = req:add(F.msg_length, tvb(16, 4))
    local name = c and c[1] or ("command " .. code)
    req:append_text(": " .. name)
    t:append_text(", request: " .. name)
    if u32be(tvb, 0) ~= 1 then req:add_proto_expert_info(E.malformed, "magic is not 1") end
    if tvb(4, 3):uint() ~= 0 then ci:add_proto_expert_info(E.malformed, "command above 255") end
    local summary
    if not c then
        ci:add_proto_expert_info(E.unknown)
        req:add(F.body, tvb(20, size - 20))
    else
        if u32be(tvb, 16) ~= c[2] then
            li:add_proto_expert_info(E.length, "msgLength " .. u32be(tvb, 16) .. ", the table says " .. c[2])
        end
        summary = request_bodies[code](req, tvb)
        local body_end = 20 + c[3]
        if body_end < size then
            local pad = tvb(body_end, size - body_end)
            local item = req:add(F.padding, pad)
            if pad:bytes():tohex():find("[^0]") then item:add_proto_expert_info(E.padding) end
        end
    end
    local info = name .. (summary and (" (" .. summary .. ")") or "")
    pinfo.cols.info:append(" " .. "Request " .. info .. ";")
    -- What comes next on this connection.
    if code == 24 then return size end -- no answer is read
    if (code == 27 or code == 28) and u32le(tvb, 24) == 0 then return size end -- a stop: no answer
    local due = { code = code }
    if code == 15 then due.size = u32le(tvb, 40) end
    if code == 8 then due.size = u32be(tvb, 148) end
    if code == 27 or code == 28 then due.start = true end
    st.due[#st.due + 1] = due
    return size
end

-- How long the answer to `due` at tvb offset 0 is, or nil when more bytes
-- are needed (the second value: how many in all).
local function response_length(tvb, due)
    local have = tvb:len()
    local code = due.code
    if code == 10 then
        if have < 500 then return nil, 500 end
        return 500
    end
    if have < 8 then return nil, 8 end
    local pack = u32le(tvb, 0)
    local want = pack
    if code == 7 or code == 33 then
        if u32le(tvb, 4) ~= 0 then want = 8 else want = math.max(pack, 12) end
    end
    if want < 8 then want = 8 end
    return want
end

-- The longest answer the library takes for each command.
local function response_limit(code)
    if code == 9 then return SEARCH_LIMIT end
    if code == 3 then return 499 end
    if code == 7 then return 500 end
    return TRANSACT_LIMIT
end

local response_bodies = {
    [3] = function(t, tvb, len)
        if len >= 16 then
            t:add_le(F.stream_id1, tvb(8, 4))
            t:add_le(F.stream_id2, tvb(12, 4))
        end
    end,
    [9] = function(t, tvb, len)
        local n = math.floor((len - 8) / 148)
        t:add(F.record_count, tvb(0, 4), n):set_generated()
        for i = 0, n - 1 do add_file_record(t, tvb, 8 + 148 * i) end
        if 8 + 148 * n < len then t:add(F.padding, tvb(8 + 148 * n, len - 8 - 148 * n)) end
        return n .. " records"
    end,
    [7] = function(t, tvb, len)
        if len >= 12 then t:add_le(F.total_length, tvb(8, 4)) end
    end,
    [14] = function(t, tvb, len)
        if len >= 32 then
            t:add(F["config.number"], tvb(8, 20), padded_text(tvb(8, 20)))
            t:add_le(F["config.size"], tvb(28, 4))
        end
    end,
    [17] = function(t, tvb, len) if len >= 12 then t:add_le(F["calendar.word"], tvb(8, 4)) end end,
    [29] = function(t, tvb, len) if len >= 40 then t:add(F.colour, tvb(8, 32)) end end,
    [158] = function(t, tvb, len) if len >= 24 then t:add(F.datetime, tvb(8, 16)) end end,
    [32] = function(t, tvb, len) if len >= 488 then t:add(F.access, tvb(8, 480)) end end,
    [34] = function(t, tvb, len) if len > 8 then t:add(F.picture, tvb(8, len - 8)) end end,
}
response_bodies[33] = response_bodies[7]

local stream_names = {
    [3] = "live stream", [7] = "file data", [33] = "record data", [35] = "picture stream",
    [27] = "audio from the recorder", [14] = "configuration data",
}

-- One answer at offset 0 of tvb, `len` bytes of it at hand.
local function dissect_response(tvb, pinfo, tree, st, due, len)
    local code = due.code
    local t = tree:add(zudvr, tvb(0, len))
    local name = command_names[code] or ("command " .. code)
    if due.stage then name = name .. ", " .. due.stage end
    t:append_text(", response: " .. name)
    local resp = t:add(F.response, tvb(0, len))
    resp:add(F.response_to, code):set_generated()
    if code == 10 then
        resp:add_le(F.word, tvb(0, 4))
        resp:add_le(F["ident.confirm"], tvb(20, 4))
        resp:add_le(F["ident.info"], tvb(24, 4))
        resp:add(F["ident.type"], tvb(26, 1))
        resp:add(F["ident.subtype"], tvb(27, 1))
        local ok = u32le(tvb, 20) == 1
        if not ok then resp:add_proto_expert_info(E.refused, "identification not confirmed") end
        pinfo.cols.info:append(string.format(" Response identification (type %d, sub-type %d);",
            tvb(26, 1):uint(), tvb(27, 1):uint()))
        return
    end
    local pack = u32le(tvb, 0)
    local pi = resp:add_le(F.pack_size, tvb(0, 4))
    local err = tvb(4, 4):le_int()
    local ei = resp:add_le(F.errorcode, tvb(4, 4))
    local summary = "errorcode " .. err
    if code == 25 then
        resp:add_le(F.password_answer, tvb(4, 4)):set_generated()
        if not password_answers[err] then ei:add_proto_expert_info(E.refused, "password check answer " .. err) end
    elseif err ~= 0 then
        ei:add_proto_expert_info(E.refused)
    end
    if pack < 8 then pi:add_proto_expert_info(E.malformed, "packSize below 8") end
    if err == 0 and response_bodies[code] and not due.stage then
        local s = response_bodies[code](resp, tvb, len)
        if s then summary = summary .. ", " .. s end
    elseif len > 8 then
        resp:add(F.body, tvb(8, len - 8))
    end
    pinfo.cols.info:append(" Response " .. name .. " (" .. summary .. ");")
    -- What follows the answer.
    if err ~= 0 then return end
    if stream_names[code] and not due.stage then
        st.down.mode, st.down.kind, st.down.offset = "stream", stream_names[code], 0
        st.down.left = nil
        if code == 33 and len >= 12 then st.down.left = u32le(tvb, 8) end
        if code == 14 and len >= 32 then st.down.left = u32le(tvb, 28) end
        if code == 27 and not due.start then st.down.mode = "msg" end
    end
    if code == 15 and not due.stage then
        st.up.mode, st.up.kind, st.up.left, st.up.offset = "raw", "configuration data", due.size, 0
        st.due[#st.due + 1] = { code = 15, stage = "after the data" }
    elseif code == 8 and not due.stage then
        st.up.mode, st.up.kind, st.up.left, st.up.offset = "raw", "firmware header block", 1024, 0
        st.due[#st.due + 1] = { code = 8, stage = "after the header block", size = due.size }
    elseif code == 8 and due.stage then
        st.up.mode, st.up.kind, st.up.left, st.up.offset = "raw", "firmware data", due.size, 0
    elseif code == 28 and due.start then
        st.up.mode, st.up.kind, st.up.left, st.up.offset = "raw", "audio to the recorder", nil, 0
    end
end

-- Bytes that are not messages: a stream (server side) or raw data (client side).
local function dissect_run(tvb, pinfo, tree, dir, offset, is_stream)
    local have = tvb:len() - offset
    local n = have
    if dir.left and dir.left < n then n = dir.left end
    local t = tree:add(zudvr, tvb(offset, n))
    if is_stream then
        t:append_text(", stream data: " .. dir.kind)
        t:add(F.stream_kind, tvb(offset, n), dir.kind)
        t:add(F.stream_offset, tvb(offset, n), UInt64(dir.offset))
        t:add(F.stream_length, tvb(offset, n), n)
        t:add(F.stream, tvb(offset, n))
    else
        t:append_text(", raw data: " .. dir.kind)
        t:add(F.raw_kind, tvb(offset, n), dir.kind)
        t:add(F.stream_offset, tvb(offset, n), UInt64(dir.offset))
        t:add(F.stream_length, tvb(offset, n), n)
        t:add(F.raw, tvb(offset, n))
    end
    pinfo.cols.info:append(" " .. dir.kind .. " (" .. n .. " bytes);")
    dir.offset = dir.offset + n
    if dir.left then
        dir.left = dir.left - n
        if dir.left <= 0 then dir.mode, dir.left = "msg", nil end
    end
    return offset + n
end

local function undecodable(tvb, pinfo, tree, offset, why)
    local t = tree:add(zudvr, tvb(offset, tvb:len() - offset))
    t:append_text(", undecodable")
    t:add(F.raw, tvb(offset, tvb:len() - offset))
    t:add_proto_expert_info(E.malformed, why)
    pinfo.cols.info:append(" [" .. why .. "]")
    return tvb:len()
end

local function media_dissect(tvb, pinfo, tree)
    pinfo.cols.protocol = "ZUDVR"
    local key = tostring(f_tcp_stream() and f_tcp_stream().value or
        (tostring(pinfo.src) .. pinfo.src_port .. tostring(pinfo.dst) .. pinfo.dst_port))
    if pinfo.number ~= last_frame then last_frame, call_index = pinfo.number, 0 end
    call_index = call_index + 1
    local snap_key = pinfo.number .. "/" .. call_index
    local st
    if pinfo.visited then
        st = snapshots[snap_key]
        if not st then st = new_state() end
        st = copy_state(st)
    else
        local live = conversations[key]
        if not live then
            live = new_state()
            conversations[key] = live
        end
        snapshots[snap_key] = copy_state(live)
        st = live
    end
    local from = tostring(pinfo.src) .. ":" .. pinfo.src_port
    if not st.client then
        if pinfo.dst_port == zudvr.prefs.port or looks_like_header(tvb, 0) then
            st.client = from
        else
            st.client = tostring(pinfo.dst) .. ":" .. pinfo.dst_port
        end
    end
    local up = from == st.client
    pinfo.cols.info = up and "Client →" or "Recorder →"
    local offset, len = 0, tvb:len()
    while offset < len do
        local rest = tvb(offset):tvb()
        if up then
            if st.up.mode == "raw" then
                offset = dissect_run(tvb, pinfo, tree, st.up, offset, false)
            else
                if len - offset < 20 then
                    pinfo.desegment_offset, pinfo.desegment_len = offset, 20 - (len - offset)
                    return len
                end
                if u32be(tvb, offset) ~= 1 then
                    return undecodable(tvb, pinfo, tree, offset, "not a request header")
                end
                local size = block_size(tvb(offset + 7, 1):uint())
                if len - offset < size then
                    pinfo.desegment_offset, pinfo.desegment_len = offset, size - (len - offset)
                    return len
                end
                offset = offset + dissect_request(rest, pinfo, tree, st)
            end
        else
            if st.down.mode == "stream" then
                offset = dissect_run(tvb, pinfo, tree, st.down, offset, true)
            else
                local due = st.due[1]
                if not due then
                    return undecodable(tvb, pinfo, tree, offset, "answer without a request")
                end
                local want, need = response_length(rest, due)
                if not want then
                    pinfo.desegment_offset, pinfo.desegment_len = offset, need - (len - offset)
                    return len
                end
                if want > response_limit(due.code) then
                    table.remove(st.due, 1)
                    return undecodable(tvb, pinfo, tree, offset,
                        "packSize " .. want .. " above the limit of " .. response_limit(due.code))
                end
                if len - offset < want then
                    pinfo.desegment_offset, pinfo.desegment_len = offset, want - (len - offset)
                    return len
                end
                table.remove(st.due, 1)
                dissect_response(rest, pinfo, tree, st, due, want)
                offset = offset + want
            end
        end
    end
    return offset
end

local function guarded(dissector, proto)
    return function(tvb, pinfo, tree)
        local ok, result = pcall(dissector, tvb, pinfo, tree)
        if ok then return result end
        local t = tree:add(proto, tvb())
        t:add_proto_expert_info(E.fault, "zudvr dissector fault: " .. tostring(result))
        return tvb:len()
    end
end

zudvr.dissector = guarded(media_dissect, zudvr)

------------------------------------------------------------------------
-- MCTP/1.0 remote calls

local zumctp = Proto("zumctp", "ZuDvrNet MCTP/1.0 remote call")
local M = {}
local function mfield(name, ctor, label, ...) M[name] = ctor("zumctp." .. name, label, ...) end
mfield("request_line", ProtoField.string, "Request line")
mfield("status_line", ProtoField.string, "Status line")
mfield("method", ProtoField.string, "Method")
mfield("function", ProtoField.string, "Remote function")
mfield("version", ProtoField.string, "Version")
mfield("status", ProtoField.uint32, "Status", base.DEC)
mfield("reason", ProtoField.string, "Reason")
mfield("header", ProtoField.string, "Header")
mfield("header.name", ProtoField.string, "Name")
mfield("header.value", ProtoField.string, "Value")
mfield("cseq", ProtoField.uint32, "CSeq", base.DEC)
mfield("content_length", ProtoField.uint32, "Content-Length", base.DEC)
mfield("func_version", ProtoField.uint32, "Func-Version", base.HEX)
mfield("return_code", ProtoField.uint32, "Return-Code", base.HEX)
mfield("added_length", ProtoField.uint32, "AddedData-Length", base.DEC)
mfield("reply_to", ProtoField.string, "Reply to")
mfield("body", ProtoField.bytes, "Body")
mfield("hdp", ProtoField.none, "HDP body")
mfield("hdp.count", ProtoField.int32, "Segment-Num", base.DEC)
mfield("hdp.segment", ProtoField.none, "Segment")
mfield("hdp.seq", ProtoField.string, "Segment-Seq")
mfield("hdp.length", ProtoField.int32, "Data-Length", base.DEC)
mfield("hdp.field", ProtoField.string, "Named field")
mfield("hdp.data", ProtoField.bytes, "Data")
local mfields = {}
for _, f in pairs(M) do mfields[#mfields + 1] = f end
zumctp.fields = mfields
local ME = {
    malformed = ProtoExpert.new("zumctp.malformed", "Malformed", expert.group.MALFORMED, expert.severity.ERROR),
    status = ProtoExpert.new("zumctp.status", "Not 200", expert.group.RESPONSE_CODE, expert.severity.NOTE),
    fault = ProtoExpert.new("zumctp.fault", "zudvr dissector fault", expert.group.MALFORMED, expert.severity.ERROR),
}
zumctp.experts = { ME.malformed, ME.status, ME.fault }
zumctp.prefs.port = Pref.uint("MCTP port", MCTP_PORT, "TCP port of MCTP/1.0 remote calls")

local mctp_calls = {} -- per connection: the functions asked for, in order
local mctp_reply_of = {} -- frame number -> the function its reply answers

function zumctp.init() mctp_calls, mctp_reply_of = {}, {} end

-- HDP segments of the body at tvb(o, n).
local function dissect_hdp(tvb, o, n, tree)
    local text = tvb(o, n):raw()
    local first_end = text:find("\r\n", 1, true)
    local first = text:sub(1, (first_end or (#text + 1)) - 1)
    if first == "" or not first:find("Segment-Num", 1, true) or not first:find(":", 1, true) then
        return false
    end
    local h = tree:add(M.hdp, tvb(o, n))
    local count = leading_decimal(first:sub(first:find(":", 1, true) + 1))
    h:add(M["hdp.count"], tvb(o, first_end and first_end - 1 or n), count)
    h:append_text(": " .. count .. " segments")
    local pos = first_end and (first_end + 2) or (#text + 1) -- 1-based position in text
    for k = 1, count do
        if k > 10000 then
            h:add_proto_expert_info(ME.malformed, "more segments than shown")
            break
        end
        local blank = text:find("\r\n\r\n", pos, true)
        if not blank then
            h:add_proto_expert_info(ME.malformed, "segment " .. k .. " missing: the body ends")
            return true
        end
        local seg = h:add(M["hdp.segment"], tvb(o + pos - 1, blank + 3 - pos + 1))
        seg:append_text(" " .. k)
        local length = 0
        local line_start = pos
        while line_start < blank + 2 do
            local line_end = text:find("\r\n", line_start, true)
            if not line_end or line_end > blank + 2 then break end
            local line = text:sub(line_start, line_end - 1)
            if line == "" then break end
            local lr = tvb(o + line_start - 1, line_end - line_start)
            local name, value = line:match("^ *([^:]-) *: *(.-) *$")
            if not name or name == "" then
                seg:add_proto_expert_info(ME.malformed, "line without ':' in segment header")
            elseif name == "Data-Length" then
                length = leading_decimal(value)
                seg:add(M["hdp.length"], lr, length)
            elseif name == "Segment-Seq" then
                seg:add(M["hdp.seq"], lr, value)
            else
                seg:add(M["hdp.field"], lr, name .. ": " .. value)
            end
            line_start = line_end + 2
        end
        local data_at = blank + 4
        local left = #text - data_at + 1
        if length < 0 or length > left then
            seg:add_proto_expert_info(ME.malformed, "Data-Length " .. length .. " reaches past the body (" .. left ..
                " bytes left)")
            return true
        end
        if length > 0 then seg:add(M["hdp.data"], tvb(o + data_at - 1, length)) end
        seg:append_text(", " .. length .. " bytes")
        pos = data_at + length
    end
    if pos <= #text then h:add_proto_expert_info(ME.malformed, (#text - pos + 1) .. " bytes after the last segment") end
    return true
end

local function mctp_one(tvb, pinfo, tree, offset, key)
    local len = tvb:len() - offset
    local window = math.min(len, MCTP_HEADER_LIMIT)
    local head = tvb(offset, window):raw()
    local stop = head:find("\r\n\r\n", 1, true)
    if not stop then
        if len >= MCTP_HEADER_LIMIT then return nil, "no blank line within 2048 bytes" end
        return -1 -- more bytes
    end
    local header_len = stop + 3
    local body_len = 0
    local cl = head:sub(1, header_len):find("Content-Length", 1, true)
    if cl then
        local colon = head:find(":", cl, true)
        if colon and colon <= header_len then body_len = leading_decimal(head:sub(colon + 1, header_len)) end
    end
    if body_len < 0 then body_len = 0 end
    local total = header_len + body_len
    if len < total then return -(total - len) end

    local t = tree:add(zumctp, tvb(offset, total))
    local first_end = head:find("\r\n", 1, true)
    local start_line = head:sub(1, first_end - 1)
    local sr = tvb(offset, first_end - 1)
    local tok1, tok2, tok3 = start_line:match("^ *(%S*) *(%S*) *(.*)$")
    local fn
    if tok3 == "MCTP/1.0" then
        local li = t:add(M.request_line, sr, start_line)
        li:add(M.method, sr, tok1)
        li:add(M["function"], sr, tok2)
        li:add(M.version, sr, tok3)
        fn = tok2
        t:append_text(": " .. tok1 .. " " .. tok2)
        if not pinfo.visited then
            local q = mctp_calls[key] or {}
            q[#q + 1] = tok2
            mctp_calls[key] = q
        end
        pinfo.cols.info:append(" " .. tok1 .. " " .. tok2)
    elseif tok1 == "MCTP/1.0" then
        local li = t:add(M.status_line, sr, start_line)
        li:add(M.version, sr, tok1)
        local status = tonumber(tok2)
        local si = li:add(M.status, sr, status or 0)
        li:add(M.reason, sr, tok3)
        if not status then si:add_proto_expert_info(ME.malformed, "no status number") end
        if status ~= 200 then si:add_proto_expert_info(ME.status, "status " .. tostring(tok2)) end
        if not pinfo.visited then
            local q = mctp_calls[key]
            local asked = q and table.remove(q, 1)
            mctp_reply_of[pinfo.number .. "/" .. offset] = asked
        end
        local asked = mctp_reply_of[pinfo.number .. "/" .. offset]
        if asked then t:add(M.reply_to, sr, asked):set_generated() end
        t:append_text(": " .. tok2 .. " " .. tok3 .. (asked and (" (" .. asked .. ")") or ""))
        pinfo.cols.info:append(" " .. tok2 .. " " .. tok3 .. (asked and (" (" .. asked .. ")") or ""))
    else
        t:add(M.request_line, sr, start_line):add_proto_expert_info(ME.malformed,
            "the start line carries MCTP/1.0 neither first nor last")
    end
    local line_start = first_end + 2
    while line_start < header_len - 1 do
        local line_end = head:find("\r\n", line_start, true)
        if not line_end or line_end >= header_len - 1 then break end
        local line = head:sub(line_start, line_end - 1)
        local lr = tvb(offset + line_start - 1, line_end - line_start)
        local name, value = line:match("^ *([^:]-) *: *(.-) *$")
        if not name or name == "" then
            t:add(M.header, lr, line):add_proto_expert_info(ME.malformed, "header line without ':' or name")
        else
            local hi = t:add(M.header, lr, name .. ": " .. value)
            hi:add(M["header.name"], lr, name)
            hi:add(M["header.value"], lr, value)
            local num = prefixed_number(value)
            if name == "CSeq" and num then t:add(M.cseq, lr, num)
            elseif name == "Content-Length" then t:add(M.content_length, lr, math.max(0, leading_decimal(value)))
            elseif name == "Func-Version" and num then t:add(M.func_version, lr, num)
            elseif name == "Return-Code" and num then
                t:add(M.return_code, lr, num % 4294967296)
                pinfo.cols.info:append(" Return-Code " .. hex32(num % 4294967296))
            elseif name == "AddedData-Length" and num then t:add(M.added_length, lr, num % 4294967296)
            end
        end
        line_start = line_end + 2
    end
    if body_len > 0 then
        local bo = offset + header_len
        if not dissect_hdp(tvb, bo, body_len, t) then
            t:add(M.body, tvb(bo, body_len)):add_proto_expert_info(ME.malformed, "the body is not an HDP body")
        end
    end
    return total
end

local function mctp_dissect(tvb, pinfo, tree)
    pinfo.cols.protocol = "ZUMCTP"
    pinfo.cols.info = ""
    local key = tostring(f_tcp_stream() and f_tcp_stream().value or "")
    local offset, len = 0, tvb:len()
    while offset < len do
        local used, why = mctp_one(tvb, pinfo, tree, offset, key)
        if used == nil then
            local t = tree:add(zumctp, tvb(offset, len - offset))
            t:add(M.body, tvb(offset, len - offset))
            t:add_proto_expert_info(ME.malformed, why)
            return len
        end
        if used < 0 then
            pinfo.desegment_offset = offset
            pinfo.desegment_len = used == -1 and DESEGMENT_ONE_MORE_SEGMENT or -used
            return len
        end
        offset = offset + used
    end
    return offset
end

zumctp.dissector = function(tvb, pinfo, tree)
    local ok, result = pcall(mctp_dissect, tvb, pinfo, tree)
    if ok then return result end
    tree:add(zumctp, tvb()):add_proto_expert_info(ME.fault, "zudvr dissector fault: " .. tostring(result))
    return tvb:len()
end

------------------------------------------------------------------------
-- LAN search and alarms

local zulan = Proto("zulan", "ZuDvrNet LAN search and alarms")
local L = {
    kind = ProtoField.string("zulan.kind", "Datagram"),
    probe = ProtoField.string("zulan.probe", "Probe"),
    word = ProtoField.uint32("zulan.word", "First word", base.HEX),
    marker = ProtoField.uint32("zulan.marker", "Marker", base.HEX),
    address = ProtoField.string("zulan.address", "Address text (the library writes the sender's over it)"),
    data = ProtoField.bytes("zulan.data", "Recorder data"),
}
zulan.fields = { L.kind, L.probe, L.word, L.marker, L.address, L.data }
local LE = {
    dropped = ProtoExpert.new("zulan.dropped", "The library drops this datagram", expert.group.PROTOCOL,
        expert.severity.WARN),
    fault = ProtoExpert.new("zulan.fault", "zudvr dissector fault", expert.group.MALFORMED, expert.severity.ERROR),
}
zulan.experts = { LE.dropped, LE.fault }
zulan.prefs.search_port = Pref.uint("Search answer port", LAN_SEARCH_PORT, "UDP port the search listens on")
zulan.prefs.probe_port = Pref.uint("Probe port", LAN_PROBE_PORT, "UDP port the probe goes to")
zulan.prefs.alarm_port = Pref.uint("Alarm port", LAN_ALARM_PORT, "UDP port of alarm datagrams")

local MARKER = 0x03404324

local function lan_dissect(tvb, pinfo, tree)
    pinfo.cols.protocol = "ZULAN"
    local len = tvb:len()
    local t = tree:add(zulan, tvb())
    if pinfo.dst_port == zulan.prefs.probe_port then
        local text = tvb():raw()
        t:add(L.kind, tvb(), "search probe")
        t:add(L.probe, tvb(), text)
        pinfo.cols.info = "Search probe"
        if text ~= "SearchServer" then t:add_proto_expert_info(LE.dropped, "not the probe text") end
        return len
    end
    local kind = pinfo.dst_port == zulan.prefs.alarm_port and "alarm" or "search answer"
    t:add(L.kind, tvb(), kind)
    pinfo.cols.info = kind:sub(1, 1):upper() .. kind:sub(2)
    if len >= 4 then t:add_le(L.word, tvb(0, 4)) end
    if len >= 8 then
        local mi = t:add_le(L.marker, tvb(4, 4))
        if u32le(tvb, 4) ~= MARKER then mi:add_proto_expert_info(LE.dropped, "marker is not 0x03404324") end
    end
    if len >= 24 then
        local addr = padded_text(tvb(8, 16))
        t:add(L.address, tvb(8, 16), addr)
        pinfo.cols.info:append(" " .. addr)
    end
    if len > 24 then t:add(L.data, tvb(24, len - 24)) end
    if len < 80 then t:add_proto_expert_info(LE.dropped, len .. " bytes, shorter than 80") end
    if len > 1024 then t:add_proto_expert_info(LE.dropped, "longer than 1024: the library sees the first 1024") end
    return len
end

zulan.dissector = function(tvb, pinfo, tree)
    local ok, result = pcall(lan_dissect, tvb, pinfo, tree)
    if ok then return result end
    tree:add(zulan, tvb()):add_proto_expert_info(LE.fault, "zudvr dissector fault: " .. tostring(result))
    return tvb:len()
end

------------------------------------------------------------------------
-- Registration: ports from the preferences, and the heuristic.

local tcp_table, udp_table = DissectorTable.get("tcp.port"), DissectorTable.get("udp.port")
local registered = {}

local function register_ports()
    for _, r in ipairs(registered) do r[1]:remove(r[2], r[3]) end
    registered = {
        { tcp_table, zudvr.prefs.port, zudvr },
        { tcp_table, zumctp.prefs.port, zumctp },
        { udp_table, zulan.prefs.search_port, zulan },
        { udp_table, zulan.prefs.probe_port, zulan },
        { udp_table, zulan.prefs.alarm_port, zulan },
    }
    for _, r in ipairs(registered) do r[1]:add(r[2], r[3]) end
end
register_ports()
zudvr.prefs_changed = register_ports
zumctp.prefs_changed = register_ports
zulan.prefs_changed = register_ports

local function heuristic(tvb, pinfo, tree)
    if not zudvr.prefs.heuristic then return false end
    local ok, yes = pcall(looks_like_header, tvb, 0)
    if ok and yes then
        pinfo.conversation = zudvr
        zudvr.dissector(tvb, pinfo, tree)
        return true
    end
    if tvb:len() >= 16 then
        local ok2, line = pcall(function() return tvb(0, math.min(tvb:len(), 300)):raw() end)
        if ok2 and line:match("^REMOTE [^\r\n ]+ MCTP/1%.0\r\n") then
            pinfo.conversation = zumctp
            zumctp.dissector(tvb, pinfo, tree)
            return true
        end
    end
    return false
end
zudvr:register_heuristic("tcp", heuristic)
