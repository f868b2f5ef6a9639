// Migration 1's script, embedded at build time from schema.sql with its CR LF line ends.
#pragma once

#include <string_view>

namespace db {
std::string_view schema_sql();
}
