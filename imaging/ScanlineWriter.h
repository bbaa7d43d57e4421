// One streaming writer per file format: rows go out from the top of the picture down.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tess {

class TScanlineWriter {
public:
    virtual ~TScanlineWriter() = default;
    // One row of Width() pixels, bytes blue, green, red. False on failure (see Error()).
    virtual bool WriteRow(const std::uint8_t* bgr) = 0;
    // Completes and closes the file. False when anything could not be written.
    virtual bool Finish() = 0;
    const std::string& Error() const { return error_; }

protected:
    std::string error_;
};

struct TJpegWriteSettings {
    int Quality = 100;
    bool Progressive = true;
    int Dpi = 0;
};

// Each returns nullptr and sets error when the file cannot be started.
std::unique_ptr<TScanlineWriter> OpenJpegWriter(const std::string& fileName, int width, int height,
                                                const TJpegWriteSettings& settings, std::string& error);
std::unique_ptr<TScanlineWriter> OpenPngWriter(const std::string& fileName, int width, int height, int dpi,
                                               std::string& error);
std::unique_ptr<TScanlineWriter> OpenTiffWriter(const std::string& fileName, int width, int height,
                                                int compression, int dpi, std::string& error);

} // namespace tess
