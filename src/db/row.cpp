/*
 * Gives each supported member type its own read_column overload, so that read_row picks the reader
 * by the type of the field it fills. Each overload hands the statement's typed result to store,
 * which writes the member only on success; an error leaves it unchanged and ends read_row's loop.
 */
#include "db/row.h"

namespace db {
namespace {

// Stores a reader's value in `out`, or passes its error on.
template <class T>
Status store(Result<T> value, T& out) {
    if (!value.ok()) return std::move(value).take_error();
    out = std::move(value).value();
    return ok_status();
}

}  // namespace

Status read_column(const Statement& s, int col, std::string& out) {
    return store(s.text(col), out);
}
Status read_column(const Statement& s, int col, std::optional<std::string>& out) {
    return store(s.optional_text(col), out);
}
Status read_column(const Statement& s, int col, double& out) {
    return store(s.real(col), out);
}
Status read_column(const Statement& s, int col, std::optional<double>& out) {
    return store(s.optional_real(col), out);
}
Status read_column(const Statement& s, int col, int32_t& out) {
    return store(s.int32(col), out);
}
Status read_column(const Statement& s, int col, int64_t& out) {
    return store(s.int64(col), out);
}
Status read_column(const Statement& s, int col, bool& out) {
    return store(s.boolean(col), out);
}

}  // namespace db
