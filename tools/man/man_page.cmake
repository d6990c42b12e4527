# Writes the manual page OUT of TOOL with help2man.  With COMMANDS, the help
# of every command and subcommand becomes a COMMANDS section.  INCLUDE is
# help2man's include file of further sections; VERSION stands in for a tool
# without --version.
set(include_file ${OUT}.h2m)
file(READ ${INCLUDE} sections)

# The subcommands a help text lists.
function(zu_subcommands help out)
  set(names "")
  if(help MATCHES "\nSubcommands:\n(.*)")
    string(REGEX REPLACE "\n\n.*" "" block "${CMAKE_MATCH_1}")
    string(REPLACE "\n" ";" lines "${block}")
    foreach(line IN LISTS lines)
      if(line MATCHES "^  ([a-z][a-z0-9-]*)( |$)")
        list(APPEND names ${CMAKE_MATCH_1})
      endif()
    endforeach()
  endif()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

function(zu_help path out)
  string(REPLACE " " ";" args "${path}")
  execute_process(COMMAND ${TOOL} ${args} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TOOL} ${path} --help failed")
  endif()
  set(${out} "${help}" PARENT_SCOPE)
endfunction()

if(COMMANDS)
  get_filename_component(name ${TOOL} NAME_WE)
  string(APPEND sections "\n[COMMANDS]\n")
  zu_help("" help)
  zu_subcommands("${help}" queue)
  # What the top-level help ends with, the commands' help need not repeat.
  string(REGEX REPLACE "^.*\nSubcommands:\n" "" footer "${help}")
  string(FIND "${footer}" "\n\n" at)
  string(SUBSTRING "${footer}" ${at} -1 footer)
  while(queue)
    list(POP_FRONT queue path)
    zu_help("${path}" help)
    string(REPLACE "${footer}" "\n" help "${help}")
    # roff: backslashes, and lines that would read as requests
    string(REPLACE "\\" "\\e" text "${help}")
    string(REPLACE "\n." "\n\\&." text "\n${text}")
    string(REPLACE "\n'" "\n\\&'" text "${text}")
    string(SUBSTRING "${text}" 1 -1 text)
    string(APPEND sections ".SS \"${name} ${path}\"\n.nf\n${text}.fi\n")
    zu_subcommands("${help}" subs)
    set(below "")
    foreach(sub IN LISTS subs)
      list(APPEND below "${path} ${sub}")
    endforeach()
    list(PREPEND queue ${below})  # a command's subcommands right after it
  endwhile()
endif()
file(WRITE ${include_file} "${sections}")

set(version_args "")
if(VERSION)
  set(version_args "--version-string=${VERSION}")
endif()
execute_process(COMMAND ${HELP2MAN} --no-info --name=${SUMMARY} --include=${include_file} ${version_args}
                        --output=${OUT} ${TOOL}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${TOOL}")
endif()
