#pragma once

#include "canvas/ColouringRecord.h"

#include <cstddef>
#include <optional>
#include <string>

// A picture's recording is kept beside its stored colouring, under
// RecordKey(N) in the preference store: the encoded record in Base64.

// The most a picture's recording takes in the store, in characters of its
// Base64 text; the canvas merges the oldest steps into a snapshot to stay
// within it.
constexpr size_t kMaxStoredRecordChars = 256 * 1024;
// The same bound on the encoded bytes.
constexpr size_t kMaxRecordBytes = kMaxStoredRecordChars / 4 * 3;

std::string RecordKey(int pictureNumber);
// The stored recording of picture N, or none when there is none. A value
// that is not Base64 of a record reads as a record of no steps that is not
// intact (logged), so the canvas knows to start it afresh.
[[nodiscard]] std::optional<ColouringRecord::Decoded> ReadRecordFromStore(int pictureNumber);
// Sets picture N's recording without flushing: it is written with the
// picture, whose store flushes right after.
void WriteRecordToStore(int pictureNumber, const ColouringRecord& record);
