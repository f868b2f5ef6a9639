// The migrations' scripts, embedded at build time byte for byte from src/db/migrations/: the
// script of version N is at index N - 1.
#pragma once

#include <span>
#include <string_view>

namespace db {
std::span<const std::string_view> migration_scripts();
}
