/*
 * Tests creating and listing clients, the profile that gathers a client's visits and photos, and
 * the reading of stored photo files. Rows are added through SQL and files are written into
 * state_.media_dir, so a photo's row and its file can be present or missing independently. The
 * profile turns a stored name into an address under kPrefix when the file can be served and into a
 * plain path otherwise. read_stored_photo is then held to the same names: it returns the bytes or
 * a not-found error.
 */
#include "commands/clients.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "host/command_table.h"
#include "shop_test_support.h"

using namespace commands;  // the commands under test

namespace {

namespace fs = std::filesystem;
using testing_support::expect_error;
using testing_support::expect_ok;

// Where the command table addresses the photos it names.
constexpr const char* kPrefix = "quirovana://localhost/photo/";

// Helpers for one client "c1" with a visit "v1" by user "u1". The SQL is put together by pasting,
// so ids, names and dates passed in must not contain a single quote.
class ClientsTest : public testing_support::ShopTest {
  protected:
    void write_file(const fs::path& path, const std::string& bytes) const {
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before a command reads it.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // The row points to visit v1 and client c1, which tests create first. No file is written, so a
    // row without its file is simply this call alone.
    void add_photo(const std::string& id, const std::string& file_path,
                   const std::string& created_at) const {
        exec(
            "INSERT INTO visit_photos (id, visit_id, client_id, file_path, style_name, "
            "created_at) VALUES ('" +
            id + "', 'v1', 'c1', '" + file_path + "', 'Fade', '" + created_at + "')");
    }
    // What the profile sends for a photo stored under `stored_name`, its only photo.
    std::string sent_for(const std::string& stored_name) const {
        exec("DELETE FROM visit_photos");
        add_photo("p", stored_name, "2026-03-01T10:00:00-03:00");
        const ClientProfile profile = expect_ok(get_client_profile(state_, "c1", kPrefix));
        // This check does not stop the helper, so the return below guards against an empty list
        // before it takes the first photo.
        EXPECT_EQ(profile.photos.size(), 1u);
        return profile.photos.empty() ? "" : profile.photos[0].file_path;
    }
    void add_profile_owner() const {
        add_user("u1", "Bruno");
        add_client("c1", "Carla");
        add_visit("v1", "2026-03-01T10:00:00-03:00");
    }
    // The fixed amounts, 50 with a tip of 5 and a commission of 20, are the ones the profile test
    // expects back.
    void add_visit(const std::string& id, const std::string& date) const {
        exec(
            "INSERT INTO visits (id, client_id, user_id, visit_date, services, total_amount, "
            "payment_method, tip_amount, commission_amount) VALUES ('" +
            id + "', 'c1', 'u1', '" + date + "', '[\"Corte\"]', 50, 'pix', 5, 20)");
    }
};

TEST_F(ClientsTest, ListIsEmptyThenOrderedByNameBytes) {
    EXPECT_EQ(call_ok("get_clients", "{}"), nlohmann::ordered_json::array());
    for (const char* name : {"ana", "Bruno", "Ágata", "Zé", "alice"}) {
        expect_ok(create_client(state_, name, "1", std::nullopt, std::nullopt));
    }
    std::vector<std::string> names;
    for (const Client& c : expect_ok(get_clients(state_))) names.push_back(c.name);
    // Names compare byte by byte: capitals come before small letters, so "Zé" precedes "alice",
    // and "Ágata" is last because its first UTF-8 byte is above all ASCII letters.
    EXPECT_EQ(names, (std::vector<std::string>{"Bruno", "Zé", "alice", "ana", "Ágata"}));
}

// Empty names and phones are accepted, and a second client with the same data gets a row of its
// own.
TEST_F(ClientsTest, CreateStoresAnythingAndStampsBothTimesAlike) {
    const Client client = expect_ok(create_client(state_, "", "", std::nullopt, std::nullopt));
    EXPECT_EQ(client.birthday, std::nullopt);
    EXPECT_EQ(client.notes, std::nullopt);
    // created_at is optional, so it has to be present before it is opened below. Both columns must
    // equal the returned text, which means a single time is taken for the row and the reply.
    ASSERT_TRUE(client.created_at);
    EXPECT_EQ(scalar("SELECT created_at FROM clients"), *client.created_at);
    EXPECT_EQ(scalar("SELECT updated_at FROM clients"), *client.created_at);
    ASSERT_EQ(expect_ok(get_clients(state_)).size(), 1u);
    expect_ok(create_client(state_, "", "", std::nullopt, std::nullopt));
    EXPECT_EQ(count("clients"), 2);
}

TEST_F(ClientsTest, CreateThroughTheTable) {
    const auto reply = call_ok("create_client",
                               R"({"name":"João","phone":"+55 11","birthday":null,"notes":"vip"})");
    std::vector<std::string> keys;
    for (const auto& item : reply.items()) keys.push_back(item.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"id", "name", "phone", "birthday", "notes", "created_at"}));
    EXPECT_EQ(reply["name"], "João");
    EXPECT_TRUE(reply["birthday"].is_null());
    EXPECT_EQ(reply["notes"], "vip");
    // Here notes is left out altogether, which is accepted like a null; a missing name, by
    // contrast, is refused below.
    EXPECT_EQ(
        call_ok("create_client", R"({"name":"A","phone":"1","birthday":"1990-02-03"})")["birthday"],
        "1990-02-03");
    EXPECT_EQ(call_error("create_client", R"({"phone":"1"})"),
              "invalid args `name` for command `create_client`: command create_client missing "
              "required key name");
    // Two successful calls and one refused one: the refusal wrote nothing.
    EXPECT_EQ(count("clients"), 2);
}

TEST_F(ClientsTest, ProfileOfAnUnknownClientIsNotFound) {
    EXPECT_EQ(expect_error(get_client_profile(state_, "nope", kPrefix)), "Cliente não encontrado.");
    EXPECT_EQ(call_error("get_client_profile", R"({"clientId":"nope"})"),
              "Cliente não encontrado.");
}

TEST_F(ClientsTest, ProfileWithoutHistoryHasEmptyLists) {
    add_client("c1", "Carla");
    const auto reply = call_ok("get_client_profile", R"({"clientId":"c1"})");
    // The whole text is compared, so key order counts and the empty lists must be sent as [] and
    // not as null. Only the creation time varies, and it is read from the table.
    EXPECT_EQ(reply.dump(),
              R"({"client":{"id":"c1","name":"Carla","phone":"1","birthday":null,)"
              R"("notes":null,"created_at":)" +
                  nlohmann::ordered_json(scalar("SELECT created_at FROM clients")).dump() +
                  R"(},"visits":[],"photos":[]})");
}

TEST_F(ClientsTest, ProfileListsVisitsNewestFirstWithBothNames) {
    add_user("u1", "Bruno");
    add_client("c1", "Carla");
    add_client("c2", "Outra");
    add_visit("v1", "2026-03-01T10:00:00-03:00");
    add_visit("v2", "2026-03-05T10:00:00-03:00");
    // Only v2 gets notes and details, so v1 shows that unset columns arrive as no value.
    exec("UPDATE visits SET services_detailed = 'det', notes = 'n' WHERE id = 'v2'");
    // This visit is the newest of all but belongs to c2, so it would come first if the profile did
    // not keep to its own client.
    exec(
        "INSERT INTO visits (id, client_id, user_id, visit_date, services, total_amount, "
        "payment_method) VALUES ('v3', 'c2', 'u1', '2026-03-09', '[]', 1, 'cash')");

    const ClientProfile profile = expect_ok(get_client_profile(state_, "c1", kPrefix));
    ASSERT_EQ(profile.visits.size(), 2u);
    const Visit& newest = profile.visits[0];
    EXPECT_EQ(newest.id, "v2");
    EXPECT_EQ(newest.client_name, "Carla");
    EXPECT_EQ(newest.barber_name, "Bruno");
    EXPECT_EQ(newest.services, R"(["Corte"])");
    EXPECT_EQ(newest.total_amount, 50.0);
    EXPECT_EQ(newest.tip_amount, 5.0);
    EXPECT_EQ(newest.commission_amount, 20.0);
    EXPECT_EQ(newest.payment_method, "pix");
    EXPECT_EQ(newest.notes, "n");
    EXPECT_EQ(newest.services_detailed, "det");
    EXPECT_EQ(profile.visits[1].id, "v1");
    EXPECT_EQ(profile.visits[1].notes, std::nullopt);
    EXPECT_EQ(profile.visits[1].services_detailed, std::nullopt);
}

TEST_F(ClientsTest, ProfilePhotosAreAddressedNewestFirstOrGiveTheirPath) {
    add_user("u1", "Bruno");
    add_client("c1", "Carla");
    add_visit("v1", "2026-03-01T10:00:00-03:00");
    write_file(state_.media_dir / "a.webp", "abc");
    // Three rows, from oldest to newest: a file that exists, a file that is missing, and a name
    // that leads out of the media folder. The reply lists them in reverse, so index 0 is p3.
    add_photo("p1", "a.webp", "2026-03-01T10:00:00-03:00");
    add_photo("p2", "gone.webp", "2026-03-02T10:00:00-03:00");
    add_photo("p3", "../secret.webp", "2026-03-03T10:00:00-03:00");
    write_file(dir_.path() / "secret.webp", "top secret");

    const auto reply = call_ok("get_client_profile", R"({"clientId":"c1"})");
    const auto& photos = reply["photos"];
    ASSERT_EQ(photos.size(), 3u);
    EXPECT_EQ(photos[0]["id"], "p3");
    // Joining paths with "/" does not resolve "..", so the expected text still contains it.
    EXPECT_EQ(photos[0]["file_path"], (state_.media_dir / "../secret.webp").string());
    EXPECT_EQ(photos[1]["file_path"], (state_.media_dir / "gone.webp").string());
    EXPECT_EQ(photos[2]["file_path"], std::string(kPrefix) + "a.webp");
    std::vector<std::string> keys;
    for (const auto& item : photos[2].items()) keys.push_back(item.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"id", "visit_id", "client_id", "file_path", "style_name",
                                        "tools_used", "products_used", "created_at"}));
    EXPECT_EQ(photos[2]["visit_id"], "v1");
    EXPECT_EQ(photos[2]["client_id"], "c1");
    EXPECT_EQ(photos[2]["style_name"], "Fade");
    EXPECT_TRUE(photos[2]["tools_used"].is_null());
}

// A readable file is addressed whatever it holds, an empty one too; the name travels
// percent-encoded, every byte but letters, digits and "-._~".
TEST_F(ClientsTest, PhotoAddressCarriesTheStoredNameEncoded) {
    // Encoding works on bytes, not characters: "ê" is two bytes in UTF-8 and becomes %C3%AA, and a
    // lone byte 0xFF, which is not valid UTF-8, becomes %FF.
    const std::pair<std::string, std::string> cases[] = {
        {"c1_v1_p1.webp", "c1_v1_p1.webp"},
        {"a b.webp", "a%20b.webp"},
        {"x\"%?#&+.webp", "x%22%25%3F%23%26%2B.webp"},
        {"Degradê~1.webp", "Degrad%C3%AA~1.webp"},
        {"no\xff.webp", "no%FF.webp"},
    };
    add_profile_owner();
    for (const auto& [name, encoded] : cases) {
        SCOPED_TRACE(name);
        // The file with a blank in its name is left empty, so that one round also covers an empty
        // file.
        write_file(state_.media_dir / name, name == "a b.webp" ? "" : "RIFF");
        EXPECT_EQ(sent_for(name), kPrefix + encoded);
    }
}

// What the page loads from an address: the stored bytes as they are, only for a name that a
// photo row holds, of a regular file in the media folder.
TEST_F(ClientsTest, StoredPhotoIsServedAsItIsOnlyForAStoredName) {
    add_profile_owner();
    // The third text starts with a zero byte, so its length of 6 is given explicitly; without it
    // the string would end before it began. The last one is a little over 3 MiB.
    const std::string stored[] = {"", "a", std::string("\0RIFF\xff", 6),
                                  std::string(3 * 1024 * 1024 + 5, 'x')};
    for (const std::string& bytes : stored) {
        SCOPED_TRACE(bytes.size());
        exec("DELETE FROM visit_photos");
        add_photo("p", "p.webp", "2026-03-01T10:00:00-03:00");
        write_file(state_.media_dir / "p.webp", bytes);
        // Neither size may alter contents like these: the tile returns the same bytes as the full
        // photo.
        for (const PhotoSize size : {PhotoSize::full, PhotoSize::tile}) {
            const auto sent = expect_ok(read_stored_photo(state_, "p.webp", size));
            EXPECT_EQ(std::string(sent.begin(), sent.end()), bytes);
        }
    }
    // The file lies in the media folder but no row names it, so being there is not enough.
    write_file(state_.media_dir / "unlisted.webp", "no row");
    EXPECT_EQ(expect_error(read_stored_photo(state_, "unlisted.webp", PhotoSize::full)),
              "Foto não encontrada.");
    // Now p.webp loses its row while its file stays, and the photo that was served a moment ago is
    // no longer found.
    exec("DELETE FROM visit_photos");
    EXPECT_EQ(expect_error(read_stored_photo(state_, "p.webp", PhotoSize::full)),
              "Foto não encontrada.");
}

// The files and folders behind most of these names do exist, so a refusal is down to the name or
// the kind of file and not to something missing.
TEST_F(ClientsTest, StoredNameThatIsNotBareIsNeverRead) {
    add_profile_owner();
    write_file(dir_.path() / "outside.webp", "secret");
    fs::create_directories(state_.media_dir / "sub");
    write_file(state_.media_dir / "sub" / "in.webp", "nested");
    write_file(state_.media_dir / "x..webp", "dots");
    // The link has a bare name and sits in the media folder, but the file it leads to is outside.
    fs::create_symlink(dir_.path() / "outside.webp", state_.media_dir / "link.webp");
    // A plain open of a pipe for reading waits until something writes to it, so a command that
    // opened it that way would hang this test.
    ASSERT_EQ(mkfifo((state_.media_dir / "pipe.webp").c_str(), 0600), 0);
    const std::string outside = (dir_.path() / "outside.webp").string();
    // "x..webp" is a regular file in the folder, refused only for its two dots in a row. The
    // backslash and the "C:" are ordinary characters in a Linux file name and are refused all the
    // same.
    for (const std::string& name :
         {std::string("../outside.webp"), outside, std::string("sub/in.webp"),
          std::string("sub\\in.webp"), std::string(".."), std::string("."), std::string(""),
          std::string("x..webp"), std::string("C:outside.webp"), std::string("link.webp"),
          std::string("sub"), std::string("pipe.webp")}) {
        SCOPED_TRACE(name);
        // The join follows the path rules: an absolute name replaces the media folder entirely,
        // and an empty one only adds a trailing slash.
        EXPECT_EQ(sent_for(name), (state_.media_dir / name).string());
        // Its row stands, and the photo is still not served.
        EXPECT_EQ(expect_error(read_stored_photo(state_, name, PhotoSize::full)),
                  "Foto não encontrada.");
    }
}

}  // namespace
