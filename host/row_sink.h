#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "stored_rows.h"

namespace webrill::host {

// Where rows go. Write only queues them: one writer thread stores them in batches, so a slow disk
// never stalls the threads that parse. A batch that fails is kept and tried again. A host with one
// worker stores its rows itself (StoreNow) while the writer is idle: a commit into the WAL costs less
// than the two thread switches of a hand-off.
class RowSink {
  public:
    virtual ~RowSink();
    // Queues the rows; stored runs on the writer thread once they are committed (also when they
    // are given up as lost at shutdown, so that nothing waits for ever).
    void Write(std::vector<StoredRow> rows, std::function<void()> stored = {});
    // Stores the rows on the calling thread when nothing older waits and the writer is not storing;
    // false when it did not (the caller queues them with Write).
    bool StoreNow(const std::vector<StoredRow>& rows);
    // Stores everything queued, then stops the writer.
    void Close();
    uint64_t Stored();

  protected:
    void StartWriter();
    // Stores the whole batch or throws.
    virtual void StoreBatch(const std::vector<StoredRow>& batch) = 0;
    // Housekeeping the writer does about once a second.
    virtual void Maintain() {}

  private:
    void WriterLoop();

    std::mutex mutex_;
    std::mutex storing_;    // held while a batch is being stored, by the writer or StoreNow
    bool writing_ = false;  // the writer has taken a batch from the queue: newer rows wait behind it
    std::condition_variable changed_;
    std::vector<StoredRow> queued_;
    std::vector<std::function<void()>> waiting_;  // to run once what is queued now is stored
    bool closing_ = false;
    uint64_t stored_ = 0;
    std::thread writer_;
};

// SQLite in WAL mode: table rows(id, received_at, data_source_id, client_id, fields).
std::unique_ptr<RowSink> OpenSqliteSink(const std::string& path, std::string& error);
// One JSON object per line; "-" is standard output.
std::unique_ptr<RowSink> OpenJsonlSink(const std::string& path, std::string& error);

}  // namespace webrill::host
