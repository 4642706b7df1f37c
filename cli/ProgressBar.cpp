/*
 * Draws the bar and prints a run's lines around it. Print, Start, Advance and Finish take the
 * mutex; Draw and Clear do not, and must be called with it held, since std::mutex cannot be locked
 * twice.
 */
#include "ProgressBar.h"

#include <string>

namespace glimmer::cli {

void ProgressBar::Print(Stream stream, std::string_view text) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::ostream& target = stream == Stream::Out ? out_ : err_;
    const bool makeWay = drawn_ && (stream == Stream::Err || outOnTerminal_);
    if (makeWay) Clear();
    target << text << std::flush;
    if (makeWay) Draw();
}

void ProgressBar::Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    Draw();
}

void ProgressBar::Advance() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    Draw();
}

void ProgressBar::Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (drawn_) Clear();
    shown_ = false;
}

void ProgressBar::Draw() {
    if (!shown_) return;
    constexpr int kWidth = 30;
    // 12 of 40 gives 12 * 30 / 40 = 9 marks. total_ is above 0 here, as the constructor otherwise
    // turns shown_ off.
    const int filled = done_ * kWidth / total_;
    err_ << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
         << std::string(static_cast<std::size_t>(kWidth - filled), '.') << "] " << done_ << '/' << total_
         << " documents" << std::flush;
    drawn_ = true;
}

void ProgressBar::Clear() {
    // Back to the first column, then erase to the end of the line.
    err_ << "\r\033[K" << std::flush;
    drawn_ = false;
}

}  // namespace glimmer::cli
