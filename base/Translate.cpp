/*
 * Keeps one process-wide translator behind a mutex, handed out as a shared pointer, so a caller
 * keeps the one it took while another thread replaces it.
 */
#include "base/Translate.h"

#include <mutex>

namespace tess {

namespace {
std::mutex gMutex;
std::shared_ptr<const TMessageTranslator> gTranslator;
} // namespace

void SetMessageTranslator(TMessageTranslator translator) {
    // An empty function is stored as no translator.
    auto next = translator ? std::make_shared<const TMessageTranslator>(std::move(translator)) : nullptr;
    std::lock_guard lock(gMutex);
    gTranslator = std::move(next);
}

std::string TranslateMessage(const std::string& text) {
    std::shared_ptr<const TMessageTranslator> translator;
    {
        std::lock_guard lock(gMutex);
        translator = gTranslator;
    }
    // The translator runs outside the lock, so a slow one does not hold up other threads.
    if (!translator || text.empty()) return text;
    return (*translator)(text);
}

std::string TranslateFilter(const std::string& filter) {
    std::string out;
    std::size_t start = 0;
    bool description = true;
    while (true) {
        const std::size_t bar = filter.find('|', start);
        const std::string part = filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        // Parts alternate, starting with a description: "Pictures|*.png|All|*" translates
        // "Pictures" and "All" and keeps "*.png" and "*".
        out += description ? TranslateMessage(part) : part;
        if (bar == std::string::npos) break;
        out += '|';
        start = bar + 1;
        description = !description;
    }
    return out;
}

} // namespace tess
