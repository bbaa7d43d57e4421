// Zoomable tile pyramids (Deep Zoom and OpenZoom) written while the picture streams in.
//
// Rows arrive from the top of the picture down. Every level keeps one band of tile rows being
// filled (two when tiles are encoded on other threads, so one band fills while the last one
// is written) and the one row waiting for its partner: two rows of a level make one row of
// the level below, each pixel the mean of a 2 x 2 block. Memory is therefore a few tile rows
// per level, whatever the height of the picture.
//
// Levels follow the Deep Zoom convention every viewer expects: with N the larger side, the top
// level is ceil(log2 N) and level k is ceil(W / 2^(top - k)) x ceil(H / 2^(top - k)), down to
// 1 x 1 at level 0. Tiles are cut from the top-left corner; the last column and row are the
// width and height that remain.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tess {

enum class TZoomFormat { DeepZoom, OpenZoom };

struct TZoomLevel {
    int Width = 0, Height = 0, Columns = 0, Rows = 0;
};

// The levels of a width x height picture cut into tiles of tileSize, level 0 first.
std::vector<TZoomLevel> ZoomLevels(int width, int height, int tileSize);

// The descriptor files' text (CR LF line ends).
std::string DeepZoomDescriptor(int width, int height, int tileSize, bool png);
std::string OpenZoomDescriptor(int width, int height, int tileSize, bool png);

struct TZoomOptions {
    TZoomFormat Format = TZoomFormat::DeepZoom;
    int TileSize = 256;   // 1..4096; the window offers 64..512
    bool Png = false;     // else JPEG
    int Quality = 95;     // JPEG quality 1..100
    bool Overwrite = false;
    int Threads = 0;      // 0: one per core; 1: every tile on the caller's thread
    const std::atomic<bool>* Stop = nullptr; // seen between tiles
    // One line per tile ("Image saved: …", "Image skipped (no rewrite): …"), always on the
    // caller's thread and in the order the tiles were cut.
    std::function<void(const std::string&)> Log;
};

// One pyramid. Begin makes the folders; AddRow takes the picture's rows (blue, green, red
// bytes) from the top down; Finish writes what remains and the descriptors. The files:
//   {folder}/{name}_files/{level}/{column}_{row}.jpg|png
//   {folder}/{name}_files/ImageProperties.xml  and  {folder}/{name}.dzi (Deep Zoom)
//                                                or {folder}/{name}.xml (OpenZoom)
class TZoomPyramid {
public:
    TZoomPyramid();
    ~TZoomPyramid();
    TZoomPyramid(const TZoomPyramid&) = delete;
    TZoomPyramid& operator=(const TZoomPyramid&) = delete;

    bool Begin(const std::string& folder, const std::string& name, int width, int height, const TZoomOptions& options);
    // False once the pyramid failed or was stopped; rows after that are ignored.
    bool AddRow(const std::uint8_t* bgr);
    // False when it failed, was stopped, or did not receive every row.
    bool Finish();

    const std::vector<TZoomLevel>& Levels() const { return dims_; }
    const std::string& TilesFolder() const { return tilesFolder_; }
    bool Stopped() const { return stopped_; }
    // Whether tiles are written on threads of the pyramid's own.
    bool Threaded() const { return !workers_.empty(); }
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }
    int TilesSaved() const { return saved_; }
    int TilesSkipped() const { return skipped_; }

private:
    struct Band;
    struct Job;
    struct Level;
    struct TileWriter;

    void Push(int k, const std::uint8_t* row);
    void EmitTiles(int k);
    void Submit(const std::shared_ptr<Job>& job);
    void RunJob(Job& job, TileWriter& writer);
    void WaitFree(Band& band);
    void WaitAll();
    void Reap(); // hands on the finished jobs' log lines, oldest first
    void TakeResults(Job& job);
    void StopWorkers();
    void Fail(const std::string& message);
    bool StopRequested() const;

    TZoomOptions options_;
    std::string folder_, name_, tilesFolder_, ext_;
    int width_ = 0, height_ = 0;
    std::vector<TZoomLevel> dims_;
    std::vector<std::unique_ptr<Level>> levels_;
    std::unique_ptr<TileWriter> ownWriter_; // without workers
    std::int64_t rowsIn_ = 0;
    bool begun_ = false, stopped_ = false;
    std::string error_;
    int saved_ = 0, skipped_ = 0;

    // Tile encoding on worker threads.
    std::vector<std::thread> workers_;
    std::mutex mu_;
    std::condition_variable workCv_, doneCv_;
    std::deque<std::shared_ptr<Job>> queue_;     // not started
    std::deque<std::shared_ptr<Job>> submitted_; // not yet reaped, in order
    bool quit_ = false;
    std::atomic<bool> jobStop_{false};
};

// Writes one tile of w x h pixels whose rows start `stride` bytes apart: skipped (true, with
// skipped set) when the file exists and overwrite is off; on failure nothing stays at path.
bool WriteZoomTile(const std::string& path, const std::uint8_t* pixels, std::size_t stride, int w, int h, bool png,
                   int quality, bool overwrite, bool& skipped, std::string& error);

} // namespace tess
