# Helpers shared by every folder's CMakeLists.txt.
include(GoogleTest)
find_package(GTest REQUIRED)

# vel_add_test(NAME <exe> LABEL <subsystem> SOURCES <files...> [LIBS <targets...>] [ENV <VAR=value...>] [SERIAL])
# One GoogleTest executable; each test case becomes a CTest test labelled with the subsystem.
# SERIAL: its tests run with no other test beside them (real-time behaviour that a loaded machine
# would distort).
function(vel_add_test)
  cmake_parse_arguments(T "SERIAL" "NAME;LABEL" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  set(props LABELS "${T_LABEL}")
  # The CPU stitcher's programs all run OpenCV's parallel loops (see the top-level file).
  set(opencv_pool_labels calibration coloradjustment markerstitcher opencl opticalflow remap seamlessblender
      templateblender)
  if(VEL_TSAN_OPENCV_POOL_ENV AND T_LABEL IN_LIST opencv_pool_labels AND NOT T_ENV MATCHES "TSAN_OPTIONS")
    list(APPEND T_ENV ${VEL_TSAN_OPENCV_POOL_ENV})
  endif()
  if(T_ENV)
    list(APPEND props ENVIRONMENT "${T_ENV}")
  endif()
  if(T_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ${props})
endfunction()

# vel_add_bench(NAME <exe> SOURCES <files...> [LIBS <targets...>])
# Google Benchmark executables, built with the project and run by hand.
function(vel_add_bench)
  if(NOT VEL_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
endfunction()

# vel_add_fuzzer(NAME <exe> SOURCES <files...> [LIBS <targets...>] CORPUS <dir>)
# A libFuzzer target. In the normal build it is linked with a main that replays the seed corpus,
# and that replay is a test; with -DVEL_FUZZ=ON (clang) it is a real fuzzer. Either way the
# logger writes errors only.
function(vel_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;CORPUS;LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS} vel_fuzz_quiet)
  if(VEL_FUZZ)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    # Beside the binary, the seeds it runs from: scripts/fuzz.sh finds every target by these.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}.seeds "${F_CORPUS}\n")
  else()
    target_link_libraries(${F_NAME} PRIVATE vel_fuzz_replay)
    add_test(NAME ${F_NAME}.replay COMMAND ${F_NAME} ${F_CORPUS})
    set_tests_properties(${F_NAME}.replay PROPERTIES LABELS "${F_LABEL}")
  endif()
endfunction()

# The translation step of a program: for each language the programs ship, brings the calling
# folder's translations/<lang>_<name>.ts up to date with the given sources (lupdate, on a copy in
# the build tree), compiles it into <dir>/<lang>_<name>.qm (lrelease) and fails the build when a
# Chinese entry has no finished translation. The .qm files are appended to the list variable out_var.
# The target <name>_lupdate writes new texts into the source .ts files for translating.
#   vel_compile_translations(<name> <dir> <out_var> SOURCES <files or folders>...)
function(vel_compile_translations name dir out_var)
  cmake_parse_arguments(T "" "" "SOURCES" ${ARGN})
  set(outputs ${${out_var}})
  set(files)
  set(includes)
  foreach(source IN LISTS T_SOURCES)
    if(IS_DIRECTORY ${source})
      # Headers are included relative to the folder: lupdate needs them to name each class's context.
      list(APPEND includes -I${source})
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${source}/*.cpp ${source}/*.h ${source}/*.qml)
      list(FILTER found EXCLUDE REGEX "/tests/")
      list(APPEND files ${found})
    else()
      list(APPEND files ${source})
    endif()
  endforeach()
  list(SORT files)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_translation_sources.txt)
  list(APPEND includes ${files})
  string(REPLACE ";" "\n" list_text "${includes}")
  file(GENERATE OUTPUT ${list_file} CONTENT "${list_text}\n")
  set(sources_ts)
  foreach(lang en zh)
    set(ts ${CMAKE_CURRENT_SOURCE_DIR}/translations/${lang}_${name}.ts)
    list(APPEND sources_ts ${ts})
    set(qm ${dir}/${lang}_${name}.qm)
    if(lang STREQUAL "zh")
      set(require ON)
    else()
      set(require OFF)
    endif()
    add_custom_command(OUTPUT ${qm}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${CMAKE_COMMAND} -DLUPDATE=$<TARGET_FILE:Qt5::lupdate> -DLRELEASE=$<TARGET_FILE:Qt5::lrelease>
              -DTS=${ts} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/ts/${lang}_${name}.ts -DQM=${qm} -DLIST=${list_file}
              -DREQUIRE_FINISHED=${require} -P ${PROJECT_SOURCE_DIR}/cmake/TranslationStep.cmake
      DEPENDS ${ts} ${files} ${list_file} ${PROJECT_SOURCE_DIR}/cmake/TranslationStep.cmake
      VERBATIM)
    list(APPEND outputs ${qm})
  endforeach()
  add_custom_target(${name}_lupdate
    COMMAND Qt5::lupdate -no-obsolete -locations none @${list_file} -ts ${sources_ts}
    VERBATIM)
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()
