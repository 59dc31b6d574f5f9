/*
 * Forwards a tapped swatch's ID and paint kind to the carousel.
 */
#include "picker/ColorInfo.h"

#include "picker/InfiniteScroll.h"

#include <string>

void ColorInfo::Set()
{
    // Null before a palette awakes and after it is destroyed; Set then does nothing.
    if (InfiniteScroll* carousel = InfiniteScroll::instance)
        carousel->LerpTo(ID, drawMode);
}

void ColorInfo::OnPointerClick(const PointerEventData&)
{
    if (isActiveAndEnabled())
        Set();
}

void ColorInfo::Describe(DumpFields& out) const
{
    out.Set("ID", std::to_string(ID));
    out.Set("drawMode", std::to_string(static_cast<int>(drawMode)));
    out.bound.push_back("ColorInfo.Set");
}
