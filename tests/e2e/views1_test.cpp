// The dashboard, the clients view and the client profile in the real window: figures of a
// recorded visit, a birthday row, registering a client, a photo sent through the page's file
// field, and the WhatsApp invitation handed to the system's browser.
#include <ctime>
#include <fstream>
#include <thread>

#include "fixture.h"
#include "images.h"
#include "page_steps.h"

namespace e2e {
namespace {

// Today's month and day as a stored birthday ("1990-MM-DD").
std::string birthday_today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "1990-%m-%d", &local);
    return text;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Width and height of a lossless WebP file (RIFF, VP8L chunk), or 0 x 0 for anything else.
std::pair<int, int> webp_lossless_size(const std::string& bytes) {
    if (bytes.size() < 25 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WEBP") != 0 ||
        bytes.compare(12, 4, "VP8L") != 0 || static_cast<unsigned char>(bytes[20]) != 0x2f) {
        return {0, 0};
    }
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= uint32_t(static_cast<unsigned char>(bytes[21 + i])) << (8 * i);
    return {int(bits & 0x3fff) + 1, int((bits >> 14) & 0x3fff) + 1};
}

class ViewsTest : public AppTest {
  protected:
    // Creates the owner through the form that opens on an empty data folder; ends on its PIN
    // form and returns the owner's id.
    std::string create_owner() {
        create_owner_through_form(*web_, "Lumo Varest", "2468");
        const BridgeOutcome users = web_->invoke("get_users");
        if (!users.ok || users.value.size() != 1) throw WebDriverError("owner not created");
        return users.value[0]["id"];
    }

    // Ends in the main window with the welcome toast closed: it stands over the header's buttons.
    void log_in() {
        submit_pin(*web_, "2468");
        web_->wait_for("aside nav");
        dismiss_toasts(*web_);
    }

    // The text of the view shown in the main area.
    std::string view_text(const std::string& view) {
        return web_->execute("const v = document.querySelector(`[data-view=\"${arguments[0]}\"]`);"
                             "return v ? v.textContent : '';",
                             Json::array({view}));
    }
};

TEST_F(ViewsTest, DashboardShowsTheOpenRegistersFiguresAndABirthday) {
    const std::string owner = create_owner();
    must(*web_, "open_cash_register", {{"openedBy", owner}, {"initialAmount", 100}});
    const Json ana = must(*web_, "create_client", {{"name", "Ana Souza"},
                                            {"phone", "(11) 98888-7777"},
                                            {"birthday", birthday_today()},
                                            {"notes", nullptr}});
    must(*web_, "create_client", {{"name", "Bruno Lima"}, {"phone", "1"}, {"birthday", "1990-13-x"},
                           {"notes", nullptr}});
    must(*web_, "create_visit", {{"clientId", ana["id"]},
                          {"userId", owner},
                          {"services", {"Corte Premium"}},
                          {"totalAmount", 80},
                          {"paymentMethod", "pix"},
                          {"notes", nullptr},
                          {"tipAmount", 0},
                          {"commissionAmount", 40},
                          {"servicesDetailed", "[]"}});
    log_in();

    wait_for_text(*web_, "[data-view=dashboard]", "R$ 80.00");
    const std::string text = view_text("dashboard");
    for (const char* expected : {"Painel do Dia", "Caixa Aberto", "1 cortes", "R$ 180.00",
                                 "Fechar Caixa", "Entrada", "Sangria"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;
    }
    EXPECT_EQ(text.find("Abrir Caixa"), std::string::npos);
    const Json rows = web_->execute(
        "return [...document.querySelectorAll('[data-testid=birthdays] tbody tr')]"
        ".map((r) => [...r.cells].map((c) => c.textContent));");
    ASSERT_EQ(rows.size(), 1u) << rows.dump();
    EXPECT_EQ(rows[0][0], "Ana Souza");
    EXPECT_EQ(rows[0][1], "(11) 98888-7777");
    EXPECT_EQ(rows[0][3], "Hoje! 🎉🎂");
    shot("-dashboard");
}

TEST_F(ViewsTest, RegisterAClientThenAttachAPhotoAndInviteByWhatsApp) {
    const std::string owner = create_owner();
    must(*web_, "open_cash_register", {{"openedBy", owner}, {"initialAmount", 0}});
    must(*web_, "create_client", {{"name", "Carla Dias"}, {"phone", "(21) 3333-4444"},
                           {"birthday", nullptr}, {"notes", "Prefere tesoura no topo."}});
    log_in();

    web_->click(web_->find_xpath(button("Clientes & Galeria")));
    wait_for_text(*web_, "[data-view=clients]", "Carla Dias");
    shot("-clients");

    web_->click(web_->find_xpath(button("Novo Cliente")));
    web_->send_keys(web_->find("#new-client-name"), "Davi Reis");
    web_->send_keys(web_->find("#new-client-phone"), "(11) 98888-7777");
    web_->send_keys(web_->find("#new-client-notes"), "Cabelo liso.");
    shot("-new-client-form");
    web_->click(web_->find_xpath(button("Cadastrar Cliente")));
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
    web_->click(web_->find_xpath(button("Salvar na Galeria")));
    wait_for_text(*web_, "body", "Foto processada, compactada para WebP (800x800px) e salva com sucesso!");
    web_->wait_until("return document.querySelectorAll('[data-testid=gallery-tile]').length === 1;",
                     15s);
    EXPECT_TRUE(web_->wait_until(
                        "const img = document.querySelector('[data-testid=gallery-tile] img');"
                        "return img.complete && img.naturalWidth === 800 && "
                        "img.src.startsWith('data:image/webp;base64,') && img.alt === 'Mid Fade';")
                    .get<bool>());
    wait_for_text(*web_, "[data-view=client-profile]", "Galeria de Cortes (1)");

    std::vector<std::filesystem::path> webps;
    for (const auto& entry : std::filesystem::directory_iterator(home_.app_data() / "medias")) {
        if (entry.path().extension() == ".webp") webps.push_back(entry.path());
    }
    ASSERT_EQ(webps.size(), 1u);
    EXPECT_EQ(webp_lossless_size(read_file(webps[0])), std::make_pair(800, 800));
    shot("-gallery");

    // Hovering is not needed for the full-size view: a click opens it, the backdrop closes it.
    web_->click(web_->find("[data-testid=gallery-tile]"));
    wait_for_text(*web_, "[role=dialog]", "Técnicas / Pentes");
    shot("-photo");
    web_->click(web_->find("[role=dialog] h2"));
    wait_for_text(*web_, "[role=dialog]", "Cliente: Davi Reis");
    web_->execute("document.querySelector('[data-testid=photo-viewer-backdrop]')"
                  ".dispatchEvent(new MouseEvent('click', {bubbles: true})); return null;");
    web_->wait_until("return document.querySelectorAll('[role=dialog]').length === 0;");

    web_->click(web_->find_xpath(button("Histórico de Visitas")));
    wait_for_text(*web_, "[data-testid=visit-panel]", "R$ 0.00 (cash)");
    shot("-history");

    dismiss_toasts(*web_);  // the photo's toast stands over the header's buttons
    web_->click(web_->find_xpath(button("Marketing WhatsApp")));
    const std::string message =
        "Olá Davi Reis! Faz tempo que não nos vemos na barbearia. Que tal agendar um corte para "
        "essa semana? Estaremos abertos das 9h às 20h. Aguardo você!";
    const std::string encoded =
        web_->execute("return encodeURIComponent(arguments[0]);", Json::array({message}));
    const std::string expected =
        "https://web.whatsapp.com/send?phone=5511988887777&text=" + encoded + "\n";
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (read_file(home_.external_uri_log()).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(read_file(home_.external_uri_log()), expected);
    EXPECT_NE(view_text("client-profile").find("Perfil do Cliente"), std::string::npos);
}

}  // namespace
}  // namespace e2e
