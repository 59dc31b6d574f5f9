// A picture's recording as the store keeps it, once its Base64 is undone.
// Whatever the bytes, reading them gives steps whose every point lies on the
// recorded canvas (so a replay only paints inside it), and a record that
// reads whole encodes back to the same bytes' steps; nothing reads or writes
// outside memory.
#include "canvas/ColouringRecord.h"
#include "platform/core/Log.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        Debug::SetEchoToStderr(false);
        return true;
    }();
    (void)quiet;
    ColouringRecord::Decoded decoded = ColouringRecord::Decode(std::span(data, size));
    const ColouringRecord& record = decoded.record;
    for (const ColouringRecord::Step& step : record.Steps()) {
        for (const ColouringRecord::Point& p : step.points) {
            if (!(p.x >= 0 && p.y >= 0 && p.x < static_cast<float>(record.Width()) && p.y < static_cast<float>(record.Height())))
                std::abort();
        }
        if (step.kind != ColouringRecord::StepKind::Snapshot && step.points.empty())
            std::abort();
    }
    if (record.EncodedSize() < record.Encode().size())
        std::abort();
    if (decoded.intact) {
        ColouringRecord::Decoded again = ColouringRecord::Decode(record.Encode());
        if (!again.intact || again.record.Steps() != record.Steps() || again.record.EndHash() != record.EndHash())
            std::abort();
    }
    Debug::ClearLines();
    return 0;
}
