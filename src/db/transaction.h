// One write transaction on a connection: rolled back on every path that does not commit, so a
// command that writes several rows never leaves some of them behind after a failure.
#pragma once

#include <utility>

#include "common/result.h"
#include "db/sqlite.h"

namespace db {

class Transaction {
  public:
    // Starts the transaction; the error is the database's text.
    static Result<Transaction> begin(Connection& conn) {
        QV_TRY(conn.execute("BEGIN IMMEDIATE"));
        return Transaction(conn);
    }

    Transaction(Transaction&& other) noexcept
        : conn_(other.conn_), open_(std::exchange(other.open_, false)) {}
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    Transaction& operator=(Transaction&&) = delete;

    ~Transaction() {
        if (open_) (void)conn_->execute("ROLLBACK");
    }

    // Makes the writes durable; a failed commit is rolled back by the destructor.
    Status commit() {
        QV_TRY(conn_->execute("COMMIT"));
        open_ = false;
        return ok_status();
    }

  private:
    explicit Transaction(Connection& conn) : conn_(&conn), open_(true) {}

    Connection* conn_;
    bool open_;
};

}  // namespace db
