// The CLIPBOARD selection, served by this process's main loop. Every operation
// is carried out on the main thread; callers on other threads wait for it
// (reads with a time limit). Never call these from the main thread while it
// must answer a clipboard request of this process: reads wait for the loop.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace lexorin::shell::clipboard {

// Takes the clipboard with one plain text.
void write_text(const std::string& text);

// The clipboard as UTF-8 text; none when it holds no text or its owner did not
// answer within `limit`.
std::optional<std::string> read_text(std::chrono::milliseconds limit = std::chrono::milliseconds(1000));
// The same of the PRIMARY selection, the text last selected on the display.
std::optional<std::string> read_primary_text(
    std::chrono::milliseconds limit = std::chrono::milliseconds(1000));

// Counts every change of the clipboard's owner seen since the first call.
std::uint64_t change_count();
// True once the count has moved past `since`; false when `limit` passed first.
bool wait_for_change(std::uint64_t since, std::chrono::milliseconds limit);

// Everything the clipboard offers (each target's bytes), for putting it back later.
struct Snapshot;
std::shared_ptr<Snapshot> save(std::chrono::milliseconds limit = std::chrono::milliseconds(1000));
// Takes the clipboard with the saved contents (an empty snapshot leaves it holding nothing).
void restore(std::shared_ptr<Snapshot> snapshot);

// At the exit, on the main thread: when this process holds the clipboard and a clipboard
// manager runs, asks it to keep the contents, as a GTK application does when it quits, and
// serves its fetches until it answers or `limit` has passed. Otherwise does nothing.
void hand_over_to_manager(std::chrono::milliseconds limit = std::chrono::seconds(2));

}  // namespace lexorin::shell::clipboard
