// The clients view and the client profile in the real window: registering a client, a photo sent
// through the page's file field, the visit history, and the WhatsApp invitation handed to the
// system's browser.
#include "fixture.h"
#include "images.h"
#include "page_steps.h"

namespace e2e {
namespace {

// Width and height of a lossless WebP file (RIFF, VP8L chunk), or 0 x 0 for anything else.
std::pair<int, int> webp_lossless_size(const std::string& bytes) {
    if (bytes.size() < 25 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WEBP") != 0 ||
        bytes.compare(12, 4, "VP8L") != 0 || static_cast<unsigned char>(bytes[20]) != 0x2f) {
        return {0, 0};
    }
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= uint32_t(static_cast<unsigned char>(bytes[21 + i])) << (8 * i);
    return {int(bits & 0x3fff) + 1, int((bits >> 14) & 0x3fff) + 1};
}

class ClientsAndProfileTest : public AppTest {};

TEST_F(ClientsAndProfileTest, RegisterAClientThenAttachAPhotoAndInviteByWhatsApp) {
    const std::string owner = create_owner_through_form(*web_, "Lumo Varest", "2468");
    must(*web_, "open_cash_register", {{"openedBy", owner}, {"initialAmount", 0}});
    must(*web_, "create_client",
         {{"name", "Carla Dias"},
          {"phone", "(21) 3333-4444"},
          {"birthday", nullptr},
          {"notes", "Prefere tesoura no topo."}});
    log_in_with_pin(*web_, "2468");

    click_button(*web_, "Clientes & Galeria");
    wait_for_text(*web_, "[data-view=clients]", "Carla Dias");
    shot("-clients");

    click_button(*web_, "Novo Cliente");
    web_->send_keys(web_->find("#new-client-name"), "Davi Reis");
    web_->send_keys(web_->find("#new-client-phone"), "(11) 98888-7777");
    web_->send_keys(web_->find("#new-client-notes"), "Cabelo liso.");
    shot("-new-client-form");
    click_button(*web_, "Cadastrar Cliente");
    wait_for_text(*web_, "[data-view=client-profile]", "Davi Reis");
    wait_for_text(*web_, "[data-view=client-profile]", "Galeria de Cortes (0)");
    shot("-new-profile");

    // No visit yet: the empty gallery makes one, then offers the photo form for it.
    web_->click(web_->find("[data-testid=empty-gallery]"));
    wait_for_text(*web_, "[role=dialog]", "Upload Estilo WhatsApp");
    wait_for_text(*web_, "[data-view=client-profile]", "Histórico de Visitas (1)");

    // A WebDriver session answers the page's file choosers itself, so the file goes straight
    // into the page's file field, as the platform's chooser would hand it over.
    web_->send_keys(web_->find("[data-testid=photo-file]"), make_jpeg(home_.root()).string());
    wait_for_text(*web_, "[data-testid=photo-drop-zone]", "Arquivo selecionado de: corte.jpg");
    web_->send_keys(web_->find("#photo-style"), "Mid Fade");
    web_->send_keys(web_->find("#photo-tools"), "Pente 1.5");
    shot("-upload-form");
    click_button(*web_, "Salvar na Galeria");
    wait_for_text(*web_, "body",
                  "Foto processada, compactada para WebP (800x800px) e salva com sucesso!");
    web_->wait_until("return document.querySelectorAll('[data-testid=gallery-tile]').length === 1;",
                     15s);
    // The tile shows the photo's smaller copy; the full-size view below, the stored photo.
    EXPECT_TRUE(
        web_->wait_until("const img = document.querySelector('[data-testid=gallery-tile] img');"
                         "return img.complete && img.naturalWidth === 400 && "
                         "img.src.startsWith('blob:') && img.alt === 'Mid Fade';")
            .get<bool>());
    wait_for_text(*web_, "[data-view=client-profile]", "Galeria de Cortes (1)");

    std::vector<std::filesystem::path> webps;
    for (const auto& entry : std::filesystem::directory_iterator(home_.app_data() / "medias")) {
        if (entry.path().extension() == ".webp") webps.push_back(entry.path());
    }
    ASSERT_EQ(webps.size(), 1u);
    EXPECT_EQ(webp_lossless_size(read_text(webps[0])), std::make_pair(800, 800));
    // Its tile was made with it, and is kept beside the media folder, not in it.
    std::vector<std::string> tiles;
    for (const auto& entry : std::filesystem::directory_iterator(home_.app_data() / "tiles")) {
        tiles.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_TRUE(tiles[0].starts_with(webps[0].filename().string() + ".")) << tiles[0];
    shot("-gallery");

    // Hovering is not needed for the full-size view: a click opens it, the backdrop closes it.
    web_->click(web_->find("[data-testid=gallery-tile]"));
    wait_for_text(*web_, "[role=dialog]", "Técnicas / Pentes");
    web_->wait_until(
        "const img = document.querySelector('[role=dialog] img');"
        "return img.complete && img.naturalWidth === 800 && img.naturalHeight === 800;");
    shot("-photo");
    web_->click(web_->find("[role=dialog] h2"));
    wait_for_text(*web_, "[role=dialog]", "Cliente: Davi Reis");
    web_->execute(
        "document.querySelector('[data-testid=photo-viewer-backdrop]')"
        ".dispatchEvent(new MouseEvent('click', {bubbles: true})); return null;");
    wait_for_dialogs_closed(*web_);

    // The photo's address serves that photo to the bridge alone: without the run's key a load is
    // refused, and no other file of the data folder is served under it.
    std::string davi;
    for (const Json& client : must(*web_, "get_clients")) {
        if (client["name"] == "Davi Reis") davi = client["id"];
    }
    const Json profile = must(*web_, "get_client_profile", {{"clientId", davi}});
    const std::string address = profile["photos"][0]["file_path"];
    EXPECT_TRUE(address.starts_with("quirovana://localhost/photo/")) << address;
    EXPECT_EQ(web_->execute_async("const done = arguments[arguments.length - 1];"
                                  "fetch(arguments[0]).then((r) => r.text().then((t) => "
                                  "done(r.status + ' ' + t)), (e) => done(String(e)));",
                                  Json::array({address})),
              "400 \"IPC call refused: the call carries no key\"");
    const std::string kept_tile = "..%2Ftiles%2F" + tiles[0];
    for (const std::string& other : {std::string("quirovana.db"), std::string("..%2Fquirovana.db"),
                                    std::string("medias"), std::string("tiles"), kept_tile}) {
        EXPECT_EQ(web_->execute_async("const done = arguments[arguments.length - 1];"
                                      "window.__QUIROVANA_IPC__.photo(arguments[0], false)"
                                      ".then((b) => done('served ' + b.size), (e) => done(e));",
                                      Json::array({std::string("quirovana://localhost/photo/") +
                                                   other})),
                  "Foto não encontrada.")
            << other;
    }

    click_button(*web_, "Histórico de Visitas");
    wait_for_text(*web_, "[data-testid=visit-panel]", "R$ 0.00 (cash)");
    shot("-history");

    dismiss_toasts(*web_);  // the photo's toast stands over the header's buttons
    click_button(*web_, "Marketing WhatsApp");
    const std::string message =
        "Olá Davi Reis! Faz tempo que não nos vemos na barbearia. Que tal agendar um corte para "
        "essa semana? Estaremos abertos das 9h às 20h. Aguardo você!";
    const std::string encoded =
        web_->execute("return encodeURIComponent(arguments[0]);", Json::array({message}));
    const std::string expected =
        "https://web.whatsapp.com/send?phone=5511988887777&text=" + encoded + "\n";
    poll_until([&] { return !read_text(home_.external_uri_log()).empty(); }, 10s);
    EXPECT_EQ(read_text(home_.external_uri_log()), expected);
    EXPECT_NE(view_text(*web_, "client-profile").find("Perfil do Cliente"), std::string::npos);
}

}  // namespace
}  // namespace e2e
