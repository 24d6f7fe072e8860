# Shared build rules: dependencies, sanitizers, tests and fuzz targets.

find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(CRYPTOPP REQUIRED IMPORTED_TARGET libcrypto++)
find_package(Threads REQUIRED)

if(LL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(LL_FUZZ)
  # Coverage feedback from every library, not only the fuzz programs themselves.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Qt is looked up once, on first use, so Qt-free modules build without it.
macro(ll_find_qt)
  if(NOT Qt6_FOUND)
    set(CMAKE_AUTOMOC ON)
    set(CMAKE_AUTORCC ON)
    find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network PrintSupport Charts Multimedia Svg Test)
  endif()
  set(CMAKE_AUTOMOC ON)
  set(CMAKE_AUTORCC ON)
endmacro()

function(ll_folder_wanted folder out)
  if(LL_ONLY STREQUAL "")
    set(${out} TRUE PARENT_SCOPE)
  elseif(folder IN_LIST LL_ONLY)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# ll_test(NAME name SOURCES ... LIBS ... [LABELS ...] [QT])
# A GoogleTest program; every test case becomes one CTest test.
function(ll_test)
  cmake_parse_arguments(T "QT" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  if(LL_FUZZ)
    return()  # the fuzz build holds fuzz targets only
  endif()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE
    LL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" LL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # One variable only: gtest_discover_tests splits list values apart. The source and build
  # folders reach the tests as the compile definitions above.
  set(properties ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  if(T_LABELS)
    list(APPEND properties LABELS "${T_LABELS}")
  endif()
  # A case of a table is named by its index, or by the suite's name generator: a case value
  # printed as raw bytes would name the test by memory addresses that change from run to run.
  gtest_discover_tests(${T_NAME}
    NO_PRETTY_VALUES
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()

# ll_fuzz(NAME name SOURCE file LIBS ... CORPUS dir)
# With LL_FUZZ under clang: a libFuzzer program run as a test for LL_FUZZ_SECONDS over a
# scratch copy of the corpus. Otherwise: the same entry point driven by a replay main that
# feeds every corpus file once, so found inputs stay regression cases in every build.
function(ll_fuzz)
  cmake_parse_arguments(F "" "NAME;SOURCE;CORPUS" "LIBS" ${ARGN})
  if(LL_FUZZ)
    add_executable(${F_NAME} ${F_SOURCE})
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_test(NAME ${F_NAME}
      COMMAND ${CMAKE_SOURCE_DIR}/scripts/run_fuzzer.sh $<TARGET_FILE:${F_NAME}> ${F_CORPUS} ${LL_FUZZ_SECONDS})
    set_tests_properties(${F_NAME} PROPERTIES LABELS fuzz TIMEOUT 900)
  else()
    add_executable(${F_NAME}_replay ${F_SOURCE} ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cc)
    target_link_libraries(${F_NAME}_replay PRIVATE ${F_LIBS})
    set_target_properties(${F_NAME}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${F_NAME}_corpus COMMAND ${F_NAME}_replay ${F_CORPUS})
    set_tests_properties(${F_NAME}_corpus PROPERTIES LABELS fuzz-corpus TIMEOUT 600)
  endif()
endfunction()
