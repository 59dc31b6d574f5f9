#pragma once

// A count of the work the game has handed to its own threads and not yet
// finished (pictures to decode, pages to make into line art), so that a
// script can wait for it to settle instead of guessing how long it takes.
namespace BackgroundWork {
void Started();
void Finished();
int Running();

// Calls Finished when it goes out of scope, for work counted by a Started
// before it was handed to its thread.
class FinishedAtEnd {
public:
    FinishedAtEnd() = default;
    ~FinishedAtEnd() { Finished(); }
    FinishedAtEnd(const FinishedAtEnd&) = delete;
    FinishedAtEnd& operator=(const FinishedAtEnd&) = delete;
};
} // namespace BackgroundWork
