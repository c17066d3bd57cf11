/*
 * Keeps one list of presets: the embedded factory presets first, sorted by resource file name,
 * then the user folder's *.json files, sorted by path. Every preset text passes parsePreset, which
 * checks UTF-8 and nesting depth before the JSON reader runs and then requires an object with a
 * "name" string. The current preset is stored in the state tree as a name and a user flag, so a
 * saved state or a rescan finds it again by name rather than by position. Saving builds a document
 * from the live parameters, writes it through a verified replace, then rescans and selects the new
 * file. Program changes from any thread wait in an atomic slot until deliverPendingProgramChange
 * runs on the message thread.
 */
#include "presets/PresetManager.h"

#include <BinaryData.h>

#include "platform/SafeFileWrite.h"
#include "plugin/TuningStore.h"
#include "presets/JsonText.h"
#include "presets/PresetFolder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// setCurrent and makeCurrent write these two tree properties; getCurrentPreset and
// restoreCurrentFromState read them back, so they travel with any saved copy of the tree.
const juce::Identifier PresetManager::presetNameProperty { "presetName" };
const juce::Identifier PresetManager::presetIsUserProperty { "presetIsUser" };
const juce::String PresetManager::userCategory { "User" };
const juce::String PresetManager::noPresetName { "Init" };

namespace
{
    // Returned both when the top level is not an object and when "name" is missing or not a
    // string.
    const juce::String nameMissingMessage { "A preset needs a \"name\"" };
    // Written into every user document; parsePreset never reads the format or the version.
    constexpr const char* formatName = "Zorvane Zaderav preset";
    constexpr int formatVersion = 1;
    // Used twice: for rounding plain values in valueForDocument and as the precision passed to
    // jsontext::write.
    constexpr int decimalPlaces = 4;
    constexpr const char* scaleKey = "scale";

    // JUCE's JSON reader recurses once per nesting level; a hostile file must not exhaust the
    // stack. Real presets nest two levels deep.
    constexpr int maximumNesting = 64;

    // Counts '[' and '{' outside string literals and returns true on the 65th unclosed opener.
    // Brackets inside quotes are ignored, so a name such as "[[[" does not count. An escape skips
    // the next character, so \" does not end a string.
    bool nestsTooDeeply (const juce::String& text)
    {
        int depth = 0;
        bool inString = false;

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (inString)
            {
                if (c == '\\')
                {
                    // Skips the escaped character; a backslash at the very end of the text stops
                    // the scan.
                    ++p;
                    if (p.isEmpty())
                        break;
                }
                else if (c == '"')
                {
                    inString = false;
                }
            }
            else if (c == '"')
            {
                inString = true;
            }
            else if (c == '[' || c == '{')
            {
                if (++depth > maximumNesting)
                    return true;
            }
            else if (c == ']' || c == '}')
            {
                --depth;
            }
        }

        return false;
    }

    // With 4 decimals, for example, 0.123456 becomes 1234.56, rounds to 1235 and returns 0.1235.
    double roundedToDecimals (double value)
    {
        const double scale = std::pow (10.0, decimalPlaces);
        return std::round (value * scale) / scale; // halves away from zero
    }

    // Leaves room for ".json" within the longest file name Linux and macOS allow (255 bytes).
    constexpr size_t maximumFileNameBytes = 250;

    // Drops one whole character at a time until the UTF-8 form fits, so a multi-byte character is
    // never cut in half.
    juce::String fitFileName (juce::String name)
    {
        while (std::strlen (name.toRawUTF8()) > maximumFileNameBytes)
            name = name.dropLastCharacters (1);
        return name;
    }

    // Gives a parameter's current value in its own units. Choices are checked first and are stored
    // by their text, which targetValueFor matches back by name. Booleans are stored as true or
    // false, integer parameters as whole numbers, and anything else as a number rounded to 4
    // decimals.
    juce::var valueForDocument (juce::RangedAudioParameter& parameter)
    {
        const float plain = parameter.convertFrom0to1 (parameter.getValue());

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
            return choice->choices[choice->getIndex()];

        if (parameter.isBoolean())
            return plain >= 0.5f;

        if (dynamic_cast<juce::AudioParameterInt*> (&parameter) != nullptr)
            return juce::roundToInt (plain);

        return roundedToDecimals (plain);
    }
}

//==============================================================================
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& s)
    : state (s)
{
    // Factory presets must come first because rescanUserPresets resizes the list to
    // numFactoryPresets. The old folder is emptied before the scan so that its files are included.
    loadFactoryPresets();
    // Presets left in the folder of earlier versions join the list from the first start on.
    presetfolder::moveFromFormerLocation();
    rescanUserPresets();
    setCurrent (0);

    // Otherwise messageThread stays null until the first deliverPendingProgramChange records it.
    if (juce::MessageManager::existsAndIsCurrentThread())
        messageThread = juce::Thread::getCurrentThreadId();

    // A poll rather than an asynchronous message: posting one takes a lock and writes to a pipe,
    // which a host's audio thread must not do. One poll serves every instance.
    courier->add (*this);
}

PresetManager::~PresetManager()
{
    // Takes this instance off the shared courier before its members are destroyed.
    courier->remove (*this);
}

//==============================================================================
juce::Result PresetManager::parsePreset (const juce::String& jsonText, Preset& out)
{
    // Text that is not valid UTF-8 would walk the reader past its end. (The bytes are counted as
    // bytes: the framework's own count decodes, and so trusts what it is counting.)
    const char* bytes = jsonText.toRawUTF8();
    if (! juce::CharPointer_UTF8::isValidString (bytes, (int) std::strlen (bytes)))
        return juce::Result::fail ("The preset is not valid UTF-8 text");

    if (nestsTooDeeply (jsonText))
        return juce::Result::fail ("The preset is nested too deeply");

    juce::var parsed;
    const auto result = juce::JSON::parse (jsonText, parsed);

    if (result.failed())
        return result;

    auto* object = parsed.getDynamicObject();

    // A number, a string, or an object without a string "name" all fail here with the same
    // message.
    if (object == nullptr || parsed.isArray() || ! object->getProperty ("name").isString())
        return juce::Result::fail (nameMissingMessage);

    // A key that is present is turned into text whatever its type. Only an absent key gets the
    // fallback, so "category": "" stays empty, and rescanUserPresets later turns that into User.
    auto textOf = [object] (const char* key, const juce::String& fallback)
    {
        return object->hasProperty (key) ? object->getProperty (key).toString() : fallback;
    };

    out.name = object->getProperty ("name").toString();
    out.category = textOf ("category", userCategory);
    out.author = textOf ("author", {});
    out.description = textOf ("description", {});

    const auto params = object->getProperty ("parameters");
    // A missing or non-object "parameters" becomes an empty object, so targetValueFor gives every
    // parameter its default.
    out.parameters = params.getDynamicObject() != nullptr && ! params.isArray() ? params : juce::var (new juce::DynamicObject());

    // Optional: presets that play a loaded tuning carry its files' texts.
    const auto scale = object->getProperty (scaleKey);
    // Void when absent or not an object; applyParameters then leaves the tuning alone.
    out.scale = scale.getDynamicObject() != nullptr && ! scale.isArray() ? scale : juce::var();

    return juce::Result::ok();
}

juce::var PresetManager::createUserPresetDocument (const juce::String& name, const juce::Array<juce::AudioProcessorParameter*>& parameters,
                                                   const juce::var& scale)
{
    auto values = std::make_unique<juce::DynamicObject>();

    // Only ranged parameters are stored, each keyed by its parameter ID.
    for (auto* p : parameters)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            values->setProperty (ranged->getParameterID(), valueForDocument (*ranged));

    auto document = std::make_unique<juce::DynamicObject>();
    document->setProperty ("name", name.trim());
    document->setProperty ("category", userCategory);
    document->setProperty ("author", juce::SystemStats::getFullUserName());
    document->setProperty ("description", juce::String());
    document->setProperty ("format", formatName);
    document->setProperty ("version", formatVersion);
    document->setProperty ("parameters", juce::var (values.release()));
    // A void scale, as saveUserPreset passes when the loaded tuning is not playing, leaves the
    // "scale" key out.
    if (scale.getDynamicObject() != nullptr)
        document->setProperty (scaleKey, scale);

    return juce::var (document.release());
}

juce::String PresetManager::documentText (const juce::var& document)
{
    return jsontext::write (document, decimalPlaces);
}

juce::Result PresetManager::writePresetFile (const juce::var& document, const juce::File& target)
{
    const auto text = documentText (document);
    // getNumBytesAsUTF8 excludes the terminating zero, so the file holds the text alone.
    const juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());

    // What reads back must still be a preset, or the old file stays.
    return platform::replaceFileContents (target, bytes, [] (const juce::MemoryBlock& written)
    {
        Preset check;
        return parsePreset (written.toString(), check);
    });
}

juce::File PresetManager::fileForPresetName (const juce::String& name) const
{
    // Trims after each step: making the name legal or shortening it can leave spaces at either
    // end.
    auto fileName = fitFileName (juce::File::createLegalFileName (name.trim()).trim()).trim();

    // Dots alone would name the folder or its parent rather than a file inside it.
    if (fileName.isEmpty() || fileName.containsOnly ("."))
        fileName = "Untitled";

    // Joined by hand: getChildFile reads a leading "~" as the home folder.
    return juce::File (getUserPresetFolder().getFullPathName() + juce::File::getSeparatorString() + fileName + ".json");
}

std::optional<juce::String> PresetManager::presetReplacedBySaving (const juce::String& name) const
{
    const auto target = fileForPresetName (name);

    if (! target.existsAsFile())
        return std::nullopt;

    // Saving the current user preset again is what SAVE is for.
    if (currentIndex >= numFactoryPresets && isValidIndex (currentIndex) && presets[(size_t) currentIndex].file == target)
        return std::nullopt;

    Preset held;
    // The size check comes before any read. A readable file yields the preset's own name, which
    // may differ from its file name; an unreadable one falls through to the file name.
    if (target.getSize() <= maximumPresetFileSize && parsePreset (target.loadFileAsString(), held).wasOk())
        return held.name;

    return target.getFileName();
}

juce::Result PresetManager::saveUserPreset (const juce::String& typedName)
{
    const auto name = typedName.trim();

    if (name.isEmpty())
        return juce::Result::fail ("Please give the preset a name.");

    const auto folder = getUserPresetFolder();

    // The folder is created only when missing; if creation fails, its error is returned and
    // nothing is written.
    if (! folder.isDirectory())
    {
        const auto created = folder.createDirectory();
        if (created.failed())
            return created;
    }

    const auto target = fileForPresetName (name);
    // The loaded tuning goes with the preset when the preset plays it.
    const auto* tuningChoice = state.getRawParameterValue ("tuning");
    // The raw value of the tuning choice is an index held as a float, so it is rounded before the
    // comparison.
    const bool playsLoadedTuning = tuningChoice != nullptr && juce::roundToInt (tuningChoice->load()) == tuning::loadedChoice;
    const auto document = createUserPresetDocument (name, state.processor.getParameters(),
                                                    playsLoadedTuning ? TuningStore::describeLoaded (state.state) : juce::var());
    const auto written = writePresetFile (document, target);

    if (written.failed())
        return written;

    // The rescan runs first so the new file has an index. Paths are compared ignoring case; if
    // several entries match, the last one becomes current.
    rescanUserPresets();

    for (int i = numFactoryPresets; i < (int) presets.size(); ++i)
        if (presets[(size_t) i].file.getFullPathName().equalsIgnoreCase (target.getFullPathName()))
            setCurrent (i);

    return juce::Result::ok();
}

//==============================================================================
void PresetManager::loadFactoryPresets()
{
    // Each preset is kept with its resource file name so that program order follows file names,
    // not the order of the resource table.
    std::vector<std::pair<juce::String, Preset>> found;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String fileName (BinaryData::originalFilenames[i]);

        if (! fileName.endsWithIgnoreCase (".json"))
            continue;

        int size = 0;
        const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);

        if (data == nullptr)
            continue;

        Preset preset;
        // A resource that fails to parse is dropped, which moves every later preset down one
        // program number.
        if (parsePreset (juce::String::fromUTF8 (data, size), preset).wasOk())
            found.emplace_back (fileName, std::move (preset));
    }

    std::sort (found.begin(), found.end(), [] (const auto& a, const auto& b) { return a.first.compare (b.first) < 0; });

    presets.clear();
    for (auto& entry : found)
        presets.push_back (std::move (entry.second));

    // Indices below this are factory presets; this value is the boundary every other method uses.
    numFactoryPresets = (int) presets.size();
}

juce::File PresetManager::getUserPresetFolder() const
{
    return presetfolder::location();
}

void PresetManager::rescanUserPresets()
{
    // The name is remembered rather than the index, because a user preset's position can change
    // once files are added or removed.
    const auto rememberedName = isValidIndex (currentIndex) ? presets[(size_t) currentIndex].name : noPresetName;
    const int rememberedIndex = currentIndex;

    // Drops every user entry and keeps the factory entries untouched.
    presets.resize ((size_t) numFactoryPresets);

    // Searches only the folder itself, not its subfolders.
    auto files = getUserPresetFolder().findChildFiles (juce::File::findFiles, false, "*.json");
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
    });

    for (const auto& file : files)
    {
        if (file.getSize() > maximumPresetFileSize)
            continue;

        Preset preset;
        if (parsePreset (file.loadFileAsString(), preset).failed())
            continue;

        preset.isFactory = false;
        preset.file = file;
        if (preset.category.isEmpty())
            preset.category = userCategory;

        presets.push_back (std::move (preset));
    }

    // Only a current user preset is looked up again, and the last one with the remembered name
    // wins. If none matches, the current index becomes 0. For example, "Pad" at index 52 becomes
    // 51 after an earlier file is deleted. A current factory index is left as it was.
    if (rememberedIndex >= numFactoryPresets)
    {
        currentIndex = 0;
        for (int i = numFactoryPresets; i < (int) presets.size(); ++i)
            if (presets[(size_t) i].name == rememberedName)
                currentIndex = i;
    }

    // Bumped on every rescan, even when no file changed.
    ++listGeneration;
    sendChangeMessage();
}

//==============================================================================
void PresetManager::setCurrent (int index)
{
    // There is no range check: an invalid index stores noPresetName. The user flag is still
    // decided by position, so index presets.size() is flagged as a user preset.
    currentIndex = index;

    state.state.setProperty (presetNameProperty, isValidIndex (index) ? presets[(size_t) index].name : noPresetName, nullptr);
    state.state.setProperty (presetIsUserProperty, index >= numFactoryPresets, nullptr);

    sendChangeMessage();
}

void PresetManager::loadPreset (int index, LoadCause cause)
{
    if (! isValidIndex (index))
        return;

    {
        // loadingIndex returns to its earlier value when this block ends, so getLoadingPreset
        // reports the preset only while its values are being applied, before setCurrent runs.
        const juce::ScopedValueSetter<int> loadingNow (loadingIndex, index);
        applyParameters (presets[(size_t) index], cause);
    }
    setCurrent (index);
}

PresetManager::CurrentPreset PresetManager::getCurrentPreset() const
{
    return { state.state.getProperty (presetNameProperty, juce::String()).toString(), (bool) state.state.getProperty (presetIsUserProperty, false) };
}

void PresetManager::makeCurrent (const CurrentPreset& preset)
{
    state.state.setProperty (presetNameProperty, preset.name, nullptr);
    state.state.setProperty (presetIsUserProperty, preset.isUser, nullptr);
    restoreCurrentFromState();
}

std::optional<PresetManager::CurrentPreset> PresetManager::getLoadingPreset() const
{
    if (! applying || ! isValidIndex (loadingIndex))
        return std::nullopt;

    return CurrentPreset { presets[(size_t) loadingIndex].name, loadingIndex >= numFactoryPresets };
}

void PresetManager::applyParameters (const Preset& preset, LoadCause cause)
{
    // applying is reset when the function returns; applyingCause and loadCount keep their values
    // afterwards.
    const juce::ScopedValueSetter<bool> applyingNow (applying, true);
    applyingCause = cause;
    ++loadCount;

    // The tuning is installed before any parameter changes.
    if (preset.scale.getDynamicObject() != nullptr)
        TuningStore::install (state.state, preset.scale);

    for (auto* p : state.processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (parameter == nullptr)
            continue;

        const float target = targetValueFor (preset, *parameter);

        // Parameters already within 0.000001 of their target are skipped, so only real changes
        // reach the host, each inside its own gesture.
        if (std::abs (parameter->getValue() - target) > 0.000001f)
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (target);
            parameter->endChangeGesture();
        }
    }
}

float PresetManager::targetValueFor (const Preset& preset, juce::RangedAudioParameter& parameter) const
{
    const auto* values = preset.parameters.getDynamicObject();
    const auto value = values != nullptr ? values->getProperty (parameter.getParameterID()) : juce::var();

    // A value the preset lacks yields the parameter's default (normalised).
    if (value.isVoid() || value.isUndefined())
        return parameter.getDefaultValue();

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
    {
        // A text value is matched ignoring case, and an unknown name gives index 0. A number is
        // truncated and clamped: 2.7 gives 2, -3 gives 0, 99 gives the last choice. NaN and
        // infinities give 0.
        const int last = choice->choices.size() - 1;
        int index = 0;

        if (value.isString())
            index = juce::jmax (0, choice->choices.indexOf (value.toString(), true));
        else
        {
            const double number = value;
            index = std::isfinite (number) ? (int) juce::jlimit (0.0, (double) last, std::trunc (number)) : 0;
        }

        return choice->convertTo0to1 ((float) index);
    }

    if (parameter.isBoolean())
        return parameter.convertTo0to1 ((bool) value ? 1.0f : 0.0f);

    const double number = value;

    // NaN falls back to the default; any other number is converted from the parameter's own units.
    if (std::isnan (number))
        return parameter.getDefaultValue();

    return parameter.convertTo0to1 ((float) number);
}

//==============================================================================
void PresetManager::requestProgramChange (int index) noexcept
{
    // Overwrites any request still waiting, so only the last one is loaded.
    pendingIndex.exchange (index);
}

bool PresetManager::isMessageThread() const noexcept
{
    return juce::Thread::getCurrentThreadId() == messageThread.load();
}

void PresetManager::deliverPendingProgramChange()
{

    // A manager made on another thread learns the message thread from its first tick.
    if (messageThread.load() == nullptr)
        messageThread = juce::Thread::getCurrentThreadId();

    // Taking the value and clearing the slot in one step means a request that arrives just after
    // is kept for the next tick. An out-of-range index is ignored by loadPreset.
    if (const int index = pendingIndex.exchange (-1); index >= 0)
        loadPreset (index, LoadCause::host);
}

int PresetManager::findPreset (const juce::String& name, bool amongUserPresets) const
{
    // User presets span [numFactoryPresets, size) and factory presets span [0, numFactoryPresets);
    // the first exact, case-sensitive match is returned.
    const int begin = amongUserPresets ? numFactoryPresets : 0;
    const int end = amongUserPresets ? (int) presets.size() : numFactoryPresets;

    for (int i = begin; i < end; ++i)
        if (presets[(size_t) i].name == name)
            return i;

    return -1;
}

void PresetManager::restoreCurrentFromState()
{
    const auto name = state.state.getProperty (presetNameProperty, juce::String()).toString();
    const bool isUser = state.state.getProperty (presetIsUserProperty, false);

    const int found = findPreset (name, isUser);

    // When the name is not found, the index is kept but the tree still holds the stored name. The
    // change message is sent either way.
    if (found >= 0)
        currentIndex = found;

    sendChangeMessage();
}
