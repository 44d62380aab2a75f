# Script run by vel_compile_translations for one language:
#   cmake -DLUPDATE=... -DLRELEASE=... -DTS=<source .ts> -DWORK=<build copy .ts> -DQM=<out .qm>
#         -DLIST=<file with one source per line> -DREQUIRE_FINISHED=ON|OFF -P TranslationStep.cmake
# Brings a copy of the .ts up to date with the sources (lupdate), compiles it (lrelease) and, when
# REQUIRE_FINISHED is on, fails if lrelease reports an entry without a finished translation.
get_filename_component(_work_dir ${WORK} DIRECTORY)
file(MAKE_DIRECTORY ${_work_dir})
file(COPY_FILE ${TS} ${WORK} ONLY_IF_DIFFERENT)
execute_process(COMMAND ${LUPDATE} -silent -no-obsolete -locations none @${LIST} -ts ${WORK}
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "lupdate failed on ${TS}:\n${_out}${_err}")
endif()
execute_process(COMMAND ${LRELEASE} ${WORK} -qm ${QM}
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "lrelease failed on ${TS}:\n${_out}${_err}")
endif()
if(NOT REQUIRE_FINISHED)
  return()
endif()
set(_unfinished 0)
set(_untranslated 0)
if(_out MATCHES "([0-9]+) unfinished")
  set(_unfinished ${CMAKE_MATCH_1})
endif()
if(_out MATCHES "Ignored ([0-9]+) untranslated")
  set(_untranslated ${CMAKE_MATCH_1})
endif()
if(_unfinished GREATER 0 OR _untranslated GREATER 0)
  # Name the entries, so that whoever added a text knows what to translate.
  file(READ ${WORK} _ts)
  string(REGEX MATCHALL "<source>[^<]*</source>[^<]*<translation type=\"(unfinished|vanished|obsolete)\"" _open "${_ts}")
  set(_names "")
  foreach(_entry IN LISTS _open)
    string(REGEX REPLACE "<source>([^<]*)</source>.*" "\\1" _source "${_entry}")
    string(APPEND _names "  ${_source}\n")
  endforeach()
  file(REMOVE ${QM})
  message(FATAL_ERROR "${TS}: ${_unfinished} unfinished and ${_untranslated} untranslated entries "
    "(lrelease: ${_out}). Translate them in the .ts file (the updated copy is ${WORK}):\n${_names}")
endif()
