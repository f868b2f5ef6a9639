// The cash drawer: registers opened and closed with their balance, movements, and the personal
// debits that withdrawals for a professional create.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "common/json.h"
#include "common/record.h"
#include "common/result.h"
#include "db/sqlite.h"

namespace commands {

struct CashDebit {
    std::string id;
    std::string user_id;
    std::string user_name;
    double amount = 0.0;
    std::string description;
    std::string status;
    std::optional<std::string> settled_at;
    std::optional<std::string> settled_by;
    std::string created_at;
};
QV_RECORD(CashDebit, id, user_id, user_name, amount, description, status, settled_at, settled_by,
          created_at)

Result<std::optional<std::string>> get_cash_status(const app::AppState& state);
Result<std::string> open_cash_register(const app::AppState& state, const std::string& opened_by,
                                       double initial_amount);
Result<double> close_cash_register(const app::AppState& state, const std::string& closed_by);
Result<Nothing> create_cash_transaction(const app::AppState& state, const std::string& register_id,
                                        const std::string& transaction_type, double amount,
                                        const std::string& description,
                                        const std::optional<std::string>& user_id);
Result<std::vector<CashDebit>> get_cash_debits(const app::AppState& state,
                                               const std::optional<std::string>& filter_user_id,
                                               const std::optional<std::string>& filter_status);
Result<Nothing> settle_cash_debit(const app::AppState& state, const std::string& debit_id,
                                  const std::string& settled_by);

// The open register and its balance, shared with the visits and the dashboard figures.
namespace cash {

struct OpenRegister {
    std::string id;
    // Null when the stored float cannot be read as a number.
    std::optional<double> initial_amount;
};

// The first row whose status is `open`. The outer error is a query that cannot be prepared;
// no row, or a failure while running it or reading the id, gives no register.
Result<std::optional<OpenRegister>> find_open_register(db::Connection& conn);

struct Movement {
    std::string type;
    double amount = 0.0;
};

// Every movement of a register (type and amount), in the order the database returns them.
Result<std::vector<Movement>> register_movements(db::Connection& conn,
                                                 const std::string& register_id);

// What one movement adds to the drawer: entries and sales add, withdrawals take away, any
// other type counts for nothing.
double balance_effect(const Movement& movement);

// The float plus the effect of each movement, added in the given order.
double register_balance(double initial_amount, const std::vector<Movement>& movements);

// The balance of a register read from the database.
Result<double> register_balance(db::Connection& conn, const std::string& register_id,
                                double initial_amount);

}  // namespace cash

}  // namespace commands
