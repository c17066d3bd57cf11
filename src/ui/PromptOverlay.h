#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui
{
    // A modal question card over the whole poster: a title, a message, an optional one-line
    // text field and two buttons. While it shows it takes every key, so typing never plays.
    class PromptOverlay : public juce::Component
    {
    public:
        using Callback = std::function<void (bool ok, const juce::String& text)>;

        static constexpr int cardWidth = 400;
        static constexpr int cardHeight = 190;

        PromptOverlay();

        // Opens a question; a question still open is replaced without being answered.
        void show (const juce::String& title, const juce::String& message, bool withTextField,
                   const juce::String& initialText, const juce::String& okText, Callback onResult);

        // A notice: a title and a message with OK alone, answered like a question.
        void showNotice (const juce::String& title, const juce::String& message, Callback onClose);

        // Puts the keyboard focus where the open question takes its keys: its text field, or
        // the card itself.
        void takeKeyboardFocus();

        // Closes the card and answers the open question, if any.
        void finish (bool ok);

        bool isAwaitingAnswer() const noexcept { return onResult != nullptr; }
        const juce::String& getTitle() const noexcept { return title; }
        const juce::String& getMessage() const noexcept { return message; }
        juce::TextEditor& getNameField() noexcept { return nameField; }
        juce::TextButton& getOkButton() noexcept { return okButton; }
        juce::TextButton& getCancelButton() noexcept { return cancelButton; }

        bool keyPressed (const juce::KeyPress&) override;
        bool keyStateChanged (bool isKeyDown) override;
        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        juce::Rectangle<int> cardBounds() const;

        juce::String title;
        juce::String message;
        juce::TextEditor nameField;
        juce::TextButton okButton;
        juce::TextButton cancelButton { "CANCEL" };
        Callback onResult;
        bool isNotice = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PromptOverlay)
    };
}
