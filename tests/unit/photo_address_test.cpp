// The page's loads of stored photos as the shell reads them: which stored name a request names,
// and whether it asks for a gallery tile's copy.
#include <gtest/gtest.h>

#include "shell_core/photo_address.h"

namespace {

TEST(PhotoAddress, RequestNamesTheStoredFileDecoded) {
    const struct {
        const char* path;
        const char* query;
        std::optional<std::string> name;
        bool tile;
    } cases[] = {
        {"/photo/c1_v1_p1.webp", "", "c1_v1_p1.webp", false},
        {"/photo/a%20b.webp", "tile", "a b.webp", true},
        {"/photo/Degrad%C3%AA.webp", "tile=1", "Degradê.webp", false},
        // Decoded as sent: what is no bare stored name is the reader's to refuse.
        {"/photo/..%2Fquirovana.db", "", "../quirovana.db", false},
        {"/photo/", "tile", std::nullopt, false},
        {"/photos/a.webp", "", std::nullopt, false},
        {"/ipc/get_users", "", std::nullopt, false},
        {"/index.html", "", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto request = shell::requested_photo(c.path, c.query);
        ASSERT_EQ(request.has_value(), c.name.has_value());
        if (!request) continue;
        EXPECT_EQ(request->stored_name, *c.name);
        EXPECT_EQ(request->tile, c.tile);
    }
}

TEST(PhotoAddress, QueryIsWhatFollowsTheMarkUpToAFragment) {
    EXPECT_EQ(shell::query_of("quirovana://localhost/photo/a.webp?tile"), "tile");
    EXPECT_EQ(shell::query_of("quirovana://localhost/photo/a.webp?tile#top"), "tile");
    EXPECT_EQ(shell::query_of("quirovana://localhost/photo/a.webp"), "");
    EXPECT_EQ(shell::query_of("quirovana://localhost/photo/a.webp?"), "");
}

}  // namespace
