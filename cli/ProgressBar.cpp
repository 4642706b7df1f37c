#include "ProgressBar.h"

#include <string>

namespace glimmer::cli {

void ProgressBar::Advance() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    Draw();
}

void ProgressBar::Draw() {
    if (!enabled_ || total_ <= 0) return;
    constexpr int kWidth = 30;
    int filled = done_ * kWidth / total_;
    out_ << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
         << std::string(static_cast<std::size_t>(kWidth - filled), '.') << "] " << done_ << '/' << total_
         << " documents" << std::flush;
}

void ProgressBar::Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (enabled_ && total_ > 0) out_ << "\r\033[K" << std::flush;
}

}  // namespace glimmer::cli
