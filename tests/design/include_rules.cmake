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

# Inside the binary protocol: bytes, then the exchange over a socket, then
# the operation families, then the device class that holds them all.
set(zu_families live recordings talk commands)
string(JOIN "|" zu_family_list ${zu_families})
zu_rule("sdk/media/wire is bytes only: no platform, no device model, nothing of media above it"
        FILES "^sdk/media/wire/" FORBID "^\"(platform|dvr)/|^\"sdk/(device|srdk|lan|api)/|^\"sdk/media/(exchange|${zu_family_list}|device)/")
zu_rule("sdk/media/exchange sits below the operation families"
        FILES "^sdk/media/exchange/" FORBID "^\"sdk/media/(${zu_family_list}|device)/")
foreach(family ${zu_families})
  set(others ${zu_families})
  list(REMOVE_ITEM others ${family})
  string(JOIN "|" others ${others})
  zu_rule("an operation family includes no other family and not the device class above them"
          FILES "^sdk/media/${family}/" FORBID "^\"sdk/media/(${others}|device)/")
endforeach()
zu_rule("remote configuration and LAN include nothing of the binary protocol"
        FILES "^sdk/(srdk|lan)/" FORBID "^\"sdk/media/")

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

# No circle: files that include one another, directly or through others,
# even inside one folder.  Includes are resolved from the source root or
# from include/; what resolves to neither is the system's.  Files that
# include nothing left are peeled off until none is; of what stays, each
# file on a circle is reported with its include that leads back to it.
set(zu_nodes "")
foreach(path ${zu_sources})
  string(MAKE_C_IDENTIFIER "${path}" id)
  set(edges_${id} "")
  set(lines_${id} "")
  file(STRINGS ${ROOT}/${path} lines)
  set(line 0)
  foreach(l IN LISTS lines)
    math(EXPR line "${line} + 1")
    if(l MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(target "${CMAKE_MATCH_1}")
      if(EXISTS ${ROOT}/${target} AND NOT IS_DIRECTORY ${ROOT}/${target})
        list(APPEND edges_${id} "${target}")
        list(APPEND lines_${id} "${line}")
      elseif(EXISTS ${ROOT}/include/${target} AND NOT IS_DIRECTORY ${ROOT}/include/${target})
        list(APPEND edges_${id} "include/${target}")
        list(APPEND lines_${id} "${line}")
      endif()
    endif()
  endforeach()
  if(edges_${id})
    list(APPEND zu_nodes "${path}")
  endif()
endforeach()
set(zu_left ${zu_nodes})
while(TRUE)
  set(kept "")
  foreach(path ${zu_left})
    string(MAKE_C_IDENTIFIER "${path}" id)
    foreach(target ${edges_${id}})
      if("${target}" IN_LIST zu_left)
        list(APPEND kept "${path}")
        break()
      endif()
    endforeach()
  endforeach()
  list(LENGTH kept nkept)
  list(LENGTH zu_left nleft)
  set(zu_left ${kept})
  if(nkept EQUAL nleft)
    break()
  endif()
endwhile()
# A file left that reaches itself again is on a circle.
function(zu_reaches from to out)
  set(seen "")
  set(queue ${from})
  while(queue)
    list(POP_FRONT queue node)
    if(node STREQUAL to)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(NOT "${node}" IN_LIST seen)
      list(APPEND seen "${node}")
      string(MAKE_C_IDENTIFIER "${node}" id)
      foreach(next ${edges_${id}})
        if("${next}" IN_LIST zu_left)
          list(APPEND queue "${next}")
        endif()
      endforeach()
    endif()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()
foreach(path ${zu_left})
  string(MAKE_C_IDENTIFIER "${path}" id)
  set(i 0)
  foreach(target ${edges_${id}})
    if("${target}" IN_LIST zu_left)
      zu_reaches("${target}" "${path}" back)
      if(back)
        list(GET lines_${id} ${i} line)
        message("${path}:${line}: #include \"${target}\" (no file includes itself through others)")
        math(EXPR zu_breaches "${zu_breaches} + 1")
        break()
      endif()
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
endforeach()

list(LENGTH zu_sources files)
if(zu_breaches GREATER 0)
  message(FATAL_ERROR "${zu_breaches} include(s) break the rules (${files} files checked)")
endif()
message("include rules hold in ${files} files")
