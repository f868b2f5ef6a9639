// The settings view in the real window: the business hours, and the backup exported and restored
// through the page with the file dialogs answered by the test build's queue.
#include <cstdint>
#include <ctime>

#include "dialog_answers.h"
#include "fixture.h"
#include "page_steps.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOwner = "Lumo Varest";
constexpr const char* kOwnerPin = "2468";
constexpr const char* kRestoreQuestion =
    "PERIGO: Restaurar um backup substituirá completamente todos os seus dados atuais (clientes, "
    "serviços, histórico e fotos de cortes). Esta ação NÃO PODE ser desfeita.\n\nDeseja "
    "continuar mesmo assim?";

// The entry names of a zip archive read from its central directory; throws when the file is no
// complete archive (no end record, or a directory that does not add up).
std::vector<std::string> zip_entry_names(const fs::path& archive) {
    const std::string data = read_text(archive);
    const auto u16 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(data.at(at))) |
               static_cast<uint32_t>(static_cast<uint8_t>(data.at(at + 1))) << 8;
    };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    const size_t end = data.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos || end + 22 > data.size()) {
        throw std::runtime_error("no end of central directory");
    }
    const size_t count = u16(end + 10);
    size_t at = u32(end + 16);
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) {
        if (data.compare(at, 4, std::string("PK\x01\x02", 4)) != 0) {
            throw std::runtime_error("broken central directory");
        }
        const size_t name_length = u16(at + 28), extra = u16(at + 30), comment = u16(at + 32);
        const size_t local = u32(at + 42);
        if (data.compare(local, 4, std::string("PK\x03\x04", 4)) != 0) {
            throw std::runtime_error("entry without its local header");
        }
        names.push_back(data.substr(at + 46, name_length));
        at += 46 + name_length + extra + comment;
    }
    if (at != end) throw std::runtime_error("central directory size does not add up");
    return names;
}

class SettingsTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        log_in_as_new_owner(*web_, kOwner, kOwnerPin);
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

    size_t client_count() { return must(*web_, "get_clients").size(); }

    // Opens the settings view, its status box still empty.
    void open_settings() {
        open_view(*web_, "Configurações & Backup", "settings");
        wait_for_text(*web_, "[data-view=settings]",
                      "Nenhuma operação local realizada nesta sessão.");
    }

    DialogAnswers dialogs_{home_.dialog_queue()};
};

// The hours are loaded into the form, saved as it holds them, and the agenda shows those hours.
TEST_F(SettingsTest, BusinessHoursAreSavedAndSetTheAgendasRows) {
    open_view(*web_, "Configurações & Backup", "settings");
    web_->wait_for("#opening-time");
    EXPECT_EQ(web_->execute("return document.querySelector('#opening-time').value;"), "08:00");
    EXPECT_EQ(web_->execute("return document.querySelector('#closing-time').value;"), "19:00");
    set_field(*web_, "#opening-time", "09:00");
    set_field(*web_, "#closing-time", "20:00");
    click_button(*web_, "Salvar Horários");
    wait_for_text(*web_, "[role=status]", "Configurações de horários salvas com sucesso!");
    EXPECT_EQ(must(*web_, "get_business_hours"), Json::array({"09:00", "20:00"}));
    shot("-hours");
    web_->execute(
        "document.querySelector('[aria-labelledby=notice-heading]').scrollIntoView();"
        "return null;");
    shot("-notice");

    // The agenda takes its rows from the saved hours.
    open_view(*web_, "Agenda", "agenda");
    wait_for_text(*web_, "[data-view=agenda]", "09:00");
    EXPECT_EQ(web_->execute("return document.querySelector('[data-view=agenda]').textContent"
                            ".includes('08:45');"),
              false);
    shot("-agenda");
}

// Export through the save dialog, a client added afterwards, and the archive restored through the
// open dialog: the page reloads at the login screen and the later client is gone.
TEST_F(SettingsTest, ExportThenRestoreThroughThePage) {
    must(*web_, "create_client", {{"name", "Antes do Backup"}, {"phone", "11 91111-1111"}});
    open_settings();
    shot("-idle");

    // A folder that does not exist yet, as on a fresh pen drive.
    const auto archive = home_.root() / "pendrive" / "copia de seguranca.zip";
    dialogs_.choose(archive);
    const std::time_t now = std::time(nullptr);
    click_button(*web_, "Exportar Backup (.zip)");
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
    EXPECT_EQ(asked[0]["options"]["defaultPath"],
              std::string("backup_vendrask_") + utc_day + ".zip");
    ASSERT_TRUE(std::filesystem::exists(archive));
    const std::vector<std::string> entries = zip_entry_names(archive);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0], "quirovana.db");

    must(*web_, "create_client", {{"name", "Depois do Backup"}, {"phone", "11 92222-2222"}});
    ASSERT_EQ(client_count(), 2u);

    dialogs_.choose(archive);
    web_->execute("window.beforeRestore = true; return null;");
    click_button(*web_, "Importar Backup (.zip)");
    EXPECT_EQ(wait_for_alert(*web_), kRestoreQuestion);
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
    wait_across_reload(
        *web_,
        "return !window.beforeRestore && document.readyState === 'complete' && "
        "!document.querySelector('aside') && !!document.querySelector('#root .grid');");
    wait_for_text(*web_, "#root", "Lumo Varest");
    shot("-login");
    const Json clients = must(*web_, "get_clients");
    ASSERT_EQ(clients.size(), 1u) << clients.dump();
    EXPECT_EQ(clients[0]["name"], "Antes do Backup");
}

// A damaged archive ends in the red box and changes nothing; cancelled steps call nothing.
TEST_F(SettingsTest, ACorruptArchiveChangesNothingAndCancelledStepsCallNothing) {
    must(*web_, "create_client", {{"name", "Cliente Fiel"}, {"phone", "11 93333-3333"}});
    const Json services_before = must(*web_, "get_services");
    open_settings();

    // Cancelled save dialog, declined confirmation, cancelled open dialog: the status stays empty.
    dialogs_.cancel();
    click_button(*web_, "Exportar Backup (.zip)");
    dialogs_.wait_for_asked(1);
    click_button(*web_, "Importar Backup (.zip)");
    wait_for_alert(*web_);
    web_->dismiss_alert();
    dialogs_.cancel();
    click_button(*web_, "Importar Backup (.zip)");
    wait_for_alert(*web_);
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
    click_button(*web_, "Importar Backup (.zip)");
    wait_for_alert(*web_);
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
    EXPECT_EQ(must(*web_, "get_services"), services_before);
}

// Files whose names are not UTF-8 (written by an older program, say) chosen in the dialogs: the
// page shows why, nothing is written or restored, and the program goes on.
TEST_F(SettingsTest, ANameThatIsNotUtf8IsRefused) {
    const std::string refused =
        "O nome do arquivo escolhido (ou de uma pasta do caminho) tem caracteres em uma "
        "codificação inválida. Renomeie-o e tente novamente.";
    must(*web_, "create_client", {{"name", "Antes do Backup"}, {"phone", "11 91111-1111"}});
    open_settings();
    const fs::path latin1 = home_.root() / "c\xF3pia.zip";  // "cópia" in Latin-1

    dialogs_.choose(latin1);
    click_button(*web_, "Exportar Backup (.zip)");
    EXPECT_FALSE(wait_for_status("Falha ao exportar backup: "));
    EXPECT_EQ(status_message(), "Falha ao exportar backup: " + refused);
    EXPECT_FALSE(fs::exists(latin1));
    shot("-export");

    // An archive that exists under such a name.
    const fs::path archive = home_.root() / "copia.zip";
    must(*web_, "export_backup_to_path", {{"targetPath", archive.string()}});
    fs::rename(archive, latin1);
    must(*web_, "create_client", {{"name", "Depois do Backup"}, {"phone", "11 92222-2222"}});
    dialogs_.choose(latin1);
    click_button(*web_, "Importar Backup (.zip)");
    wait_for_alert(*web_);
    web_->accept_alert();
    wait_for_text(*web_, "[data-success]", "Falha ao restaurar backup: " + refused);
    shot("-restore");
    EXPECT_EQ(client_count(), 2u);
    EXPECT_EQ(web_->execute("return !!document.querySelector('aside');"), true);
}

}  // namespace
}  // namespace e2e
