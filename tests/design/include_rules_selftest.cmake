# The include-rule check finds what it is meant to find: a small tree with
# one breach of each kind and files that keep the rules.
#   cmake -DCHECK=<include_rules.cmake> -DWORK=<scratch folder> -P include_rules_selftest.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})

# path, include line, breach expected
set(cases
    "sim/recorder.cpp|#include \"sdk/device/dev_socket.h\"|yes"
    "sim/codec_copy.cpp|#include \"dvr/modules/vscp/dataproc/zu_vscp_dataproc.h\"|yes"
    "sim/server.cpp|#include \"ZuDvrNet.h\"|no"
    "sim/socket.cpp|#include \"platform/net.h\"|no"
    "sim/server/tcp_server.cpp|#include \"sim/recorder/recorder_sim.h\"|yes"
    "sdk/media/stream.cpp|#  include <sys/socket.h>|yes"
    "tools/zudvr/main.cpp|#include <winsock2.h>|yes"
    "sim/threads.cpp|#include <thread>|no"
    "examples/live.cpp|#include <unistd.h>|yes"
    "platform/posix/net_posix.cpp|#include <sys/socket.h>|no"
    "platform/win32/net_win32.cpp|#include <winsock2.h>|no"
    "platform/thread.h|#include \"sdk/device/dev_socket.h\"|yes"
    "dvr/modules/vscp/transfer/zu_socket.cpp|#include \"platform/net.h\"|no"
    "dvr/modules/osadpt/zu_csocket.cpp|#include \"sdk/common/trace.h\"|yes"
    "sdk/device/device_base.h|#include \"sdk/srdk/remote_side.h\"|yes"
    "sdk/srdk/config_calls.h|#include \"sdk/device/remote_side.h\"|no"
    "sdk/common/trace.h|#include \"sdk/device/device_base.h\"|yes"
    "sdk/lan/lan_listener.cpp|#include \"sdk/api/export_frame.h\"|yes"
    "sdk/srdk/catalogue.h|#include \"sdk/srdk/catalogue.def\"|no"
    "sdk/api/exports.cpp|#include \"sim/recorder_sim.h\"|yes"
    "sdk/media/wire/layouts.cpp|#include \"platform/net.h\"|yes"
    "sdk/media/wire/reader.cpp|#include \"sdk/media/exchange/transact.h\"|yes"
    "sdk/media/wire/search_layout.cpp|#include \"sdk/media/wire/wire.h\"|no"
    "sdk/media/exchange/transact.cpp|#include \"sdk/media/device/cdevice26.h\"|yes"
    "sdk/media/exchange/read.cpp|#include \"sdk/media/live/live_streams.h\"|yes"
    "sdk/media/exchange/exact.cpp|#include \"platform/net.h\"|no"
    "sdk/media/commands/upgrade.cpp|#include \"sdk/media/device/cdevice26.h\"|yes"
    "sdk/media/live/sound.cpp|#include \"sdk/media/recordings/search.h\"|yes"
    "sdk/media/recordings/search.cpp|#include \"sdk/media/exchange/transact.h\"|no"
    "sdk/media/device/cdevice26.h|#include \"sdk/media/talk/voice_talk.h\"|no"
    "sdk/srdk/remote.cpp|#include \"sdk/media/wire/wire.h\"|yes"
    "sdk/lan/listener.cpp|#include \"sdk/media/exchange/tcp_io.h\"|yes"
    "sdk/media/live/first.h|#include \"sdk/media/live/second.h\"|yes"
    "sdk/media/live/second.h|#include \"sdk/media/live/third.h\"|yes"
    "sdk/media/live/third.h|#include \"sdk/media/live/first.h\"|yes"
    "sdk/media/live/user.cpp|#include \"sdk/media/live/first.h\"|no")

foreach(c ${cases})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 path)
  list(GET parts 1 line)
  file(WRITE ${WORK}/${path} "// a file\n${line}\n")
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(out "${out}${err}")
set(wrong "")
foreach(c ${cases})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 path)
  list(GET parts 2 breach)
  string(FIND "${out}" "${path}:2: " at)
  if(breach STREQUAL "yes" AND at EQUAL -1)
    string(APPEND wrong "not reported: ${path}\n")
  elseif(breach STREQUAL "no" AND NOT at EQUAL -1)
    string(APPEND wrong "reported though it keeps the rules: ${path}\n")
  endif()
endforeach()
if(result EQUAL 0)
  string(APPEND wrong "the check passed a tree with breaches\n")
endif()
if(wrong)
  message(FATAL_ERROR "${wrong}check output:\n${out}")
endif()
