// The cash flow view in the real window: opening the register, a professional's withdrawal and
// its settlement by the administrator, and the printed cash report read back from the PDF that
// the test build prints instead of opening the print dialog.
#include <filesystem>

#include "fixture.h"
#include "page_steps.h"
#include "printout.h"

namespace e2e {
namespace {

constexpr const char* kOwner = "Lumo Varest";
constexpr const char* kOwnerPin = "2468";
constexpr const char* kBarber = "Rui Lima";
constexpr const char* kBarberPin = "1357";

class CashFlowTest : public AppTest {
  protected:
    // The owner and one professional, created through the bridge and listed on the login grid.
    void create_team() {
        create_profile(*web_, kOwner, kOwnerPin, "admin");
        create_profile(*web_, kBarber, kBarberPin, "barber");
        reload_login_grid(*web_, 2);
    }

    void log_out() {
        click_button(*web_, "Sair da Sessão");
        web_->wait_until("return document.querySelectorAll('.grid > button').length === 3;");
    }

    // The debits table's rows as text cells.
    Json debit_rows() {
        return web_->execute(
            "const panel = document.querySelector('section[aria-label=\"Débitos de Sangria\"]');"
            "return [...panel.querySelectorAll('tbody tr')]"
            ".map((r) => [...r.cells].map((c) => c.textContent.trim()));");
    }

    // Toasts stand over the header's buttons at the top right; a user waits for them to go.
    void wait_for_toasts_to_leave() {
        web_->wait_until(
            "const stack = document.querySelector('.pointer-events-none.fixed.right-4');"
            "return !stack || stack.children.length === 0;",
            10s);
    }
};

TEST_F(CashFlowTest, OpenWithdrawSettleAndPrintTheReport) {
    create_team();

    // The administrator opens the register through the form, with the offered float.
    log_in(*web_, kOwner, kOwnerPin);
    click_button(*web_, "Fluxo de Caixa");
    wait_for_text(*web_, "h1", "Fluxo de Caixa & Ganhos");
    EXPECT_FALSE(has_button(*web_, "Fechar Caixa"));
    click_button(*web_, "Abrir Caixa");
    wait_for_text(*web_, "[role=dialog]", "Abertura de Caixa Diário");
    EXPECT_EQ(web_->execute("return document.querySelector('#cash-open-float').value;"), "100.00");
    click_button(*web_, "Confirmar e Iniciar Caixa");
    wait_for_text(*web_, "body", "Caixa aberto com sucesso!");
    wait_for_text(*web_, "[data-testid=cash-balance]", "R$ 100.00");
    EXPECT_TRUE(has_button(*web_, "Fechar Caixa"));
    EXPECT_EQ(dialog_count(*web_), 0u);
    save_screenshot("-opened");

    // The professional, logging in on the kept cash view, records a withdrawal through the form.
    log_out();
    log_in(*web_, kBarber, kBarberPin);
    wait_for_text(*web_, "h2", "Resumo de Ganhos (Meus Ganhos)");
    web_->click(web_->find_xpath("//button[normalize-space(.)='Sangria']"));
    wait_for_text(*web_, "[role=dialog] h2", "🔴 Registrar Sangria");
    web_->send_keys(web_->find("#cash-movement-amount"), "30");
    web_->send_keys(web_->find("#cash-movement-description"), "Almoço");
    save_screenshot("-withdrawal-form");
    click_button(*web_, "Confirmar Sangria");
    wait_for_text(*web_, "body", "Retirada registrada com sucesso!");
    wait_for_dialogs_closed(*web_);
    wait_for_text(*web_, "[data-testid=cash-balance]", "R$ 70.00");
    web_->wait_until(
        "return document.querySelectorAll('section[aria-label=\"Débitos de Sangria\"] tbody "
        "tr').length > 0;");
    const Json mine = debit_rows();
    ASSERT_EQ(mine.size(), 1u) << mine.dump();
    EXPECT_EQ(mine[0][0], kBarber);
    EXPECT_EQ(mine[0][1], "R$ 30.00");
    EXPECT_EQ(mine[0][2], "Almoço");
    EXPECT_EQ(mine[0][4], "Pendente");
    EXPECT_EQ(mine[0].size(), 5u) << "a professional has no Ação column";
    EXPECT_FALSE(has_button(*web_, "Fechar Caixa"));
    EXPECT_FALSE(has_button(*web_, "Dar Baixa"));
    save_screenshot("-professional");

    // The administrator settles it.
    log_out();
    log_in(*web_, kOwner, kOwnerPin);
    wait_for_text(*web_, "h2", "Resumo de Ganhos (Global Barbearia)");
    web_->wait_until(
        "return [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Dar "
        "Baixa');");
    EXPECT_EQ(debit_rows()[0][0], kBarber);
    click_button(*web_, "Dar Baixa");
    wait_for_text(*web_, "body", "Débito baixado com sucesso!");
    wait_for_text(*web_, "section[aria-label=\"Débitos de Sangria\"] p",
                  "Nenhum débito pendente encontrado. 🎉");
    web_->click(web_->find_xpath(
        "//section[@aria-label='Débitos de Sangria']//button[normalize-space(.)='Quitados']"));
    wait_for_text(*web_, "section[aria-label=\"Débitos de Sangria\"] tbody", "Quitado");
    const Json settled = debit_rows();
    ASSERT_EQ(settled.size(), 1u) << settled.dump();
    EXPECT_EQ(settled[0][4], "Quitado");
    EXPECT_TRUE(settled[0][5].get<std::string>().starts_with("Por Lumo Varest em "))
        << settled.dump();
    save_screenshot("-settled");

    // The report of every professional for today, printed.
    wait_for_toasts_to_leave();
    click_button(*web_, "Imprimir Relatório (PDF)");
    wait_for_text(*web_, "[role=dialog] h2", "Configurar Relatório (PDF)");
    web_->click(web_->find_xpath("//*[@role='dialog']//button[normalize-space(.)='Todos']"));
    web_->wait_until("return !document.querySelector('#report-professional');");
    save_screenshot("-report-form");
    const auto pdf = home_.printout_pdf();
    ASSERT_FALSE(std::filesystem::exists(pdf));
    click_button(*web_, "Gerar e Imprimir Relatório");
    ASSERT_TRUE(wait_for_printout(pdf, 20s)) << "nothing was printed; the program said:\n"
                                             << read_text(home_.root() / "driver.err");

    const std::string text = pdf_text(pdf);
    for (const char* expected :
         {"QUIROVANA — GESTÃO PREMIUM",
          "Relatório Consolidado de Fluxo de Caixa & Fechamento de Comissões",
          "Profissional: Todos os Profissionais", "Emitido em:", "por Lumo Varest",
          "1. RESUMO FINANCEIRO DO PERÍODO", "Retiradas / Sangrias:", "R$ 30.00",
          "Receita Líquida Barbearia:", "2. FECHAMENTO INDIVIDUAL DE PROFISSIONAIS",
          "Total a Receber", "Assinatura do Profissional", "Conferido e De Acordo",
          "Administrador / Responsável"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    // One row per user, the professional owing the withdrawal.
    EXPECT_NE(text.find("Lumo Varest"), std::string::npos) << text;
    const auto barber_row = text.find(std::string(kBarber) + " ");
    ASSERT_NE(barber_row, std::string::npos) << text;
    const std::string row = text.substr(barber_row, text.find('\n', barber_row) - barber_row);
    EXPECT_NE(row.find("R$ -30.00"), std::string::npos) << row;
    // The printout holds the report alone: nothing of the page's own screen.
    for (const char* screen_text :
         {"Painel Geral", "Sair da Sessão", "Fluxo de Caixa & Ganhos", "Débitos de Sangria",
          "Saldo Físico em Caixa", "Configurar Relatório"}) {
        EXPECT_EQ(text.find(screen_text), std::string::npos) << screen_text << "\n" << text;
    }
    EXPECT_EQ(pdf_page_count(pdf), 1);
    render_first_page(
        pdf, artifacts_dir() / "CashFlowTest.OpenWithdrawSettleAndPrintTheReport-printout.png");

    // Back on the view, the form closed and the printout waiting hidden for the next print.
    EXPECT_EQ(dialog_count(*web_), 0u);
    EXPECT_EQ(
        web_->execute(
            "const p = document.getElementById('print-portal-root');"
            "return !!p && p.parentElement === document.body && getComputedStyle(p).display;"),
        "none");
    wait_for_text(*web_, "h1", "Fluxo de Caixa & Ganhos");
}

}  // namespace
}  // namespace e2e
