// Logging in and moving between views in the real window: the first owner profile, PIN login, a
// profile list that cannot be read, the function keys and the window's return to the foreground,
// all through real clicks and key presses.
#include <fstream>

#include "fixture.h"
#include "page_steps.h"

namespace e2e {
namespace {

constexpr const char* kF2 = "\uE032";
constexpr const char* kF5 = "\uE035";

class LoginAndNavigationTest : public AppTest {};

TEST_F(LoginAndNavigationTest, FirstRunCreatesTheOwnerAndLogsIn) {
    // Nothing else is on the screen: the form opened by itself over the login card.
    wait_for_text(*web_, "[role=dialog]", "Cadastrar Proprietário");
    EXPECT_EQ(dialog_count(*web_), 1u);
    save_screenshot("-owner-form");

    create_owner_through_form(*web_, "Lumo Varest", "2468");
    wait_for_text(*web_, "form", "Acesso Administrativo");
    const BridgeOutcome users = web_->invoke("get_users");
    ASSERT_TRUE(users.ok) << users.value.dump();
    ASSERT_EQ(users.value.size(), 1u);
    EXPECT_EQ(users.value[0]["name"], "Lumo Varest");
    EXPECT_EQ(users.value[0]["role"], "admin");
    save_screenshot("-login");

    submit_pin(*web_, "2468");
    web_->wait_for("aside nav");
    const Json entries = web_->execute(
        "return [...document.querySelectorAll('aside nav button')]"
        ".map((b) => b.textContent.trim());");
    EXPECT_EQ(entries,
              Json::array({"Painel Geral", "Agenda", "Fluxo de Caixa", "Clientes & Galeria",
                           "Gerenciar Equipe", "Gerenciar Serviços", "Configurações & Backup"}));
    wait_for_current_entry(*web_, "Painel Geral");
    const std::string footer =
        web_->execute("return document.querySelector('aside > div:last-child').textContent;");
    EXPECT_NE(footer.find("Lumo Varest"), std::string::npos) << footer;
    EXPECT_NE(footer.find("Administrador"), std::string::npos) << footer;
    EXPECT_TRUE(web_->execute("const logo = document.querySelector('aside img[alt=\"Quirovana "
                              "Logo\"]'); return !!logo && logo.complete && logo.naturalWidth > 0;")
                    .get<bool>());
    save_screenshot("-main");
}

// The command's refusal shows in the PIN form's red box; the digits do not stay for the next try.
TEST_F(LoginAndNavigationTest, RefusedPinsShowInTheRedBox) {
    create_owner_through_form(*web_, "Lumo Varest", "2468");

    submit_pin(*web_, "123");
    wait_for_text(*web_, "form [role=alert]", "O PIN deve ter entre 4 e 6 dígitos.");
    EXPECT_EQ(web_->execute("return document.querySelector('#login-pin').value;"), "");

    submit_pin(*web_, "9999");
    wait_for_text(*web_, "form [role=alert]", "PIN incorreto. Acesso negado.");
    EXPECT_TRUE(web_->execute("const box = document.querySelector('form [role=alert]');"
                              "const [r, g, b] = getComputedStyle(box).color.match(/\\d+/g)"
                              ".map(Number); return r > 200 && r > g + 60 && r > b + 60;")
                    .get<bool>())
        << "the error box's text is not red";
    EXPECT_EQ(web_->execute("return document.querySelector('#login-pin').value;"), "");
    EXPECT_EQ(web_->execute("return document.querySelectorAll('aside').length;"), 0);
    save_screenshot("-refused");

    // Back on the grid, the new owner's tile stands before the new-profile tile.
    click_button(*web_, "Trocar");
    wait_for_text(*web_, "h2", "Selecione seu Perfil");
    EXPECT_EQ(web_->execute("return [...document.querySelectorAll('.grid > button')]"
                            ".map((b) => b.textContent.trim());"),
              Json::array({"Lumo VarestDono", "Novo PerfilBarbeiro"}));
    save_screenshot("-grid");
}

// F5 never reloads a logged-in page; for the administrator it opens the cash view. F2 opens the
// clients view.
TEST_F(LoginAndNavigationTest, FunctionKeysKeepTheSessionAndSwitchViews) {
    // Key presses go to the window that holds the keyboard focus, as they do for the user.
    ASSERT_TRUE(focus_window(shared_display(), kWindowTitle));
    log_in_as_new_owner(*web_, "Lumo Varest", "2468");
    wait_for_current_entry(*web_, "Painel Geral");
    web_->execute(
        "window.pageMarker = 'still here'; window.seenKeys = [];"
        "window.addEventListener('keydown', (e) => setTimeout(() =>"
        "  window.seenKeys.push([e.key, e.defaultPrevented])));"
        "return null;");

    web_->press_keys({kF5});
    wait_for_current_entry(*web_, "Fluxo de Caixa");
    web_->wait_until("return window.seenKeys && window.seenKeys.length === 1;");
    EXPECT_EQ(web_->execute("return window.seenKeys;"), Json::parse(R"([["F5", true]])"));
    EXPECT_EQ(web_->execute("return window.pageMarker;"), "still here");
    EXPECT_EQ(web_->execute("return document.querySelectorAll('aside nav button').length;"), 7);

    web_->press_keys({kF2});
    wait_for_current_entry(*web_, "Clientes & Galeria");
    web_->wait_until("return window.seenKeys.length === 2;");
    EXPECT_EQ(web_->execute("return window.seenKeys[1];"), Json::parse(R"(["F2", true])"));
    EXPECT_EQ(web_->execute("return window.pageMarker;"), "still here");
}

// The window losing and regaining the X focus brings a logged-in user back to the dashboard;
// losing it alone changes nothing.
TEST_F(LoginAndNavigationTest, WindowFocusReturnShowsTheDashboard) {
    ASSERT_TRUE(focus_window(shared_display(), kWindowTitle));
    log_in_as_new_owner(*web_, "Lumo Varest", "2468");
    web_->execute_async(R"JS(
        const done = arguments[arguments.length - 1];
        const ipc = window.__QUIROVANA_IPC__;
        window.focusEvents = [];
        const listen = (event) => ipc.invoke("shell:event|listen", {
            event, handler: ipc.transformCallback(() => window.focusEvents.push(event)) });
        Promise.all([listen("window://focus"), listen("window://blur")]).then(done);
    )JS");
    click_button(*web_, "Clientes & Galeria");
    wait_for_current_entry(*web_, "Clientes & Galeria");

    ASSERT_TRUE(focus_elsewhere(shared_display()));
    web_->wait_until("return window.focusEvents.includes('window://blur');");
    EXPECT_EQ(web_->execute("return document.querySelector('aside nav button[aria-current=page]')"
                            ".textContent.trim();"),
              "Clientes & Galeria");

    ASSERT_TRUE(focus_window(shared_display(), kWindowTitle));
    web_->wait_until(
        "return window.focusEvents[window.focusEvents.length - 1] === "
        "'window://focus';");
    wait_for_current_entry(*web_, "Painel Geral");
}

// A profile list that cannot be read offers no owner form (that would hand out administrator
// rights): the grid shows the failure and reads the list again on request.
TEST_F(LoginAndNavigationTest, UnreadableProfilesOfferNoOwnerFormUntilReadAgain) {
    wait_for_text(*web_, "[role=dialog]", "Cadastrar Proprietário");
    const auto database = home_.app_data() / "quirovana.db";
    const auto kept = home_.root() / "kept.db";
    std::filesystem::copy_file(database, kept);
    std::ofstream(database, std::ios::binary | std::ios::trunc) << std::string(4096, 'x');

    reload_page(*web_);
    wait_for_text(*web_, "[role=alert]", "Não foi possível carregar os perfis.");
    wait_for_text(*web_, "[role=alert]", "file is not a database");
    EXPECT_EQ(dialog_count(*web_), 0u);
    EXPECT_EQ(web_->execute("return [...document.querySelectorAll('button')]"
                            ".some((b) => b.textContent.includes('Novo Perfil'));"),
              false);
    shot("-failed");

    std::filesystem::copy_file(kept, database, std::filesystem::copy_options::overwrite_existing);
    click_button(*web_, "Tentar novamente");
    wait_for_text(*web_, "[role=dialog]", "Cadastrar Proprietário");
    EXPECT_EQ(web_->execute("return document.querySelectorAll('[role=alert]').length;"), 0);
}

}  // namespace
}  // namespace e2e
