/*
 * Keeps a colouring as a list of steps (fills, strokes and whole-picture snapshots) and turns it
 * into compact bytes and back. The methods that change the list also keep a byte size for each
 * step and their sum, so the encoded size is known without encoding. Encode and Decode walk the
 * steps in the same order and both carry the last paint along, because a step may leave its paint
 * out. Decode expects damage: it checks ranges as it reads and keeps the steps before the first
 * bad one.
 */
#include "canvas/ColouringRecord.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

// The stored form, all numbers little-endian or varints (7 bits a byte, low
// first; signed values zigzag-coded):
//   "CMR" 1                  magic and version
//   width height             varints: the canvas the positions belong to
//   end hash                 8 bytes: HashLayers of the record's last picture
//   steps, to the end:
//     tag                    1 byte: the StepKind, plus 0x80 when the paint is
//                            that of the step before (and is left out)
//     paint                  tool, kind, flags (1 animated glitter, 2 soft
//                            edge, 4 pattern), pattern set: 1 byte each;
//                            pattern index varint; colour r g b a, size,
//                            hardness: 4-byte floats (fills and strokes only)
//     Fill                   x y: the bits of the 4-byte floats, as varints
//     Stroke                 count varint; the first point x bits * 2 +
//                            paints, y bits; each next the change of the x
//                            bits zigzag * 2 + paints, of the y bits zigzag
//     Snapshot               colour PNG, star PNG: each a length varint and bytes

namespace {
// The last byte is the version. Decode compares all four, so bytes of another version are refused
// whole.
constexpr uint8_t kMagic[4] = {'C', 'M', 'R', 1};
constexpr uint8_t kSamePaint = 0x80;
constexpr int kMaxSide = 16384;
// The magic, two sizes of at most 5 varint bytes each and the 8-byte hash: 22 bytes.
constexpr size_t kHeaderMaxBytes = sizeof kMagic + 2 * 5 + 8;
// Bounds a reader holds paint to; anything past them is damage.
constexpr float kMaxSize = 65536;
constexpr float kMaxHardness = 65536;
constexpr uint32_t kMaxPatternIndex = 65535;
constexpr uint8_t kFlagAnimationGlitter = 1;
constexpr uint8_t kFlagSoftEdge = 2;
constexpr uint8_t kFlagPattern = 4;

// Appends to a vector it does not own, which has to outlive it.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : m_out(out) {}
    void Byte(uint8_t b) { m_out.push_back(b); }
    void Bytes(std::span<const uint8_t> bytes)
    {
        for (uint8_t b : bytes)
            m_out.push_back(b);
    }
    // 300 becomes 0xAC 0x02: the low seven bits with the continuation bit set, then the remaining
    // 2. Zero still takes one byte.
    void Varint(uint64_t v)
    {
        while (v >= 0x80) {
            m_out.push_back(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        m_out.push_back(static_cast<uint8_t>(v));
    }
    // Zigzag puts the sign in the lowest bit, so small negative numbers stay short: -1 becomes 1,
    // 1 becomes 2, -2 becomes 3.
    void Signed(int64_t v) { Varint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
    void Float(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        Fixed(bits, 4);
    }
    // Shifting instead of copying memory keeps the low byte first whatever the machine's byte
    // order.
    void Fixed(uint64_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            m_out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }

private:
    std::vector<uint8_t>& m_out;
};

// Reads from bytes it does not own. A read returns false when they run out, and m_at never passes
// the end, which keeps the subtraction in Left from wrapping. A failed varint may already have
// used some bytes, so reading cannot resume after a failure.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    bool AtEnd() const { return m_at >= m_bytes.size(); }
    size_t Left() const { return m_bytes.size() - m_at; }
    bool Byte(uint8_t& b)
    {
        if (AtEnd())
            return false;
        b = m_bytes[m_at++];
        return true;
    }
    bool Varint(uint64_t& v)
    {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t b;
            if (!Byte(b))
                return false;
            v |= static_cast<uint64_t>(b & 0x7f) << shift;
            // The tenth byte has room for one bit of the 64, so a value above 1 there would
            // overflow and is refused.
            if (!(b & 0x80))
                return shift < 63 || b <= 1;
        }
        return false;
    }
    bool Signed(int64_t& v)
    {
        uint64_t u;
        if (!Varint(u))
            return false;
        // Undoes the zigzag: 3 gives 1 ^ -1, which is -2.
        v = static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1);
        return true;
    }
    bool Float(float& f)
    {
        uint64_t bits;
        if (!Fixed(bits, 4))
            return false;
        auto narrow = static_cast<uint32_t>(bits);
        std::memcpy(&f, &narrow, sizeof f);
        return true;
    }
    bool Fixed(uint64_t& v, int bytes)
    {
        if (Left() < static_cast<size_t>(bytes))
            return false;
        v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<uint64_t>(m_bytes[m_at++]) << (8 * i);
        return true;
    }
    bool Bytes(size_t count, std::vector<uint8_t>& out)
    {
        // Compared with what is left, not added to m_at first, so a huge count cannot overflow the
        // sum.
        if (count > Left())
            return false;
        out.assign(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at + count));
        m_at += count;
        return true;
    }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_at = 0;
};

// The exact bits, so a position comes back without rounding. For floats from zero up, the bits
// grow with the value and close values have close bits, which is what keeps the differences in a
// stroke small.
uint32_t Bits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float FromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// ReadPaint reads the same fields in the same order, so the two have to change together. A paint
// that ReadPaint accepts takes 29 to 31 bytes, depending on the pattern index, which is why
// repeated paint is worth leaving out.
void WritePaint(Writer& w, const ColouringRecord::Paint& p)
{
    w.Byte(static_cast<uint8_t>(p.tool));
    w.Byte(static_cast<uint8_t>(p.kind));
    w.Byte(static_cast<uint8_t>((p.animationGlitter ? kFlagAnimationGlitter : 0) | (p.softEdge ? kFlagSoftEdge : 0)
        | (p.usePattern ? kFlagPattern : 0)));
    w.Byte(static_cast<uint8_t>(p.patternSet));
    w.Varint(p.patternIndex);
    for (float c : {p.colour.r, p.colour.g, p.colour.b, p.colour.a})
        w.Float(c);
    w.Float(p.size);
    w.Float(p.hardness);
}

// Size and hardness go straight into p before they are checked, so after a failure p may be half
// filled and must not be used.
bool ReadPaint(Reader& r, ColouringRecord::Paint& p)
{
    uint8_t tool, kind, flags, set;
    uint64_t index;
    if (!r.Byte(tool) || !r.Byte(kind) || !r.Byte(flags) || !r.Byte(set) || !r.Varint(index))
        return false;
    // Checked before the casts below, so no value past the last enumerator becomes an enum. An
    // enumerator added after these needs its limit moved here, and a new flag needs more than 7,
    // the sum of the three.
    if (tool > static_cast<uint8_t>(Mode::Futre) || kind > static_cast<uint8_t>(DrawMode::Pattern) || flags > 7
        || set > static_cast<uint8_t>(ColouringRecord::PatternSet::Pattern) || index > kMaxPatternIndex)
        return false;
    float c[4];
    // Written as a negated range so that NaN, which fails every comparison, is refused as well.
    for (float& channel : c)
        if (!r.Float(channel) || !(channel >= 0 && channel <= 1))
            return false;
    if (!r.Float(p.size) || !(p.size >= 0 && p.size <= kMaxSize) || !r.Float(p.hardness)
        || !(p.hardness >= 0 && p.hardness <= kMaxHardness))
        return false;
    p.tool = static_cast<Mode>(tool);
    p.kind = static_cast<DrawMode>(kind);
    p.animationGlitter = flags & kFlagAnimationGlitter;
    p.softEdge = flags & kFlagSoftEdge;
    p.usePattern = flags & kFlagPattern;
    p.patternSet = static_cast<ColouringRecord::PatternSet>(set);
    p.patternIndex = static_cast<uint32_t>(index);
    p.colour = {c[0], c[1], c[2], c[3]};
    return true;
}

// `previous` is the paint of the last fill or stroke before this step, or null to have the paint
// written in full.
void WriteStep(Writer& w, const ColouringRecord::Step& step, const ColouringRecord::Paint* previous)
{
    using Kind = ColouringRecord::StepKind;
    const bool paints = step.kind != Kind::Snapshot;
    const bool same = paints && previous && *previous == step.paint;
    w.Byte(static_cast<uint8_t>(static_cast<uint8_t>(step.kind) | (same ? kSamePaint : 0)));
    if (paints && !same)
        WritePaint(w, step.paint);
    switch (step.kind) {
    case Kind::Fill: {
        // A fill without points is written with a default point, so the two varints the reader
        // expects are there.
        const ColouringRecord::Point p = step.points.empty() ? ColouringRecord::Point {} : step.points.front();
        w.Varint(Bits(p.x));
        w.Varint(Bits(p.y));
        break;
    }
    case Kind::Stroke: {
        w.Varint(step.points.size());
        const ColouringRecord::Point* before = nullptr;
        for (const ColouringRecord::Point& p : step.points) {
            if (!before) {
                // Widened to 64 bits before the shift; in 32 bits the top bit of the position
                // would be lost to make room for the paints flag.
                w.Varint(static_cast<uint64_t>(Bits(p.x)) << 1 | (p.paints ? 1u : 0u));
                w.Varint(Bits(p.y));
            } else {
                // Going from x 100 to 101 changes the bits by 131072. Zigzag makes that 262144,
                // and with the paints flag it is 524289, three bytes where the full bits would
                // take five.
                const int64_t dx = static_cast<int64_t>(Bits(p.x)) - Bits(before->x);
                const int64_t dy = static_cast<int64_t>(Bits(p.y)) - Bits(before->y);
                const uint64_t zx = (static_cast<uint64_t>(dx) << 1) ^ static_cast<uint64_t>(dx >> 63);
                w.Varint(zx << 1 | (p.paints ? 1u : 0u));
                w.Signed(dy);
            }
            before = &p;
        }
        break;
    }
    case Kind::Snapshot: {
        static const ColouringRecord::Snapshot kNone;
        const ColouringRecord::Snapshot& s = step.snapshot ? *step.snapshot : kNone;
        w.Varint(s.colourPng.size());
        w.Bytes(s.colourPng);
        w.Varint(s.starPng.size());
        w.Bytes(s.starPng);
        break;
    }
    }
}

// Measured without a previous paint, so the paint always counts. The size then does not depend on
// the neighbours and stays valid when steps before it are removed; the encoded step can only be
// the same or shorter.
size_t StepSize(const ColouringRecord::Step& step)
{
    std::vector<uint8_t> bytes;
    Writer w(bytes);
    WriteStep(w, step, nullptr);
    return bytes.size();
}

// Positions are canvas pixels, inside the canvas; the bits of a position
// are read as a float only if they are within it.
std::optional<float> Coordinate(int64_t bits, int size)
{
    // A sum of differences can fall below zero or past 32 bits, and narrowing it would wrap it
    // into some other position.
    if (bits < 0 || bits > 0xffffffff)
        return std::nullopt;
    const float f = FromBits(static_cast<uint32_t>(bits));
    // NaN fails this too. On a canvas 475 wide, 474.5 passes and 475 does not.
    if (!(f >= 0 && f < static_cast<float>(size)))
        return std::nullopt;
    return f;
}

// One step, or false when it is damaged or leaves the canvas.
bool ReadStep(Reader& r, ColouringRecord::Step& step, const ColouringRecord::Paint* previous, int width, int height)
{
    using Kind = ColouringRecord::StepKind;
    uint8_t tag;
    if (!r.Byte(tag))
        return false;
    const bool same = tag & kSamePaint;
    const uint8_t kind = tag & static_cast<uint8_t>(~kSamePaint);
    // Checked before the cast, so the switch below meets only kinds it handles.
    if (kind < static_cast<uint8_t>(Kind::Fill) || kind > static_cast<uint8_t>(Kind::Snapshot))
        return false;
    step.kind = static_cast<Kind>(kind);
    if (step.kind != Kind::Snapshot) {
        if (same) {
            // The first paint in a recording has nothing to repeat.
            if (!previous)
                return false;
            step.paint = *previous;
        } else if (!ReadPaint(r, step.paint)) {
            return false;
        }
    } else if (same) {
        // A snapshot carries no paint, so WriteStep never sets the bit on one.
        return false;
    }
    switch (step.kind) {
    case Kind::Fill: {
        uint64_t x, y;
        if (!r.Varint(x) || !r.Varint(y) || x > 0xffffffff || y > 0xffffffff)
            return false;
        auto fx = Coordinate(static_cast<int64_t>(x), width), fy = Coordinate(static_cast<int64_t>(y), height);
        if (!fx || !fy)
            return false;
        step.points = {{*fx, *fy, false}};
        return true;
    }
    case Kind::Stroke: {
        uint64_t count;
        // Every point takes two bytes at least.
        if (!r.Varint(count) || count == 0 || count > r.Left() / 2)
            return false;
        step.points.clear();
        // The count is already held to half the bytes left, so a damaged one cannot reserve memory
        // out of proportion: with 1000 bytes left, 500 points at most.
        step.points.reserve(static_cast<size_t>(count));
        // Running bit patterns, not coordinates; 64 bits leave room for a sum that goes out of
        // range until Coordinate refuses it.
        int64_t x = 0, y = 0;
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t first;
            if (!r.Varint(first))
                return false;
            const bool paints = first & 1;
            if (i == 0) {
                uint64_t absoluteY;
                if (!r.Varint(absoluteY) || (first >> 1) > 0xffffffff || absoluteY > 0xffffffff)
                    return false;
                x = static_cast<int64_t>(first >> 1);
                y = static_cast<int64_t>(absoluteY);
            } else {
                const uint64_t zx = first >> 1;
                const int64_t dx = static_cast<int64_t>(zx >> 1) ^ -static_cast<int64_t>(zx & 1);
                int64_t dy;
                // Real differences fit in 33 bits with their sign. x and y passed Coordinate at
                // the point before, so with this limit the additions below cannot overflow.
                if (!r.Signed(dy) || dx < -(int64_t {1} << 40) || dx > (int64_t {1} << 40) || dy < -(int64_t {1} << 40)
                    || dy > (int64_t {1} << 40))
                    return false;
                x += dx;
                y += dy;
            }
            auto fx = Coordinate(x, width), fy = Coordinate(y, height);
            if (!fx || !fy)
                return false;
            step.points.push_back({*fx, *fy, paints});
        }
        return true;
    }
    case Kind::Snapshot: {
        auto snapshot = std::make_shared<ColouringRecord::Snapshot>();
        uint64_t length;
        // The length is compared in 64 bits before the cast to size_t could cut it.
        if (!r.Varint(length) || length > r.Left() || !r.Bytes(static_cast<size_t>(length), snapshot->colourPng))
            return false;
        if (!r.Varint(length) || length > r.Left() || !r.Bytes(static_cast<size_t>(length), snapshot->starPng))
            return false;
        step.snapshot = std::move(snapshot);
        return true;
    }
    }
    return false;
}
}

// Snapshots compare by their pictures, not by pointer, and their unused paint is ignored. When
// either picture set is missing, the steps are equal only if both are.
bool ColouringRecord::Step::operator==(const Step& other) const
{
    if (kind != other.kind || points != other.points)
        return false;
    if (kind == StepKind::Snapshot) {
        if (!snapshot || !other.snapshot)
            return snapshot == other.snapshot;
        return *snapshot == *other.snapshot;
    }
    return paint == other.paint;
}

void ColouringRecord::Append(Step step)
{
    // Measured before the move, which may leave the step empty. The list of sizes runs parallel to
    // the steps, and m_stepBytes is its sum.
    const size_t size = StepSize(step);
    m_steps.push_back(std::move(step));
    m_stepSizes.push_back(size);
    m_stepBytes += size;
}

void ColouringRecord::PopLast()
{
    if (m_steps.empty())
        return;
    m_stepBytes -= m_stepSizes.back();
    m_steps.pop_back();
    m_stepSizes.pop_back();
}

// Empties the record and hands the steps over without copying them; the canvas size and the end
// hash stay. A moved-from vector has no promised contents, hence the explicit clear.
std::vector<ColouringRecord::Step> ColouringRecord::TakeSteps()
{
    std::vector<Step> steps = std::move(m_steps);
    m_steps.clear();
    m_stepSizes.clear();
    m_stepBytes = 0;
    return steps;
}

void ColouringRecord::Restore(std::vector<Step> steps)
{
    m_steps.clear();
    m_stepSizes.clear();
    m_stepBytes = 0;
    // Goes through Append so that the sizes are worked out anew with the steps.
    for (Step& step : steps)
        Append(std::move(step));
}

// Puts one snapshot in place of the oldest `count` steps, which are gone afterwards, so it has to
// show what they led to. With sizes 40, 60 and 30, a count of 2 and a snapshot of 500, the sum
// goes from 130 to 30 to 530. A count past the end takes all steps; a count of 0 just puts the
// snapshot in front.
void ColouringRecord::MergeOldest(size_t count, std::shared_ptr<const Snapshot> snapshot)
{
    count = std::min(count, m_steps.size());
    for (size_t i = 0; i < count; ++i)
        m_stepBytes -= m_stepSizes[i];
    m_steps.erase(m_steps.begin(), m_steps.begin() + static_cast<std::ptrdiff_t>(count));
    m_stepSizes.erase(m_stepSizes.begin(), m_stepSizes.begin() + static_cast<std::ptrdiff_t>(count));
    Step step;
    step.kind = StepKind::Snapshot;
    step.snapshot = std::move(snapshot);
    const size_t size = StepSize(step);
    m_steps.insert(m_steps.begin(), std::move(step));
    m_stepSizes.insert(m_stepSizes.begin(), size);
    m_stepBytes += size;
}

// FNV-1a over 64-bit words: a few milliseconds for a large canvas, and any
// change of a pixel changes it.
uint64_t ColouringRecord::HashLayers(std::span<const Color32> colour, std::span<const Color32> star)
{
    static_assert(sizeof(Color32) == 4, "pixels are hashed as bytes");
    // The result is stored in recordings as the end hash, so a change to the constants or the
    // mixing would stop old recordings from matching their pictures.
    uint64_t hash = 0xcbf29ce484222325ull;
    auto mix = [&hash](std::span<const Color32> pixels) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(pixels.data());
        const size_t size = pixels.size() * sizeof(Color32);
        size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + i, sizeof word);
            hash = (hash ^ word) * 0x100000001b3ull;
        }
        // A word holds two pixels, so an odd number of pixels leaves four bytes to mix one at a
        // time.
        for (; i < size; ++i)
            hash = (hash ^ bytes[i]) * 0x100000001b3ull;
        // Mixing in the length marks where a layer ends, so moving pixels from the end of one
        // layer to the start of the next is not hashed as the same sequence.
        hash = (hash ^ size) * 0x100000001b3ull;
    };
    mix(colour);
    mix(star);
    return hash;
}

// An upper bound, not the exact size: it takes the longest header and the full paint for each fill
// and stroke. Encode reserves this much and so does not have to grow its buffer.
size_t ColouringRecord::EncodedSize() const { return kHeaderMaxBytes + m_stepBytes; }

std::vector<uint8_t> ColouringRecord::Encode() const
{
    std::vector<uint8_t> out;
    out.reserve(EncodedSize());
    Writer w(out);
    for (uint8_t b : kMagic)
        w.Byte(b);
    // A negative size is written as 0, which Decode refuses.
    w.Varint(static_cast<uint32_t>(std::max(m_width, 0)));
    w.Varint(static_cast<uint32_t>(std::max(m_height, 0)));
    w.Fixed(m_endHash, 8);
    const Paint* previous = nullptr;
    for (const Step& step : m_steps) {
        WriteStep(w, step, previous);
        // Snapshots are passed over, so a stroke after one can still repeat the paint from before
        // it. Decode has to follow the same rule or it would restore the wrong paint.
        if (step.kind != StepKind::Snapshot)
            previous = &step.paint;
    }
    return out;
}

ColouringRecord::Decoded ColouringRecord::Decode(std::span<const uint8_t> bytes)
{
    Decoded result;
    Reader r(bytes);
    uint64_t magic, width, height, hash;
    // The length test keeps memcmp inside the bytes. The comparison does not move the reader, so
    // Fixed steps over the magic, and its value is not used.
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0 || !r.Fixed(magic, 4) || !r.Varint(width) || !r.Varint(height) || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide
        || !r.Fixed(hash, 8)) {
        Debug::Log("The colouring's recording is not one this game wrote; it is not replayed");
        return result;
    }
    result.record = ColouringRecord(static_cast<int>(width), static_cast<int>(height));
    result.record.m_endHash = hash;
    // A copy and not a pointer, because the step is moved into the record and the record's vector
    // moves its steps as it grows.
    std::optional<Paint> previous;
    while (!r.AtEnd()) {
        Step step;
        if (!ReadStep(r, step, previous ? &*previous : nullptr, result.record.m_width, result.record.m_height)) {
            Debug::Log("The colouring's recording is damaged after step " + std::to_string(result.record.m_steps.size())
                + "; the steps before it are replayed");
            // Returns the good steps without setting `intact`, which is how a caller tells a
            // shortened recording from a whole one.
            return result;
        }
        if (step.kind != StepKind::Snapshot)
            previous = step.paint;
        result.record.Append(std::move(step));
    }
    // Reached only when the steps used up the bytes exactly; a header without steps also counts as
    // intact.
    result.intact = true;
    return result;
}

