/*
 * Stores staff profiles and decides who may log in or be added at the login screen. PINs are kept
 * only as hashes, and both the login and the administrator's consent go through one matcher, which
 * reads and updates the attempt counts held in the application state. Older hashes are recognised
 * by their shape and replaced after a successful login. Each command opens its own connection, and
 * refusals travel back as Error values holding the text to show.
 */
#include "commands/users.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/text.h"
#include "db/db.h"
#include "db/row.h"

namespace commands {

namespace {

constexpr const char* kEmptyName = "O nome não pode estar vazio.";
constexpr const char* kBadPin = "O PIN deve ter entre 4 e 6 dígitos.";
constexpr const char* kBadRole = "Nível de permissão inválido.";
constexpr const char* kWrongPin = "PIN incorreto. Acesso negado.";
constexpr const char* kLastAdmin =
    "Operação negada: O sistema precisa de pelo menos 1 administrador.";

// Counts bytes, with both ends included: lengths 4 and 6 pass, 3 and 7 do not.
bool pin_length_ok(const std::string& pin) {
    return pin.size() >= 4 && pin.size() <= 6;
}
bool role_ok(const std::string& role) {
    return role == "barber" || role == "admin";
}

// PIN storage: a salted Argon2id string; the unsalted SHA-256 hex of older databases still
// verifies.
namespace pin_hash {

// Interactive limits keep one login well under the 150 ms a person notices.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
// Half of libsodium's interactive memory. Both limits are also what needs_upgrade compares
// against, so changing either one makes existing hashes be rewritten as their owners log in.
constexpr size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE / 2;

// The initialiser of a function-local static runs once, even with concurrent callers, so every
// hashing function can call this first at little cost. No PIN can be handled without the library,
// hence the abort.
void ensure_sodium() {
    static const bool ready = [] {
        if (sodium_init() < 0) {
            std::fputs("libsodium could not be initialised\n", stderr);
            std::abort();
        }
        return true;
    }();
    (void)ready;
}

// A SHA-256 digest is 32 bytes, hence 64 lowercase hex digits. An Argon2id string starts with "$",
// so it can never be taken for one.
bool is_legacy(const std::string& stored) {
    if (stored.size() != 64) return false;
    for (const char c : stored) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string legacy_sha256_hex(const std::string& pin) {
    ensure_sodium();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(pin.data()), pin.size());
    // Two digits for each byte plus the terminating zero: 32 * 2 + 1 = 65.
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

// libsodium draws a fresh salt and writes it into the string with the limits, so hashing the same
// PIN twice gives different texts. Check a PIN with verify, not by comparing two hashes.
std::string hash(const std::string& pin) {
    ensure_sodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pin.data(), pin.size(), kOpsLimit, kMemLimit) != 0) {
        std::fputs("out of memory while hashing a PIN\n", stderr);
        std::abort();
    }
    return out;
}

bool verify(const std::string& stored, const std::string& pin) {
    ensure_sodium();
    if (is_legacy(stored)) {
        const std::string computed = legacy_sha256_hex(pin);
        // is_legacy has fixed the stored length at 64, the same as the computed text, so the
        // comparison stays inside both buffers. sodium_memcmp takes the same time wherever the
        // texts differ.
        return sodium_memcmp(computed.data(), stored.data(), stored.size()) == 0;
    }
    return crypto_pwhash_str_verify(stored.c_str(), pin.data(), pin.size()) == 0;
}

// True when `stored` is in an older form that should be replaced after a successful login.
bool needs_upgrade(const std::string& stored) {
    ensure_sodium();
    if (is_legacy(stored)) return true;
    // Any nonzero answer counts, including the -1 given for a string libsodium cannot parse.
    return crypto_pwhash_str_needs_rehash(stored.c_str(), kOpsLimit, kMemLimit) != 0;
}

}  // namespace pin_hash

}  // namespace

namespace {

// A profile's id with its stored PIN hash.
struct StoredPin {
    std::string id;
    std::string hash;
};

// Expects the id in column 0 and the hash in column 1, the order of the SELECT in
// create_user_at_login.
Result<StoredPin> read_stored_pin(db::Statement& s) {
    StoredPin stored;
    QV_TRY_ASSIGN(stored.id, s.text(0));
    QV_TRY_ASSIGN(stored.hash, s.text(1));
    return stored;
}

// Tries `pin` as the PIN of one of `candidates`, counted as a login is: a profile that must wait is
// not tried; a match starts its profile's count afresh and gives its id; no match counts a failure
// for every profile tried. Once none of the candidates may try, the refusal says how long to wait.
Result<std::string> match_pin(const app::AppState& state, const std::vector<StoredPin>& candidates,
                              const std::optional<std::string>& pin) {
    const app::PinAttempts& attempts = state.pin_attempts;
    // Points into `candidates`, which outlives it. The list is fixed before any PIN is tried, so
    // failures are recorded for exactly the profiles that could try.
    std::vector<const StoredPin*> may_try;
    for (const StoredPin& candidate : candidates) {
        if (attempts.wait_left(candidate.id) == std::chrono::seconds{0})
            may_try.push_back(&candidate);
    }
    // A missing PIN or one of the wrong length skips the costly hashing but still falls through to
    // be counted as a failure.
    if (pin && pin_length_ok(*pin)) {
        for (const StoredPin* candidate : may_try) {
            if (!pin_hash::verify(candidate->hash, *pin)) continue;
            attempts.record_success(candidate->id);
            return candidate->id;
        }
    }
    for (const StoredPin* candidate : may_try) attempts.record_failure(candidate->id);

    std::optional<std::chrono::seconds> shortest_wait;
    // The waits are read again because the failure just recorded may have started one. A single
    // candidate free to try is enough for the plain refusal; otherwise the shortest wait is named,
    // so 30 and 60 seconds left give 30.
    for (const StoredPin& candidate : candidates) {
        const std::chrono::seconds wait = attempts.wait_left(candidate.id);
        if (wait == std::chrono::seconds{0}) return Error{kWrongPin};
        shortest_wait = std::min(wait, shortest_wait.value_or(wait));
    }
    // With no candidates the loop sets nothing, and the plain refusal is given.
    return Error{shortest_wait ? pin_wait_text(*shortest_wait) : kWrongPin};
}

Result<User> insert_user(db::Connection& conn, const std::string& name, const std::string& pin,
                         const std::string& role, const std::optional<std::string>& avatar_url) {
    // Filled by position: the empty value is service_commissions, which the INSERT leaves out, and
    // the 1 is show_in_agenda, which it writes as a literal.
    User user{db::new_id(), name, role, avatar_url, std::nullopt, 1};
    QV_TRY(
        conn.run("INSERT INTO users (id, name, pin_hash, role, avatar_url, show_in_agenda) "
                 "VALUES (?, ?, ?, ?, ?, 1)",
                 user.id, name, pin_hash::hash(pin), role, avatar_url));
    return user;
}

}  // namespace

std::string pin_wait_text(std::chrono::seconds wait) {
    const auto amount = [](long long count, const char* one, const char* many) {
        return std::to_string(count) + " " + (count == 1 ? one : many);
    };
    // A wait of zero or less is shown as 1 second, so the text never says 0.
    const long long total = std::max<long long>(wait.count(), 1);
    // For example, 90 gives 1 and 30, read as "1 minuto e 30 segundos"; 120 gives 2 and 0, and the
    // seconds are dropped: "2 minutos".
    const long long minutes = total / 60, seconds = total % 60;
    std::string left = minutes == 0 ? amount(seconds, "segundo", "segundos")
                                    : amount(minutes, "minuto", "minutos");
    if (minutes > 0 && seconds > 0) left += " e " + amount(seconds, "segundo", "segundos");
    return "Muitas tentativas. Tente novamente em " + left + ".";
}

Result<std::vector<User>> get_users(const app::AppState& state) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    static const std::string sql = db::select_sql<User>("FROM users");
    return db::query_all<User>(conn, sql, db::read_row<User>);
}

Result<User> create_user(const app::AppState& state, const std::string& name,
                         const std::string& pin, const std::string& role,
                         const std::optional<std::string>& avatar_url) {
    if (text::is_blank(name)) return Error{kEmptyName};
    if (!pin_length_ok(pin)) return Error{kBadPin};
    if (!role_ok(role)) return Error{kBadRole};
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    return insert_user(conn, name, pin, role, avatar_url);
}

Result<User> create_user_at_login(const app::AppState& state, const std::string& name,
                                  const std::string& pin,
                                  const std::optional<std::string>& admin_pin) {
    if (text::is_blank(name)) return Error{kEmptyName};
    if (!pin_length_ok(pin)) return Error{kBadPin};
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    QV_TRY_ASSIGN(
        std::vector<StoredPin> admins,
        db::query_all<StoredPin>(conn, "SELECT id, pin_hash FROM users WHERE role = 'admin'",
                                 read_stored_pin));
    // Whoever stands at the counter may make the owner of an empty shop; anyone after that needs
    // an administrator's consent.
    if (admins.empty()) return insert_user(conn, name, pin, "admin", std::nullopt);
    // Only success matters here; the id of the administrator who matched is not used. A refusal
    // returns before anything is inserted.
    QV_TRY(match_pin(state, admins, admin_pin));
    return insert_user(conn, name, pin, "barber", std::nullopt);
}

Result<User> update_user(const app::AppState& state, const std::string& id, const std::string& name,
                         const std::optional<std::string>& pin, const std::string& role,
                         const std::optional<std::string>& avatar_url,
                         const std::optional<int32_t>& show_in_agenda) {
    if (text::is_blank(name)) return Error{kEmptyName};
    if (!role_ok(role)) return Error{kBadRole};
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    // Leaving the flag out writes 1; it does not keep the stored value.
    const int32_t shown = show_in_agenda.value_or(1);
    // Without a new PIN the statement omits pin_hash, so the stored hash stays as it is.
    if (pin) {
        if (!pin_length_ok(*pin)) return Error{kBadPin};
        QV_TRY(
            conn.run("UPDATE users SET name = ?, pin_hash = ?, role = ?, avatar_url = ?, "
                     "show_in_agenda = ? WHERE id = ?",
                     name, pin_hash::hash(*pin), role, avatar_url, shown, id));
    } else {
        QV_TRY(
            conn.run("UPDATE users SET name = ?, role = ?, avatar_url = ?, show_in_agenda = ? "
                     "WHERE id = ?",
                     name, role, avatar_url, shown, id));
    }
    // The overrides are read back only for the reply; a failed read is not the update's failure.
    auto overrides = db::query_one<std::optional<std::string>>(
        conn, "SELECT service_commissions FROM users WHERE id = ?",
        [](db::Statement& s) { return s.optional_text(0); }, id);
    return User{id, name, role, avatar_url, overrides.ok() ? *overrides : std::nullopt, shown};
}

Result<Nothing> delete_user(const app::AppState& state, const std::string& id) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    // The role is read first because only removing an administrator can lower the count checked
    // below.
    QV_TRY_ASSIGN(std::string role, db::query_one<std::string>(
                                        conn, "SELECT role FROM users WHERE id = ?",
                                        [](db::Statement& s) { return s.text(0); }, id));
    if (role == "admin") {
        QV_TRY_ASSIGN(int64_t admins, db::query_one<int64_t>(
                                          conn, "SELECT COUNT(*) FROM users WHERE role = 'admin'",
                                          [](db::Statement& s) { return s.int64(0); }));
        // The count still includes the profile to be deleted: with 2 the deletion leaves one, with
        // 1 it is refused.
        if (admins <= 1) return Error{kLastAdmin};
    }
    QV_TRY(conn.run("DELETE FROM users WHERE id = ?", id));
    return Nothing{};
}

Result<User> login_by_pin(const app::AppState& state, const std::string& user_id,
                          const std::string& pin) {
    // Refused before match_pin, so a PIN of the wrong length does not count as a failed attempt
    // here.
    if (!pin_length_ok(pin)) return Error{kBadPin};
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    std::string stored;
    User user;
    {
        // The profile's columns, then its stored hash.
        static const std::string sql =
            "SELECT " + db::select_list<User>() + ", pin_hash FROM users WHERE id = ?";
        // The statement lives only in this block, so it is gone before the UPDATE below uses the
        // same connection.
        QV_TRY_ASSIGN(db::Statement stmt, conn.prepare(sql));
        stmt.bind_all(user_id);
        QV_TRY_ASSIGN(bool found, stmt.step());
        // An unknown profile gets the same text as a wrong PIN.
        if (!found) return Error{kWrongPin};
        // Columns count from 0: the six User fields take 0 to 5, so the hash appended after them
        // is column 6.
        QV_TRY_ASSIGN(stored, stmt.text(record::field_count<User>()));
        // The profile is the only candidate, so any wait named in the refusal is its own. The rest
        // of the row is read only after the PIN matches.
        QV_TRY(match_pin(state, {StoredPin{user_id, stored}}, pin));
        QV_TRY_ASSIGN(user, db::read_row<User>(stmt));
    }
    // This has to follow the match, since the new hash is made from the PIN just proved right.
    if (pin_hash::needs_upgrade(stored)) {
        // Older hashes are replaced at the first successful login; if that write fails the old
        // hash still verifies next time, so the login itself goes on.
        (void)conn.run("UPDATE users SET pin_hash = ? WHERE id = ?", pin_hash::hash(pin), user_id);
    }
    return user;
}

Result<Nothing> update_user_commissions(const app::AppState& state, const std::string& id,
                                        const std::string& service_commissions) {
    QV_TRY_ASSIGN(db::Connection conn, db::open_connection(state.db_path));
    // The text is stored as given, without being parsed or checked here.
    QV_TRY(
        conn.run("UPDATE users SET service_commissions = ? WHERE id = ?", service_commissions, id));
    return Nothing{};
}

}  // namespace commands
