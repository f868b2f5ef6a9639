# The database's migrations: one script each in src/db/migrations/, named NNN_what.sql and
# numbered 1, 2, ... without a gap. Each is embedded byte for byte (migration 1 keeps its CR LF
# line ends), since the database stores the text of the tables it creates as written.
file(GLOB MIGRATION_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/db/migrations/*.sql)
list(SORT MIGRATION_FILES)
set(MIGRATION_ARRAYS "")
set(MIGRATION_SCRIPTS "")
set(expected_version 1)
foreach(script ${MIGRATION_FILES})
  get_filename_component(script_name ${script} NAME)
  if(NOT script_name MATCHES "^([0-9]+)_[a-z0-9_]+\\.sql$")
    message(FATAL_ERROR "src/db/migrations/${script_name}: name a migration NNN_what.sql")
  endif()
  math(EXPR version "${CMAKE_MATCH_1}")
  if(NOT version EQUAL expected_version)
    message(FATAL_ERROR "src/db/migrations/${script_name}: migration ${expected_version} expected")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
  file(READ ${script} script_hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," script_bytes "${script_hex}")
  string(APPEND MIGRATION_ARRAYS "constexpr char kMigration${version}[] = {${script_bytes}};\n")
  string(APPEND MIGRATION_SCRIPTS "    {kMigration${version}, sizeof kMigration${version}},\n")
  math(EXPR expected_version "${expected_version} + 1")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/generated/migration_scripts.cpp
  "#include \"db/migration_scripts.h\"\nnamespace db {\nnamespace {\n${MIGRATION_ARRAYS}}\n"
  "std::span<const std::string_view> migration_scripts() {\n"
  "    static constexpr std::string_view kScripts[] = {\n${MIGRATION_SCRIPTS}    };\n"
  "    return kScripts;\n}\n}\n")
