/*
 * Makes thumbnails on one lazily started worker thread while the UI thread owns the finished
 * entries. Get queues unknown paths newest first; Run takes requests from the front, calls the
 * loader outside the lock, and appends results to done_. Collect moves those results into entries_
 * and drops the oldest made thumbnails beyond capacity. A generation counter, bumped by Clear,
 * discards results that were already in flight. mutex_ guards the queue, results, counters, stop_
 * and size_.
 */
#include "ui/ThumbnailList.h"

#include <algorithm>

namespace tess {

// Both limits are at least 1.
TThumbnailCache::TThumbnailCache(std::size_t capacity, std::size_t maxQueued)
    : capacity_(std::max<std::size_t>(1, capacity)), maxQueued_(std::max<std::size_t>(1, maxQueued)) {}

TThumbnailCache::~TThumbnailCache() { StopWorker(); }

// Clearing the queue makes the worker stop rather than drain it, and join waits out any loader
// call in progress. stop_ is reset afterwards so a later Get can start a new worker.
void TThumbnailCache::StopWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    std::lock_guard lock(mutex_);
    stop_ = false;
}

void TThumbnailCache::SetLoader(TThumbnailLoader loader) {
    // The worker may be inside the old loader: let it finish before the loader changes.
    StopWorker();
    loader_ = std::move(loader);
    Clear();
}

void TThumbnailCache::SetSize(int size) {
    size = std::max(1, size);
    if (size == size_) return;
    {
        std::lock_guard lock(mutex_);
        // Written under the lock because the worker reads size_ when it takes a request.
        size_ = size;
    }
    Clear();
}

void TThumbnailCache::Clear() {
    {
        std::lock_guard lock(mutex_);
        queue_.clear();
        done_.clear();
        ++generation_; // a thumbnail being made now is dropped when it arrives
    }
    // These belong to the UI thread alone, so they need no lock.
    entries_.clear();
    made_.clear();
    // WaitIdle rechecks its condition, so a waiter stays blocked while a request is still being
    // made.
    idle_.notify_all();
}

const TPaintCanvas* TThumbnailCache::Get(const std::string& path) {
    // Inserts a Missing entry for a path not seen before.
    Entry& e = entries_[path];
    if (e.state == State::Ready) return &e.picture;
    // Queued and Failed entries are not requeued, and nothing is queued without a loader.
    if (e.state != State::Missing || !loader_) return nullptr;
    e.state = State::Queued;
    std::vector<std::string> dropped;
    {
        std::lock_guard lock(mutex_);
        queue_.push_front(path);
        // With maxQueued 512, the 513th request drops the oldest at the back. Its entry is erased
        // below, so a later Get queues it again.
        while (queue_.size() > maxQueued_) {
            dropped.push_back(std::move(queue_.back()));
            queue_.pop_back();
        }
        if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
    for (const std::string& p : dropped) entries_.erase(p);
    return nullptr;
}

TThumbnailCache::State TThumbnailCache::StateOf(const std::string& path) const {
    auto it = entries_.find(path);
    return it == entries_.end() ? State::Missing : it->second.state;
}

int TThumbnailCache::Collect() {
    std::vector<Done> done;
    unsigned generation;
    {
        std::lock_guard lock(mutex_);
        // Swapping takes every result and leaves done_ empty while holding the lock only briefly.
        done.swap(done_);
        generation = generation_;
    }
    int arrived = 0;
    for (Done& d : done) {
        if (d.generation != generation) continue;
        auto it = entries_.find(d.path);
        // Skips results whose entry was dropped, trimmed or cleared since the request.
        if (it == entries_.end() || it->second.state != State::Queued) continue;
        Entry& e = it->second;
        if (!d.ok) {
            e.state = State::Failed;
            continue;
        }
        e.state = State::Ready;
        e.picture = std::move(d.picture);
        e.age = made_.insert(made_.end(), d.path);
        ++arrived;
        // Capacity is at least 1, so the thumbnail just added is never the one trimmed.
        while (made_.size() > capacity_) {
            entries_.erase(made_.front());
            made_.pop_front();
        }
    }
    return arrived;
}

std::size_t TThumbnailCache::Pending() const {
    std::lock_guard lock(mutex_);
    // Counts requests that are waiting, being made, or finished but not yet collected.
    return queue_.size() + std::size_t(busy_) + done_.size();
}

void TThumbnailCache::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
}

void TThumbnailCache::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        std::string path = std::move(queue_.front());
        queue_.pop_front();
        // Captured under the lock, so a result carries the generation and size in force when it
        // was taken.
        const unsigned generation = generation_;
        const int size = size_;
        ++busy_;
        lock.unlock();
        Done d;
        d.path = std::move(path);
        d.generation = generation;
        // A loader that reports success but gives an empty picture counts as a failure.
        d.ok = loader_(d.path, size, d.picture) && d.picture.Width > 0 && d.picture.Height > 0;
        lock.lock();
        --busy_;
        done_.push_back(std::move(d));
        if (queue_.empty() && busy_ == 0) idle_.notify_all();
    }
}

void TThumbnailList::SetThumbSize(int v) {
    if (v < 1) v = 1;
    // SetSize clears the cache, so a new size remakes every thumbnail.
    if (v == thumbnails_.Size()) return;
    thumbnails_.SetSize(v);
    Changed().Emit();
}

} // namespace tess
