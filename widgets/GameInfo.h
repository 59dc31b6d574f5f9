#pragma once

#include "platform/core/Component.h"

#include <memory>
#include <string>

class Button;
class Image;
class ParentalGate;
class Text;
struct Sprite;

// One entry of the more-games page: a cross-promoted game's icon, its name
// and a download button that opens the game's link once a grown-up has
// passed the gate. Icon, GameName, Download and Gate are set in the entry
// template; the link comes from SetGameInfo. An entry without a link ignores
// taps, and one without a gate opens nothing.
class GameInfo : public ComponentOf<GameInfo> {
public:
    const char* TypeName() const override { return "GameInfo"; }

    Image* Icon = nullptr;
    Text* GameName = nullptr;
    // Empty until SetGameInfo.
    std::string URLGame;
    Button* Download = nullptr;
    // The grown-ups' gate a tap on Download passes before the link opens.
    ParentalGate* Gate = nullptr;

    void SetGameInfo(std::shared_ptr<Sprite> icon, const std::string& gameName, const std::string& uRLGame);
    // Opens URLGame when it is set; can be bound to a control.
    void _Download();

    void RemapReferences(const CloneMap& map) override;
    void Describe(DumpFields& out) const override;

protected:
    // Whatever the template's button carried, it does one thing: ask a
    // grown-up, then download.
    void Start() override;
};
