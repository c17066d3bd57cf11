#include "ui/EditorSnapshot.h"

#include "ui/PluginEditor.h"

namespace ui
{
namespace
{
    // Beyond this a mistyped width would ask for an absurd amount of memory.
    constexpr int maximumSnapshotWidth = 8000;
}

juce::Image renderEditorSnapshot (ZorvaneAudioProcessor& processor, int width, int pageIndex)
{
    ZorvaneAudioProcessorEditor editor (processor);
    editor.getPoster().showPage (pageIndex);

    const int targetWidth = width > 0 ? juce::jmin (width, maximumSnapshotWidth) : editor.getWidth();
    const float scale = (float) targetWidth / (float) editor.getWidth();

    // The poster is one picture scaled with the editor, so painting at a scale gives the same
    // image as a window of that width, without changing the stored width.
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, scale);
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    if (! image.isValid())
        return false;

    juce::TemporaryFile temporary (file);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return false;

        juce::PNGImageFormat png;

        if (! png.writeImageToStream (image, out))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
}
