/*
 * Records a finished visit and reads back a client's visits. create_visit opens its own
 * connection, builds the whole record and looks for an open register; only then does it begin the
 * transaction that writes the visit, a sale in that register and, when given, the appointment's
 * new status. Each step passes its error out through QV_TRY or QV_TRY_ASSIGN, so the commit is
 * reached only after all the writes succeeded. visits_of_client works on the caller's connection
 * and also fills the two joined names, which create_visit leaves empty.
 */
#include "commands/visits.h"

#include "commands/cash.h"
#include "db/db.h"
#include "db/row.h"
#include "db/transaction.h"

namespace commands {

namespace {

constexpr const char* kNoOpenRegister =
    "Não é possível registrar atendimento sem um caixa aberto. Abra o caixa primeiro.";
constexpr const char* kSalePrefix = "Atendimento ID: ";
constexpr const char* kAppointmentMissing = "Agendamento não encontrado.";
constexpr const char* kAppointmentCompleted = "Este agendamento já foi concluído.";

// Inside the visit's transaction: the appointment must be there and still pending, so that no
// second visit is ever recorded for it.
Status check_pending(db::Connection& conn, const std::string& appointment_id) {
    QV_TRY_ASSIGN(const std::vector<std::string> status,
                  db::query_all<std::string>(
                      conn, "SELECT status FROM appointments WHERE id = ?",
                      [](db::Statement& s) { return s.text(0); }, appointment_id));
    // An unknown id gives an empty list, not a database error. Without this check front() would
    // read an empty vector, and an UPDATE that matches no row is no error in SQL either.
    if (status.empty()) return Error{kAppointmentMissing};
    if (status.front() == "completed") return Error{kAppointmentCompleted};
    return ok_status();
}

}  // namespace

Result<std::string> services_list_text(const std::vector<std::string>& services) {
    try {
        // dump() in its default mode throws on invalid UTF-8, where dump_json would replace the
        // bytes. The exception becomes an Error here because callers expect errors as values.
        return Json(services).dump();
    } catch (const Json::exception& e) {
        return Error{e.what()};
    }
}

Result<std::vector<Visit>> visits_of_client(db::Connection& conn, const std::string& client_id) {
    // Built on the first call and reused, as only the bound client id changes. The inner joins are
    // what drop a visit whose client or user row is gone; the two names come from those joined
    // tables.
    static const std::string sql = db::select_sql<Visit>(
        "FROM visits v JOIN clients c ON c.id = v.client_id "
        "JOIN users u ON u.id = v.user_id WHERE v.client_id = ? ORDER BY v.visit_date DESC",
        {.table = "v", .from = {{"client_name", "c.name"}, {"barber_name", "u.name"}}});
    return db::query_all<Visit>(conn, sql, db::read_row<Visit>, client_id);
}

Result<Visit> create_visit(const app::AppState& state, const std::string& client_id,
                           const std::string& user_id, const std::vector<std::string>& services,
                           double total_amount, const std::string& payment_method,
                           const std::optional<std::string>& notes, double tip_amount,
                           double commission_amount, const std::string& services_detailed,
                           const std::optional<std::string>& appointment_id) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    // One reading of the clock dates both the visit and its sale.
    Visit visit{.id = db::new_id(),
                .client_id = client_id,
                .client_name = std::nullopt,
                .user_id = user_id,
                .barber_name = std::nullopt,
                .visit_date = db::now_rfc3339(),
                .services = {},
                .total_amount = total_amount,
                .payment_method = payment_method,
                .notes = notes,
                .tip_amount = tip_amount,
                .commission_amount = commission_amount,
                .services_detailed = services_detailed};
    // Done before the transaction begins, so text that cannot be written as JSON fails with
    // nothing stored.
    QV_TRY_ASSIGN(visit.services, services_list_text(services));

    // Two outcomes are kept apart: a failed lookup returns its own error, while a lookup that
    // finds no register gives an empty optional and the message below.
    QV_TRY_ASSIGN(std::optional<cash::OpenRegister> open, cash::find_open_register(conn));
    if (!open) return Error{kNoOpenRegister};

    // The visit, its sale and the appointment's completion are stored together or not at all.
    QV_TRY_ASSIGN(db::Transaction transaction, db::Transaction::begin(conn));
    // Must run after begin, so that the check and the UPDATE below belong to one transaction.
    // QV_TRY is a single statement and may follow an unbraced if; QV_TRY_ASSIGN expands to several
    // and may not.
    if (appointment_id) QV_TRY(check_pending(conn, *appointment_id));
    // The eleven values are bound by position, so columns and arguments must keep the same order.
    QV_TRY(
        conn.run("INSERT INTO visits (id, client_id, user_id, visit_date, services, "
                 "total_amount, payment_method, notes, tip_amount, commission_amount, "
                 "services_detailed) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 visit.id, client_id, user_id, visit.visit_date, visit.services, total_amount,
                 payment_method, notes, tip_amount, commission_amount, services_detailed));
    // The register receives total plus tip: 50.0 with a tip of 5.0 is a sale of 55.0, while the
    // visit row keeps the two apart. The commission is not part of it. The description carries
    // just the first eight characters of the visit's id.
    QV_TRY(
        conn.run("INSERT INTO cash_transactions (id, register_id, transaction_type, amount, "
                 "description, created_at, user_id) VALUES (?, ?, 'sale', ?, ?, ?, ?)",
                 db::new_id(), open->id, total_amount + tip_amount,
                 kSalePrefix + visit.id.substr(0, 8), visit.visit_date, user_id));
    if (appointment_id) {
        QV_TRY(conn.run("UPDATE appointments SET status = 'completed' WHERE id = ?",
                        *appointment_id));
    }
    QV_TRY(transaction.commit());
    return visit;
}

}  // namespace commands
