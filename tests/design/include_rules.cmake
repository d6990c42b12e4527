# The include rules of the layers, checked over the source tree:
#   cmake -DROOT=<source root> -P include_rules.cmake
# Each rule names the files it covers (a path relative to ROOT) and the
# includes they must not have.  Every breach is printed as
# "path:line: #include ... (rule)"; any breach fails.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not given")
endif()

set(zu_folders include platform dvr sdk sim tools examples)
set(zu_sources "")
foreach(folder ${zu_folders})
  foreach(ext c cc cpp h hpp def)
    file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${folder}/*.${ext})
    list(APPEND zu_sources ${found})
  endforeach()
endforeach()
list(SORT zu_sources)

set(zu_breaches 0)

# zu_rule(<text> FILES <regex> FORBID <regex>)
# FORBID is matched against the include's target with its delimiters:
# <windows.h> or "platform/net.h".
function(zu_rule text)
  cmake_parse_arguments(R "" "FILES;FORBID" "" ${ARGN})
  set(n ${zu_breaches})
  foreach(path ${zu_sources})
    if(NOT path MATCHES "${R_FILES}")
      continue()
    endif()
    file(STRINGS ${ROOT}/${path} lines)
    set(line 0)
    foreach(l IN LISTS lines)
      math(EXPR line "${line} + 1")
      if(l MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"][^>\"]+[>\"])")
        set(target "${CMAKE_MATCH_1}")
        if(target MATCHES "${R_FORBID}")
          message("${path}:${line}: #include ${target} (${text})")
          math(EXPR n "${n} + 1")
        endif()
      endif()
    endforeach()
  endforeach()
  set(zu_breaches ${n} PARENT_SCOPE)
endfunction()

# Only the platform layer knows the operating system's sockets and threads:
# not the library, the simulator, the tools over the library, the examples.
set(zu_os_headers
    "^<(windows|winsock|winsock2|ws2tcpip|ws2def|mswsock|iphlpapi|winbase|windef|winnt|winuser|synchapi|processthreadsapi|process|unistd|pthread|semaphore|poll|netdb|ifaddrs)\\.h>$"
    "^<(sys/(socket|select|epoll|ioctl|un)|netinet/[a-z_]+|arpa/[a-z_]+|net/[a-z_]+)\\.h>$")
foreach(headers ${zu_os_headers})
  zu_rule("the library, the simulator and the tools leave the system's networking and threading to platform/"
          FILES "^(include|dvr|sdk|sim|tools/zudvr|tools/bench|examples)/" FORBID "${headers}")
endforeach()

# The layers run one way: a layer includes only the layers below it.
zu_rule("platform/ sits below every other layer" FILES "^platform/" FORBID "^\"(dvr|sdk|sim|tools|tests|examples)/")
zu_rule("dvr/ sits below sdk/" FILES "^dvr/" FORBID "^\"(sdk|sim|tools|tests|examples)/")
zu_rule("sdk/common sits below the device model" FILES "^sdk/common/" FORBID "^\"sdk/(device|media|srdk|lan|api)/")
zu_rule("sdk/device sits below media, remote configuration and LAN"
        FILES "^sdk/device/" FORBID "^\"sdk/(media|srdk|lan|api)/")
zu_rule("only the export layer includes the export layer" FILES "^sdk/(media|srdk|lan)/" FORBID "^\"sdk/api/")
zu_rule("the library includes neither the simulator, the tools nor the tests"
        FILES "^(sdk|include)/" FORBID "^\"(sim|tools|tests|examples)/")

zu_rule("the codec does no I/O and includes nothing from platform/"
        FILES "^dvr/modules/vscp/dataproc/" FORBID "^\"platform/")

# The simulator is an oracle: it shares nothing with the library but the
# public header.
zu_rule("sim/ includes nothing of the library but the public header" FILES "^sim/" FORBID "^\"(sdk|dvr)/")
zu_rule("sim/server and sim/media sit below the rest of the simulator"
        FILES "^sim/(server|media)/" FORBID "^\"sim/(recorder|recordings|configuration|lan|capture|replay|app)/")
zu_rule("the recorder's commands sit below its recordings" FILES "^sim/recorder/" FORBID "^\"sim/(recordings|app)/")
zu_rule("only zudvr-sim's entry includes its settings and log"
        FILES "^sim/(server|media|recorder|recordings|configuration|lan|capture|replay)/" FORBID "^\"sim/app/")

list(LENGTH zu_sources files)
if(zu_breaches GREATER 0)
  message(FATAL_ERROR "${zu_breaches} include(s) break the rules (${files} files checked)")
endif()
message("include rules hold in ${files} files")
