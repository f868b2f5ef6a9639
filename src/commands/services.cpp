/*
 * Keeps the service catalogue in the database. Each operation opens its own connection from the
 * state's path and drops it on return. Create and update pass through one shared check before
 * connecting, and answer with a Service built from their arguments, not from a row read back.
 */
#include "commands/services.h"

#include "commands/time_step.h"
#include "common/text.h"
#include "db/db.h"
#include "db/row.h"

namespace commands {

namespace {

// Create and update refuse the same inputs with the same texts, checked in this order before
// the database is touched.
Status check_service(const std::string& name, double price, double commission_rate,
                     int32_t duration) {
    if (text::is_blank(name)) return Error{"O nome do serviço não pode estar vazio."};
    if (price < 0) return Error{"O preço não pode ser negativo."};
    // Both ends are allowed, so a rate of 0 or 100 passes.
    if (commission_rate < 0 || commission_rate > 100) {
        return Error{"A comissão deve ser entre 0% e 100%."};
    }
    // This must come before the multiple test, which 0 and -15 would pass: 10 is refused here as
    // too short, while 20 gets past and is refused below, since 20 % 15 is 5.
    if (duration < kMinuteStep) return Error{"A duração mínima do serviço é de 15 minutos."};
    if (duration % kMinuteStep != 0) return Error{"A duração deve ser múltipla de 15 minutos."};
    return ok_status();
}

}  // namespace

Result<std::vector<Service>> get_services(const app::AppState& state) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    // Built once, on the first call. The column list comes from the same type that read_row fills.
    static const std::string sql = db::select_sql<Service>("FROM services ORDER BY name ASC");
    return db::query_all<Service>(conn, sql, db::read_row<Service>);
}

Result<Service> create_service(const app::AppState& state, const std::string& name, double price,
                               double commission_rate, int32_t duration) {
    QV_TRY(check_service(name, price, commission_rate, duration));
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    // The id is made here, before the insert, so the reply can carry it without a second query.
    Service service{db::new_id(), name, price, commission_rate, duration};
    QV_TRY(conn.run(
        "INSERT INTO services (id, name, price, commission_rate, duration) VALUES (?, ?, ?, ?, ?)",
        service.id, name, price, commission_rate, duration));
    return service;
}

Result<Service> update_service(const app::AppState& state, const std::string& id,
                               const std::string& name, double price, double commission_rate,
                               int32_t duration) {
    QV_TRY(check_service(name, price, commission_rate, duration));
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    // Values bind by position, so the id goes last, matching the WHERE placeholder.
    QV_TRY(conn.run(
        "UPDATE services SET name = ?, price = ?, commission_rate = ?, duration = ? WHERE id = ?",
        name, price, commission_rate, duration, id));
    return Service{id, name, price, commission_rate, duration};
}

Result<Nothing> delete_service(const app::AppState& state, const std::string& id) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    // Appointments naming the service go with it (ON DELETE CASCADE).
    QV_TRY(conn.run("DELETE FROM services WHERE id = ?", id));
    return Nothing{};
}

}  // namespace commands
