/*
 * Turns picture numbers into catalogue entries and back, with IndexOf deciding which entry a
 * number means and EntryOf building on it.
 */
#include "app/ImageManager.h"

ImageManager* ImageManager::instance = nullptr;

int32_t ImageManager::NumberAt(size_t index) const
{
    if (index >= coloringImage.size())
        return -1;
    const ColoringImage& entry = coloringImage[index];
    return entry.IsOwnPage() ? entry.OwnNumber : static_cast<int32_t>(index);
}

int ImageManager::IndexOf(int32_t number) const
{
    if (number < 0)
        return -1;
    // A built-in picture is where its number says; own pages follow them,
    // in the order they were added.
    if (number < kFirstOwnPageNumber) {
        const size_t index = static_cast<size_t>(number);
        // With 20 built-in pictures and one own page at index 20, number 20 gives -1: that page
        // answers only to its OwnNumber.
        return index < coloringImage.size() && !coloringImage[index].IsOwnPage() ? static_cast<int>(index) : -1;
    }
    for (size_t i = 0; i < coloringImage.size(); ++i) {
        if (coloringImage[i].OwnNumber == number)
            return static_cast<int>(i);
    }
    return -1;
}

ImageManager::ColoringImage* ImageManager::EntryOf(int32_t number)
{
    return const_cast<ColoringImage*>(static_cast<const ImageManager*>(this)->EntryOf(number));
}

const ImageManager::ColoringImage* ImageManager::EntryOf(int32_t number) const
{
    const int index = IndexOf(number);
    // Points into the vector, so the pointer must not be kept across adding or erasing an entry.
    return index < 0 ? nullptr : &coloringImage[static_cast<size_t>(index)];
}
