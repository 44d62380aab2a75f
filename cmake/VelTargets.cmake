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
  else()
    target_link_libraries(${F_NAME} PRIVATE vel_fuzz_replay)
    add_test(NAME ${F_NAME}.replay COMMAND ${F_NAME} ${F_CORPUS})
    set_tests_properties(${F_NAME}.replay PROPERTIES LABELS "${F_LABEL}")
  endif()
endfunction()

# Compiles the calling folder's translations/<lang>_<name>.ts into <dir>/<lang>_<name>.qm for each
# language the programs ship; the .qm files are appended to the list variable out_var.
function(vel_compile_translations name dir out_var)
  set(outputs ${${out_var}})
  foreach(lang en zh)
    set(qm ${dir}/${lang}_${name}.qm)
    add_custom_command(OUTPUT ${qm}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND Qt5::lrelease -silent ${CMAKE_CURRENT_SOURCE_DIR}/translations/${lang}_${name}.ts -qm ${qm}
      DEPENDS translations/${lang}_${name}.ts
      VERBATIM)
    list(APPEND outputs ${qm})
  endforeach()
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()
