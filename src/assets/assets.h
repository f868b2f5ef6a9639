// The page's files compiled into the program, each one Brotli stream, and the lookup rules of the
// asset scheme: decoded on every request, nothing cached.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace assets {

struct AssetEntry {
    std::string_view key;   // URL path beginning with "/"
    std::string_view mime;  // MIME type of the decoded file
    std::span<const uint8_t> brotli;
};

using AssetTable = std::span<const AssetEntry>;

// The page's files embedded at build time.
AssetTable frontend_assets();

struct ServedAsset {
    std::string key;
    std::string mime;
    std::vector<uint8_t> body;
};

// Percent-decodes a URL path; a malformed escape is kept as it is.
std::string percent_decode(std::string_view path);

// The entry serving `request_path`: one trailing "/" removed, percent-decoded, then the path,
// the path + ".html", the path + "/index.html", and finally the document itself.
const AssetEntry* find_asset(AssetTable table, std::string_view request_path);

// Decodes one Brotli stream.
Result<std::vector<uint8_t>> brotli_decode(std::span<const uint8_t> stream);

// find_asset + decode; not found only when even "/index.html" is missing.
std::optional<Result<ServedAsset>> serve_asset(AssetTable table, std::string_view request_path);

}  // namespace assets
