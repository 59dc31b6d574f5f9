/*
 * Runs a question around one pending callback: Ask stores the callback and draws a number, Press
 * compares each tapped digit with it, and Shut drops whatever is still stored. m_entered is both
 * the count of right digits so far and the index of the next one expected. Press and Close go
 * through Shut, which leaves the state at Closing while the box shrinks. OnDisable clears the same
 * stored request, so a panel switched off early ends up closed as well.
 */
#include "app/ParentalGate.h"

#include "platform/core/GameObject.h"
#include "platform/core/JsonQuote.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Text.h"
#include "platform/ui/Tweens.h"
#include "sound/SoundManager.h"

#include <utility>

namespace {
// The gate grows in and shrinks away as the game's other pop-up panels do.
constexpr float kBoxSeconds = 0.4f;

constexpr const char* kDigitWords[10] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

void Click()
{
    SoundManager::PlayEffect(SoundManager::Click);
}
}

std::string ParentalGate::Spell(const Number& number)
{
    std::string words;
    for (int digit : number) {
        if (!words.empty())
            words += ", ";
        // A value outside 0 to 9 becomes "?" rather than reading past the end of the word table.
        words += digit >= 0 && digit <= 9 ? kDigitWords[digit] : "?";
    }
    return words;
}

void ParentalGate::Ask(std::function<void()> action)
{
    if (m_state == State::Open) {
        Debug::Log("The grown-ups' gate is already asking; a second request is dropped");
        return;
    }
    if (!action) {
        Debug::Log("The grown-ups' gate was asked to guard nothing; it stays closed");
        return;
    }
    // A request while the last question shrinks away opens a new one.
    m_boxTween.Kill();
    m_action = std::move(action);
    EventSystem* events = EventSystem::Current();
    m_asker = events ? events->currentSelectedGameObject() : nullptr;
    // The raw pointer is paired with the object's liveness, because the asker may be destroyed
    // while the gate is open; Press checks it before using the pointer.
    m_askerLife = m_asker ? m_asker->Life() : Liveness {};
    DrawNewNumber();
    // Reset before ShowEntered, which reads the count to decide which slots are blank.
    m_entered = 0;
    ShowEntered();
    m_state = State::Open;

    Transform* box = gameObject().ChildCount() > 0 ? &gameObject().GetChild(0).transform() : nullptr;
    if (box)
        box->localScale = {0, 0, 0};
    gameObject().SetActive(true);
    if (box)
        m_boxTween = Tweens::Scale(*box, 1.0f, kBoxSeconds).SetEase(Ease::OutBack);
}

void ParentalGate::Press(int digit)
{
    if (m_state != State::Open)
        return;
    Click();
    // With 7, 2, 5 asked and 7 already entered, m_entered is 1 and the tap is compared with 2. The
    // index stays in range because the third right digit leaves the Open state.
    if (digit != m_number[static_cast<size_t>(m_entered)]) {
        Shut();
        return;
    }
    ++m_entered;
    ShowEntered();
    if (m_entered < kDigits)
        return;
    // The action and its asker are copied out first because Shut clears both members. The action
    // runs last, when the gate is no longer Open, so it may itself call Ask.
    std::function<void()> action = std::move(m_action);
    m_action = nullptr;
    GameObject* asker = m_askerLife.IsAlive() ? m_asker : nullptr;
    Shut();
    if (EventSystem* events = EventSystem::Current(); events && asker)
        events->SetSelectedGameObject(asker);
    action();
}

void ParentalGate::Close()
{
    if (m_state != State::Open)
        return;
    Click();
    Shut();
}

void ParentalGate::DrawNewNumber()
{
    // A new number every time: a grown-up who watched the last one being
    // tapped cannot have taught it to the child.
    const Number last = m_number;
    // The first draw is taken as it comes; later ones repeat until at least one digit differs from
    // the last number.
    do {
        for (int& digit : m_number)
            digit = Random::Global().Range(0, 10);
    } while (m_hasNumber && m_number == last);
    m_hasNumber = true;
    if (Prompt)
        Prompt->text = Spell(m_number);
    else
        Debug::Log("The grown-ups' gate has no prompt text; nobody can read its number");
}

void ParentalGate::ShowEntered()
{
    // The digits come from the number itself, since only right taps are counted: with 7, 2, 5 and
    // two entered, the slots read 7, 2 and blank.
    for (size_t i = 0; i < Slots.size(); ++i) {
        if (Slots[i])
            Slots[i]->text = static_cast<int>(i) < m_entered ? std::to_string(m_number[i]) : std::string();
    }
}

// Drops whatever was asked, then shrinks the box away and switches the
// panel off. The shade keeps taking taps until then.
void ParentalGate::Shut()
{
    m_action = nullptr;
    m_asker = nullptr;
    m_askerLife = Liveness {};
    m_state = State::Closing;
    GameObject* panel = &gameObject();
    // Without a box there is nothing to shrink, so the gate closes at once instead of passing
    // through the tween.
    if (panel->ChildCount() == 0) {
        m_state = State::Closed;
        panel->SetActive(false);
        return;
    }
    // Ask kills this tween when it reopens the gate during the shrink; otherwise its completion
    // would mark the new question closed and hide the panel.
    m_boxTween = Tweens::Scale(panel->GetChild(0).transform(), 0.0f, kBoxSeconds).SetEase(Ease::InBack).OnComplete([this, panel] {
        m_state = State::Closed;
        panel->SetActive(false);
    });
}

void ParentalGate::OnDisable()
{
    m_action = nullptr;
    m_asker = nullptr;
    m_askerLife = Liveness {};
    m_state = State::Closed;
}

void ParentalGate::RemapReferences(const CloneMap& map)
{
    map.Remap(Prompt);
    for (Text*& slot : Slots)
        map.Remap(slot);
}

void ParentalGate::Describe(DumpFields& out) const
{
    const char* state = m_state == State::Open ? "open" : m_state == State::Closing ? "closing" : "closed";
    out.Set("state", JsonQuote(state));
    out.Set("entered", std::to_string(m_entered));
}
