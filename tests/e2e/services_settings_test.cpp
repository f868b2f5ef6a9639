// The services and settings views in the real window: the catalogue edited through its form, the
// business hours, and the backup exported and restored through the page with the file dialogs
// answered by the test build's queue.
#include <ctime>

#include "settings_steps.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRestoreQuestion =
    "PERIGO: Restaurar um backup substituirá completamente todos os seus dados atuais (clientes, "
    "serviços, histórico e fotos de cortes). Esta ação NÃO PODE ser desfeita.\n\nDeseja "
    "continuar mesmo assim?";

class ServicesSettingsTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        owner_id_ = log_in_as_owner(*web_);
    }

    // Sets a field as typing would, through the setter React listens to.
    void set_field(const std::string& css, const std::string& value) {
        web_->execute(
            "const field = document.querySelector(arguments[0]);"
            "const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;"
            "setter.call(field, arguments[1]);"
            "field.dispatchEvent(new Event('input', {bubbles: true}));"
            "return null;",
            Json::array({css, value}));
    }

    // The text of the card that shows `name`.
    std::string card_text(const std::string& name) {
        return web_->execute(
            "const card = [...document.querySelectorAll('[data-service-id]')]"
            "  .find((c) => c.querySelector('h2').textContent === arguments[0]);"
            "return card ? card.textContent : null;",
            Json::array({name}))
            .get<std::string>();
    }

    void click_on_card(const std::string& name, const std::string& label) {
        web_->click(web_->find_xpath("//li[@data-service-id][.//h2[. = '" + name + "']]" +
                                     button(label)));
    }

    // The backup status box once its text holds `text`; returns whether it is the green one.
    bool wait_for_status(const std::string& text, std::chrono::milliseconds timeout = 20s) {
        wait_for_text(*web_, "[data-success]", text, timeout);
        return web_->execute("return document.querySelector('[data-success]').dataset.success;") ==
               "true";
    }

    // The status box's bold line and its message.
    std::string status_heading() {
        return web_->execute("return document.querySelector('[data-success] p').textContent;")
            .get<std::string>();
    }
    std::string status_message() {
        return web_
            ->execute("return document.querySelector('[data-success] p:last-child').textContent;")
            .get<std::string>();
    }

    size_t client_count() { return call(*web_, "get_clients").size(); }

    std::string owner_id_;
    DialogAnswers dialogs_{home_.dialog_queue()};
};

// An administrator adds, edits and removes services; removing one takes its appointments off the
// agenda and leaves the visits that used it as they were.
TEST_F(ServicesSettingsTest, CatalogueAddEditRemove) {
    const Json client = call(*web_, "create_client", {{"name", "Brisel Quental"}, {"phone", "11 90000-0000"}});
    call(*web_, "create_appointment",
         {{"clientId", client["id"]}, {"userId", owner_id_}, {"serviceId", "s1"},
          {"startTime", "2030-01-15 10:00"}, {"duration", 30}, {"notes", nullptr}});
    call(*web_, "open_cash_register", {{"openedBy", owner_id_}, {"initialAmount", 0}});
    call(*web_, "create_visit",
         {{"clientId", client["id"]}, {"userId", owner_id_}, {"services", {"Corte Premium"}},
          {"totalAmount", 50}, {"paymentMethod", "cash"}, {"notes", nullptr}, {"tipAmount", 0},
          {"commissionAmount", 25}, {"servicesDetailed", "Corte Premium (R$ 50.00)"}});

    open_view(*web_, "Gerenciar Serviços", "services");
    wait_for_text(*web_, "[data-service-id]", "Corte Premium");
    EXPECT_NE(card_text("Corte Premium").find("R$ 50.00"), std::string::npos);
    EXPECT_NE(card_text("Corte Premium").find("Comissão Padrão: 50%"), std::string::npos);
    shot("-list");

    // Adding: the name keeps its blanks at the ends.
    web_->click(web_->find_xpath(button("Novo Serviço")));
    web_->wait_for("[role=dialog]", "Novo Serviço");
    web_->send_keys(web_->find("#service-name"), " Pigmentação ");
    web_->send_keys(web_->find("#service-price"), "40.5");
    set_field("#service-duration", "45");
    shot("-form");
    web_->click(web_->find_xpath(button("Salvar Serviço")));
    wait_for_text(*web_, "[role=status]", "Novo serviço adicionado com sucesso!");
    wait_for_text(*web_, "[data-service-id] h2", " Pigmentação ");
    EXPECT_NE(card_text(" Pigmentação ").find("R$ 40.50"), std::string::npos);
    EXPECT_NE(card_text(" Pigmentação ").find("Duração: 45 minutos"), std::string::npos);
    Json stored = nullptr;
    for (const Json& service : call(*web_, "get_services")) {
        if (service["name"] == " Pigmentação ") stored = service;
    }
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored["price"], 40.5);
    EXPECT_EQ(stored["commission_rate"], 50);

    // Editing: the form holds the plain numbers; the new rate shows on the card.
    click_on_card(" Pigmentação ", "Editar");
    web_->wait_for("[role=dialog]", "Editar Serviço");
    EXPECT_EQ(web_->execute("return document.querySelector('#service-price').value;"), "40.5");
    set_field("#service-commission", "35");
    set_field("#service-price", "42");
    web_->click(web_->find_xpath(button("Salvar Serviço")));
    wait_for_text(*web_, "[role=status]", "Serviço atualizado com sucesso!");
    web_->wait_until("return !document.querySelector('[role=dialog]');");
    wait_for_text(*web_, "[data-service-id]", "R$ 42.00");
    EXPECT_NE(card_text(" Pigmentação ").find("Comissão Padrão: 35%"), std::string::npos);

    // Removing a service with an appointment: asked first, then gone with the appointment.
    ASSERT_EQ(call(*web_, "get_appointments").size(), 1u);
    click_on_card("Corte Premium", "Remover");
    EXPECT_EQ(wait_for_confirm(*web_),
              "Tem certeza que deseja remover este serviço? Isso não alterará o histórico de "
              "atendimentos existentes.");
    web_->accept_alert();
    wait_for_text(*web_, "[role=status]", "Serviço removido com sucesso!");
    web_->wait_until("return ![...document.querySelectorAll('[data-service-id] h2')]"
                     ".some((h) => h.textContent === 'Corte Premium');");
    shot("-removed");
    EXPECT_EQ(call(*web_, "get_appointments").size(), 0u);
    const Json profile = call(*web_, "get_client_profile", {{"clientId", client["id"]}});
    EXPECT_NE(profile.dump().find("Corte Premium"), std::string::npos) << profile.dump();
}

// The hours are loaded into the form and saved as it holds them.
TEST_F(ServicesSettingsTest, BusinessHoursAreSaved) {
    open_view(*web_, "Configurações & Backup", "settings");
    web_->wait_for("#opening-time");
    EXPECT_EQ(web_->execute("return document.querySelector('#opening-time').value;"), "08:00");
    EXPECT_EQ(web_->execute("return document.querySelector('#closing-time').value;"), "19:00");
    set_field("#opening-time", "09:00");
    set_field("#closing-time", "20:00");
    web_->click(web_->find_xpath(button("Salvar Horários")));
    wait_for_text(*web_, "[role=status]", "Configurações de horários salvas com sucesso!");
    EXPECT_EQ(call(*web_, "get_business_hours"), Json::array({"09:00", "20:00"}));
    shot("-hours");
    web_->execute("document.querySelector('[aria-labelledby=notice-heading]').scrollIntoView();"
                  "return null;");
    shot("-notice");

    // The agenda takes its rows from the saved hours (once the agenda view is in the build).
    open_view(*web_, "Agenda", "agenda");
    if (web_->execute("return document.querySelector('[data-view=agenda]').children.length;") == 0) {
        GTEST_SKIP() << "the agenda view has no content in this build";
    }
    wait_for_text(*web_, "[data-view=agenda]", "09:00");
    EXPECT_EQ(web_->execute("return document.querySelector('[data-view=agenda]').textContent"
                            ".includes('08:45');"),
              false);
    shot("-agenda");
}

// Export through the save dialog, a client added afterwards, and the archive restored through the
// open dialog: the page reloads at the login screen and the later client is gone.
TEST_F(ServicesSettingsTest, ExportThenRestoreThroughThePage) {
    call(*web_, "create_client", {{"name", "Antes do Backup"}, {"phone", "11 91111-1111"}});
    open_view(*web_, "Configurações & Backup", "settings");
    wait_for_text(*web_, "[data-view=settings]", "Nenhuma operação local realizada nesta sessão.");
    shot("-idle");

    // A folder that does not exist yet, as on a fresh pen drive.
    const auto archive = home_.root() / "pendrive" / "copia de seguranca.zip";
    dialogs_.choose(archive);
    const std::time_t now = std::time(nullptr);
    web_->click(web_->find_xpath(button("Exportar Backup (.zip)")));
    EXPECT_TRUE(wait_for_status("Salvo em: "));
    EXPECT_EQ(status_heading(), "Exportado com Sucesso");
    EXPECT_EQ(status_message(), "Backup exportado com sucesso!\nSalvo em: " + archive.string());
    shot("-exported");

    const Json asked = dialogs_.asked();
    ASSERT_EQ(asked.size(), 1u) << asked.dump();
    EXPECT_EQ(asked[0]["kind"], "save");
    EXPECT_EQ(asked[0]["options"]["filters"],
              Json::parse(R"([{"name":"Arquivos Zip","extensions":["zip"]}])"));
    char utc_day[9];
    std::strftime(utc_day, sizeof utc_day, "%Y%m%d", std::gmtime(&now));
    EXPECT_EQ(asked[0]["options"]["defaultPath"], std::string("backup_vendrask_") + utc_day + ".zip");
    ASSERT_TRUE(std::filesystem::exists(archive));
    const std::vector<std::string> entries = zip_entry_names(archive);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0], "quirovana.db");

    call(*web_, "create_client", {{"name", "Depois do Backup"}, {"phone", "11 92222-2222"}});
    ASSERT_EQ(client_count(), 2u);

    dialogs_.choose(archive);
    web_->execute("window.beforeRestore = true; return null;");
    web_->click(web_->find_xpath(button("Importar Backup (.zip)")));
    EXPECT_EQ(wait_for_confirm(*web_), kRestoreQuestion);
    web_->accept_alert();
    EXPECT_TRUE(wait_for_status("O aplicativo será recarregado em instantes."));
    EXPECT_EQ(status_heading(), "Exportado com Sucesso");
    EXPECT_EQ(status_message(),
              "Backup restaurado com sucesso. O aplicativo será recarregado em instantes.");
    shot("-restored");
    const Json open_asked = dialogs_.asked().back();
    EXPECT_EQ(open_asked["kind"], "open");
    EXPECT_EQ(open_asked["options"]["multiple"], false);

    // The page starts again at the login screen, the program still running.
    wait_across_reload(*web_,
                       "return !window.beforeRestore && document.readyState === 'complete' && "
                       "!document.querySelector('aside') && !!document.querySelector('#root .grid');");
    wait_for_text(*web_, "#root", "Lumo Varest");
    shot("-login");
    const Json clients = call(*web_, "get_clients");
    ASSERT_EQ(clients.size(), 1u) << clients.dump();
    EXPECT_EQ(clients[0]["name"], "Antes do Backup");
}

// A damaged archive ends in the red box and changes nothing; cancelled steps call nothing.
TEST_F(ServicesSettingsTest, CorruptArchiveAndCancelledSteps) {
    call(*web_, "create_client", {{"name", "Cliente Fiel"}, {"phone", "11 93333-3333"}});
    const Json services_before = call(*web_, "get_services");
    open_view(*web_, "Configurações & Backup", "settings");
    wait_for_text(*web_, "[data-view=settings]", "Nenhuma operação local realizada nesta sessão.");

    // Cancelled save dialog, declined confirmation, cancelled open dialog: the status stays empty.
    dialogs_.cancel();
    web_->click(web_->find_xpath(button("Exportar Backup (.zip)")));
    dialogs_.wait_for_asked(1);
    web_->click(web_->find_xpath(button("Importar Backup (.zip)")));
    wait_for_confirm(*web_);
    web_->dismiss_alert();
    dialogs_.cancel();
    web_->click(web_->find_xpath(button("Importar Backup (.zip)")));
    wait_for_confirm(*web_);
    web_->accept_alert();
    dialogs_.wait_for_asked(2);
    const Json asked = dialogs_.asked();
    ASSERT_EQ(asked.size(), 2u) << asked.dump();
    EXPECT_EQ(asked[0]["kind"], "save");
    EXPECT_EQ(asked[1]["kind"], "open");
    EXPECT_EQ(web_->execute("return document.querySelectorAll('[data-success]').length;"), 0);
    wait_for_text(*web_, "[data-view=settings]", "Nenhuma operação local realizada nesta sessão.");

    const auto corrupt = home_.root() / "corrompido.zip";
    std::ofstream(corrupt) << "isto não é um arquivo zip\n";
    dialogs_.choose(corrupt);
    web_->click(web_->find_xpath(button("Importar Backup (.zip)")));
    wait_for_confirm(*web_);
    web_->accept_alert();
    EXPECT_FALSE(wait_for_status("Falha ao restaurar backup: "));
    EXPECT_EQ(status_heading(), "Falha na Operação");
    const std::string message = status_message();
    EXPECT_EQ(message.rfind("Falha ao restaurar backup: Arquivo ZIP inválido: ", 0), 0u) << message;
    EXPECT_TRUE(web_->execute("const b = [...document.querySelectorAll('button')]"
                              ".filter((b) => b.textContent.includes('Backup (.zip)'));"
                              "return b.length === 2 && b.every((x) => !x.disabled);")
                    .get<bool>());
    shot("-corrupt");

    // Still logged in, same data.
    EXPECT_EQ(web_->execute("return !!document.querySelector('aside');"), true);
    EXPECT_EQ(client_count(), 1u);
    EXPECT_EQ(call(*web_, "get_services"), services_before);
}

// Files whose names are not UTF-8 (written by an older program, say) chosen in the dialogs: the
// page shows why, nothing is written or restored, and the program goes on.
TEST_F(ServicesSettingsTest, ANameThatIsNotUtf8IsRefused) {
    const std::string refused =
        "O nome do arquivo escolhido (ou de uma pasta do caminho) tem caracteres em uma "
        "codificação inválida. Renomeie-o e tente novamente.";
    call(*web_, "create_client", {{"name", "Antes do Backup"}, {"phone", "11 91111-1111"}});
    open_view(*web_, "Configurações & Backup", "settings");
    wait_for_text(*web_, "[data-view=settings]", "Nenhuma operação local realizada nesta sessão.");
    const fs::path latin1 = home_.root() / "c\xF3pia.zip";  // "cópia" in Latin-1

    dialogs_.choose(latin1);
    web_->click(web_->find_xpath(button("Exportar Backup (.zip)")));
    EXPECT_FALSE(wait_for_status("Falha ao exportar backup: "));
    EXPECT_EQ(status_message(), "Falha ao exportar backup: " + refused);
    EXPECT_FALSE(fs::exists(latin1));
    shot("-export");

    // An archive that exists under such a name.
    const fs::path archive = home_.root() / "copia.zip";
    call(*web_, "export_backup_to_path", {{"targetPath", archive.string()}});
    fs::rename(archive, latin1);
    call(*web_, "create_client", {{"name", "Depois do Backup"}, {"phone", "11 92222-2222"}});
    dialogs_.choose(latin1);
    web_->click(web_->find_xpath(button("Importar Backup (.zip)")));
    wait_for_confirm(*web_);
    web_->accept_alert();
    wait_for_text(*web_, "[data-success]", "Falha ao restaurar backup: " + refused);
    shot("-restore");
    EXPECT_EQ(client_count(), 2u);
    EXPECT_EQ(web_->execute("return !!document.querySelector('aside');"), true);
}

}  // namespace
}  // namespace e2e
