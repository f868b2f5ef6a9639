# End-to-end tests: the real program in a real (virtual) window, driven through WebDriver.
if(NOT QUIROVANA_BUILD_APP OR NOT QUIROVANA_BUILD_E2E)
  return()
endif()
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xtst)
pkg_check_modules(X11_WATCH REQUIRED IMPORTED_TARGET xtst xdamage xext)

add_library(quirovana_e2e_support STATIC
  tests/e2e/fixture.cpp tests/e2e/printout.cpp tests/e2e/proc_stats.cpp tests/e2e/process.cpp
  tests/e2e/webdriver.cpp tests/e2e/x11.cpp)
target_include_directories(quirovana_e2e_support PUBLIC ${CMAKE_SOURCE_DIR}/tests/e2e)
target_link_libraries(quirovana_e2e_support PUBLIC quirovana_common
  GTest::gtest PkgConfig::CURL PkgConfig::X11 nlohmann_json::nlohmann_json Threads::Threads)
target_compile_definitions(quirovana_e2e_support PUBLIC
  QUIROVANA_TEST_BINARY="$<TARGET_FILE:quirovana-e2e>"
  QUIROVANA_SHIPPED_BINARY="$<TARGET_FILE:quirovana>"
  QUIROVANA_ARTIFACTS_DIR="${CMAKE_BINARY_DIR}/e2e-screenshots"
  QUIROVANA_UI_DIST="${CMAKE_SOURCE_DIR}/ui/dist")
add_dependencies(quirovana_e2e_support quirovana quirovana-e2e)

file(GLOB E2E_TEST_SOURCES CONFIGURE_DEPENDS tests/e2e/*_test.cpp)
add_executable(e2e_tests ${E2E_TEST_SOURCES})
# The shell's own dialogs are also tested in-process, where no WebDriver session answers them,
# beside the toolkit's print dialog, which WebKit shows to no session.
pkg_check_modules(GTK_UNIX_PRINT REQUIRED IMPORTED_TARGET gtk+-unix-print-3.0)
target_link_libraries(e2e_tests PRIVATE quirovana_e2e_support quirovana_shell quirovana_decoder_loaded
  GTest::gtest_main PkgConfig::SQLITE3 PkgConfig::GTK_UNIX_PRINT)
gtest_discover_tests(e2e_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 180 LABELS e2e)

# The shell's figures: start-up time, idle memory, round trip (run by `make bench`), the start-up
# and memory set beside a bare window's.
add_executable(shell_bench bench/shell/shell_bench.cpp)
target_link_libraries(shell_bench PRIVATE quirovana_e2e_support)
add_executable(bare_window bench/shell/bare_window.cpp)
target_link_libraries(bare_window PRIVATE PkgConfig::WEBKIT)
target_compile_definitions(shell_bench PRIVATE QUIROVANA_BARE_WINDOW="$<TARGET_FILE:bare_window>")
add_dependencies(shell_bench bare_window)

# A photo upload through the real window, timed inside the page (run by `make bench`).
add_executable(photo_upload_bench bench/shell/photo_upload_bench.cpp)
target_link_libraries(photo_upload_bench PRIVATE quirovana_e2e_support)
target_compile_definitions(photo_upload_bench PRIVATE
  QUIROVANA_BENCH_PHOTOS_DIR="${CMAKE_BINARY_DIR}/bench-photos")

# The dashboard, clients and client profile views in the real window (run by `make bench`).
add_executable(views_bench bench/shell/views_bench.cpp)
target_link_libraries(views_bench PRIVATE quirovana_e2e_support)

# A long-time client's profile: 60 stored photos, from a real click to the gallery on screen, the
# page's longest task and the web process's memory (run by `make bench`).
add_executable(profile_bench bench/shell/profile_bench.cpp bench/shell/screen_watch.cpp)
target_link_libraries(profile_bench PRIVATE quirovana_e2e_support PkgConfig::X11_WATCH)
target_compile_definitions(profile_bench PRIVATE
  QUIROVANA_BENCH_PHOTOS_DIR="${CMAKE_BINARY_DIR}/bench-photos")

# The agenda of a busy shop through the real window: first paint and day change (run by `make bench`).
add_executable(agenda_bench bench/shell/agenda_bench.cpp)
target_link_libraries(agenda_bench PRIVATE quirovana_e2e_support)

# What reaches the screen: forms, view changes, the clients search, and idle cores per view, from
# real input on the X display to the first changed frame (run by `make bench`).
add_executable(frames_bench bench/shell/frames_bench.cpp bench/shell/screen_watch.cpp)
target_link_libraries(frames_bench PRIVATE quirovana_e2e_support PkgConfig::X11_WATCH)

# A whole shop day in the real window, with the processes' memory each minute (`make soak`).
add_executable(soak_bench bench/shell/soak_bench.cpp)
target_link_libraries(soak_bench PRIVATE quirovana_e2e_support)
target_compile_definitions(soak_bench PRIVATE
  QUIROVANA_BENCH_PHOTOS_DIR="${CMAKE_BINARY_DIR}/bench-photos")
