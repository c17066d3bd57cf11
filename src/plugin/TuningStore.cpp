/*
 * Keeps the loaded tuning's texts in a TUNING child of the processor's state tree and turns them
 * into a table the audio thread can read. loadFile and install each build a table from the
 * would-be texts with buildLoaded and write them with store only when that succeeds. store bumps
 * the revision property last. The store listens to the tree: a revision change, the child being
 * added or removed, or the tree being redirected makes rebuildLoaded parse the stored texts again
 * into the triple buffer's write slot and publish it. The built-in tables are made once, in the
 * constructor.
 */
#include "plugin/TuningStore.h"

const juce::Identifier TuningStore::tuningNode ("TUNING");

namespace
{
    const juce::Identifier nameKey ("name");
    const juce::Identifier scaleKey ("scl");
    const juce::Identifier mappingNameKey ("mappingName");
    const juce::Identifier mappingKey ("kbm");
    // Counts the changes: written last, it is the one change the table is rebuilt on, so that
    // the texts never reach the sound half written.
    const juce::Identifier revisionKey ("revision");

    // The four texts as stored. A property that is missing reads as void, whose text is empty, so
    // a missing property and an empty one look the same here.
    struct LoadedTuning
    {
        juce::String name, scaleText, mappingName, mappingText;
    };

    std::string toStd (const juce::String& text) { return text.toStdString(); }

    // Scala files are plain ASCII, but descriptions in older files may hold Latin-1 letters: bytes
    // that are no UTF-8 are read one letter each, never decoded past the end.
    juce::String textOfFile (const juce::MemoryBlock& bytes)
    {
        const auto* data = static_cast<const char*> (bytes.getData());
        const int size = (int) bytes.getSize();
        // Valid UTF-8, which includes plain ASCII, is decoded as it is.
        if (juce::CharPointer_UTF8::isValidString (data, size))
            return juce::String::fromUTF8 (data, size);

        juce::String text;
        text.preallocateBytes ((size_t) size * 2);
        // Otherwise each byte becomes the code point of the same value, so byte 0xE9 gives code
        // point 0xE9. The cast through unsigned char keeps bytes above 0x7F from turning negative.
        for (int i = 0; i < size; ++i)
            text += juce::String::charToString ((juce::juce_wchar) (unsigned char) data[i]);
        return text;
    }

    // Reads and checks a loaded tuning's texts; an empty scale text is equal temperament and an
    // empty mapping text the plain mapping.
    juce::Result buildLoaded (const LoadedTuning& loaded, TuningTable& out)
    {
        // Starts from the built-in standard scale and a default mapping, so an empty text leaves
        // that part standard. Each parser returns an empty string on success and the problem's
        // text otherwise.
        tuning::Scale scale = tuning::builtInScale (tuning::standardChoice);
        tuning::Mapping mapping;

        if (loaded.scaleText.isNotEmpty())
            if (const auto problem = tuning::parseScale (toStd (loaded.scaleText), scale); ! problem.empty())
                return juce::Result::fail (problem);

        if (loaded.mappingText.isNotEmpty())
            if (const auto problem = tuning::parseMapping (toStd (loaded.mappingText), mapping); ! problem.empty())
                return juce::Result::fail (problem);

        // Even when both texts parse, combining them into a table is checked separately, and its
        // problem is reported the same way.
        if (const auto problem = tuning::buildTable (scale, mapping, out); ! problem.empty())
            return juce::Result::fail (problem);

        return juce::Result::ok();
    }

    LoadedTuning loadedFrom (const juce::ValueTree& root)
    {
        // A missing child is an invalid tree whose properties read as void, so every text comes
        // back empty, the same as nothing loaded.
        const auto child = root.getChildWithName (TuningStore::tuningNode);
        return { child[nameKey].toString(), child[scaleKey].toString(), child[mappingNameKey].toString(), child[mappingKey].toString() };
    }

    // Writes the texts into the state's child, made (complete) when missing; checked by the caller.
    void store (juce::ValueTree root, const LoadedTuning& loaded)
    {
        auto child = root.getChildWithName (TuningStore::tuningNode);
        const bool isNew = ! child.isValid();
        if (isNew)
            child = juce::ValueTree (TuningStore::tuningNode);

        child.setProperty (nameKey, loaded.name, nullptr);
        child.setProperty (scaleKey, loaded.scaleText, nullptr);
        child.setProperty (mappingNameKey, loaded.mappingName, nullptr);
        child.setProperty (mappingKey, loaded.mappingText, nullptr);
        // A missing revision reads as void, which converts to 0, so the first store writes 1.
        // Setting it after the four texts is what lets the listener rebuild once, from all of
        // them.
        child.setProperty (revisionKey, (int) child[revisionKey] + 1, nullptr);

        // A new child is filled before it is appended, so the child-added notice already finds
        // complete texts. Its property changes, made while it is detached, reach no listener of
        // the state.
        if (isNew)
            root.appendChild (child, nullptr);
    }

    juce::Result checkedStore (juce::ValueTree root, const LoadedTuning& loaded)
    {
        // Builds into a throwaway table purely as a check. The listener builds the real table
        // again once the texts are stored.
        TuningTable table;
        if (const auto built = buildLoaded (loaded, table); built.failed())
            return built;

        store (root, loaded);
        return juce::Result::ok();
    }

}

//==============================================================================
TuningStore::TuningStore (juce::AudioProcessorValueTreeState& stateToUse) : state (stateToUse)
{
    // Standard is exact: every key plays its own note number.
    builtIn[tuning::standardChoice] = TuningTable::standard();
    for (int choice = tuning::standardChoice + 1; choice < tuning::loadedChoice; ++choice)
        tuning::buildTable (tuning::builtInScale (choice), {}, builtIn[(size_t) choice]);

    // Built before listening starts, so a TUNING child already in the state is in use from the
    // start.
    rebuildLoaded();
    state.state.addListener (this);
}

TuningStore::~TuningStore()
{
    state.state.removeListener (this);
}

const TuningTable& TuningStore::table (int choice) const noexcept
{
    // Negative choices and choices past loadedChoice also fall through to the loaded table.
    if (choice >= 0 && choice < tuning::loadedChoice)
        return builtIn[(size_t) choice];
    // read gives the slot last taken by acquire, so this table only changes between calls to
    // acquireLoaded.
    return loaded.read();
}

//==============================================================================
juce::Result TuningStore::loadFile (const juce::File& file)
{
    // The size is checked before reading, so an oversized file is never read into memory.
    if (! file.existsAsFile())
        return juce::Result::fail ("There is no file " + file.getFullPathName());
    if (file.getSize() > maximumFileSize)
        return juce::Result::fail (file.getFileName() + " is too large to be a scale or a keyboard mapping");

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return juce::Result::fail ("Couldn't read " + file.getFullPathName());

    const auto checkedText = textOfFile (bytes);

    // Starts from the texts already stored, so loading a mapping keeps the scale and loading a
    // scale keeps the mapping.
    auto loaded = loadedFrom (state.state);
    // Any extension other than .kbm is read as a scale.
    const bool isMapping = file.hasFileExtension ("kbm");

    if (isMapping)
    {
        loaded.mappingText = checkedText;
        loaded.mappingName = file.getFileNameWithoutExtension();
        // With no scale loaded, the name becomes the standard scale's description, and the display
        // then shows that description with the mapping's name.
        if (loaded.scaleText.isEmpty())
            loaded.name = juce::String (tuning::builtInScale (tuning::standardChoice).description);
    }
    else
    {
        loaded.scaleText = checkedText;
        // Shown by its file's name, which the user chose it by (descriptions run long).
        loaded.name = file.getFileNameWithoutExtension();
    }

    // Nothing is written unless the combined texts build. A failure's message is prefixed with the
    // file's name.
    const auto result = checkedStore (state.state, loaded);
    if (result.failed())
        return juce::Result::fail (file.getFileName() + ": " + result.getErrorMessage());
    return result;
}

juce::var TuningStore::describeLoaded (const juce::ValueTree& stateRoot)
{
    // Gives void rather than an empty object when there is no TUNING child.
    if (! stateRoot.getChildWithName (tuningNode).isValid())
        return {};

    const auto loaded = loadedFrom (stateRoot);
    auto description = std::make_unique<juce::DynamicObject>();
    description->setProperty (nameKey, loaded.name);
    description->setProperty (scaleKey, loaded.scaleText);
    // A stored mapping name without mapping text is left out.
    if (loaded.mappingText.isNotEmpty())
    {
        description->setProperty (mappingNameKey, loaded.mappingName);
        description->setProperty (mappingKey, loaded.mappingText);
    }
    // release hands the object to the var's reference count.
    return juce::var (description.release());
}

juce::Result TuningStore::install (juce::ValueTree stateRoot, const juce::var& description)
{
    const auto* object = description.getDynamicObject();
    if (object == nullptr || description.isArray())
        return juce::Result::fail ("A tuning must be an object");

    // A property that is not a string counts as empty text. A description whose scl is a number
    // therefore installs as equal temperament rather than failing.
    const auto textOf = [object] (const juce::Identifier& key) { return object->getProperty (key).isString() ? object->getProperty (key).toString() : juce::String(); };
    return checkedStore (stateRoot, { textOf (nameKey), textOf (scaleKey), textOf (mappingNameKey), textOf (mappingKey) });
}

juce::String TuningStore::loadedDisplayName (const juce::ValueTree& stateRoot)
{
    if (! stateRoot.getChildWithName (tuningNode).isValid())
        return {};

    const auto loaded = loadedFrom (stateRoot);
    // A scale named "meantone" with a mapping named "white" shows as "meantone @ white".
    return loaded.mappingName.isEmpty() ? loaded.name : loaded.name + " @ " + loaded.mappingName;
}

//==============================================================================
void TuningStore::rebuildLoaded()
{
    // A damaged state's tuning plays as equal temperament rather than not at all.
    auto& table = loaded.writeSlot();
    // The write slot belongs to this thread alone until publish, so it is overwritten in place
    // while the audio thread reads another slot.
    if (buildLoaded (loadedFrom (state.state), table).failed())
        table = TuningTable::standard();
    // publish swaps the filled slot into the middle, marked fresh, for the audio thread's next
    // acquire.
    loaded.publish();
}

void TuningStore::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The type check keeps a revision property anywhere else in the state from triggering a
    // rebuild.
    if (tree.hasType (tuningNode) && property == revisionKey)
        rebuildLoaded();
}

void TuningStore::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (child.hasType (tuningNode))
        rebuildLoaded();
}

void TuningStore::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    // With the child gone, loadedFrom reads empty texts, so the loaded choice falls back to equal
    // temperament with the plain mapping.
    if (child.hasType (tuningNode))
        rebuildLoaded();
}

void TuningStore::valueTreeRedirected (juce::ValueTree&)
{
    // Assigning a whole new tree to the state redirects it without per-property notices, so the
    // child may have changed in any way.
    rebuildLoaded();
}
