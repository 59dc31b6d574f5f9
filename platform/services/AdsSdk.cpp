/*
 * Keeps the pointer to the current SDK and implements the lookup, building and printing of ad
 * requests. Extras form a small list searched from the front, and the builder keeps its keys
 * unique.
 */
#include "platform/services/AdsSdk.h"

#include <algorithm>

namespace {
AdsSdk* g_current = nullptr;
}

std::optional<std::string> AdsRequest::Extra(std::string_view key) const
{
    auto it = std::find_if(Extras.begin(), Extras.end(), [key](const auto& e) { return e.first == key; });
    if (it == Extras.end())
        return std::nullopt;
    return it->second;
}

AdsRequestBuilder& AdsRequestBuilder::AddExtra(std::string key, std::string value)
{
    auto& extras = m_request.Extras;
    auto it = std::find_if(extras.begin(), extras.end(), [&key](const auto& e) { return e.first == key; });
    // Replaces in place, so the key keeps its position: a=1, b=2, then a=3 gives a=3, b=2.
    if (it != extras.end())
        it->second = std::move(value);
    else
        extras.emplace_back(std::move(key), std::move(value));
    return *this;
}

AdsSdk* AdsSdk::Current() { return g_current; }

void AdsSdk::SetCurrent(AdsSdk* sdk) { g_current = sdk; }

const char* AdsKindName(AdsKind kind)
{
    switch (kind) {
    case AdsKind::Banner:
        return "banner";
    case AdsKind::Interstitial:
        return "interstitial";
    case AdsKind::RewardedVideo:
        return "rewarded video";
    }
    // Reached only by a value outside the enumerators.
    return "ad";
}

std::string AdsRequestRecord::Describe() const
{
    // An empty id is spelled out, as in "rewarded video (no unit id), no extras".
    std::string text = std::string(AdsKindName(Kind)) + " " + (UnitId.empty() ? "(no unit id)" : UnitId);
    if (Request.Extras.empty())
        return text + ", no extras";
    for (auto& [key, value] : Request.Extras)
        text += " " + key + "=" + value;
    return text;
}
