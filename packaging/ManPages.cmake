# Writes sbftool.1.gz and sbfmanager.1.gz into OUTPUT_DIR.
# sbftool's page is made by help2man from the built program's own --help and
# per-command help, so the page lists exactly the commands the program has.
# Run as: cmake -DSBFTOOL=... -DHELP2MAN=... -DGZIP=... -DSOURCE_DIR=...
#               -DOUTPUT_DIR=... -DMANPAGE_SBFMANAGER=... -DRELEASE_EPOCH=...
#               -P ManPages.cmake
cmake_minimum_required(VERSION 3.25)

# help2man dates the page by this: the release, not the day of the build.
set(ENV{SOURCE_DATE_EPOCH} ${RELEASE_EPOCH})

function(run_tool out_var)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE output RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "'${ARGN}' failed (${status})")
  endif()
  set(${out_var} "${output}" PARENT_SCOPE)
endfunction()

# Text shown as is in the page: backslashes, hyphens and leading dots or
# quotes would otherwise be read as formatting.
function(roff_literal out_var text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

run_tool(help ${SBFTOOL} --help)

# The commands are the first words of the lines under "Commands:".
string(REGEX MATCH "\nCommands:\n(([^\n]+\n)+)" block "${help}")
string(REGEX MATCHALL "(^|\n)  [a-z][a-z0-9-]*" names "${CMAKE_MATCH_1}")
if(NOT names)
  message(FATAL_ERROR "no commands found in 'sbftool --help'")
endif()

set(commands "[COMMANDS]\n")
set(exit_status "[EXIT STATUS]\n")
string(REGEX MATCH "\nExit status: ([^\n]+)" ignored "${help}")
set(general_statuses "${CMAKE_MATCH_1}")
roff_literal(general "${general_statuses}")
string(APPEND exit_status "${general}\n")
foreach(entry IN LISTS names)
  string(STRIP "${entry}" name)
  run_tool(details ${SBFTOOL} help ${name})
  string(REGEX REPLACE "^Usage: sbftool ([^\n]*)\n\n?" "" body "${details}")
  set(synopsis "${CMAKE_MATCH_1}")
  roff_literal(synopsis "${synopsis}")
  # The statuses shared by all commands are said once, under EXIT STATUS.
  string(REPLACE "\nExit status: ${general_statuses}\n" "" body "${body}")
  roff_literal(body "${body}")
  string(APPEND commands ".SS \"${synopsis}\"\n.nf\n${body}.fi\n")
  # A command with statuses of its own says so in its help.
  string(REGEX MATCH "Exit status: ([^\n]+)" own "${details}")
  if(own)
    roff_literal(own_text "${CMAKE_MATCH_1}")
    if(NOT own_text STREQUAL general)
      roff_literal(name_text "${name}")
      string(APPEND exit_status ".TP\n.B ${name_text}\n${own_text}\n")
    endif()
  endif()
endforeach()

set(generated ${OUTPUT_DIR}/sbftool-commands.h2m)
file(WRITE ${generated} "${commands}\n${exit_status}")

run_tool(ignored ${HELP2MAN} --no-info --section=1
  --include=${generated} --include=${SOURCE_DIR}/man/sbftool.h2m
  --output=${OUTPUT_DIR}/sbftool.1 ${SBFTOOL})

file(COPY_FILE ${MANPAGE_SBFMANAGER} ${OUTPUT_DIR}/sbfmanager.1)
foreach(page sbftool.1 sbfmanager.1)
  # -n keeps the name and time out of the header: the same page, the same bytes.
  run_tool(ignored ${GZIP} -9nf ${OUTPUT_DIR}/${page})
endforeach()
