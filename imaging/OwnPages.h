#pragma once

#include "imaging/ConversionProgress.h"
#include "imaging/LineArtConverter.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class Texture;

enum class PageFormat { Png, Jpeg };

// One of the family's own pictures in the pages folder.
struct OwnPage {
    std::string path;
    // SHA-256 of the file's bytes, lowercase hex: the page's identity. The
    // same picture under two names is one page, and a renamed picture keeps
    // its cached line art; a caller keeps stable picture numbers by storing
    // hash -> number and giving a new hash the next number.
    std::string contentHash;
    PageFormat format = PageFormat::Png;
    // As the picture is meant to be seen (a photo's orientation applied).
    int width = 0;
    int height = 0;
    // The file's modification time, which orders the list.
    std::filesystem::file_time_type fileTime {};
};

class OwnPageJob;

// The family's own colouring pages: PNG and JPEG files in DATA/pages (put
// there by hand or dropped on the window), turned into line art that is
// kept in DATA/pages-cache as one small PNG a page, named by the file's
// content hash and the converter's settings.
//
// Bad files are skipped, each with one log line naming it (once for the
// life of this object, however often the folder is listed): files that
// cannot be read, empty files, files over 1 GiB, files that are neither PNG
// nor JPEG whatever their name, headers that declare no pixels or more than
// 16384 a side or far more than the file could hold, and (when their line
// art is first made) data that does not decode. A page that did not decode
// is marked in the cache folder and left out from then on, until its bytes
// change.
//
// Every member may be called from any thread; conversions are slow (up to a
// few hundred milliseconds a page) and belong on a worker thread.
class OwnPages {
public:
    explicit OwnPages(std::string dataFolder, LineArtStyle style = {});
    ~OwnPages();
    OwnPages(const OwnPages&) = delete;
    OwnPages& operator=(const OwnPages&) = delete;

    // The pages worth trying, oldest file first (ties by name), one entry
    // per distinct picture. Quick: each file is read and hashed (unchanged
    // files only once) and its header checked, but nothing is decoded.
    [[nodiscard]] std::vector<OwnPage> List();

    // The usable pages: List, with line art made and cached for every page
    // that has none, leaving out those that do not decode. Slow the first
    // time; `progress` covers the whole folder. Cancelled, it returns the
    // pages finished so far.
    [[nodiscard]] std::vector<OwnPage> Prepare(ConversionProgress* progress = nullptr);

    // A file dropped on the window: checked like the folder's files, then
    // copied into the pages folder under its own name (a number added when
    // the name is taken), so it is listed last. A picture the folder already
    // holds is not copied again: its page is returned. nullopt (logged) when
    // the file is refused or cannot be copied.
    [[nodiscard]] std::optional<OwnPage> Import(const std::string& path);

    // The page's line art, black on white at the working size: from the
    // cache, or converted now and cached (a cached file that does not decode
    // is made again). nullptr when the page does not decode, has changed
    // since it was listed, or the work was cancelled.
    [[nodiscard]] std::unique_ptr<Texture> LineArt(const OwnPage& page, ConversionProgress* progress = nullptr);

    // LineArt on a thread of its own; poll the job from the frame loop.
    [[nodiscard]] std::unique_ptr<OwnPageJob> StartLineArt(const OwnPage& page);

    // Where the page's line art is kept.
    [[nodiscard]] std::string CachePath(const OwnPage& page) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// A LineArt call running on its own thread. The job keeps what it needs of
// its OwnPages alive, so either may go first; destroying an unfinished job
// cancels it and waits for the thread.
class OwnPageJob {
public:
    ~OwnPageJob();
    OwnPageJob(const OwnPageJob&) = delete;
    OwnPageJob& operator=(const OwnPageJob&) = delete;

    float Progress() const { return m_progress->Fraction(); }
    bool IsDone() const;
    void Cancel() { m_progress->Cancel(); }
    // Waits for the thread, then hands over the line art (null when it could
    // not be made or the job was cancelled). Call once.
    [[nodiscard]] std::unique_ptr<Texture> TakeResult();

private:
    friend class OwnPages;
    struct Shared;
    OwnPageJob() = default;

    std::shared_ptr<ConversionProgress> m_progress;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};
