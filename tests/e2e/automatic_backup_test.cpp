// Automatic backups in the real window: the first start makes one by itself, a folder is chosen
// in the native folder chooser (answered by the test build's dialog queue), and closing the cash
// register leaves a new archive in the backups folder and in that folder, which the settings
// view's panel then shows.
#include <regex>
#include <set>

#include "dialog_answers.h"
#include "fixture.h"
#include "page_steps.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOwner = "Lumo Varest";
constexpr const char* kOwnerPin = "2468";
constexpr const char* kPanel = "[data-panel=automatic-backup]";

// The names of the automatic runs' archives directly in `folder`.
std::set<std::string> archives_in(const fs::path& folder) {
    static const std::regex name(R"(backup_quirovana_\d{8}_\d{6}\.zip)");
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string file = entry.path().filename().string();
        if (std::regex_match(file, name)) names.insert(file);
    }
    return names;
}

class AutomaticBackupTest : public AppTest {
  protected:
    fs::path backups() const { return home_.app_data() / "backups"; }
    fs::path last_run_record() const { return home_.app_data() / "last-automatic-backup.json"; }
    fs::path pen_drive() const { return home_.root() / "pendrive"; }

    std::string panel_text(const std::string& part = "") {
        return web_
            ->execute("return document.querySelector(arguments[0]).textContent;",
                      Json::array({std::string(kPanel) + " " + part}))
            .get<std::string>();
    }

    DialogAnswers dialogs_{home_.dialog_queue()};
};

TEST_F(AutomaticBackupTest, ClosingTheRegisterBacksUpIntoBothPlacesAndThePanelShowsIt) {
    // The first start backs up by itself, in the background.
    ASSERT_TRUE(poll_until(
        [&] { return archives_in(backups()).size() == 1 && fs::exists(last_run_record()); }, 30s))
        << "no automatic backup after the first start";
    const std::set<std::string> at_start = archives_in(backups());

    const std::string owner = log_in_as_new_owner(*web_, kOwner, kOwnerPin);
    open_view(*web_, "Configurações & Backup", "settings");
    wait_for_text(*web_, kPanel, "Guardadas: 1 cópia neste computador");
    EXPECT_NE(panel_text().find("Nenhuma pasta escolhida."), std::string::npos) << panel_text();

    // The second place, chosen in the folder chooser.
    fs::create_directories(pen_drive());
    dialogs_.choose(pen_drive());
    click_button(*web_, "Escolher pasta");
    wait_for_text(*web_, std::string(kPanel) + " [data-folder]", pen_drive().string());
    const Json asked = dialogs_.asked();
    ASSERT_EQ(asked.size(), 1u) << asked.dump();
    EXPECT_EQ(asked[0]["kind"], "folder");
    EXPECT_EQ(asked[0]["options"]["directory"], true);
    wait_for_text(*web_, kPanel, "0 cópias na pasta escolhida");

    // The day's register, closed through the cash view.
    must(*web_, "open_cash_register", {{"openedBy", owner}, {"initialAmount", 100}});
    open_view(*web_, "Fluxo de Caixa", "cash");
    click_button(*web_, "Fechar Caixa");
    EXPECT_EQ(wait_for_alert(*web_), "Tem certeza que deseja fechar o caixa de hoje?");
    web_->accept_alert();
    EXPECT_EQ(wait_for_alert(*web_), "Caixa fechado com sucesso! Saldo Final: R$ 100.00");
    web_->accept_alert();

    // A new archive in both places, the same bytes.
    std::string closing_archive;
    ASSERT_TRUE(poll_until(
        [&] {
            for (const std::string& name : archives_in(backups())) {
                if (!at_start.count(name) && archives_in(pen_drive()).count(name)) {
                    closing_archive = name;
                    return true;
                }
            }
            return false;
        },
        30s))
        << "no new archive in both places after the closing";
    EXPECT_EQ(read_text(backups() / closing_archive), read_text(pen_drive() / closing_archive));

    // The panel shows that run, where it went and what each place keeps.
    open_view(*web_, "Configurações & Backup", "settings");
    wait_for_text(*web_, kPanel, "Cópia em: " + (pen_drive() / closing_archive).string());
    const std::string last_run = panel_text("[data-last-run]");
    EXPECT_NE(last_run.find("Salvo em: " + (backups() / closing_archive).string()),
              std::string::npos)
        << last_run;
    EXPECT_NE(
        last_run.find("Guardadas: 2 cópias neste computador · 1 cópia na pasta escolhida"),
        std::string::npos)
        << last_run;
    EXPECT_EQ(last_run.find("Falha"), std::string::npos) << last_run;
    // Newest first: the closing's archive here and in the folder, then the first start's.
    const Json rows = web_->execute(
        "return [...document.querySelectorAll(arguments[0])].map((row) =>"
        "  [...row.querySelectorAll('span')].map((cell) => cell.textContent)[2]);",
        Json::array({std::string(kPanel) + " [data-archives] li"}));
    EXPECT_EQ(rows, Json::array({"Neste computador", "Pasta escolhida", "Neste computador"}));
    web_->execute("document.querySelector(arguments[0]).scrollIntoView(); return null;",
                  Json::array({std::string(kPanel)}));
    shot("-panel");
}

}  // namespace
}  // namespace e2e
