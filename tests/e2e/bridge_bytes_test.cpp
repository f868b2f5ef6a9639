// Long byte arrays through the real bridge, which carries them beside the JSON text: they arrive
// intact and are judged exactly as the same array written in the JSON text is.
#include <fstream>
#include <iterator>

#include "fixture.h"

namespace e2e {
namespace {

class BridgeBytesTest : public AppTest {
  protected:
    Json must(const BridgeOutcome& outcome, const std::string& what) {
        EXPECT_TRUE(outcome.ok) << what << ": " << outcome.value.dump();
        return outcome.value;
    }

    // The outcome ({ok, value}) of a call whose `key` holds `count - 1` copies of `value` and
    // then `last`: long arrays go beside the text, short ones inside it.
    Json call_with_array(const std::string& command, const Json& args, const std::string& key,
                         int count, int value, int last) {
        return web_->execute_async(R"JS(
            const [command, args, key, count, value, last] = arguments;
            const done = arguments[arguments.length - 1];
            args[key] = new Array(count - 1).fill(value).concat([last]);
            window.__QUIROVANA_IPC__.invoke(command, args)
                .then((v) => done({ ok: true, value: v }), (e) => done({ ok: false, value: e }));
        )JS",
                                   Json::array({command, args, key, count, value, last}));
    }
};

TEST_F(BridgeBytesTest, APhotosBytesArriveIntact) {
    const Json user = must(
        web_->invoke("create_user", {{"name", "Lumo Varest"}, {"pin", "2468"}, {"role", "admin"}}),
        "create_user");
    const Json client =
        must(web_->invoke("create_client", {{"name", "Brisel Quental"}, {"phone", "11999990000"}}),
             "create_client");
    must(web_->invoke("open_cash_register", {{"openedBy", user["id"]}, {"initialAmount", 50}}),
         "open_cash_register");
    const Json visit = must(web_->invoke("create_visit", {{"clientId", client["id"]},
                                                          {"userId", user["id"]},
                                                          {"services", {"Corte"}},
                                                          {"totalAmount", 40},
                                                          {"paymentMethod", "pix"},
                                                          {"tipAmount", 0},
                                                          {"commissionAmount", 16},
                                                          {"servicesDetailed", "Corte"}}),
                            "create_visit");
    ASSERT_TRUE(visit.contains("id")) << visit.dump();

    std::ifstream in(QUIROVANA_UI_DIST "/logo.png", std::ios::binary);
    const std::string png{std::istreambuf_iterator<char>(in), {}};
    // Long enough for the page to encode it in more than one chunk, with a padded end.
    ASSERT_GT(png.size(), 3u * 8192);
    ASSERT_NE(png.size() % 3, 0u);
    Json bytes = Json::array();
    for (unsigned char c : png) bytes.push_back(c);
    const Json photo = must(web_->invoke("process_and_save_photo", {{"clientId", client["id"]},
                                                                    {"visitId", visit["id"]},
                                                                    {"imageBytes", bytes},
                                                                    {"styleName", "Degradê"}}),
                            "process_and_save_photo");
    const auto file = home_.app_data() / "medias" /
                      (client["id"].get<std::string>() + "_" + visit["id"].get<std::string>() +
                       "_" + photo.get<std::string>() + ".webp");
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
    const std::string head = read_text(file).substr(0, 12);
    EXPECT_EQ(head.substr(0, 4), "RIFF");
    EXPECT_EQ(head.substr(8, 4), "WEBP");
}

// Each case sent short (inside the JSON text) and long (beside it) is refused with one text.
TEST_F(BridgeBytesTest, LongArraysAreJudgedAsShortOnesAre) {
    struct Case {
        std::string command;
        Json args;
        std::string key;
        int value;
        int last;
    };
    const std::vector<Case> cases = {
        // A value out of range keeps the array out of the byte form: per element refusal.
        {"process_and_save_photo", {{"clientId", "c"}, {"visitId", "v"}}, "imageBytes", 7, 256},
        // Bytes where texts are expected.
        {"create_visit",
         {{"clientId", "c"},
          {"userId", "u"},
          {"totalAmount", 1},
          {"paymentMethod", "pix"},
          {"tipAmount", 0},
          {"commissionAmount", 0},
          {"servicesDetailed", ""}},
         "services",
         7,
         7},
        // Bytes that are no image.
        {"process_and_save_photo", {{"clientId", "c"}, {"visitId", "v"}}, "imageBytes", 7, 7},
    };
    for (const Case& c : cases) {
        const Json short_one = call_with_array(c.command, c.args, c.key, 10, c.value, c.last);
        const Json long_one = call_with_array(c.command, c.args, c.key, 5000, c.value, c.last);
        EXPECT_EQ(short_one["ok"], false) << c.key << ": " << short_one.dump();
        EXPECT_EQ(long_one["value"], short_one["value"]) << c.key;
    }
}

}  // namespace
}  // namespace e2e
