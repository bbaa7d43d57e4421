// A list of picture files shown with a small picture of each.
//
// The thumbnails are made on a worker thread, only for the entries a view asks for (the ones
// on screen), newest request first, so a list of ten thousand files opens at once and stays
// responsive while it scrolls. The view collects finished thumbnails on its own thread.
#pragma once

#include "ui/Controls.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tess {

// Makes the thumbnail of the picture at `path`, no larger than size × size, aspect kept.
// Runs on a worker thread: it may only touch its arguments (and thread-safe readers).
// Returns false when the picture cannot be read.
using TThumbnailLoader = std::function<bool(const std::string& path, int size, TPaintCanvas& out)>;

// Thumbnails by file name, made on one worker thread. Every call except the loader's is made
// on one thread (the UI's).
class TThumbnailCache {
public:
    enum class State { Missing, Queued, Ready, Failed };

    // Keeps at most `capacity` thumbnails (the oldest made are dropped first) and at most
    // `maxQueued` waiting requests (the oldest requests are dropped: their entries have
    // usually scrolled away and are asked for again when they come back).
    explicit TThumbnailCache(std::size_t capacity = 4000, std::size_t maxQueued = 512);
    ~TThumbnailCache();
    TThumbnailCache(const TThumbnailCache&) = delete;
    TThumbnailCache& operator=(const TThumbnailCache&) = delete;

    // A new loader or size forgets every thumbnail.
    void SetLoader(TThumbnailLoader loader);
    bool HasLoader() const { return bool(loader_); }
    int Size() const { return size_; }
    void SetSize(int size);

    // The thumbnail when it is made; otherwise null, and the file is queued unless it failed.
    const TPaintCanvas* Get(const std::string& path);
    State StateOf(const std::string& path) const;
    // Takes the thumbnails finished since the last call; returns how many.
    int Collect();
    // Requests waiting or being made.
    std::size_t Pending() const;
    // Blocks until every queued request is made (tests, benchmarks); then Collect() takes them.
    void WaitIdle();
    // Forgets every thumbnail and waiting request.
    void Clear();

private:
    struct Entry {
        State state = State::Missing;
        TPaintCanvas picture;
        std::list<std::string>::iterator age; // in made_ while Ready
    };
    struct Done {
        std::string path;
        bool ok = false;
        TPaintCanvas picture;
        unsigned generation = 0;
    };
    void Run();
    void StopWorker();

    TThumbnailLoader loader_;
    int size_ = 64;
    std::size_t capacity_;
    std::size_t maxQueued_;
    std::unordered_map<std::string, Entry> entries_; // UI thread only
    std::list<std::string> made_;                      // Ready entries, oldest first

    // Shared with the worker.
    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::string> queue_; // newest first
    std::vector<Done> done_;
    unsigned generation_ = 0;
    int busy_ = 0;
    bool stop_ = false;
    std::thread worker_;
};

// A list box whose views show a thumbnail beside each item (the items are file names). It is a
// list box to everything that reads or writes list boxes by kind (project files, --control).
class TThumbnailList : public TListBox {
public:
    explicit TThumbnailList(std::string name) : TListBox(std::move(name)) {}
    // The largest side of a thumbnail in pixels.
    int ThumbSize() const { return thumbnails_.Size(); }
    void SetThumbSize(int v);
    // The form's way of making thumbnails; views bring their own when the form sets none.
    void SetLoader(TThumbnailLoader loader) { thumbnails_.SetLoader(std::move(loader)); }
    bool HasLoader() const { return thumbnails_.HasLoader(); }
    TThumbnailCache& Thumbnails() { return thumbnails_; }

    // Runs OnDblClick, as a double click on an entry does.
    void DblClick() {
        if (Enabled() && OnDblClick) OnDblClick();
    }
    TNotifyEvent OnDblClick;

private:
    TThumbnailCache thumbnails_;
};

} // namespace tess
