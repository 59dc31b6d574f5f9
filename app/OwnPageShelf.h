#pragma once

#include "app/OwnPageNumbers.h"
#include "imaging/OwnPages.h"
#include "platform/core/Component.h"

#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The family's own colouring pages in the game. At start-up the pages folder
// of the data folder is listed off the frame loop (each file is read and
// hashed); each page gets its picture number (OwnPageNumbers) and goes into
// the catalogue and the gallery after the built-in pictures, in the order
// the pages were first seen. Files dropped on the window are copied in and
// added at the end, and the gallery turns to them. A page whose picture
// turns out not to decode when its line art is made is taken out again.
//
// A page that left the folder keeps its number, and so its colouring, for
// as long as a colouring of it is stored; once there is none (never
// coloured, or a grown-up deleted it) its number is let go at the next
// start. A number given to a new page never brings an old colouring with it.
//
// Lives beside the catalogue and its PictureLoader. Without a data folder
// (HostFiles) it does nothing.
class OwnPageShelf : public ComponentOf<OwnPageShelf> {
public:
    const char* TypeName() const override { return "OwnPageShelf"; }

    OwnPageShelf() = default;
    // Waits for a listing or a copy in flight.
    ~OwnPageShelf() override;

    // How pages are made into line art; set before the first frame.
    LineArtStyle style;

    // The shelf beside the scene's catalogue, or null.
    static OwnPageShelf* OfCatalogue();
    // True once the folder's pages are in the catalogue (at once without a
    // data folder), and no dropped file waits to be added.
    bool IsSettled() const;

protected:
    void Start() override;
    void Update() override;

private:
    void TakeListing(std::vector<OwnPage> listed);
    void TakeDrop(const std::optional<OwnPage>& page);
    void StartNextDrop();
    // Puts the page into the catalogue (not yet the gallery) as `number`.
    void AddPage(const OwnPage& page, int32_t number);
    // Takes a page that cannot be made out of the catalogue and the gallery.
    void RemovePage(int32_t number);
    // Turns the gallery, when it is on show, to the page of `number`'s tile.
    void ShowTile(int32_t number);

    std::shared_ptr<OwnPages> m_pages;
    OwnPageNumbers m_numbers;
    std::future<std::vector<OwnPage>> m_listing;
    bool m_isListed = false;
    std::deque<std::string> m_drops;
    std::future<std::optional<OwnPage>> m_drop;
};
