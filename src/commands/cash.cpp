/*
 * Runs the cash register from opening to closing, along with the debits that withdrawals create.
 * Each command opens its own connection and finds the current register by its 'open' status rather
 * than from any state in memory. While a register is open its balance is not stored but computed
 * from the opening amount and its movements; closing writes the result down. A withdrawal tied to
 * a user also adds a pending debit, which is settled separately.
 */
#include "commands/cash.h"

#include "db/db.h"
#include "db/row.h"
#include "db/transaction.h"

namespace commands {

namespace {

constexpr const char* kAlreadyOpen = "Já existe um caixa aberto.";
constexpr const char* kNoneOpen = "Nenhum caixa está aberto no momento.";
constexpr const char* kUnknownUser = "Desconhecido";

}  // namespace

namespace cash {

// Only a failure to prepare the query is reported as an error; a failed step or an unreadable id
// looks the same as no open register. When just the opening amount cannot be read, the register is
// still returned, without an amount, and each caller decides whether it can go on.
Result<std::optional<OpenRegister>> find_open_register(db::Connection& conn) {
    QV_TRY_ASSIGN(
        db::Statement stmt,
        conn.prepare("SELECT id, initial_amount FROM cash_registers WHERE status = 'open'"));
    const auto found = stmt.step();
    if (!found.ok() || !*found) return std::optional<OpenRegister>{};
    auto id = stmt.text(0);
    if (!id.ok()) return std::optional<OpenRegister>{};
    const auto initial = stmt.real(1);
    return std::optional<OpenRegister>(OpenRegister{
        std::move(id).value(), initial.ok() ? std::optional<double>(*initial) : std::nullopt});
}

// Rows come in no set order, which suits a plain sum; a caller that needs them by time has to sort
// them itself.
Result<std::vector<Movement>> register_movements(db::Connection& conn,
                                                 const std::string& register_id) {
    return db::query_all<Movement>(
        conn, "SELECT transaction_type, amount FROM cash_transactions WHERE register_id = ?",
        [](db::Statement& s) -> Result<Movement> {
            Movement movement;
            QV_TRY_ASSIGN(movement.type, s.text(0));
            QV_TRY_ASSIGN(movement.amount, s.real(1));
            return movement;
        },
        register_id);
}

// Amounts keep the sign they were recorded with, and the direction is applied here. A type other
// than these three counts as 0, so a new kind of movement has no effect on the balance until it is
// added here.
double balance_effect(const Movement& movement) {
    if (movement.type == "entry" || movement.type == "sale") return movement.amount;
    if (movement.type == "withdrawal") return -movement.amount;
    return 0.0;
}

// Opening with 100, then a sale of 50, an entry of 20 and a withdrawal of 30 gives 100 + 50 + 20 -
// 30 = 140.
double register_balance(double initial_amount, const std::vector<Movement>& movements) {
    double balance = initial_amount;
    for (const Movement& movement : movements) balance += balance_effect(movement);
    return balance;
}

// Loads the movements and leaves the arithmetic to the overload above, so that a balance from the
// database and one from movements already loaded follow the same rules.
Result<double> register_balance(db::Connection& conn, const std::string& register_id,
                                double initial_amount) {
    QV_TRY_ASSIGN(std::vector<Movement> movements, register_movements(conn, register_id));
    return register_balance(initial_amount, movements);
}

}  // namespace cash

// An empty result means that no register was found open; otherwise it holds the id that new
// movements are recorded under.
Result<std::optional<std::string>> get_cash_status(const app::AppState& state) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    QV_TRY_ASSIGN(std::optional<cash::OpenRegister> open, cash::find_open_register(conn));
    if (!open) return std::optional<std::string>{};
    return std::optional<std::string>(std::move(open->id));
}

Result<std::string> open_cash_register(const app::AppState& state, const std::string& opened_by,
                                       double initial_amount) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    // Counts instead of calling find_open_register, which reports a failed step as no open
    // register; here that answer would let a second one be opened.
    QV_TRY_ASSIGN(
        int64_t open_count,
        db::query_one<int64_t>(conn, "SELECT COUNT(*) FROM cash_registers WHERE status = 'open'",
                               [](db::Statement& s) { return s.int64(0); }));
    if (open_count > 0) return Error{kAlreadyOpen};
    std::string id = db::new_id();
    QV_TRY(
        conn.run("INSERT INTO cash_registers (id, opened_at, initial_amount, status, opened_by) "
                 "VALUES (?, ?, ?, 'open', ?)",
                 id, db::now_rfc3339(), initial_amount, opened_by));
    return id;
}

Result<double> close_cash_register(const app::AppState& state, const std::string& closed_by) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    QV_TRY_ASSIGN(std::optional<cash::OpenRegister> open, cash::find_open_register(conn));
    // The sum needs a starting amount, so a register whose opening amount could not be read is
    // refused with the same message as when none is open.
    if (!open || !open->initial_amount) return Error{kNoneOpen};
    // The balance is taken before the update and the same value is both stored and returned, so
    // the caller sees exactly what final_amount holds.
    QV_TRY_ASSIGN(double balance, cash::register_balance(conn, open->id, *open->initial_amount));
    QV_TRY(
        conn.run("UPDATE cash_registers SET closed_at = ?, final_amount = ?, status = 'closed', "
                 "closed_by = ? WHERE id = ?",
                 db::now_rfc3339(), balance, closed_by, open->id));
    return balance;
}

Result<Nothing> create_cash_transaction(const app::AppState& state, const std::string& register_id,
                                        const std::string& transaction_type, double amount,
                                        const std::string& description,
                                        const std::optional<std::string>& user_id) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    // The time is taken once and shared, so a withdrawal and its debit carry the same created_at.
    const std::string movement_id = db::new_id();
    const std::string recorded_at = db::now_rfc3339();
    // A withdrawal and the debit it creates are kept together: a movement without its debit
    // would lose the professional's debt while the drawer already counts the money as gone.
    QV_TRY_ASSIGN(db::Transaction transaction, db::Transaction::begin(conn));
    QV_TRY(conn.run(
        "INSERT INTO cash_transactions (id, register_id, transaction_type, amount, "
        "description, created_at, user_id) VALUES (?, ?, ?, ?, ?, ?, ?)",
        movement_id, register_id, transaction_type, amount, description, recorded_at, user_id));
    // A withdrawal without a user is only a movement: it lowers the balance, but there is nobody
    // to owe the amount.
    if (transaction_type == "withdrawal" && user_id) {
        // The name is stored in the debit itself, so a later change to the user's name does not
        // alter it. A failed lookup falls back to a fixed text rather than stopping the
        // withdrawal.
        const std::string user_name = db::user_name(conn, *user_id).value_or(kUnknownUser);
        QV_TRY(
            conn.run("INSERT INTO cash_debits (id, user_id, user_name, amount, description, "
                     "status, created_at) VALUES (?, ?, ?, ?, ?, 'pending', ?)",
                     db::new_id(), *user_id, user_name, amount, description, recorded_at));
    }
    // Both rows become permanent here; the early returns above leave before this point, with
    // nothing committed.
    QV_TRY(transaction.commit());
    return Nothing{};
}

// The two filters combine, so giving both returns only the debits that match user and status,
// newest first. The numbered parameters let each value be bound once though the query uses it
// twice.
Result<std::vector<CashDebit>> get_cash_debits(const app::AppState& state,
                                               const std::optional<std::string>& filter_user_id,
                                               const std::optional<std::string>& filter_status) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    // An absent filter binds null and so sets no condition; an empty text still compares.
    static const std::string sql = db::select_sql<CashDebit>(
        "FROM cash_debits WHERE (?1 IS NULL OR user_id = ?1) AND "
        "(?2 IS NULL OR status = ?2) ORDER BY created_at DESC");
    return db::query_all<CashDebit>(conn, sql, db::read_row<CashDebit>, filter_user_id,
                                    filter_status);
}

// The row is matched by id alone, whatever its status, so settling a debit again replaces the
// earlier time and name.
Result<Nothing> settle_cash_debit(const app::AppState& state, const std::string& debit_id,
                                  const std::string& settled_by) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    const std::string settled_at = db::now_rfc3339();
    // The settler is stored as a name when the lookup finds one and as the given text otherwise,
    // so settled_by cannot be relied on as a user id.
    const std::string settler = db::user_name(conn, settled_by).value_or(settled_by);
    QV_TRY(
        conn.run("UPDATE cash_debits SET status = 'settled', settled_at = ?, settled_by = ? "
                 "WHERE id = ?",
                 settled_at, settler, debit_id));
    return Nothing{};
}

}  // namespace commands
