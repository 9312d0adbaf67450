# Writes dgnconv's manual page, dgnconv(1), from the program's own help (`dgnconv --help` and
# `dgnconv COMMAND --help` for each command it lists), so that the page names every command and
# option the program has, in the program's words.
#   cmake -DPROGRAM=.../dgnconv -DVERSION=0.1.0 -DMODULE_DIR=lib/.../dgnfilter -DOUTPUT=.../dgnconv.1
#         -P manual.cmake
cmake_minimum_required(VERSION 3.25)

function(read_help out)
  execute_process(COMMAND ${PROGRAM} ${ARGN} --help RESULT_VARIABLE status
                  OUTPUT_VARIABLE text ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${ARGN} --help: exit ${status}\n${error}")
  endif()
  # One list item a line; semicolons, which would split items, are kept as a placeholder.
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text as roff: backslashes shown as such, a dash that begins a word (an option) a minus
# sign, a line that begins with a dot or quote kept as text.
function(roff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|[ \t(,|/'\"\\[])-" "\\1\\\\-" text "${text}")
  string(REGEX REPLACE "(\\\\-)-" "\\1\\\\-" text "${text}")
  string(REGEX REPLACE "^([.'])" "\\\\&\\1" text "${text}")
  string(REPLACE "<semicolon>" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# One help text as roff. Its "Name:" lines head lists of "  item   words" lines (an item too
# long for its column has its words on the next line; an example is a line alone); "Usage:"
# gives a synopsis; other lines make paragraphs, one "Exit status:" line its own section.
# `heading` is the roff that heads a list (its name in place of @NAME@). The list named
# `nested` is given back in `nested_items` ("item|words" each) instead of written.
function(help_to_roff out lines heading nested)
  set(page "")
  set(section "")
  set(items "")
  set(pending "")
  set(state "")   # "text" within a paragraph, "example" within examples
  set(exit_status "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^  +([^ ].*)$" AND NOT section STREQUAL "")
      set(entry "${CMAKE_MATCH_1}")
      if(section MATCHES "^Example")
        if(NOT state STREQUAL "example")
          string(APPEND page ".PP\n.RS\n.nf\n")
          set(state "example")
        endif()
        roff(example "${entry}")
        string(APPEND page "${example}\n")
        continue()
      endif()
      set(state "")
      if(NOT pending STREQUAL "")
        set(name "${pending}")
        set(words "${entry}")
        set(pending "")
      elseif(entry MATCHES "^([^ ]+( [^ ]+)*)  +(.*)$")
        set(name "${CMAKE_MATCH_1}")
        set(words "${CMAKE_MATCH_3}")
      else()
        set(pending "${entry}")
        continue()
      endif()
      if(name STREQUAL "-h,--help")
        continue()
      endif()
      if(section STREQUAL nested)
        list(APPEND items "${name}|${words}")
        continue()
      endif()
      roff(name "${name}")
      roff(words "${words}")
      string(APPEND page ".TP\n.B ${name}\n${words}\n")
      continue()
    endif()
    if(state STREQUAL "example")
      string(APPEND page ".fi\n.RE\n")
    endif()
    if(line MATCHES "^Usage: (.*)$")
      roff(usage "${CMAKE_MATCH_1}")
      string(APPEND page ".PP\n.B ${usage}\n")
      set(section "")
      set(state "")
    elseif(line MATCHES "^([A-Z][A-Za-z ]*):$")
      set(section "${CMAKE_MATCH_1}")
      set(state "")
      if(NOT section STREQUAL nested)
        string(REPLACE "@NAME@" "${section}" head "${heading}")
        string(APPEND page "${head}")
      endif()
    elseif(line STREQUAL "")
      set(section "")
      set(state "")
    elseif(line MATCHES "^Exit status: (.*)$")
      roff(exit_status "${CMAKE_MATCH_1}")
      set(section "")
      set(state "")
    else()
      set(section "")
      roff(text "${line}")
      if(NOT state STREQUAL "text")
        string(APPEND page ".PP\n")
        set(state "text")
      endif()
      string(APPEND page "${text}\n")
    endif()
  endforeach()
  if(state STREQUAL "example")
    string(APPEND page ".fi\n.RE\n")
  endif()
  if(NOT exit_status STREQUAL "")
    string(APPEND page ".SH EXIT STATUS\n${exit_status}\n")
  endif()
  set(${out} "${page}" PARENT_SCOPE)
  set(nested_items "${items}" PARENT_SCOPE)
endfunction()

read_help(top)
# The description is what comes before the synopsis (the page has a synopsis of its own); the
# rest follows under its headings.
set(description "")
set(rest "")
set(before_usage TRUE)
foreach(line IN LISTS top)
  if(line MATCHES "^Usage:")
    set(before_usage FALSE)
  elseif(before_usage)
    roff(text "${line}")
    string(APPEND description "${text}\n")
  else()
    list(APPEND rest "${line}")
  endif()
endforeach()
help_to_roff(main "${rest}" ".SH @NAME@\n" "Subcommands")
string(TOUPPER "${main}" upper)
# The headings of the program's help as the page's sections, in capitals.
string(REGEX MATCHALL "\\.SH [^\n]*" headings "${main}")
foreach(heading IN LISTS headings)
  string(TOUPPER "${heading}" upper)
  string(REPLACE "${heading}\n" "${upper}\n" main "${main}")
endforeach()
set(commands_page "")
foreach(item IN LISTS nested_items)
  string(REGEX REPLACE "\\|.*$" "" command "${item}")
  read_help(lines ${command})
  # The command's first line is its summary, given from the list of commands.
  list(POP_FRONT lines)
  help_to_roff(page "${lines}" ".PP\n.I @NAME@:\n" "")
  string(REGEX REPLACE "^[^|]*\\|" "" summary "${item}")
  roff(summary "${summary}")
  string(APPEND commands_page ".SS ${command}\n${summary}\n${page}")
endforeach()

file(WRITE ${OUTPUT} ".\\\" The manual page of dgnconv, written from its --help at build time.
.TH DGNCONV 1 \"\" \"dgnconv ${VERSION}\" \"User Commands\"
.SH NAME
dgnconv \\- convert DGN version 7 design files to PNG, SVG, PDF and listings
.SH SYNOPSIS
.B dgnconv
[\\fIOPTIONS\\fR] \\fICOMMAND\\fR [\\fIOPTIONS\\fR] \\fIFILE\\fR...
.SH DESCRIPTION
${description}.SH COMMANDS
${commands_page}${main}.SH FILES
.TP
.I ${MODULE_DIR}/libdgnfilter.so
the filter module, in that folder of the installation that holds the program's
.I bin/
folder (\\fB\\-\\-module\\fR names another).
.SH SEE ALSO
.BR pkg-config (1),
.BR ogrinfo (1)
")
