#include "imaging/OwnPages.h"

#include "imaging/Sha256.h"
#include "platform/codec/Jpeg.h"
#include "platform/codec/Png.h"
#include "platform/core/Log.h"
#include "platform/core/Processors.h"
#include "platform/core/WorkerPool.h"
#include "platform/graphics/Texture.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The largest page file read: a 16384 x 16384 picture as PNG or JPEG fits.
constexpr uintmax_t kMaxPageBytes = uintmax_t { 1 } << 30;
// Conversions share at most this many threads, so a page being made never
// takes every processor from the frame loop.
constexpr int kMaxConversionThreads = 4;

constexpr uint8_t kPngSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t { p[0] } << 24) | (uint32_t { p[1] } << 16) | (uint32_t { p[2] } << 8) | uint32_t { p[3] };
}

bool IsPng(const std::vector<uint8_t>& bytes)
{
    return bytes.size() >= sizeof kPngSignature && std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0;
}

bool IsJpeg(const std::vector<uint8_t>& bytes)
{
    return bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

// The size a PNG's header declares, or the reason to refuse it. The full
// checks (and the decode) are the PNG codec's; this is only what a listing
// needs.
std::string PngHeaderSize(const std::vector<uint8_t>& bytes, int* width, int* height)
{
    constexpr size_t kHeaderEnd = 8 + 8 + 13;
    if (bytes.size() < kHeaderEnd)
        return "the file ends inside its PNG header";
    const uint8_t* ihdr = bytes.data() + 8;
    if (BigEndian32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0)
        return "its PNG header is damaged";
    uint32_t w = BigEndian32(ihdr + 8), h = BigEndian32(ihdr + 12);
    if (w == 0 || h == 0 || w > static_cast<uint32_t>(kMaxPngDimension) || h > static_cast<uint32_t>(kMaxPngDimension))
        return "its header declares " + std::to_string(w) + " x " + std::to_string(h) + " pixels, outside 1 to "
            + std::to_string(kMaxPngDimension) + " a side";
    // An interlaced picture's passes need it whole in memory before it can
    // be shrunk: above this it would take hundreds of megabytes.
    constexpr uint64_t kMaxInterlacedPixels = uint64_t { 4096 } * 4096;
    const bool interlaced = ihdr[8 + 12] != 0;
    if (interlaced && uint64_t { w } * h > kMaxInterlacedPixels)
        return "it is an interlaced PNG of " + std::to_string(w) + " x " + std::to_string(h)
            + " pixels, too large to read without interlacing (save it again without interlacing, or smaller)";
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return {};
}

bool ReadWhole(const std::string& path, uintmax_t size, std::vector<uint8_t>& bytes)
{
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return false;
    // A file that grew while it was read is read again at the next listing.
    return file.peek() == std::char_traits<char>::eof();
}

bool IsHidden(const fs::path& path)
{
    std::string name = path.filename().string();
    return name.empty() || name[0] == '.';
}

// Writes through a temporary file beside the target, renamed into place, so
// no reader ever sees half a file. Each call has its own temporary, so two
// threads writing the same target do not mix their bytes.
bool WriteAtomically(const std::string& path, std::span<const uint8_t> bytes)
{
    static std::atomic<unsigned> counter { 0 };
    fs::path target(path);
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + "."
                                 + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp"))
                                .string();
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    std::error_code error;
    if (written)
        fs::rename(temporary, path, error);
    if (!written || error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

std::string Name(const fs::path& path)
{
    return path.filename().string();
}

}

struct OwnPages::State {
    std::string pagesFolder;
    std::string cacheFolder;
    LineArtStyle style;
    std::string styleKey;

    std::mutex mutex; // guards everything below
    // What the last look at each file found, so an unchanged file is not
    // read and hashed again: its size, time and page (none when refused).
    struct Seen {
        uintmax_t size = 0;
        fs::file_time_type time {};
        std::optional<OwnPage> page;
    };
    std::map<std::string, Seen> seen;
    // Files already reported as bad, by path, size and time.
    std::set<std::string> reported;
    std::unique_ptr<WorkerPool> pool;

    // Logs the line unless this file, as it is now, was reported before.
    void ReportOnce(const std::string& identity, const std::string& line)
    {
        {
            std::lock_guard lock(mutex);
            if (!reported.insert(identity).second)
                return;
        }
        Debug::Log(line);
    }

    WorkerPool* Pool()
    {
        std::lock_guard lock(mutex);
        if (!pool)
            pool = std::make_unique<WorkerPool>(std::clamp(UsableProcessorCount(), 1, kMaxConversionThreads) - 1);
        return pool.get();
    }

    std::string BadMarker(const std::string& hash) const { return cacheFolder + "/" + hash + ".bad"; }
    std::string CachePath(const OwnPage& page) const { return cacheFolder + "/" + page.contentHash + "-" + styleKey + ".png"; }

    std::optional<OwnPage> Inspect(const fs::path& path, bool reportKnownBad);
    std::unique_ptr<Texture> LineArt(const OwnPage& page, ConversionProgress* progress);
};

namespace {

std::string Identity(const fs::path& path, uintmax_t size, fs::file_time_type time)
{
    // A file time's count may be wider than any to_string takes (libc++ uses 128 bits).
    return path.string() + "|" + std::to_string(size) + "|" + std::to_string(static_cast<long long>(time.time_since_epoch().count()));
}

}

// Checks one file as far as a listing needs: readable, a PNG or JPEG by
// its bytes (never its name), a sane header; then hashes it.
std::optional<OwnPage> OwnPages::State::Inspect(const fs::path& path, bool reportKnownBad)
{
    const std::string where = path.string();
    auto skip = [&](const std::string& identity, const std::string& reason) -> std::optional<OwnPage> {
        ReportOnce(identity, "Own pages: skipped " + where + ": " + reason);
        return std::nullopt;
    };
    std::error_code error;
    fs::file_status status = fs::status(path, error);
    if (error || !fs::is_regular_file(status))
        return skip(where + "|unreadable", fs::exists(status) ? "it is not a file" : "it cannot be read (a broken link?)");
    const uintmax_t size = fs::file_size(path, error);
    const fs::file_time_type time = error ? fs::file_time_type {} : fs::last_write_time(path, error);
    if (error)
        return skip(where + "|unreadable", "it cannot be read (" + error.message() + ")");
    const std::string identity = Identity(path, size, time);
    {
        std::lock_guard lock(mutex);
        auto known = seen.find(where);
        if (known != seen.end() && known->second.size == size && known->second.time == time)
            return known->second.page;
    }
    auto remember = [&](std::optional<OwnPage> page) {
        std::lock_guard lock(mutex);
        seen[where] = Seen { size, time, page };
        return page;
    };
    if (size == 0)
        return remember(skip(identity, "the file is empty"));
    if (size > kMaxPageBytes)
        return remember(skip(identity, "the file is " + std::to_string(size) + " bytes, more than any page can be"));
    std::vector<uint8_t> bytes;
    if (!ReadWhole(where, size, bytes))
        return skip(identity, "it cannot be read");

    OwnPage page;
    page.path = where;
    page.fileTime = time;
    if (IsPng(bytes)) {
        std::string problem = PngHeaderSize(bytes, &page.width, &page.height);
        if (!problem.empty())
            return remember(skip(identity, problem));
        page.format = PageFormat::Png;
    } else if (IsJpeg(bytes)) {
        // The JPEG codec names the file and the reason in its one line; the
        // refusal is remembered, so it is told once.
        std::optional<JpegInfo> info = ReadJpegInfo(bytes, where);
        if (!info)
            return remember(std::nullopt);
        page.width = info->width;
        page.height = info->height;
        page.format = PageFormat::Jpeg;
    } else {
        return remember(skip(identity, "it is not a PNG or JPEG picture"));
    }
    page.contentHash = Sha256::HexOf(bytes);
    if (fs::exists(BadMarker(page.contentHash), error)) {
        if (reportKnownBad)
            ReportOnce(identity, "Own pages: skipped " + where + ": it did not decode when last tried");
        return remember(std::nullopt);
    }
    return remember(page);
}

std::unique_ptr<Texture> OwnPages::State::LineArt(const OwnPage& page, ConversionProgress* progress)
{
    ProgressSpan span(progress);
    std::error_code error;
    const std::string cachePath = CachePath(page);
    int width = 0, height = 0;
    LineArtConverter::WorkingSize(page.width, page.height, style, &width, &height);
    if (fs::exists(cachePath, error)) {
        std::unique_ptr<Texture> cached = LoadPngFile(cachePath);
        if (cached && cached->Width() == width && cached->Height() == height) {
            span.Report(1.0f);
            return cached;
        }
        Debug::Log("Own pages: the cached line art of " + page.path + " is damaged; making it again");
    }

    const fs::path path(page.path);
    const uintmax_t size = fs::file_size(path, error);
    const fs::file_time_type time = error ? fs::file_time_type {} : fs::last_write_time(path, error);
    std::vector<uint8_t> bytes;
    if (error || size == 0 || size > kMaxPageBytes || !ReadWhole(page.path, size, bytes)) {
        Debug::Log("Own pages: cannot read " + page.path + " any more");
        return nullptr;
    }
    if (Sha256::HexOf(bytes) != page.contentHash) {
        Debug::Log("Own pages: " + page.path + " has changed since the folder was listed; it is left for the next listing");
        return nullptr;
    }
    span.Report(0.1f);
    if (span.IsCancelled())
        return nullptr;

    // Each codec logs one line naming the file when it refuses the data.
    std::unique_ptr<Texture> picture;
    if (page.format == PageFormat::Jpeg) {
        JpegDecodeOptions options;
        options.minimumLongestSide = std::max(style.workingSide, 1);
        picture = DecodeJpeg(bytes, options, page.path);
    } else {
        bytes.clear();
        bytes.shrink_to_fit();
        // Shrunk while the rows arrive, as a JPEG is: a page of 16384 a
        // side would take a gigabyte whole, though a few hundred kilobytes
        // of file can declare it. Twice the working size keeps what the
        // converter's own shrinking needs.
        PngScaledDecode scaled;
        scaled.maxWidth = scaled.maxHeight = 2 * std::max(style.workingSide, 1);
        picture = LoadPngFileScaled(page.path, scaled);
        // The PNG codec reads the file itself; it must be the file just hashed.
        std::error_code again;
        if (picture && (fs::file_size(path, again) != size || fs::last_write_time(path, again) != time || again)) {
            Debug::Log("Own pages: " + page.path + " changed while it was read; it is left for the next listing");
            return nullptr;
        }
    }
    if (!picture) {
        // Never tried again until its bytes change, so the log is not
        // flooded and the gallery does not wait for it every time.
        fs::create_directories(cacheFolder, error);
        if (!WriteAtomically(BadMarker(page.contentHash), {}))
            Debug::Log("Own pages: cannot note in " + cacheFolder + " that " + page.path + " does not decode");
        std::lock_guard lock(mutex);
        if (auto known = seen.find(page.path); known != seen.end())
            known->second.page.reset();
        return nullptr;
    }
    span.Report(0.3f);
    if (span.IsCancelled())
        return nullptr;

    ConvertedPage art = LineArtConverter::ConvertAs(*picture, page.width, page.height, style, span.Part(0.3f, 0.95f), Pool());
    if (!art.picture)
        return nullptr;
    picture.reset();
    span.Report(0.95f);

    fs::create_directories(cacheFolder, error);
    std::optional<std::vector<uint8_t>> encoded = EncodePng(*art.picture);
    if (!encoded || !WriteAtomically(cachePath, *encoded))
        Debug::Log("Own pages: cannot keep the line art of " + page.path + " in " + cacheFolder
            + "; it will be made again next time");
    span.Report(1.0f);
    return std::move(art.picture);
}

OwnPages::OwnPages(std::string dataFolder, LineArtStyle style)
    : m_state(std::make_shared<State>())
{
    fs::path data(dataFolder);
    m_state->pagesFolder = (data / "pages").string();
    m_state->cacheFolder = (data / "pages-cache").string();
    m_state->style = style;
    m_state->styleKey = LineArtConverter::StyleKey(style);
}

OwnPages::~OwnPages() = default;

std::string OwnPages::CachePath(const OwnPage& page) const
{
    return m_state->CachePath(page);
}

std::vector<OwnPage> OwnPages::List()
{
    std::vector<OwnPage> pages;
    std::error_code error;
    if (!fs::is_directory(m_state->pagesFolder, error))
        return pages;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(m_state->pagesFolder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        std::error_code ignored;
        // Hidden files are the system's and ours (temporaries); folders may
        // be the family's way of keeping things, and are left alone.
        if (IsHidden(path) || it->is_directory(ignored))
            continue;
        files.push_back(path);
    }
    if (error)
        Debug::Log("Own pages: cannot list all of " + m_state->pagesFolder + ": " + error.message());
    for (const fs::path& path : files)
        if (std::optional<OwnPage> page = m_state->Inspect(path, true))
            pages.push_back(std::move(*page));
    std::sort(pages.begin(), pages.end(), [](const OwnPage& a, const OwnPage& b) {
        return a.fileTime != b.fileTime ? a.fileTime < b.fileTime : Name(a.path) < Name(b.path);
    });
    // The same picture twice is one page, the older file's.
    std::set<std::string> hashes;
    std::vector<OwnPage> distinct;
    for (OwnPage& page : pages)
        if (hashes.insert(page.contentHash).second)
            distinct.push_back(std::move(page));
    return distinct;
}

std::vector<OwnPage> OwnPages::Prepare(ConversionProgress* progress)
{
    std::vector<OwnPage> pages = List();
    std::vector<OwnPage> usable;
    std::error_code error;
    const size_t count = pages.size();
    for (size_t i = 0; i < count; ++i) {
        ProgressSpan span { progress, static_cast<float>(i) / static_cast<float>(count),
            static_cast<float>(i + 1) / static_cast<float>(count) };
        if (span.IsCancelled())
            break;
        if (fs::exists(CachePath(pages[i]), error) || m_state->LineArt(pages[i], nullptr)) {
            usable.push_back(std::move(pages[i]));
        }
        span.Report(1.0f);
    }
    if (progress && !progress->IsCancelled())
        progress->Report(1.0f);
    return usable;
}

std::unique_ptr<Texture> OwnPages::LineArt(const OwnPage& page, ConversionProgress* progress)
{
    return m_state->LineArt(page, progress);
}

std::optional<OwnPage> OwnPages::Import(const std::string& path)
{
    std::optional<OwnPage> dropped = m_state->Inspect(fs::path(path), true);
    if (!dropped)
        return std::nullopt;
    for (const OwnPage& page : List())
        if (page.contentHash == dropped->contentHash)
            return page;

    std::error_code error;
    fs::create_directories(m_state->pagesFolder, error);
    const fs::path source(path);
    std::string stem = source.stem().string(), extension = source.extension().string();
    if (stem.empty() || stem[0] == '.')
        stem = "page" + stem;
    fs::path target = fs::path(m_state->pagesFolder) / (stem + extension);
    for (int n = 2; fs::exists(target, error); ++n)
        target = fs::path(m_state->pagesFolder) / (stem + " (" + std::to_string(n) + ")" + extension);

    std::vector<uint8_t> bytes;
    const uintmax_t size = fs::file_size(source, error);
    if (error || !ReadWhole(path, size, bytes) || Sha256::HexOf(bytes) != dropped->contentHash) {
        Debug::Log("Own pages: cannot read " + path + " to add it to the pages");
        return std::nullopt;
    }
    if (!WriteAtomically(target.string(), bytes)) {
        Debug::Log("Own pages: cannot copy " + path + " into " + m_state->pagesFolder);
        return std::nullopt;
    }
    return m_state->Inspect(target, true);
}

struct OwnPageJob::Shared {
    std::mutex mutex;
    std::unique_ptr<Texture> result;
    std::atomic<bool> done { false };
};

std::unique_ptr<OwnPageJob> OwnPages::StartLineArt(const OwnPage& page)
{
    std::unique_ptr<OwnPageJob> job(new OwnPageJob());
    job->m_progress = std::make_shared<ConversionProgress>();
    job->m_shared = std::make_shared<OwnPageJob::Shared>();
    try {
        job->m_thread = std::thread([state = m_state, progress = job->m_progress, shared = job->m_shared, page]() {
            std::unique_ptr<Texture> art;
            try {
                art = state->LineArt(page, progress.get());
            } catch (const std::exception& error) {
                Debug::Log("Own pages: making the line art of " + page.path + " failed: " + error.what());
            }
            std::lock_guard lock(shared->mutex);
            shared->result = std::move(art);
            shared->done = true;
        });
    } catch (const std::exception& error) {
        Debug::Log("Own pages: cannot start a thread for " + page.path + ": " + error.what());
        job->m_shared->done = true;
    }
    return job;
}

OwnPageJob::~OwnPageJob()
{
    if (m_thread.joinable()) {
        m_progress->Cancel();
        m_thread.join();
    }
}

bool OwnPageJob::IsDone() const
{
    return m_shared->done.load();
}

std::unique_ptr<Texture> OwnPageJob::TakeResult()
{
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard lock(m_shared->mutex);
    return std::move(m_shared->result);
}
