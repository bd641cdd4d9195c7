# Shared compile settings for every Apex target: strict warnings, no FMA contraction.
function(apex_target_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -ffp-contract=off)
  if(APEX_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # GCC 12 reports false -Wrestrict overlaps inside std::string at -O2 and above (GCC bug
  # 105329); the warning stays on for debug builds, where it is reliable.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Wno-restrict>)
  endif()
  # With AddressSanitizer GCC reports uninitialized uses that are not there (inside std::function
  # and std::regex, at -O1); the sanitizers themselves catch real ones at run time.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize=[a-z,]*address")
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
  target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()

function(apex_library target)
  add_library(${target} STATIC ${ARGN})
  apex_target_settings(${target})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()

# A GoogleTest program registered with CTest under the given label.
function(apex_test target label)
  add_executable(${target} ${ARGN})
  apex_target_settings(${target})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    APEX_TEST_CONTENT_DIR="${CMAKE_SOURCE_DIR}/content"
    APEX_TEST_SUPPORT_DIR="${CMAKE_SOURCE_DIR}/tests/support")
  set(leaks "")
  if(label STREQUAL "render" OR label STREQUAL "audio")
    # Graphics and sound drivers are loaded and unloaded at run time, and what they keep cannot be
    # traced back by LeakSanitizer; leaks are checked in every other test.
    set(leaks ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::detect_leaks=0")
  endif()
  gtest_discover_tests(${target} PROPERTIES LABELS ${label} ${leaks} DISCOVERY_TIMEOUT 60)
  # Render tests run twice: on the desktop GL context and on a GLES 3 one (APEX_GLES=1).
  if(label STREQUAL "render")
    gtest_discover_tests(${target} TEST_PREFIX "GLES." PROPERTIES LABELS ${label}
      ENVIRONMENT "APEX_GLES=1" ${leaks} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
