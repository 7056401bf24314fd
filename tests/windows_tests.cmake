# The tests of the Windows build (make windows): the unit tests cross-built
# with mingw-w64 and run under wine, and the end-to-end tests of the
# Windows program under wine (tests/e2e/test_windows_*.py): its console in
# tmux, its window under Xvfb, its installer. They share one wine prefix,
# made fresh for each run of the tests by the first test (a wine prefix
# takes seconds to make), in the build folder.
#
# VX_LINUX_BUILD names a build folder of the Linux program, whose terminal
# and window the Windows program's screens are compared with.
set(VX_LINUX_BUILD "" CACHE PATH "A build folder of the Linux program, for the tests that compare with it")
set(VX_UNIT_TIMEOUT 120)

# GoogleTest from Debian's sources, built here for Windows, without our
# warnings.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(target gtest gtest_main gmock gmock_main)
  set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "")
endforeach()

set(VX_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(VX_WINE_ENV WINEPREFIX=${VX_WINE_PREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d)
add_test(NAME wine_prefix COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows/make_prefix.sh ${VX_WINE_PREFIX})
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 120 LABELS windows)
add_test(NAME wine_server_stop COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows/make_prefix.sh --stop ${VX_WINE_PREFIX})
set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60 LABELS windows)

file(GLOB VX_SUPPORT_SOURCES CONFIGURE_DEPENDS support/*.cpp)
add_library(virxanel_test_support STATIC ${VX_SUPPORT_SOURCES})
target_include_directories(virxanel_test_support PUBLIC support)
target_link_libraries(virxanel_test_support PUBLIC virxanel_core virxanel_win32 gtest)

# A test program run under wine, one test per program: each start of wine
# costs a good part of a second.
function(vx_wine_tests target)
  add_test(NAME ${target} COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows/run.sh ${VX_WINE_PREFIX}
    $<TARGET_FILE:${target}>)
  set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine LABELS "windows;unit" TIMEOUT ${VX_UNIT_TIMEOUT})
endfunction()

# The game's own folders, as on Linux; the soak is Linux's alone.
foreach(folder app console pieces board scores screens)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*_test.cpp)
  add_executable(${folder}_tests ${sources})
  target_link_libraries(${folder}_tests PRIVATE virxanel_test_support gtest_main)
  vx_wine_tests(${folder}_tests)
endforeach()

file(GLOB VX_WINDOW_RULES_TESTS CONFIGURE_DEPENDS console/window/*_test.cpp)
add_executable(window_rules_tests ${VX_WINDOW_RULES_TESTS})
target_link_libraries(window_rules_tests PRIVATE virxanel_window_rules virxanel_test_support gtest_main)
vx_wine_tests(window_rules_tests)

add_executable(render_tests render/renderer_test.cpp render/font_test.cpp)
target_link_libraries(render_tests PRIVATE virxanel_render gtest_main)
vx_wine_tests(render_tests)

# The recorded games, replayed in virtual time and exported through the
# Windows build's own encoders.
add_executable(replay_tests replays/replay_test.cpp replays/sped_up_machine_test.cpp replays/export_test.cpp)
target_link_libraries(replay_tests PRIVATE virxanel_export_rules virxanel_win32_rules virxanel_test_support gtest_main)
target_compile_definitions(replay_tests PRIVATE VX_REPLAY_DIR="${CMAKE_CURRENT_SOURCE_DIR}/replays"
  VX_RECORDING_CORPUS="${PROJECT_SOURCE_DIR}/fuzz/corpus/fuzz_recording")
vx_wine_tests(replay_tests)

# The export's fuzz harness over its kept corpus, through the Windows
# build's encoders alone (on Linux it compares them with giflib and libpng).
add_executable(fuzz_export_corpus ${PROJECT_SOURCE_DIR}/fuzz/fuzz_export.cpp ${PROJECT_SOURCE_DIR}/fuzz/replay_corpus.cpp)
target_link_libraries(fuzz_export_corpus PRIVATE virxanel_export_rules virxanel_win32_rules virxanel_core)
add_test(NAME fuzz_export_corpus COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows/run.sh ${VX_WINE_PREFIX}
  $<TARGET_FILE:fuzz_export_corpus> ${PROJECT_SOURCE_DIR}/fuzz/corpus/fuzz_export)
set_tests_properties(fuzz_export_corpus PROPERTIES FIXTURES_REQUIRED wine LABELS "windows;unit" TIMEOUT ${VX_UNIT_TIMEOUT})

# The Windows machines' own parts: files, folders, recordings, the console's
# cells and keys, F12's picture.
file(GLOB VX_WIN32_TESTS CONFIGURE_DEPENDS machines/win32/*_test.cpp machines/windows_console/*_test.cpp)
list(FILTER VX_WIN32_TESTS EXCLUDE REGEX "_linux_test\\.cpp$")
add_executable(win32_tests ${VX_WIN32_TESTS})
target_link_libraries(win32_tests PRIVATE virxanel_win32 virxanel_windows_console_rules virxanel_test_support
  gtest_main)
vx_wine_tests(win32_tests)

# The saver that the save kill test kills at random instants under wine.
add_executable(save_kill_tool e2e/save_kill_tool.cpp)
target_link_libraries(save_kill_tool PRIVATE virxanel_win32 virxanel_core)

# The end-to-end tests of the Windows program under wine, as pytest tables
# of cases, a file a test, beside the Linux program of VX_LINUX_BUILD.
include(e2e/pytest_file.cmake)
set(VX_E2E_ENV ${VX_WINE_ENV} VX_WINDOWS_BUILD=${CMAKE_BINARY_DIR} VX_VERSION=${PROJECT_VERSION})
file(GLOB VX_WINDOWS_E2E CONFIGURE_DEPENDS e2e/test_windows_*.py)
foreach(file ${VX_WINDOWS_E2E})
  vx_pytest_file(${file} ${VX_LINUX_BUILD} TIMEOUT 600 LABELS windows ENVIRONMENT "${VX_E2E_ENV}" FIXTURES wine)
endforeach()
