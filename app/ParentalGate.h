#pragma once

#include "platform/core/Component.h"
#include "platform/core/Liveness.h"
#include "platform/tween/Tween.h"

#include <array>
#include <functional>
#include <string>

class Button;
class GameObject;
class Text;

// The grown-ups' gate: a panel that stands before every action that leaves
// the game or changes how it treats the child. It shows a three-digit number
// written out in words ("seven, two, five") over a keypad of the ten digits;
// a grown-up reads it and taps the digits, a child who cannot read gets one
// chance in a thousand. The number is new at every opening, drawn from the
// game's seeded random source.
//
//   closed  --Ask-->                 open, a new number, no digit entered
//   open    --the next right digit--> open, one more digit entered
//   open    --the third right digit--> closing; the asked action runs at once
//   open    --a wrong digit, Close-->  closing; the asked action is dropped
//   closing --the box has shrunk-->    closed
//
// The panel object is this component's object; its first child is the box
// that grows in and shrinks away, and a full-screen shade under the box takes
// every tap meant for what lies below. Pausing the application changes none
// of this: the gate stays open with its number.
class ParentalGate : public ComponentOf<ParentalGate> {
public:
    const char* TypeName() const override { return "ParentalGate"; }

    static constexpr int kDigits = 3;
    using Number = std::array<int, kDigits>;

    // Set in the scene. The prompt shows the number in words; each slot
    // shows a digit once it has been entered; the keys and the close button
    // are bound to Press and Close by the scene.
    Text* Prompt = nullptr;
    std::array<Text*, kDigits> Slots {};

    // Opens the gate with a new number; `action` runs once the number has
    // been tapped, as if its control had just been tapped (the control that
    // asked is selected again, so its tap feedback lands on it). A request
    // while the gate is open is dropped, with a log line: the first question
    // stands.
    void Ask(std::function<void()> action);
    // A key: the next digit of the number goes on, any other closes the gate.
    void Press(int digit);
    // The close button: the gate closes and nothing else happens.
    void Close();

    // Open and taking digits; false while closed or closing.
    bool IsOpen() const { return m_state == State::Open; }
    // The number asked for by the current or the last opening.
    const Number& Asked() const { return m_number; }
    // How many of its digits have been entered since it opened.
    int Entered() const { return m_entered; }

    // "seven, two, five".
    static std::string Spell(const Number& number);

    void RemapReferences(const CloneMap& map) override;
    void Describe(DumpFields& out) const override;

protected:
    // Switched off from outside while asking: the question is dropped, and
    // the next request asks afresh.
    void OnDisable() override;

private:
    enum class State { Closed, Open, Closing };

    void DrawNewNumber();
    void ShowEntered();
    void Shut();

    State m_state = State::Closed;
    Number m_number {};
    bool m_hasNumber = false;
    int m_entered = 0;
    std::function<void()> m_action;
    // The control whose tap asked, to be selected again before its action.
    GameObject* m_asker = nullptr;
    Liveness m_askerLife;
    TweenHandle m_boxTween;
};
