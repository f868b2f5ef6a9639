// Every form opened from the far end of a long list, in a window the size of a common shop laptop
// (1366 x 768) and with a real shop's amount of data: the form lies wholly inside the window over
// a backdrop that covers it, takes typing, saves, and the change shows on screen.
#include <cstdio>

#include "fixture.h"
#include "images.h"
#include "page_steps.h"

namespace e2e {
namespace {

constexpr int kWidth = 1366;
constexpr int kHeight = 768;
constexpr int kCatalogue = 40;  // the five seeded services and 35 more
constexpr int kProfiles = 12;   // the owner and 11 professionals
constexpr int kClients = 300;
constexpr int kVisits = 40;
constexpr const char* kOwner = "Lumo Varest";
constexpr const char* kOwnerPin = "2468";
// Last by name, so the end of the clients list leads to the client with the long history.
constexpr const char* kRegular = "Zeca Prado";

std::string numbered(const char* prefix, int n) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %02d", prefix, n);
    return text;
}

// Where the open dialog and its backdrop lie, read in the page.
struct DialogBox {
    double left, top, right, bottom;
    double window_width, window_height;
    bool backdrop_covers_window;  // the fixed layer under the dialog spans the whole window
    bool shown_at_centre;         // the window shows the dialog itself at the dialog's centre
    std::string layer;            // the fixed layer's box, for the failure message
};

class FormsOnScreenTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        web_->set_window_size(kWidth, kHeight);
        const Json size = web_->wait_until(
            "return innerWidth === arguments[0] && innerHeight === arguments[1]"
            " ? [innerWidth, innerHeight] : null;",
            10s, Json::array({kWidth, kHeight}));
        ASSERT_EQ(size, Json::array({kWidth, kHeight}));
        seed_shop();
        // The page read its lists at the start: it reads them again, then the owner logs in.
        reload_login_grid(*web_, kProfiles);
        log_in(*web_, kOwner, kOwnerPin);
    }

    void seed_shop() {
        const Json owner =
            must(*web_, "create_user", {{"name", kOwner}, {"pin", kOwnerPin}, {"role", "admin"}});
        owner_id_ = owner["id"];
        Json calls = Json::array();
        for (int i = 6; i <= kCatalogue; ++i) {
            calls.push_back({"create_service",
                             {{"name", numbered("Serviço", i)},
                              {"price", 20 + i},
                              {"commissionRate", 40},
                              {"duration", 30}}});
        }
        for (int i = 2; i <= kProfiles; ++i) {
            calls.push_back(
                {"create_user",
                 {{"name", numbered("Barbeiro", i)}, {"pin", "1357"}, {"role", "barber"}}});
        }
        for (int i = 1; i < kClients; ++i) {
            calls.push_back({"create_client",
                             {{"name", "Cliente " + std::to_string(1000 + i)},
                              {"phone", "(11) 9" + std::to_string(1000 + i) + "-0000"}}});
        }
        calls.push_back({"create_client", {{"name", kRegular}, {"phone", "(11) 98888-1234"}}});
        calls.push_back({"open_cash_register", {{"openedBy", owner_id_}, {"initialAmount", 100}}});
        const Json replies = invoke_in_order(*web_, calls);
        regular_id_ = replies[replies.size() - 2]["id"];

        Json visits = Json::array();
        for (int i = 1; i <= kVisits; ++i) {
            visits.push_back({"create_visit",
                              {{"clientId", regular_id_},
                               {"userId", owner_id_},
                               {"services", {"Corte Premium"}},
                               {"totalAmount", 50 + i},
                               {"paymentMethod", "pix"},
                               {"notes", "Visita " + std::to_string(i)},
                               {"tipAmount", 0},
                               {"commissionAmount", 25},
                               {"servicesDetailed", "[]"}}});
        }
        invoke_in_order(*web_, visits);
    }

    // Scrolls an element to its end, as far down (and right) as it goes (nowhere when it all fits).
    void scroll_to_end(const std::string& css) {
        web_->execute(
            "const e = document.querySelector(arguments[0]);"
            "e.scrollTop = e.scrollHeight; e.scrollLeft = e.scrollWidth; return null;",
            Json::array({css}));
        web_->wait_until(
            "const e = document.querySelector(arguments[0]);"
            "return e.scrollTop + e.clientHeight >= e.scrollHeight - 1;",
            5s, Json::array({css}));
    }

    DialogBox dialog_box() {
        const Json box = web_->wait_until(R"JS(
            const dialog = document.querySelector('[role=dialog]');
            if (!dialog) return null;
            let layer = dialog;
            while (layer && getComputedStyle(layer).position !== 'fixed') layer = layer.parentElement;
            // Measured where the opening animation ends (the backdrop fades in from 8 px lower).
            const moving = (layer || dialog).getAnimations({ subtree: true });
            if (moving.some((a) => a.playState === 'running' || a.pending)) return null;
            const r = dialog.getBoundingClientRect();
            const b = layer ? layer.getBoundingClientRect() : { left: NaN, top: NaN, width: 0, height: 0 };
            // Taken when two reads in a row agree: a loaded picture or a late style still moves it.
            const seen = JSON.stringify([r, b]);
            if (window.__lastDialogBox !== seen) { window.__lastDialogBox = seen; return null; }
            delete window.__lastDialogBox;
            const atCentre = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
            // The fade's end may leave a transform's rounding (a top of -1.8e-15 px): within a
            // hair of the window's edges is covering it.
            const near = (a, b) => Math.abs(a - b) < 0.01;
            return [r.left, r.top, r.right, r.bottom, innerWidth, innerHeight,
                    near(b.left, 0) && near(b.top, 0) && near(b.width, innerWidth) &&
                        near(b.height, innerHeight),
                    dialog.contains(atCentre), JSON.stringify(b)];
        )JS");
        return {box[0], box[1], box[2], box[3], box[4], box[5], box[6], box[7], box[8]};
    }

    // The open form lies wholly inside the window and is what the window shows there.
    void expect_dialog_on_screen(const std::string& heading) {
        wait_for_text(*web_, "[role=dialog]", heading);
        // The layer fades in from 8 px lower: measure it once its animation has ended.
        web_->wait_until(
            "return document.getAnimations().every((a) => a.playState !== 'running' || "
            "a.effect.getComputedTiming().iterations === Infinity);");
        const DialogBox box = dialog_box();
        SCOPED_TRACE(heading + ": box " + std::to_string(box.left) + ", " +
                     std::to_string(box.top) + " to " + std::to_string(box.right) + ", " +
                     std::to_string(box.bottom) + "; layer " + box.layer);
        EXPECT_EQ(box.window_width, kWidth);
        EXPECT_EQ(box.window_height, kHeight);
        EXPECT_GE(box.left, 0);
        EXPECT_GE(box.top, 0);
        EXPECT_LE(box.right, box.window_width);
        EXPECT_LE(box.bottom, box.window_height);
        EXPECT_TRUE(box.backdrop_covers_window);
        EXPECT_TRUE(box.shown_at_centre);
    }

    // Sends the open form with its button; it closes once the command confirmed with its toast.
    void save(const std::string& submit_label, const std::string& toast) {
        click_button(*web_, submit_label);
        wait_for_toast(*web_, toast);
        wait_for_dialogs_closed(*web_);
    }

    // Waits until the list shows all its `count` items; the last one's `data-` attribute.
    std::string last_of(const std::string& css, int count, const std::string& attribute) {
        return web_->wait_until(
            "const items = document.querySelectorAll(arguments[0]);"
            "return items.length === arguments[1] && items[items.length - "
            "1].dataset[arguments[2]];",
            10s, Json::array({css, count, attribute}));
    }

    std::string owner_id_;
    std::string regular_id_;
};

TEST_F(FormsOnScreenTest, ServiceFormFromTheLastCard) {
    open_view(*web_, "Gerenciar Serviços", "services");
    const std::string last = last_of("li[data-service-id]", kCatalogue, "serviceId");
    scroll_to_end("[data-view=services]");
    const std::string card = "li[data-service-id='" + last + "']";
    web_->click(
        web_->find_xpath("(//li[@data-service-id])[last()]//button[contains(., 'Editar')]"));
    expect_dialog_on_screen("Editar Serviço");
    retype(*web_, "#service-name", "Pigmentação Completa");
    shot("-form");
    save("Salvar Serviço", "Serviço atualizado com sucesso!");
    wait_for_text(*web_, card, "Pigmentação Completa");
    shot("-saved");
}

TEST_F(FormsOnScreenTest, TeamFormFromTheLastCardAndProfileSettings) {
    open_view(*web_, "Gerenciar Equipe", "team");
    const std::string last = last_of("article[data-profile]", kProfiles, "profile");
    scroll_to_end("[data-view=team]");
    web_->click(
        web_->find_xpath("(//article[@data-profile])[last()]//button[contains(., 'Editar')]"));
    // A professional's form lists a commission field for each of the 40 services.
    expect_dialog_on_screen("Editar Perfil");
    retype(*web_, "#team-name", "Brisel Quental");
    shot("-form");
    save("Salvar Perfil", "Perfil atualizado com sucesso!");
    wait_for_text(*web_, "article[data-profile='" + last + "']", "Brisel Quental");

    // The logged-in profile's own settings, from the sidebar, over the scrolled team view.
    web_->click(web_->find("aside button[title='Configurações do Perfil']"));
    expect_dialog_on_screen("Configurações do Perfil");
    retype(*web_, "#profile-name", "Lumo Varest Filho");
    shot("-profile-settings");
    save("Salvar Alterações", "Dados do perfil atualizados com sucesso!");
    wait_for_text(*web_, "aside", "Lumo Varest Filho");
}

TEST_F(FormsOnScreenTest, PhotoFormFromTheLastVisitThenTheFullSizePhoto) {
    open_view(*web_, "Clientes & Galeria", "clients");
    web_->wait_for("[data-testid=client-card]");
    scroll_to_end("[data-view=clients]");
    web_->click(web_->wait_for_xpath("//button[@data-testid='client-card'][contains(., '" +
                                     std::string(kRegular) + "')]"));
    web_->click(web_->wait_for_xpath(button("Histórico de Visitas (40)")));
    web_->wait_until(
        "return document.querySelectorAll('[data-testid=visit-panel]').length === arguments[0];",
        10s, Json::array({kVisits}));
    scroll_to_end("[data-view=client-profile]");
    web_->click(web_->find_xpath(
        "(//*[@data-testid='visit-panel'])[last()]//button[contains(., 'Anexar Foto')]"));
    expect_dialog_on_screen("Upload Estilo WhatsApp");
    web_->send_keys(web_->find("[data-testid=photo-file]"), make_jpeg(home_.root()).string());
    wait_for_text(*web_, "[data-testid=photo-drop-zone]", "Arquivo selecionado de: corte.jpg");
    web_->send_keys(web_->find("#photo-style"), "Mid Fade");
    shot("-upload-form");
    save("Salvar na Galeria",
         "Foto processada, compactada para WebP (800x800px) e salva com sucesso!");

    web_->click(web_->wait_for_xpath(button("Galeria de Cortes (1)"), 15s));
    web_->click(web_->wait_for("[data-testid=gallery-tile]"));
    expect_dialog_on_screen("Mid Fade");
    shot("-photo");
    close_dialog(*web_);
}

TEST_F(FormsOnScreenTest, NewClientFormAfterTheEndOfTheList) {
    open_view(*web_, "Clientes & Galeria", "clients");
    web_->wait_for("[data-testid=client-card]");
    scroll_to_end("[data-view=clients]");
    wait_for_text(*web_, "[data-view=clients]", kRegular);
    // The header's button, brought back into view by the click as by the user's scrolling.
    click_button(*web_, "Novo Cliente");
    expect_dialog_on_screen("Cadastrar Novo Cliente");
    web_->send_keys(web_->find("#new-client-name"), "Davi Reis");
    web_->send_keys(web_->find("#new-client-phone"), "(11) 97777-1234");
    shot("-form");
    save("Cadastrar Cliente", "Cliente cadastrado com sucesso!");
    wait_for_text(*web_, "[data-view=client-profile]", "Davi Reis");
}

TEST_F(FormsOnScreenTest, BookingAndFinishingAtTheEndOfTheDay) {
    open_view(*web_, "Agenda", "agenda");
    const std::string professional = last_of("[data-professional]", kProfiles, "professional");
    scroll_to_end("[data-testid=agenda-grid]");

    click_button(*web_, "Novo Agendamento");
    expect_dialog_on_screen("Novo Agendamento");
    choose(*web_, "#booking-client", regular_id_);
    choose(*web_, "#booking-professional", professional);
    const std::string service = web_->execute(
        "return [...document.querySelectorAll('#booking-service option')].pop().value;");
    choose(*web_, "#booking-service", service);
    const std::string slot =
        web_->execute("return [...document.querySelectorAll('#booking-slot option')].pop().value;");
    choose(*web_, "#booking-slot", slot);
    web_->send_keys(web_->find("#booking-notes"), "Último horário do dia");
    shot("-booking");
    save("Confirmar Agendamento", "Agendamento criado com sucesso!");

    // The new block sits in the last column's last row, at the grid's far end.
    scroll_to_end("[data-testid=agenda-grid]");
    const std::string block = web_->wait_for("[data-column='" + professional +
                                             "'] [data-appointment][data-status=pending]");
    click_centred(*web_, block);
    expect_dialog_on_screen(std::string("Finalizar Agendamento — ") + kRegular);
    web_->send_keys(web_->find("#finish-tip"), "5");
    shot("-finish");
    save("Concluir Atendimento", "Atendimento concluído e registrado com sucesso!");
    web_->wait_for("[data-column='" + professional +
                   "'] [data-appointment][data-status=completed]");
    shot("-finished");
}

}  // namespace
}  // namespace e2e
