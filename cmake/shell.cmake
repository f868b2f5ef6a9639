# The desktop shell. Everything that touches GTK or WebKit lives in quirovana_shell (src/shell/);
# the rest (src/shell_core/: call checks and routing, bridge script; with src/config/ and the asset
# lookup) is platform-free and unit-tested.
pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)

# The 16 x 16 RGBA window icon (1 KiB, small enough for a hex array).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/icons/window-16.rgba)
file(READ ${CMAKE_SOURCE_DIR}/icons/window-16.rgba ICON_HEX HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," ICON_BYTES "${ICON_HEX}")
file(WRITE ${CMAKE_BINARY_DIR}/generated/window_icon.cpp
  "#include \"config/app_context.h\"\nnamespace config {\nnamespace { const uint8_t kIcon[] = {${ICON_BYTES}}; }\n"
  "WindowIcon default_window_icon() {\n    static_assert(sizeof kIcon == 16 * 16 * 4);\n    return {16, 16, kIcon};\n}\n}\n")

add_library(quirovana_shell_core STATIC
  src/config/app_config.cpp
  src/config/app_context.cpp
  src/assets/assets.cpp
  src/shell_core/bridge_script.cpp
  src/shell_core/call_router.cpp
  src/shell_core/web_process_environment.cpp
  src/shell_core/dialog_choice.cpp
  src/shell_core/event_listeners.cpp
  src/shell_core/navigation_policy.cpp
  src/shell_core/photo_address.cpp
  src/shell_core/reload_budget.cpp
  src/shell_core/scheme_call.cpp
  ${CMAKE_BINARY_DIR}/generated/window_icon.cpp)
target_link_libraries(quirovana_shell_core PUBLIC quirovana_core PkgConfig::BROTLIDEC)
if(QUIROVANA_DEV_SERVER)
  target_compile_definitions(quirovana_shell_core PUBLIC QUIROVANA_DEV_SERVER)
endif()

if(NOT QUIROVANA_BUILD_APP)
  return()
endif()

enable_language(ASM)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)
pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)

# The page's build output, packed into one blob of Brotli streams and a table pointing into it.
set(UI_DIST ${CMAKE_SOURCE_DIR}/ui/dist)
if(NOT EXISTS ${UI_DIST}/index.html)
  message(FATAL_ERROR "ui/dist/index.html is missing: build the page first (make build does)")
endif()
file(GLOB_RECURSE UI_DIST_FILES CONFIGURE_DEPENDS ${UI_DIST}/*)
add_executable(embed_assets tools/embed_assets.cpp)
target_link_libraries(embed_assets PRIVATE PkgConfig::BROTLIENC PkgConfig::BROTLIDEC)
set(ASSETS_DIR ${CMAKE_BINARY_DIR}/generated/assets)
add_custom_command(
  OUTPUT ${ASSETS_DIR}/assets_table.cpp ${ASSETS_DIR}/assets_blob.S ${ASSETS_DIR}/assets.bin
  COMMAND embed_assets ${UI_DIST} ${ASSETS_DIR}
  DEPENDS embed_assets ${UI_DIST_FILES}
  COMMENT "Packing the page's files")
set_source_files_properties(${ASSETS_DIR}/assets_blob.S PROPERTIES OBJECT_DEPENDS ${ASSETS_DIR}/assets.bin)

# The bridge the page's build writes (ui/src/bridge/injected.ts), a few kilobytes, embedded as the
# start-up script the shell injects.
set(UI_BRIDGE ${CMAKE_SOURCE_DIR}/ui/dist-bridge/bridge.js)
if(NOT EXISTS ${UI_BRIDGE})
  message(FATAL_ERROR "ui/dist-bridge/bridge.js is missing: build the page first (make build does)")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${UI_BRIDGE})
file(READ ${UI_BRIDGE} BRIDGE_HEX HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," BRIDGE_BYTES "${BRIDGE_HEX}")
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/generated/bridge_source.cpp CONTENT
  "#include \"shell_core/bridge_script.h\"\nnamespace shell {\nnamespace { const char kBytes[] = {${BRIDGE_BYTES}}; }\nstd::string_view embedded_bridge_source() { return {kBytes, sizeof kBytes}; }\n}\n")

add_library(quirovana_shell STATIC
  src/shell/asset_scheme.cpp
  src/shell/context_menu.cpp
  src/shell/dark_theme.cpp
  src/shell/file_dialogs.cpp
  src/shell/ipc_bridge.cpp
  src/shell/main_window.cpp
  src/shell/photo_requests.cpp
  src/shell/program_focus.cpp
  src/shell/script_dialog.cpp
  src/shell/shell.cpp
  src/shell/web_view.cpp
  ${CMAKE_BINARY_DIR}/generated/bridge_source.cpp
  ${ASSETS_DIR}/assets_table.cpp
  ${ASSETS_DIR}/assets_blob.S)
target_link_libraries(quirovana_shell PUBLIC quirovana_shell_core PkgConfig::WEBKIT)

# The shipped program, and a test build of the same program that a WebDriver session can drive.
add_executable(quirovana src/main.cpp)
target_link_libraries(quirovana PRIVATE quirovana_shell quirovana_decoder_loaded)
if(QUIROVANA_BUILD_E2E)
  # The test hooks are compiled into the test binary alone.
  file(GLOB AUTOMATION_SOURCES CONFIGURE_DEPENDS src/shell/automation/*.cpp)
  add_executable(quirovana-e2e src/main.cpp ${AUTOMATION_SOURCES})
  target_link_libraries(quirovana-e2e PRIVATE quirovana_shell quirovana_decoder_loaded)
  target_compile_definitions(quirovana-e2e PRIVATE QUIROVANA_AUTOMATION)
endif()
