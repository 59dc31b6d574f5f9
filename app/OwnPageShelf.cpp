/*
 * Runs the own pages through two kinds of background job, a listing of the folder and one import
 * at a time, and takes their results on the frame loop. Start launches the listing; Update
 * collects it, then a finished import, then starts the next queued drop. The number table, the
 * catalogue and the gallery are changed from the frame loop alone; the jobs work through the
 * shared OwnPages object. For a new page the order is fixed: assign a number, save the table, add
 * the catalogue entry, then ask for gallery tiles.
 */
#include "app/OwnPageShelf.h"

#include "app/GameManager.h"
#include "app/ImageManager.h"
#include "app/PictureLoader.h"
#include "app/SetImage.h"
#include "canvas/RecordStore.h"
#include "canvas/StoredPictures.h"
#include "platform/core/BackgroundWork.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/run/HostFiles.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/PagedScroll.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"

#include <chrono>
#include <exception>
#include <map>
#include <system_error>

namespace {
// valid() is asked first, because wait_for on a future that was never started or was already
// emptied by get() is undefined behaviour. The zero wait polls without holding up the frame.
template <class T>
bool IsReady(const std::future<T>& future)
{
    return future.valid() && future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// What is stored of picture `number` beside the table: a colouring (both
// layers), its finished mark and its recording.
std::vector<std::string> RecordKeys(int32_t number)
{
    return {ColourLayerKey(number), StarLayerKey(number), FinishedKey(number), RecordKey(number)};
}

// Only the two layers count here; a finished mark or a recording alone does not hold a number for
// a missing page.
bool HasColouring(const PreferenceStore& prefs, int32_t number)
{
    return prefs.HasKey(ColourLayerKey(number)) || prefs.HasKey(StarLayerKey(number));
}

// A colouring a grown-up deleted leaves its mark and recording behind; they
// go with it, so that the number is free for a new page.
void DeleteLeftovers(PreferenceStore& prefs, int32_t number)
{
    for (const std::string& key : RecordKeys(number)) {
        if (prefs.HasKey(key))
            prefs.DeleteKey(key);
    }
}

bool HasRecord(const PreferenceStore& prefs, int32_t number)
{
    for (const std::string& key : RecordKeys(number)) {
        if (prefs.HasKey(key))
            return true;
    }
    return false;
}

// The table's changes are durable before a colouring is stored under a new
// number; a flush that fails is retried and reported by the store.
void SaveTable(OwnPageNumbers& numbers)
{
    PreferenceStore& prefs = Prefs();
    numbers.Save(prefs);
    static_cast<void>(prefs.Flush());
}
}

// The futures come from std::async, so destroying one whose task still runs blocks until that task
// ends.
OwnPageShelf::~OwnPageShelf() = default;

OwnPageShelf* OwnPageShelf::OfCatalogue()
{
    ImageManager* catalogue = ImageManager::instance;
    return catalogue && catalogue->HasOwner() ? catalogue->gameObject().GetComponent<OwnPageShelf>() : nullptr;
}

bool OwnPageShelf::IsSettled() const { return m_isListed && m_drops.empty() && !m_drop.valid(); }

void OwnPageShelf::Start()
{
    const std::string folder = HostFiles::DataFolder();
    ImageManager* catalogue = ImageManager::instance;
    if (folder.empty() || !catalogue) {
        m_isListed = true;
        return;
    }
    // Built-in numbers are indexes, so 1000 pictures use 0 to 999 and still fit; with 1001 the
    // last would be number 1000, where own pages begin.
    if (catalogue->coloringImage.size() > static_cast<size_t>(ImageManager::kFirstOwnPageNumber)) {
        Debug::Log("The catalogue has more built-in pictures than own pages leave numbers for; the own pages are left out");
        m_isListed = true;
        return;
    }
    m_pages = std::make_shared<OwnPages>(folder, style);
    BackgroundWork::Started();
    try {
        m_listing = std::async(std::launch::async, [pages = m_pages] {
            BackgroundWork::FinishedAtEnd counted;
            return pages->List();
        });
    } catch (const std::exception& error) {
        BackgroundWork::Finished();
        Debug::Log(std::string("Own pages: cannot start reading the pages folder: ") + error.what());
        m_pages.reset();
        m_isListed = true;
    }
}

void OwnPageShelf::Update()
{
    for (std::string& path : HostFiles::TakeDrops()) {
        if (m_pages)
            m_drops.push_back(std::move(path));
        else
            Debug::Log("Own pages: " + path + " was dropped on the window, but there is no data folder to keep it in");
    }
    if (!m_pages)
        return;
    // The own pages follow the built-in pictures, so they wait for the
    // gallery's build (and the lock list it needs).
    GameManager* gm = GameManager::instance;
    if (!m_isListed && IsReady(m_listing) && (!gm || gm->ImageLoaded))
        TakeListing(m_listing.get());
    // Dropped files stay queued until the listing is taken: numbering one earlier would work on an
    // empty table, which TakeListing then replaces with the stored one.
    if (!m_isListed)
        return;
    // get() leaves m_drop invalid, so the next import can start in this same frame. Overwriting a
    // future whose import still runs would block the loop until it ended.
    if (IsReady(m_drop))
        TakeDrop(m_drop.get());
    if (!m_drop.valid())
        StartNextDrop();
    if (PictureLoader* loader = PictureLoader::OfCatalogue()) {
        for (int32_t number : loader->TakeFailedOwnPages())
            RemovePage(number);
    }
}

// The first look at the folder: numbers for its new pages, the table let go
// of pages that left it with nothing stored, and every page into the
// catalogue in the table's order.
void OwnPageShelf::TakeListing(std::vector<OwnPage> listed)
{
    m_isListed = true;
    PreferenceStore& prefs = Prefs();
    m_numbers = OwnPageNumbers::Load(prefs);
    // Files with the same content share a hash and so become one picture, from the one listed
    // last. The pointers lead into `listed`, which must stay unchanged while the map is used.
    std::map<std::string, const OwnPage*> byHash;
    for (const OwnPage& page : listed)
        byHash[page.contentHash] = &page;

    // A copy, because Remove below erases from the vector that Entries() refers to.
    const std::vector<OwnPageNumbers::Entry> known = m_numbers.Entries();
    for (const OwnPageNumbers::Entry& entry : known) {
        if (byHash.count(entry.hash))
            continue;
        if (HasColouring(prefs, entry.number))
            Debug::Log("Own pages: picture " + std::to_string(entry.number)
                + " is no longer in the pages folder; its colouring is kept for when it comes back");
        else {
            DeleteLeftovers(prefs, entry.number);
            m_numbers.Remove(entry.hash);
        }
    }
    // A number can have records though no table entry holds it, for instance after its piece was
    // dropped on loading; skipping it keeps that colouring off a new page.
    auto isInUse = [&prefs](int32_t number) { return HasRecord(prefs, number); };
    // Say the table holds A as 1000 and B as 1001, and A has left with no colouring: a new page C
    // takes 1000 but is appended, so the gallery shows B, then C.
    for (const OwnPage& page : listed)
        m_numbers.Assign(page.contentHash, isInUse);
    SaveTable(m_numbers);

    for (const OwnPageNumbers::Entry& entry : m_numbers.Entries()) {
        if (auto it = byHash.find(entry.hash); it != byHash.end())
            AddPage(*it->second, entry.number);
    }
    if (GameManager* gm = GameManager::instance)
        gm->AddGalleryTiles();
}

void OwnPageShelf::StartNextDrop()
{
    if (m_drops.empty())
        return;
    std::string path = std::move(m_drops.front());
    m_drops.pop_front();
    BackgroundWork::Started();
    try {
        // Copying and hashing a large photo takes a while: off the frame loop.
        m_drop = std::async(std::launch::async, [pages = m_pages, path] {
            BackgroundWork::FinishedAtEnd counted;
            return pages->Import(path);
        });
    } catch (const std::exception& error) {
        // The path is already off the queue, so this file is not tried again; the next frame goes
        // on to the one behind it.
        BackgroundWork::Finished();
        Debug::Log("Own pages: cannot start adding " + path + ": " + error.what());
    }
}

void OwnPageShelf::TakeDrop(const std::optional<OwnPage>& page)
{
    // Refused or not copied: Import has said why, naming the file.
    if (!page)
        return;
    ImageManager* catalogue = ImageManager::instance;
    std::optional<int32_t> number = m_numbers.NumberOf(page->contentHash);
    if (number && catalogue && catalogue->EntryOf(*number)) {
        // The gallery has it already.
        ShowTile(*number);
        return;
    }
    PreferenceStore& prefs = Prefs();
    // A page may be in the table without a catalogue entry: its file had left the folder, or
    // RemovePage took it out. Assign then returns its old number.
    const int32_t given = m_numbers.Assign(page->contentHash, [&prefs](int32_t n) { return HasRecord(prefs, n); });
    SaveTable(m_numbers);
    AddPage(*page, given);
    if (GameManager* gm = GameManager::instance)
        gm->AddGalleryTiles();
    ShowTile(given);
}

void OwnPageShelf::AddPage(const OwnPage& page, int32_t number)
{
    ImageManager* catalogue = ImageManager::instance;
    PictureLoader* loader = PictureLoader::OfCatalogue();
    if (!catalogue || !loader || catalogue->EntryOf(number))
        return;
    int width = 0, height = 0;
    LineArtConverter::WorkingSize(page.width, page.height, style, &width, &height);
    ImageManager::ColoringImage entry;
    entry.OriginImage = loader->AddOwnPage(number, page, m_pages, {static_cast<float>(width), static_cast<float>(height)});
    entry.OwnNumber = number;
    // Own pages must be appended: an entry put before a built-in picture would shift that
    // picture's index and so its number.
    catalogue->coloringImage.push_back(std::move(entry));
}

void OwnPageShelf::RemovePage(int32_t number)
{
    ImageManager* catalogue = ImageManager::instance;
    const int index = catalogue ? catalogue->IndexOf(number) : -1;
    if (index < 0 || !catalogue->coloringImage[static_cast<size_t>(index)].IsOwnPage())
        return;
    if (PictureLoader* loader = PictureLoader::OfCatalogue())
        loader->ForgetOwnPage(number);
    // The table entry stays, so the page keeps its number. Own pages behind it move down one
    // index, but their numbers live in OwnNumber and do not change.
    catalogue->coloringImage.erase(catalogue->coloringImage.begin() + index);
    if (GameManager* gm = GameManager::instance)
        gm->RemoveGalleryTile(number);
}

void OwnPageShelf::ShowTile(int32_t number)
{
    GameManager* gm = GameManager::instance;
    if (!gm || !gm->ScrollViewImage || !gm->ScrollViewImage->activeInHierarchy() || gm->IsMoving())
        return;
    auto* scroll = gm->ScrollViewImage->GetComponent<ScrollRect>();
    auto* paged = gm->ScrollViewImage->GetComponent<PagedScroll>();
    if (!scroll || !scroll->content || !paged)
        return;
    // Counts live pages only: if the first child is destroyed but still listed, a tile on the
    // second child is on page 0.
    int pageIndex = 0;
    for (auto& page : scroll->content->gameObject().Children()) {
        if (page->IsDestroyed())
            continue;
        for (auto& tile : page->Children()) {
            const SetImage* set = tile->GetComponent<SetImage>();
            if (set && set->ID == number) {
                paged->GoToPage(pageIndex, true);
                return;
            }
        }
        ++pageIndex;
    }
}
