#include "commands/photo_tiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>
#include <webp/decode.h>

#include <fstream>
#include <iterator>

#include "commands/clients.h"
#include "imaging/photo_codec.h"
#include "shop_test_support.h"

using namespace commands;  // the tile cache under test

namespace {

namespace fs = std::filesystem;
using testing_support::expect_ok;

using Bytes = std::vector<uint8_t>;

Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The smallest file the cache takes for a WebP picture: a RIFF header of its own size, then
// `body`.
Bytes riff_webp(const std::string& body) {
    const uint32_t size = static_cast<uint32_t>(4 + body.size());
    Bytes bytes{'R', 'I', 'F', 'F', static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24), 'W', 'E', 'B', 'P'};
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

PhotoStamp stamp_of_file(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return stamp_of(info);
}

// A stored photo as the program keeps it: an 800 x 800 lossless WebP, large enough for a tile.
Bytes stored_photo(uint8_t shade) {
    imaging::Square square{800, 3, Bytes(800 * 800 * 3)};
    for (size_t i = 0; i < square.pixels.size(); ++i) {
        square.pixels[i] = static_cast<uint8_t>(shade + (i / 2400) % 64);
    }
    Bytes webp;
    const Status encoded = imaging::encode_lossless_webp(square, [&](const uint8_t* data, size_t n) {
        webp.insert(webp.end(), data, data + n);
        return true;
    });
    EXPECT_TRUE(encoded.ok()) << encoded.error();
    return webp;
}

class PhotoTilesTest : public testing_support::ShopTest {
  protected:
    void SetUp() override {
        ShopTest::SetUp();
        state_.tile_dir = dir_.path() / "tiles";
        add_user("u1", "Bruno");
        add_client("c1", "Carla");
        exec(
            "INSERT INTO visits (id, client_id, user_id, visit_date, services, total_amount, "
            "payment_method, tip_amount, commission_amount) VALUES ('v1', 'c1', 'u1', "
            "'2026-03-01T10:00:00-03:00', '[]', 50, 'pix', 0, 0)");
    }
    // A photo row for `name` and its file in the media folder.
    void store_photo(const std::string& name, const Bytes& bytes) const {
        exec(
            "INSERT INTO visit_photos (id, visit_id, client_id, file_path, created_at) VALUES "
            "('" + name + "', 'v1', 'c1', '" + name + "', '2026-03-01T10:00:00-03:00')");
        write_file(state_.media_dir / name, bytes);
    }
    fs::path kept(const std::string& name) const {
        return tile_path(state_.tile_dir, name, stamp_of_file(state_.media_dir / name));
    }
    Bytes tile_of(const std::string& name) const {
        return expect_ok(read_stored_photo(state_, name, PhotoSize::tile));
    }
    size_t files_in_tile_dir() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(state_.tile_dir), {}));
    }
};

// A tile is made once, kept outside the media folder, and read back from there; the photo itself
// is still served whole.
TEST_F(PhotoTilesTest, TileIsMadeOnceAndReadBack) {
    const Bytes photo = stored_photo(40);
    store_photo("p.webp", photo);
    const Bytes first = tile_of("p.webp");
    int width = 0, height = 0;
    ASSERT_TRUE(WebPGetInfo(first.data(), first.size(), &width, &height));
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(kTileSide, kTileSide));
    ASSERT_TRUE(fs::is_regular_file(kept("p.webp")));
    EXPECT_EQ(read_file(kept("p.webp")), first);
    EXPECT_EQ(files_in_tile_dir(), 1u);  // no staging file left behind

    // What is kept is what is sent, not made again.
    const Bytes marked = riff_webp("VP8 kept");
    write_file(kept("p.webp"), marked);
    EXPECT_EQ(tile_of("p.webp"), marked);
    EXPECT_EQ(expect_ok(read_stored_photo(state_, "p.webp", PhotoSize::full)), photo);
}

// A photo replaced under the same name (a restore) gets a tile of its own.
TEST_F(PhotoTilesTest, ReplacedPhotoGetsANewTile) {
    store_photo("p.webp", stored_photo(40));
    const Bytes before = tile_of("p.webp");
    const fs::path old_place = kept("p.webp");
    write_file(state_.media_dir / "p.webp", stored_photo(160));
    const utimbuf later{1'900'000'000, 1'900'000'000};
    ASSERT_EQ(::utime((state_.media_dir / "p.webp").c_str(), &later), 0);
    ASSERT_NE(kept("p.webp"), old_place);
    const Bytes after = tile_of("p.webp");
    EXPECT_NE(after, before);
    EXPECT_EQ(read_file(kept("p.webp")), after);
}

// A kept file that cannot be a tile this program wrote is passed over and a tile made anew.
TEST_F(PhotoTilesTest, DamagedOrForeignKeptTileIsIgnored) {
    store_photo("p.webp", stored_photo(40));
    const Bytes made = tile_of("p.webp");
    const Bytes cut_short(made.begin(), made.begin() + static_cast<long>(made.size() / 2));
    Bytes oversized = riff_webp(std::string(5 << 20, 'x'));
    struct Case {
        const char* what;
        Bytes kept;
    };
    for (const Case& c : {Case{"empty", {}}, Case{"cut short", cut_short},
                          Case{"not a WebP", Bytes(made.size(), 'x')},
                          Case{"oversized", oversized}}) {
        SCOPED_TRACE(c.what);
        write_file(kept("p.webp"), c.kept);
        EXPECT_EQ(tile_of("p.webp"), made);
    }
    // A link in a tile's place is not followed.
    fs::remove(kept("p.webp"));
    write_file(dir_.path() / "elsewhere", riff_webp("VP8 elsewhere"));
    fs::create_symlink(dir_.path() / "elsewhere", kept("p.webp"));
    EXPECT_EQ(tile_of("p.webp"), made);
    EXPECT_EQ(read_file(dir_.path() / "elsewhere"), riff_webp("VP8 elsewhere"));
}

// Without a tile folder nothing is kept, and the tile is still made.
TEST_F(PhotoTilesTest, NoTileFolderKeepsNothing) {
    state_.tile_dir.clear();
    store_photo("p.webp", stored_photo(40));
    EXPECT_FALSE(tile_of("p.webp").empty());
    EXPECT_FALSE(fs::exists(dir_.path() / "tiles"));
}

// The sweep keeps the tiles of the photos as they are and removes the rest of its own files:
// tiles of photos gone or replaced, and staging files a stopped write left long ago.
TEST_F(PhotoTilesTest, SweepRemovesOnlyTilesNoPhotoMatches) {
    store_photo("kept.webp", stored_photo(40));
    store_photo("gone.webp", stored_photo(80));
    store_photo("replaced.webp", stored_photo(120));
    for (const char* name : {"kept.webp", "gone.webp", "replaced.webp"}) tile_of(name);
    const fs::path kept_tile = kept("kept.webp");
    const fs::path gone_tile = kept("gone.webp");
    const fs::path replaced_tile = kept("replaced.webp");
    fs::remove(state_.media_dir / "gone.webp");
    const utimbuf later{1'900'000'000, 1'900'000'000};
    ASSERT_EQ(::utime((state_.media_dir / "replaced.webp").c_str(), &later), 0);

    const fs::path old_staging = fs::path(kept_tile).concat(".part-00");
    const fs::path fresh_staging = fs::path(kept_tile).concat(".part-01");
    const fs::path foreign = state_.tile_dir / "notes.txt";
    const fs::path odd_name = state_.tile_dir / "x.webp.12-ab.tile";
    for (const fs::path& path : {old_staging, fresh_staging, foreign, odd_name}) {
        write_file(path, {1, 2, 3});
    }
    const utimbuf long_ago{1'000'000'000, 1'000'000'000};
    ASSERT_EQ(::utime(old_staging.c_str(), &long_ago), 0);
    // A tile named for a folder or a link of the media folder is no photo's.
    fs::create_directories(state_.media_dir / "sub");
    const fs::path folder_tile = tile_path(state_.tile_dir, "sub", stamp_of_file(state_.media_dir / "sub"));
    write_file(folder_tile, riff_webp("VP8 "));

    sweep_tiles(state_.tile_dir, state_.media_dir);

    EXPECT_TRUE(fs::exists(kept_tile));
    EXPECT_TRUE(fs::exists(fresh_staging));
    EXPECT_TRUE(fs::exists(foreign));
    EXPECT_TRUE(fs::exists(odd_name));
    for (const fs::path& path : {gone_tile, replaced_tile, old_staging, folder_tile}) {
        EXPECT_FALSE(fs::exists(path)) << path;
    }
    EXPECT_TRUE(fs::exists(state_.media_dir / "kept.webp"));
    EXPECT_TRUE(fs::exists(state_.media_dir / "replaced.webp"));
}

TEST(PhotoTilesSweep, MissingFolderIsNothingToDo) {
    testing_support::TempDir dir;
    sweep_tiles(dir.path() / "no-tiles", dir.path());
    sweep_tiles({}, dir.path());
    EXPECT_FALSE(fs::exists(dir.path() / "no-tiles"));
}

}  // namespace
