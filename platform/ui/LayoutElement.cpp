/*
 * Answers whether a layout group should skip an object, and reports the element's settings as dump
 * fields, with sizes rounded to four significant digits: 123.456 becomes 123.5, and the unset -1
 * stays -1.
 */
#include "platform/ui/LayoutElement.h"

#include "platform/core/GameObject.h"

#include <cstdio>

bool LayoutElement::IsIgnored(const GameObject& object)
{
    auto* element = object.GetComponent<LayoutElement>();
    return element && element->enabled() && element->ignoreLayout;
}

void LayoutElement::Describe(DumpFields& out) const
{
    out.Set("ignoreLayout", ignoreLayout ? "true" : "false");
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", static_cast<double>(preferredWidth));
    out.Set("preferredWidth", buf);
    std::snprintf(buf, sizeof buf, "%.4g", static_cast<double>(preferredHeight));
    out.Set("preferredHeight", buf);
}
