#include "row_sink.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace webrill::host {

namespace {

constexpr auto kRetryPause = std::chrono::milliseconds(100);
constexpr int kRetriesWhenClosing = 50;
constexpr auto kMaintenanceEvery = std::chrono::seconds(1);

class SqliteSink : public RowSink {
  public:
    ~SqliteSink() override {
        Close();
        for (sqlite3_stmt* statement : {insert_, begin_, commit_, rollback_})
            sqlite3_finalize(statement);
        sqlite3_close(db_);
        sqlite3_close(checkpointDb_);
    }

    bool Open(const std::string& path, std::string& error) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK) {
            error = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
            return false;
        }
        sqlite3_busy_timeout(db_, 5000);
        // Commits only append to the WAL; the writer thread copies it into the database
        // (Maintain), so that a commit made on a worker's thread never waits for a checkpoint.
        const char* setup =
            "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0;"
            "CREATE TABLE IF NOT EXISTS rows(id INTEGER PRIMARY KEY, received_at TEXT, data_source_id "
            "INTEGER,"
            " client_id INTEGER, fields TEXT);";
        // Every statement of a batch is compiled once, here.
        if (sqlite3_exec(db_, setup, nullptr, nullptr, nullptr) != SQLITE_OK ||
            !Prepare("INSERT INTO rows(received_at, data_source_id, client_id, fields) VALUES(?,?,?,?)",
                     insert_) ||
            !Prepare("BEGIN IMMEDIATE", begin_) || !Prepare("COMMIT", commit_) ||
            !Prepare("ROLLBACK", rollback_)) {
            error = sqlite3_errmsg(db_);
            return false;
        }
        if (sqlite3_open_v2(path.c_str(), &checkpointDb_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            error = checkpointDb_ != nullptr ? sqlite3_errmsg(checkpointDb_) : "out of memory";
            return false;
        }
        StartWriter();
        return true;
    }

  protected:
    void StoreBatch(const std::vector<StoredRow>& batch) override {
        Step(begin_);
        try {
            for (const StoredRow& row : batch) {
                // The row's texts stay put until the step: SQLite need not copy them.
                sqlite3_bind_text(insert_, 1, row.ReceivedAt.data(), static_cast<int>(row.ReceivedAt.size()),
                                  SQLITE_STATIC);
                sqlite3_bind_int64(insert_, 2, row.DataSourceId);
                sqlite3_bind_int64(insert_, 3, row.ClientId);
                sqlite3_bind_text(insert_, 4, row.FieldsJson.data(), static_cast<int>(row.FieldsJson.size()),
                                  SQLITE_STATIC);
                Step(insert_);
            }
            Step(commit_);
        } catch (...) {
            sqlite3_step(rollback_);
            sqlite3_reset(rollback_);
            throw;
        }
    }

    // A passive checkpoint on a connection of its own: it waits for no commit, and none waits for it.
    void Maintain() override {
        sqlite3_wal_checkpoint_v2(checkpointDb_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }

  private:
    bool Prepare(const char* sql, sqlite3_stmt*& statement) {
        return sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) == SQLITE_OK;
    }
    // Runs a prepared statement to its end and makes it ready for the next run.
    void Step(sqlite3_stmt* statement) {
        if (sqlite3_step(statement) == SQLITE_DONE) {
            sqlite3_reset(statement);
            return;
        }
        const std::string message = sqlite3_errmsg(db_);
        sqlite3_reset(statement);
        throw std::runtime_error(message);
    }

    sqlite3* db_ = nullptr;
    sqlite3* checkpointDb_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
};

class JsonlSink : public RowSink {
  public:
    ~JsonlSink() override {
        Close();
        if (file_ != nullptr && file_ != stdout) std::fclose(file_);
    }

    bool Open(const std::string& path, std::string& error) {
        file_ = path == "-" ? stdout : std::fopen(path.c_str(), "a");
        if (file_ == nullptr) {
            error = "cannot open " + path + " for writing";
            return false;
        }
        StartWriter();
        return true;
    }

  protected:
    void StoreBatch(const std::vector<StoredRow>& batch) override {
        std::string lines;
        for (const StoredRow& row : batch) {
            lines += "{\"received_at\":" + JsonString(row.ReceivedAt) +
                     ",\"data_source_id\":" + std::to_string(row.DataSourceId) +
                     ",\"client_id\":" + std::to_string(row.ClientId) + ",\"fields\":" + row.FieldsJson +
                     "}\n";
        }
        // A batch is written whole or tried again whole; a short write would store part of it twice.
        const long before = std::ftell(file_);
        if (std::fwrite(lines.data(), 1, lines.size(), file_) != lines.size() || std::fflush(file_) != 0) {
            if (before >= 0 && file_ != stdout) std::fseek(file_, before, SEEK_SET);
            throw std::runtime_error("cannot write the rows file");
        }
    }

  private:
    FILE* file_ = nullptr;
};

}  // namespace

RowSink::~RowSink() {
    Close();
}

void RowSink::StartWriter() {
    writer_ = std::thread([this] { WriterLoop(); });
}

void RowSink::Write(std::vector<StoredRow> rows, std::function<void()> stored) {
    if (rows.empty()) {
        if (stored) stored();
        return;
    }
    bool wasEmpty = false;
    {
        std::lock_guard lock(mutex_);
        wasEmpty = queued_.empty();
        for (StoredRow& row : rows)
            queued_.push_back(std::move(row));
        if (stored) waiting_.push_back(std::move(stored));
    }
    // The writer looks at the queue before it waits again: only an empty queue needs a wake-up.
    if (wasEmpty) changed_.notify_one();
}

bool RowSink::StoreNow(const std::vector<StoredRow>& rows) {
    // Never waits: while the writer stores a batch, these rows join the queue instead.
    {
        std::lock_guard lock(mutex_);
        if (!queued_.empty() || writing_ || closing_) return false;  // older rows go first
    }
    std::unique_lock store(storing_, std::try_to_lock);
    if (!store) return false;
    try {
        StoreBatch(rows);
    } catch (const std::exception&) {
        return false;  // the writer tries them again, and reports what keeps failing
    }
    std::lock_guard lock(mutex_);
    stored_ += rows.size();
    return true;
}

void RowSink::Close() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_one();
    if (writer_.joinable()) writer_.join();
}

uint64_t RowSink::Stored() {
    std::lock_guard lock(mutex_);
    return stored_;
}

void RowSink::WriterLoop() {
    std::unique_lock lock(mutex_);
    int failures = 0;
    auto nextMaintenance = std::chrono::steady_clock::now() + kMaintenanceEvery;
    for (;;) {
        changed_.wait_until(lock, nextMaintenance, [&] { return closing_ || !queued_.empty(); });
        if (std::chrono::steady_clock::now() >= nextMaintenance) {
            lock.unlock();
            Maintain();
            lock.lock();
            nextMaintenance = std::chrono::steady_clock::now() + kMaintenanceEvery;
        }
        if (queued_.empty() && closing_) return;  // everything is stored
        if (queued_.empty()) continue;
        std::vector<StoredRow> batch;
        batch.swap(queued_);
        std::vector<std::function<void()>> done;
        done.swap(waiting_);
        writing_ = true;  // until this batch is stored or back in the queue
        lock.unlock();
        bool storedBatch = false;
        try {
            std::lock_guard store(storing_);
            StoreBatch(batch);
            storedBatch = true;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "webrill-host: [error] storing %zu rows failed: %s\n", batch.size(),
                         error.what());
        }
        const bool givingUp = !storedBatch && closing_ && failures + 1 > kRetriesWhenClosing;
        if (storedBatch || givingUp) {
            for (auto& callback : done)
                callback();
        }
        lock.lock();
        writing_ = false;
        if (storedBatch) {
            stored_ += batch.size();
            failures = 0;
            continue;
        }
        // Put the batch back in front of what came meanwhile and try again after a pause.
        batch.insert(batch.end(), std::make_move_iterator(queued_.begin()),
                     std::make_move_iterator(queued_.end()));
        queued_.swap(batch);
        if (givingUp) {
            std::fprintf(stderr, "webrill-host: [error] %zu rows could not be stored\n", queued_.size());
            for (auto& callback : waiting_)
                callback();
            return;
        }
        if (closing_) ++failures;
        done.insert(done.end(), std::make_move_iterator(waiting_.begin()),
                    std::make_move_iterator(waiting_.end()));
        waiting_.swap(done);
        changed_.wait_for(lock, kRetryPause);
    }
}

std::unique_ptr<RowSink> OpenSqliteSink(const std::string& path, std::string& error) {
    auto sink = std::make_unique<SqliteSink>();
    if (!sink->Open(path, error)) return nullptr;
    return sink;
}

std::unique_ptr<RowSink> OpenJsonlSink(const std::string& path, std::string& error) {
    auto sink = std::make_unique<JsonlSink>();
    if (!sink->Open(path, error)) return nullptr;
    return sink;
}

}  // namespace webrill::host
