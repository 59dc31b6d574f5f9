/*
 * Writes the scene as JSON and finds the screen point to tap for a named object or operation. Both
 * entry points fit the canvases to the current screen before they read a rectangle, and both rely
 * on what components report through Describe. DumpObject walks the whole tree, inactive objects
 * included, into one flat array, while FindActive leaves out inactive branches.
 */
#include "platform/ui/SceneDump.h"

#include "platform/core/Engine.h"
#include "platform/core/JsonQuote.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace {

// The last step turns a tiny negative into plain zero: -0.001 prints as "-0.00", is trimmed to
// "-0" and comes back as "0".
std::string Number(float v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    std::string s = buf;
    // Trim "12.00" to "12" and "12.50" to "12.5" for readable dumps.
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

// Handles just the canvases on root objects, and leaves those that draw into a texture at their
// own size.
void FitCanvases()
{
    for (GameObject* root : Engine::Current().RootObjects()) {
        if (auto* c = root->GetComponent<Canvas>(); c && !c->targetTexture)
            c->FitToScreen(Screen::width(), Screen::height());
    }
}

// `first` is shared through the whole recursion, so a comma goes before every entry but the first
// of the array, at whatever depth it is found.
void DumpObject(const GameObject& o, int screenHeight, std::string& out, bool& first)
{
    out += first ? "\n  " : ",\n  ";
    first = false;
    out += "{\"path\": " + JsonQuote(o.Path()) + ", \"name\": " + JsonQuote(o.name) + ", \"active\": "
        + (o.activeInHierarchy() ? "true" : "false");
    if (auto* rt = o.transformAs<RectTransform>()) {
        Rect r = rt->ScreenRect();
        // Flips the vertical axis: on a screen 600 high, a rectangle whose upper edge is at 580
        // from the bottom gets a top of 20.
        float top = static_cast<float>(screenHeight) - r.yMax();
        out += ", \"rect\": [" + Number(r.x) + ", " + Number(top) + ", " + Number(r.width) + ", " + Number(r.height) + "]";
    }
    out += ", \"components\": [";
    DumpFields fields;
    bool firstComponent = true;
    for (auto& c : o.Components()) {
        if (dynamic_cast<const Transform*>(c.get()))
            continue;
        out += firstComponent ? "" : ", ";
        firstComponent = false;
        out += JsonQuote(c->TypeName());
        DumpFields f;
        c->Describe(f);
        // When two components report the same key, the first one's value stays, so the object has
        // no duplicate keys from them. Bound operations are joined instead.
        for (auto& kv : f.values) {
            auto same = [&](auto& e) { return e.first == kv.first; };
            if (std::none_of(fields.values.begin(), fields.values.end(), same))
                fields.values.push_back(kv);
        }
        fields.bound.insert(fields.bound.end(), f.bound.begin(), f.bound.end());
    }
    out += "]";
    // Keys are quoted here but values go out as they are, so Describe has to supply text that is
    // already valid JSON, such as a number or true.
    for (auto& [key, json] : fields.values)
        out += ", " + JsonQuote(key) + ": " + json;
    if (!fields.bound.empty()) {
        out += ", \"bound\": [";
        for (size_t i = 0; i < fields.bound.size(); ++i)
            out += (i ? ", " : "") + JsonQuote(fields.bound[i]);
        out += "]";
    }
    out += "}";
    for (auto& child : o.Children())
        DumpObject(*child, screenHeight, out, first);
}

// Part of the rectangle has to lie inside the screen; one that merely touches an edge, such as x
// equal to w, does not count.
bool OnScreen(const Rect& r, int w, int h)
{
    return r.width > 0 && r.height > 0 && r.xMax() > 0 && r.yMax() > 0 && r.x < static_cast<float>(w)
        && r.y < static_cast<float>(h);
}

// Depth-first over active objects; stops at the first object `match` accepts.
template <class Match>
GameObject* FindActive(GameObject& o, Match&& match)
{
    if (!o.activeSelf())
        return nullptr;
    if (match(o))
        return &o;
    for (auto& child : o.Children()) {
        if (GameObject* found = FindActive(*child, match))
            return found;
    }
    return nullptr;
}

}

std::string SceneDumpJson(int screenHeight)
{
    FitCanvases();
    std::string out = "[";
    bool first = true;
    for (GameObject* root : Engine::Current().RootObjects())
        DumpObject(*root, screenHeight, out, first);
    out += "\n]\n";
    return out;
}

bool WriteSceneDump(const std::string& path, int screenHeight)
{
    // Binary mode keeps the line ends as written on every platform.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        Debug::Log("Cannot write the scene dump to " + path);
        return false;
    }
    file << SceneDumpJson(screenHeight);
    return static_cast<bool>(file);
}

std::optional<Vector2> FindTapTarget(const std::string& name, int screenWidth, int screenHeight)
{
    FitCanvases();
    auto onScreenRect = [&](const GameObject& o) -> std::optional<Rect> {
        auto* rt = o.transformAs<RectTransform>();
        if (!rt)
            return std::nullopt;
        Rect r = rt->ScreenRect();
        return OnScreen(r, screenWidth, screenHeight) ? std::optional<Rect>(r) : std::nullopt;
    };
    auto byName = [&](const GameObject& o) { return o.name == name && onScreenRect(o); };
    auto byOperation = [&](const GameObject& o) {
        if (!onScreenRect(o))
            return false;
        for (auto& c : o.Components()) {
            // A disabled component's operations do not count, though the object may still match
            // through another component.
            if (!c->enabled())
                continue;
            DumpFields f;
            c->Describe(f);
            if (std::find(f.bound.begin(), f.bound.end(), name) != f.bound.end())
                return true;
        }
        return false;
    };
    // Roots are taken in order, and within each the name is tried before the operation. An
    // operation match in an earlier root therefore wins over a name match in a later one. Names
    // without a dot skip the operation search.
    for (GameObject* root : Engine::Current().RootObjects()) {
        GameObject* found = FindActive(*root, byName);
        if (!found && name.find('.') != std::string::npos)
            found = FindActive(*root, byOperation);
        // Both matchers accept an object only when onScreenRect gives a value, so the optional can
        // be read directly.
        if (found)
            return onScreenRect(*found)->center();
    }
    return std::nullopt;
}
